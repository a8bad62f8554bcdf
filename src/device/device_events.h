#pragma once

#include <QObject>

// Device-change notifications: the udev monitor and the emulator's plug and unplug both raise them,
// and the main window handles them as arrival and remove-complete.
class DeviceEvents : public QObject {
    Q_OBJECT
signals:
    void Arrival();
    void RemoveComplete();
};

DeviceEvents& DeviceNotifier();
