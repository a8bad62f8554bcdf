#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <cstdint>
#include <memory>

class Transport;
class ApBufferGrid;

// Program-wide state of the device link.
struct DeviceState {
    uint8_t AdapterKind = 2; // 0 full Quadrel, 1 Lite or boot code, 2 none
    QString AdapterVersionText;
    uint8_t AdapterBootCode = 0;
    QString AdapterInfoText;                  // what edit_quadrel_info shows for the identified adapter
    std::shared_ptr<Transport> AdapterHandle; // the open adapter, or empty
    int MorvaneSocket = -1;                   // datagram socket of the log viewer sink, opened on first use

    uint8_t ApBufferMode = 0;
    uint32_t ApBufferStart = 0;
    uint32_t ApBufferEnd = 0;
    int32_t ApBufferModelIndex = 0;
    std::shared_ptr<ApBufferGrid> ApBufferGridModel; // reached through ApGrid()

    // Column 1 of the IC information grid's row with the caption, as the main window shows it.
    std::function<std::optional<QString>(const QString& caption)> IcInfoLookup;
    // The text of the Speed Curve page's pole-number combo box.
    std::function<QString()> MotorPoleText;

    // Folder whose sgN nodes are the drive candidates; tests point it at an empty folder.
    QString NodeFolder = "/dev";
    // Every device wait lasts this share of its time; tests shorten it, the program never does.
    double DelayScale = 1.0;
    // Set when an adapter check asked the application to end.
    bool TerminateRequested = false;
};

DeviceState& Device();
void ResetDeviceState();
