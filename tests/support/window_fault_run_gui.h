#pragma once

#include "otp_fault_sweep.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class EmulatedSession;
class FaultPlan;
struct CommandRecord;

// One run of a sweep over an action on the real window (a click, a pick, a page switch) that sends its
// commands as one device operation. The program's node is opened again, so that the adapter's removal
// and arrival come in between its commands (plug); each run starts afresh, the fault is armed just before
// the action, and the commands are judged up to the end of the action's own operation: an arrival served
// after it is the arrival handler's, with commands of its own.
class WindowFaultRun {
public:
    explicit WindowFaultRun(EmulatedSession& session);

    // Whether the adapter was found again on the node opened anew.
    bool Opened() const { return opened_; }
    // A fresh run: plug events held back, the faults of the last run cleared, the tester board put in
    // where asked, and the adapter shown as the arrival handler shows it when found again (the pages
    // enabled, the board's buttons where it answers).
    void Begin(bool testerBoard = false);
    // Arms the fault (if any) and runs the action, noting where its operation ended.
    void Act(const std::function<void(FaultPlan&)>& arm, const std::function<void()>& action);
    // Whether a fault fired, and the first command that reached an adapter after it went away or came
    // anew, within the action's operation.
    SweepCase Judged() const;
    // Whether the adapter went away or came anew within the action's operation.
    bool ChangedInside() const;
    // The commands the last action sent.
    std::vector<CommandRecord> Sent() const;
    // After a clean run of runOnce: every fault of PositionAndFoundAgainKinds at each of its commands (the
    // first `most` of them), runOnce judging each run. The problems found, empty when none; a clean run of
    // fewer than two commands is one.
    QString SweepTheCleanRun(const SweepRun& runOnce, size_t most = SIZE_MAX);

    PlugEventsBetweenCommands plug;
    // Where the emulator's fault record stood when the last run began.
    size_t firedBefore = 0;

private:
    EmulatedSession& session_;
    bool opened_ = false;
    uint64_t generation_ = 0;
    uint64_t runMark_ = 0;
    uint64_t operationEnd_ = UINT64_MAX;
    uint64_t end_ = 0;
    bool acting_ = false;
    QObject context_;
};
