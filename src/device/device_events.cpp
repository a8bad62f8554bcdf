/*
 * One shared notifier, built on the first call, carries device signals from senders to listeners.
 */
#include "device/device_events.h"

DeviceEvents& DeviceNotifier() {
    static DeviceEvents events;
    return events;
}
