#pragma once

#include <QObject>

#include <functional>

// Raises the emulator's plug and unplug as the udev monitor's arrival and removal: queued on the GUI
// thread, never inside a send or inside the call that caused them. Work still queued is dropped when
// the emulator goes away.
class EmulatorHotPlug : public QObject {
    Q_OBJECT
public:
    void PostArrival();
    void PostRemoval();
    // Runs an action of the adapter itself (a re-enumeration) from the queue, in order with the events.
    void PostAction(std::function<void()> action);
};
