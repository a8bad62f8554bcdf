#pragma once

#include <QString>

#include <cstdint>

// Program-wide state of the device link.
struct DeviceState {
    uint8_t AdapterKind = 2; // 0 full Quadrel, 1 Lite or boot code, 2 none
    QString AdapterVersionText;
    uint8_t AdapterBootCode = 0;
    bool AdapterOpen = false;
    int MorvaneSocket = -1; // datagram socket of the log viewer sink, opened on first use
};

DeviceState& Device();
void ResetDeviceState();
