/*
 * Holds the link's state; a reset assigns defaults over it, dropping its hold on adapter and grid.
 */
#include "device/device_state.h"

#include "base/program_state.h"

DeviceState& Device() {
    return ProgramState<DeviceState>();
}

void ResetDeviceState() {
    Device() = DeviceState{};
}
