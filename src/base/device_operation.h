#pragma once

#include <QObject>

#include <cstdint>

// Whether a change of the adapter link (a removal or an arrival) ends the operation. Only the firmware
// update expects one: the adapter re-enumerates into and out of its boot code under it.
enum class LinkChange { EndsOperation, Expected };

// Held for the whole of an operation that talks to the adapter (Read IC Info, a burn, a chip copy
// read, a set-table or firmware write). The busy flags and the uninterruptible operations take one.
// While the outermost one lives:
// - only its own commands reach the adapter: the transport refuses a command sent from an event that
//   one of its waits pumped (a click, a timer, another window's handler);
// - the windows disable the controls that could start another command (DeviceOperationNotifier());
// - after a removal or arrival of the adapter every further command of it fails without reaching the
//   adapter, so nothing continues it on another adapter or chip;
// - a signal that asks the program to end waits for it.
class DeviceOperation {
public:
    explicit DeviceOperation(LinkChange linkChange = LinkChange::EndsOperation);
    ~DeviceOperation();
    DeviceOperation(const DeviceOperation&) = delete;
    DeviceOperation& operator=(const DeviceOperation&) = delete;

private:
    bool expectedWas_;
};

bool DeviceOperationRunning();
// The running operation's number (0 when none); a new one for every outermost operation.
uint64_t DeviceOperationSerial();
// Whether the code running now is an event pumped inside the running operation rather than the
// operation itself: pumped as the operation waits, or inside a nested event loop (a modal box).
bool InsideOperationEvents();
// Whether the running operation expects the adapter to re-enumerate under it.
bool DeviceOperationExpectsLinkChange();

// Raised when the first device operation starts and when the last one ends.
class DeviceOperationEvents : public QObject {
    Q_OBJECT
signals:
    void Started();
    void Ended();
};

DeviceOperationEvents& DeviceOperationNotifier();
