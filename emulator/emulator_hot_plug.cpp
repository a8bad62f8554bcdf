/*
 * Posts functors with this object as their context, which ties them to its thread and lifetime;
 * events and actions share one queue, so their posting order holds.
 */
#include "emulator/emulator_hot_plug.h"

#include "device/device_events.h"

void EmulatorHotPlug::PostArrival() {
    QMetaObject::invokeMethod(
        this, [] { emit DeviceNotifier().Arrival(); }, Qt::QueuedConnection);
}

void EmulatorHotPlug::PostRemoval() {
    QMetaObject::invokeMethod(
        this, [] { emit DeviceNotifier().RemoveComplete(); }, Qt::QueuedConnection);
}

void EmulatorHotPlug::PostAction(std::function<void()> action) {
    QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}
