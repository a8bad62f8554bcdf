/*
 * Runs one action on the window with a fault armed and judges the commands it sent. Begin resets
 * the run, Act sets marks in the emulator's command log around the action, and Judged,
 * ChangedInside and Sent read those marks, so they speak of the last Act.
 */
#include "window_fault_run_gui.h"

#include "base/device_operation.h"
#include "device/adapter_controls_form.h"
#include "device/adapter_discovery.h"
#include "emulated_session.h"
#include "emulator/quadrel_emulator.h"

#include <algorithm>

WindowFaultRun::WindowFaultRun(EmulatedSession& session) : plug(session.Emulator()), session_(session) {
    ForgetAdapter();
    opened_ = IsGood(ScanAdapterDrives());
    generation_ = session.Emulator().Generation();
    // Of several operations that end during the action, only the first sets the mark. The
    // connection lasts no longer than context_.
    QObject::connect(&DeviceOperationNotifier(), &DeviceOperationEvents::Ended, &context_, [this] {
        if (acting_ && operationEnd_ == UINT64_MAX)
            operationEnd_ = session_.Mark();
    });
}

void WindowFaultRun::Begin(bool testerBoard) {
    plug.on = false;
    firedBefore = StartFaultedRun(session_.Emulator(), generation_);
    if (testerBoard)
        session_.Emulator().SetTesterPresent(true);
    ShowAdapterConnection(1);
}

void WindowFaultRun::Act(const std::function<void(FaultPlan&)>& arm, const std::function<void()>& action) {
    runMark_ = session_.Mark();
    if (arm)
        arm(session_.Emulator().Faults());
    operationEnd_ = UINT64_MAX;
    acting_ = true;
    action();
    acting_ = false;
    // An operation that ended at mark 40 with the log now at 46 gives 40; when none ended,
    // UINT64_MAX yields to the current mark.
    end_ = std::min(operationEnd_, session_.Mark());
}

SweepCase WindowFaultRun::Judged() const {
    QuadrelEmulator& emulator = session_.Emulator();
    SweepCase run;
    run.fired = emulator.FaultsFired().size() > firedBefore;
    run.problem = CommandAfterAdapterChange(emulator, firedBefore, runMark_, end_);
    return run;
}

bool WindowFaultRun::ChangedInside() const {
    return AdapterChangeFired(session_.Emulator(), firedBefore, end_);
}

std::vector<CommandRecord> WindowFaultRun::Sent() const {
    return session_.Since(runMark_);
}

QString WindowFaultRun::SweepTheCleanRun(const SweepRun& runOnce, size_t most) {
    // Counted before the sweep, because a runOnce that calls Act moves runMark_.
    const size_t sent = Sent().size();
    qInfo("clean run: %d commands", int(sent));
    if (sent < 2)
        return QString("the clean run sent %1 commands").arg(sent);
    session_.Emulator().SetLogCapacity(4096);
    return ReportSweep(RunSweep(PositionAndFoundAgainKinds(std::min(sent, most), plug), runOnce));
}
