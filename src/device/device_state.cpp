#include "device/device_state.h"

#include <unistd.h>

DeviceState& Device()
{
    static DeviceState state;
    return state;
}

void ResetDeviceState()
{
    if (Device().MorvaneSocket >= 0)
        ::close(Device().MorvaneSocket);
    Device() = DeviceState{};
}
