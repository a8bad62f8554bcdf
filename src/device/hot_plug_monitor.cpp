/*
 * Turns udev events into the arrival and removal signals of DeviceNotifier(). The constructor
 * builds context, monitor and socket notifier in turn, and a failed step leaves notifier_ null,
 * which IsActive() reports.
 */
#include "device/hot_plug_monitor.h"

#include "device/device_events.h"

#include <QSocketNotifier>

#include <cstring>
#include <libudev.h>

HotPlugMonitor::HotPlugMonitor(QObject* parent) : QObject(parent) {
    udev_ = udev_new();
    if (!udev_)
        return;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_)
        return;
    // Both filters go in before receiving starts, so no other subsystem's events get queued.
    udev_monitor_filter_add_match_subsystem_devtype(monitor_, "scsi_generic", nullptr);
    udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", nullptr);
    if (udev_monitor_enable_receiving(monitor_) < 0)
        return;
    const int fd = udev_monitor_get_fd(monitor_);
    if (fd < 0)
        return;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &HotPlugMonitor::ReadEvents);
}

HotPlugMonitor::~HotPlugMonitor() {
    // The notifier goes first: it watches a descriptor that the monitor owns and closes.
    delete notifier_;
    if (monitor_)
        udev_monitor_unref(monitor_);
    if (udev_)
        udev_unref(udev_);
}

void HotPlugMonitor::ReadEvents() {
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(device);
        const bool added = action && std::strcmp(action, "add") == 0;
        const bool removed = action && std::strcmp(action, "remove") == 0;
        // The action text belongs to the device, so it is compared before this release.
        udev_device_unref(device);
        if (added)
            emit DeviceNotifier().Arrival();
        else if (removed)
            emit DeviceNotifier().RemoveComplete();
    }
}
