#pragma once

#include <QSet>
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
    // The open adapter on which a tester board last answered its status read as present.
    std::weak_ptr<Transport> TesterBoardSeenOn;

    uint8_t ApBufferMode = 0;
    uint32_t ApBufferStart = 0;
    uint32_t ApBufferEnd = 0;
    int32_t ApBufferModelIndex = 0;
    std::shared_ptr<ApBufferGrid> ApBufferGridModel; // reached through ApGrid()

    // Set while Read IC Info runs: every direct command first lets the message queue run.
    uint8_t PumpWhileSending = 0;

    // Folder whose sgN nodes are the drive candidates; tests point it at an empty folder.
    QString NodeFolder = "/dev";
    // Nodes whose failed open was logged already: each is named once per run, not on every scan.
    QSet<QString> UnopenableNodesLogged;
    // Every device wait lasts this share of its time; tests shorten it, the program never does.
    double DelayScale = 1.0;
    // The device operation during which the open adapter changed (a removal or an arrival), and the one
    // whose refused commands were logged; 0 for none.
    uint64_t LinkChangedInOperation = 0;
    uint64_t RefusalLoggedInOperation = 0;
    // Set while the drive discovery identifies an adapter: its commands are no operation's.
    uint8_t Discovering = 0;
    // Set inside a SingleSendScope: a failed command is not sent again.
    bool SingleSend = false;
    // The programming supply found by the last check before OTP pulses: for the operation (0 outside
    // one) and the adapter it was made on, until a supply command other than 7.5 V goes out.
    struct SupplyCheck {
        uint64_t operation = 0;
        std::weak_ptr<Transport> adapter;
        bool mayProgram = false;
    };
    std::optional<SupplyCheck> ProgrammingSupplyChecked;
    // Set when an adapter check asked the application to end.
    bool TerminateRequested = false;
};

DeviceState& Device();
void ResetDeviceState();
