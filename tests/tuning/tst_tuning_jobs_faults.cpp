#include "app/forms_ui.h"
#include "base/device_operation.h"
#include "base/message_pump.h"
#include "base/stopwatch.h"
#include "chip/chip_probes.h"
#include "chip/chip_state.h"
#include "chip/speed_command.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/adapter_controls_form.h"
#include "device/adapter_discovery.h"
#include "device/register_access.h"
#include "device/transport.h"
#include "emulator/quadrel_emulator.h"
#include "monitor_opening_gui.h"
#include "otp_fault_sweep.h"
#include "speed_curve_fixture_gui.h"
#include "test_slice.h"
#include "tuning/bg_thread.h"
#include "tuning/duty_scan.h"
#include "tuning/monitor_sampling.h"
#include "tuning/real_monitor_form.h"
#include "tuning/speed_change_test.h"
#include "tuning/tuning_state.h"
#include "window_fault_run_gui.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <utility>

// The periodic jobs that read the chip step by step (the duty scan from its start, the monitor's
// sampling, the speed-change test) on the demo chip under one fault at a time, swept over every command of a
// clean run, with the adapter's removal and arrival also served between two commands. Each step runs under
// an adapter watch, as a tick of the ticker does: once the adapter went away or came anew, no command of
// the run reaches an adapter (neither the rest of the step nor a step after it), the job ends failed, and
// every value the job drew was read from the chip it began on.
class TuningJobsFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void singleFaultSweep_data();
    void singleFaultSweep();
    void samplingEndsWhenTheAdapterComesAnew();
    void samplingTickSendsNothingAfterTheAdapterCameAnew_data();
    void samplingTickSendsNothingAfterTheAdapterCameAnew();
    void keysTypedIntoTheMonitorDuringASampleArrive();
    void speedChangeTestEndsWhenTheAdapterComesAnew();
};

namespace {
enum class Job { DutyScan, DutyScanDutyMode, Sampling, SpeedChange, SpeedChangeSupply };

constexpr int kSamples = 5;
constexpr int kMaxSteps = 200;
// The fault kinds PositionAndFoundAgainKinds sweeps, a row each, so that a row stays short under the
// sanitizers.
constexpr int kFaultKinds = 9;

// The first command of the run, from mark on, that reached an adapter after it went away or came anew;
// "" when none did. The drive discovery's INQUIRY and the arrival handler's look at the tester board,
// which the served events send, are no command of the job.
QString CommandAfterChange(QuadrelEmulator& emulator, size_t firedBefore, uint64_t mark) {
    const std::vector<FiredFault>& fired = emulator.FaultsFired();
    uint64_t change = 0;
    for (size_t i = firedBefore; i < fired.size() && change == 0; ++i)
        if (fired[i].what.startsWith("UnplugAfter") || fired[i].what.startsWith("ReplugAfter"))
            change = fired[i].seq;
    if (change == 0)
        return {};
    for (const CommandRecord& r : emulator.Log().Since(std::max(mark, change)))
        if (!r.refused && r.family != CommandFamily::Inquiry && r.family != CommandFamily::TesterStatus)
            return QString("command %1 (%2) reached the adapter after it went away or came anew")
                .arg(r.seq - mark + 1)
                .arg(FamilyName(r.family));
    return {};
}

// What one run of a job drew: the scan's points (duty, average) or the monitor's speed and EQ samples.
struct Drawn {
    QList<QPointF> speed;
    QList<QPointF> eq;
    QStringList shown; // the speed-change test's read-backs and pass/fail counts at its end
    // Each read-back of command A and of B as any step showed it: with the supply switched off and on
    // between the cycles, the chip reads back otherwise in each.
    std::array<QSet<QString>, 2> readbacks;
    bool complete = false; // the job ran to its end without a failure
};
// Every read-back the speed-change test shows is one the clean run showed; a complete run shows its
// counts too.
bool ShownFromClean(const Drawn& drawn, const Drawn& clean) {
    if (drawn.shown.isEmpty())
        return true;
    for (size_t i = 0; i < 2; ++i)
        if (!drawn.shown[qsizetype(i)].isEmpty() && !clean.readbacks[i].contains(drawn.shown[qsizetype(i)]))
            return false;
    return !drawn.complete || drawn.shown == clean.shown;
}

// The duty test mode at 50 %, the monitor opened from the Motion Control page and sampling through its
// play button until two samples are drawn; nullptr where a step failed.
TiRealMonitor* SampleAtHalfDuty(IdentificationWindowFixture& fixture) {
    if (!IsGood(EnableDutyTestMode()) ||
        SpeedCommand(5, 50, SpeedScaleOf(Definitions().FixedControls, Chip())) == -1)
        return nullptr;
    TiRealMonitor* monitor = OpenMonitorFromMotionPage();
    if (!monitor)
        return nullptr;
    fixture.dialogs->AllowUnscriptedMessages(true);
    monitor->spdbtn_play->click();
    if (!QTest::qWaitFor([] { return Tuning().Monitor.XCounter >= 2; }, ScaledTimeout(5000)))
        return nullptr;
    return monitor;
}
} // namespace

void TuningJobsFaultsTest::singleFaultSweep_data() {
    QTest::addColumn<int>("sliceRow");
    QTest::addColumn<int>("job");
    QTest::addColumn<int>("kind");
    const std::pair<const char*, Job> jobs[] = {
        {"duty scan", Job::DutyScan},
        {"duty scan, duty mode", Job::DutyScanDutyMode},
        {"monitor sampling", Job::Sampling},
        {"speed-change test", Job::SpeedChange},
        {"speed-change test, duty mode, supply switched", Job::SpeedChangeSupply}};
    for (const auto& [name, job] : jobs)
        for (int kind = 0; kind < kFaultKinds; ++kind)
            QTest::addRow("%s, fault kind %d", name, kind) << NextSliceRow() << int(job) << kind;
}

void TuningJobsFaultsTest::singleFaultSweep() {
    SKIP_ROW_OF_ANOTHER_SLICE();
    QFETCH(int, job);
    QFETCH(int, kind);
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QuadrelEmulator& emulator = *fixture.emulator;
    PlugEventsBetweenCommands plug(emulator);
    uint64_t generation = emulator.Generation();
    size_t firedBefore = 0;
    uint64_t runMark = 0;
    std::vector<uint64_t> stepEnds;
    Drawn clean;
    Drawn last;
    const SpeedScale scale = SpeedScaleOf(Definitions().FixedControls, Chip());

    // One run of the job to its end; what it drew.
    const auto runJob = [&]() {
        Drawn drawn;
        if (Job(job) == Job::DutyScan || Job(job) == Job::DutyScanDutyMode) {
            // One duty step. In PWM mode the speeds come from the adapter's counter, one command each; in
            // duty mode from the chip's monitor, and the duties go into its duty register, each a read
            // and a write.
            const bool pwm = Job(job) == Job::DutyScan;
            ScanStart start;
            start.ld = 100;
            start.pwmMode = pwm;
            DutyScanState state;
            TestDutyOwner testDuty;
            SpeedChartModel chart;
            if (!StartDutyScan(start, state, testDuty).isEmpty())
                return drawn;
            stepEnds.push_back(fixture.Mark());
            for (int n = 0; n < kMaxSteps; ++n) {
                state.SubInterval = 0;
                const ScanStepOutcome out = [&] {
                    const AdapterWatch tick;
                    return RunDutyScanStep(state, pwm, chart, scale, testDuty);
                }();
                stepEnds.push_back(fixture.Mark());
                if (out.jobEnds) {
                    drawn.complete = out.warningKey.isEmpty();
                    break;
                }
            }
            drawn.speed = QList<QPointF>(chart.points[8].begin(), chart.points[8].end());
            return drawn;
        }
        if (Job(job) == Job::SpeedChange || Job(job) == Job::SpeedChangeSupply) {
            // Two cycles, each phase over at its first pass, as the window starts it: in PWM mode, or in
            // duty mode with the duty test mode switched on and the tester supply switched on for command A
            // and off after command B, each a step of several commands.
            const bool supply = Job(job) == Job::SpeedChangeSupply;
            SpeedChangeTexts texts;
            texts.duty = {"50", "30"};
            texts.target = {"1000", "800"};
            texts.criteria = {"10", "10"};
            texts.time = {"20", "20"};
            texts.cycles = "2";
            const SpeedChangeEnv env{true, supply, supply, !supply, scale};
            SpeedChangeState s;
            StoreSpeedChangeParams(s, texts, env.targetsVisible);
            s.Adapter.Begin();
            if (!SendDutyInTestMode(s.Duty[0], env.dutyModeCaption, env.pwmMode).isEmpty())
                return drawn;
            BeginSpeedChangeRun(s);
            // The test steps the run itself: the window's ticker, which the start resumed, would step it
            // too from the events served between two commands.
            if (Tuning().Thread)
                Tuning().Thread->Suspend();
            stepEnds.push_back(fixture.Mark());
            for (int n = 0; n < kMaxSteps && (Tuning().JobMask & JobBit::SpeedChange); ++n) {
                s.TestStopwatch = StopwatchNow() - uint32_t(s.Time[s.RunningCmdB ? 1 : 0]) - 1;
                const SpeedChangeStepOutcome out = [&] {
                    const AdapterWatch tick;
                    return RunSpeedChangeStep(s, env, Tuning().JobMask);
                }();
                stepEnds.push_back(fixture.Mark());
                for (size_t i = 0; i < 2; ++i)
                    if (!s.Readback[i].isEmpty())
                        drawn.readbacks[i].insert(s.Readback[i]);
                if (!out.warning.isEmpty())
                    break;
                drawn.complete = out.finished;
            }
            Tuning().JobMask = 0;
            drawn.shown = QStringList{s.Readback[0], s.Readback[1], SpeedChangePassFailText(s, 0),
                                      SpeedChangePassFailText(s, 1)};
            return drawn;
        }
        MonitorState m;
        m.Period = 50;
        m.Adapter.Begin();
        drawn.complete = true;
        for (int n = 0; n < kSamples && drawn.complete; ++n) {
            const AdapterWatch tick;
            drawn.complete = TakeMonitorSample(m, false, scale) == MonitorSampleResult::Sampled;
            stepEnds.push_back(fixture.Mark());
        }
        drawn.speed = QList<QPointF>(m.Speed.begin(), m.Speed.end());
        drawn.eq = QList<QPointF>(m.Eq.begin(), m.Eq.end());
        return drawn;
    };

    const auto runOnce = [&](const std::function<void(FaultPlan&)>& arm) {
        plug.on = false;
        firedBefore = StartFaultedRun(emulator, generation);
        ShowAdapterConnection(1);
        // The fresh chip holds the demo curve; the sampling's motor runs at 50 % input duty.
        StoreDemoSpeedCurve(emulator.Chip());
        emulator.Motor().Settings().instant = true;
        if (Job(job) == Job::Sampling && (!IsGood(EnableDutyTestMode()) || SpeedCommand(5, 50, scale) == -1))
            QTest::qFail("the motor was not started", __FILE__, __LINE__);
        stepEnds.clear();
        runMark = fixture.Mark();
        if (arm)
            arm(emulator.Faults());
        const Drawn drawn = runJob();
        last = drawn;
        SweepCase run;
        run.fired = emulator.FaultsFired().size() > firedBefore;
        run.success = drawn.complete;
        run.problem = CommandAfterChange(emulator, firedBefore, runMark);
        if (!run.problem.isEmpty() || !arm)
            return run;
        // A change inside the last step may leave only that step's closing command (the scan's stop) to
        // fail, which the job only logs.
        const uint64_t lastStep = stepEnds.size() >= 2 ? stepEnds[stepEnds.size() - 2] : UINT64_MAX;
        const bool changed = AdapterChangeFired(emulator, firedBefore, lastStep);
        // A chip without supply answers its reads with zeros, which nothing tells from data.
        if (SupplyDropFired(emulator, firedBefore))
            return run;
        if (changed && drawn.complete)
            run.problem = "the job ran to its end after the adapter went away or came anew";
        else if (drawn.speed != clean.speed.mid(0, drawn.speed.size()) ||
                 drawn.eq != clean.eq.mid(0, drawn.eq.size()) || !ShownFromClean(drawn, clean))
            run.problem = "the job drew values the chip it began on does not give";
        else if (drawn.complete &&
                 (drawn.speed.size() != clean.speed.size() || drawn.eq.size() != clean.eq.size()))
            run.problem = "the job ended as done with values missing";
        return run;
    };
    const SweepCase first = runOnce(nullptr);
    QVERIFY(first.success);
    const std::vector<CommandRecord> sent = fixture.Since(runMark);
    clean = last;
    QVERIFY(!clean.speed.isEmpty() || !clean.shown.isEmpty());
    qInfo("clean run: %d commands, %d points", int(sent.size()), int(clean.speed.size()));
    emulator.SetLogCapacity(4096);
    const std::vector<SweepKind> kinds = PositionAndFoundAgainKinds(sent.size(), plug);
    QCOMPARE(int(kinds.size()), kFaultKinds);
    const SweepCounts counts = RunSweep({kinds[size_t(kind)]}, runOnce);
    const QString problems = ReportSweep(counts);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// The monitor started by its play button samples on its ticker: the adapter re-plugged with a fresh chip
// and found again between two samples ends the sampling with the failed-reading box, and no sample of the
// new chip is drawn or read.
void TuningJobsFaultsTest::samplingEndsWhenTheAdapterComesAnew() {
    SKIP_OUTSIDE_THE_FIRST_SLICE();
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QuadrelEmulator& emulator = *fixture.emulator;
    TiRealMonitor* monitor = SampleAtHalfDuty(fixture);
    QVERIFY(monitor);

    QVERIFY(ReplugWithFreshChip(emulator));
    const uint64_t replugged = fixture.Mark();
    const uint32_t samples = Tuning().Monitor.XCounter;
    QTRY_COMPARE_WITH_TIMEOUT(Tuning().JobMask, uint8_t(0), ScaledTimeout(5000));
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"Read Duty Command Fail!"});
    QCOMPARE(Tuning().Monitor.XCounter, samples);
    QVERIFY(!monitor->spdbtn_play->isChecked());
    // The window's own look at the tester board aside, nothing reached the new chip.
    for (const CommandRecord& r : fixture.Since(replugged))
        QVERIFY2(r.refused || r.family == CommandFamily::Inquiry || r.family == CommandFamily::TesterStatus,
                 qPrintable(FamilyName(r.family)));
}

void TuningJobsFaultsTest::samplingTickSendsNothingAfterTheAdapterCameAnew_data() {
    QTest::addColumn<int>("sliceRow");
    QTest::addColumn<bool>("freshChip");
    QTest::newRow("same chip") << NextSliceRow() << false;
    QTest::newRow("fresh chip") << NextSliceRow() << true;
}

// The monitor's sampling on its ticker, with the plug events served between two commands as the Lite
// adapter's pause serves them: the adapter re-plugged and found again after the first command of a sample
// (the read of the speed monitor's selection) ends the sampling with the failed-reading box, and the rest
// of the sample (the selection written, the speed and EQ read) does not reach the adapter that came.
void TuningJobsFaultsTest::samplingTickSendsNothingAfterTheAdapterCameAnew() {
    SKIP_ROW_OF_ANOTHER_SLICE();
    QFETCH(bool, freshChip);
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QuadrelEmulator& emulator = *fixture.emulator;
    WindowFaultRun fault(fixture);
    QVERIFY(fault.Opened());
    emulator.Motor().Settings().instant = true;
    TiRealMonitor* monitor = SampleAtHalfDuty(fixture);
    QVERIFY(monitor);

    // Armed between two ticks: the next command is the first of a sample.
    const size_t firedBefore = emulator.FaultsFired().size();
    const uint64_t armed = fixture.Mark();
    fault.plug.on = true;
    emulator.Faults().ReplugAfter(1, freshChip);
    QTRY_COMPARE_WITH_TIMEOUT(Tuning().JobMask, uint8_t(0), ScaledTimeout(5000));
    fault.plug.on = false;
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"Read Duty Command Fail!"});
    QVERIFY(emulator.FaultsFired().size() > firedBefore);
    // The change came after the first command; what it recorded is the number of the next one.
    const uint64_t change = emulator.FaultsFired()[firedBefore].seq;
    const std::vector<CommandRecord> sent = fixture.Since(armed);
    QVERIFY(!sent.empty());
    QCOMPARE(sent.front().seq + 1, change);
    QCOMPARE(sent.front().family, CommandFamily::RegRead8);
    // The arrival handler's look at the tester board and the discovery's INQUIRY aside, nothing reached
    // the adapter that came.
    for (const CommandRecord& r : sent)
        if (r.seq >= change)
            QVERIFY2(
                r.refused || r.family == CommandFamily::Inquiry || r.family == CommandFamily::TesterStatus,
                qPrintable(QString("command %1 (%2)").arg(r.seq - change + 2).arg(FamilyName(r.family))));
}

namespace {
// The program's nodes of the emulated adapter, opened anew, run a hand once after the next command they
// send, inside whatever sent it. Installed for the object's life.
class HandAfterNextCommand {
public:
    HandAfterNextCommand() : previous_(GetEmulatorOpener()) {
        SetEmulatorOpener([this](const QString& candidate) -> std::shared_ptr<Transport> {
            std::shared_ptr<Transport> node = previous_ ? previous_(candidate) : nullptr;
            return node ? std::make_shared<Node>(std::move(node), *this) : nullptr;
        });
        ForgetAdapter();
        opened = IsGood(ScanAdapterDrives());
    }
    ~HandAfterNextCommand() { SetEmulatorOpener(previous_); }
    HandAfterNextCommand(const HandAfterNextCommand&) = delete;
    HandAfterNextCommand& operator=(const HandAfterNextCommand&) = delete;

    bool opened = false;
    std::function<void()> hand;

private:
    class Node : public Transport {
    public:
        Node(std::shared_ptr<Transport> node, HandAfterNextCommand& owner)
            : node_(std::move(node)), owner_(owner) {}
        TransportResult Send(std::span<const uint8_t> cdb, std::span<uint8_t> data, DataDirection direction,
                             uint32_t timeoutMs) override {
            const TransportResult result = node_->Send(cdb, data, direction, timeoutMs);
            if (auto hand = std::exchange(owner_.hand, nullptr))
                hand();
            return result;
        }
        QString Path() const override { return node_->Path(); }
        QString LastFailure() const override { return node_->LastFailure(); }

    private:
        std::shared_ptr<Transport> node_;
        HandAfterNextCommand& owner_;
    };
    EmulatorOpener previous_;
};
} // namespace

// Keys typed into the monitor while a sample is read, and served between two of its commands as the Lite
// adapter's pause serves them, reach the edit: the tick watches the adapter, but leaves the input alone.
void TuningJobsFaultsTest::keysTypedIntoTheMonitorDuringASampleArrive() {
    SKIP_OUTSIDE_THE_FIRST_SLICE();
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QuadrelEmulator& emulator = *fixture.emulator;
    HandAfterNextCommand between;
    QVERIFY(between.opened);
    emulator.Motor().Settings().instant = true;
    TiRealMonitor* monitor = SampleAtHalfDuty(fixture);
    QVERIFY(monitor);
    QLineEdit* edit = monitor->edit_cmd_b_duty;
    edit->clear();

    // Armed between two ticks: the next command is the first of a sample.
    const uint64_t armed = fixture.Mark();
    std::vector<CommandRecord> sentBefore;
    bool typed = false;
    between.hand = [&] {
        sentBefore = fixture.Since(armed);
        for (const Qt::Key key : {Qt::Key_3, Qt::Key_7}) {
            const QString text = QChar(char(key));
            QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
            QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
        }
        ProcessMessages();
        typed = true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(typed, ScaledTimeout(5000));
    QCOMPARE(sentBefore.size(), size_t(1));
    QCOMPARE(sentBefore.front().family, CommandFamily::RegRead8);
    QCOMPARE(edit->text(), QString("37"));
    const uint32_t samples = Tuning().Monitor.XCounter;
    QTRY_VERIFY_WITH_TIMEOUT(Tuning().Monitor.XCounter > samples, ScaledTimeout(5000));
    QVERIFY(fixture.dialogs->MessageTexts().isEmpty());
    monitor->spdbtn_play->click();
}

// The speed-change test started by its "Execute" button holds command A on its ticker: the adapter
// re-plugged with a fresh chip and found again meanwhile ends the test with its read-back failure, and
// neither a reading nor command B reaches the new chip.
void TuningJobsFaultsTest::speedChangeTestEndsWhenTheAdapterComesAnew() {
    SKIP_OUTSIDE_THE_FIRST_SLICE();
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QuadrelEmulator& emulator = *fixture.emulator;
    TiRealMonitor* w = OpenMonitorFromMotionPage();
    QVERIFY(w);
    FillSpeedChangeGroup(w, "600000", "1"); // A holds until the test ends
    w->chkbox_power_sw->setChecked(false);
    fixture.dialogs->AllowUnscriptedMessages(true);
    w->btn_speed_change_cmd->click();
    QVERIFY(Tuning().JobMask & JobBit::SpeedChange);
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{});

    QVERIFY(ReplugWithFreshChip(emulator));
    const uint64_t replugged = fixture.Mark();
    QTRY_COMPARE_WITH_TIMEOUT(Tuning().JobMask, uint8_t(0), ScaledTimeout(5000));
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"Read Duty Command Fail!"});
    // The window's own look at the tester board aside, nothing reached the new chip.
    for (const CommandRecord& r : fixture.Since(replugged))
        QVERIFY2(r.refused || r.family == CommandFamily::Inquiry || r.family == CommandFamily::TesterStatus,
                 qPrintable(FamilyName(r.family)));
}

QTEST_MAIN(TuningJobsFaultsTest)
#include "tst_tuning_jobs_faults.moc"
