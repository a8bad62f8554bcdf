#pragma once

#include <QObject>

class QSocketNotifier;
struct udev;
struct udev_monitor;

// Watches the udev source for SCSI generic and block devices coming and going, on the GUI thread,
// and raises the device-change notifications.
class HotPlugMonitor : public QObject {
    Q_OBJECT
public:
    explicit HotPlugMonitor(QObject* parent = nullptr);
    ~HotPlugMonitor() override;
    bool IsActive() const { return notifier_ != nullptr; }

private:
    void ReadEvents();
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
};
