#pragma once

#include "base/step_words.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <vector>

// A datagram socket descriptor that closes itself; moving hands it over.
class SocketHandle {
public:
    SocketHandle() = default;
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;
    SocketHandle(SocketHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    SocketHandle& operator=(SocketHandle&& other) noexcept;
    ~SocketHandle();
    int Get() const { return fd_; }
    void Reset(int fd);

private:
    int fd_ = -1;
};

// One action's record (see ActionSteps): the event depth it runs at, the steps that failed in it, how many
// of them a failure box told, and the failure boxes shown.
struct ActionRecord {
    int depth = 0;
    QList<FailedStep> failedSteps;
    qsizetype stepsTold = 0;
    int failureBoxes = 0;
};

// Program-wide state of the shared services: program folder, message pump and program log.
struct BaseState {
    QString ExeFolder;           // program folder with a trailing separator
    int64_t LastPumpMs = -1000;  // steady-clock ms of the last real message pump
    uint8_t DebugLogEnabled = 0; // always off at start; only the options editor switches it on
    QString DebugLogFileName;    // full path in the program folder, chosen while the INI settings are read
    SocketHandle MorvaneSocket;  // datagram socket of the log viewer sink, opened on first use
    // Lines a busy viewer could not take yet, oldest first; sent before any newer line.
    std::deque<QByteArray> MorvaneBacklog;
    bool MorvaneRetryQueued = false;
    // Bytes after which WriteWholeFile fails as a full disk would; -1 for no limit. Only fault tests set it.
    int64_t WholeFileWriteLimit = -1;
    // Device operations running (see DeviceOperation), the outermost one's number and the event depth
    // it runs at, and whether it expects the adapter to re-enumerate.
    int DeviceOperations = 0;
    int GreyingOperations = 0; // those of them that grey the controls
    uint64_t DeviceOperationSerial = 0;
    int DeviceOperationDepth = 0;
    bool LinkChangeExpected = false;
    // The event depth the innermost adapter watch (see AdapterWatch) runs at, -1 for none; whether the
    // open adapter changed under it, and whether its refused commands were logged.
    int AdapterWatchDepth = -1;
    bool AdapterWatchChanged = false;
    bool AdapterWatchRefusalLogged = false;
    // Message pumps running, one inside the other.
    int PumpDepth = 0;
    // The records of the actions open now, the outermost first; each one after the first is an action
    // started in an event pumped inside the one before it, deeper in events.
    std::vector<ActionRecord> ActionRecords;
    QString TransPromptText; // the line the "In Process" popup shows and blinks
    uint32_t TransStopwatch = 0;
};

BaseState& Base();
