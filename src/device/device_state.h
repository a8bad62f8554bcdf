#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class Transport;

// Program-wide state of the device link.
struct DeviceState {
    uint8_t AdapterKind = 2; // 0 full Quadrel, 1 Lite or boot code, 2 none
    QString AdapterVersionText;
    uint8_t AdapterBootCode = 0;
    std::shared_ptr<Transport> AdapterHandle; // the open adapter, or empty
    int MorvaneSocket = -1; // datagram socket of the log viewer sink, opened on first use
};

DeviceState& Device();
void ResetDeviceState();
