/*
 * Checks the run that alternates duty commands A and B and judges the motor's speed after each,
 * without a window. The first tests cover the calculations and log texts on plain values; the
 * later ones create a session with PwmSession, start a run with Start and step it until the job
 * bit in Tuning().JobMask clears. One SpeedChangeState carries a run from pass to pass, with index
 * 0 for command A and index 1 for command B. The session has to exist before a duty is sent or a
 * speed read. Results are checked in the state, in the log and in the emulator's record of
 * commands.
 */
#include "base/program_log.h"
#include "base/stopwatch.h"
#include "chip/chip_state.h"
#include "chip/speed_command.h"
#include "definitions/definitions_state.h"
#include "emulated_session.h"
#include "tuning/bg_thread.h"
#include "tuning/duty_test_mode.h"
#include "tuning/speed_change_test.h"
#include "tuning/tuning_state.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// PWM mode: the duties go out as the adapter's PWM output, the speed comes from its counter, so the
// test runs against the emulated adapter and motor without a tuned chip.
constexpr bool kPwmMode = true;

// The caller owns the session and has to hold it for the whole test, because every duty, reading
// and supply switch goes to its emulator.
std::unique_ptr<EmulatedSession> PwmSession() {
    SessionOptions options;
    options.connect = true;
    options.demoElements = true;
    auto session = std::make_unique<EmulatedSession>(options);
    // SpeedAt reads the speed right after it sends the duty, with no wait between, so the motor
    // must not ramp.
    session->Emulator().Motor().Settings().instant = true;
    StoreDemoSpeedCurve(session->Emulator().Chip());
    // ProgramSpeedScale takes its values from these controls, so the pole list is filled and an
    // entry chosen here, before a test asks for the scale. Index 1 selects "4".
    ControlState& pole = Definitions().FixedControls["cb_vDefaultMotorPoleNum"];
    pole.SetItems({"2", "4"});
    pole.Select(1);
    return session;
}

// What the speed readings scale by, read from the pages as the monitor window does.
SpeedScale ProgramSpeedScale() {
    // Read afresh on each call, so a call made before PwmSession has set the pole control would
    // not see that choice.
    return SpeedScaleOf(Definitions().FixedControls, Chip());
}

// The adapter's speed reading at a duty, the motor following at once.
double SpeedAt(double duty) {
    // A refused duty gives -1, which the callers' checks for a positive speed turn into a failed
    // test. The duty stays applied after the call, so the motor is still at the last duty asked
    // for.
    if (!SendTestDuty(duty, true))
        return -1;
    return SpeedCommand(1, 0, ProgramSpeedScale());
}

// Fills the fields as the user would type them, with the same criteria (10 %), phase time (20 ms)
// and supply delay (15 ms) in every test. A test that needs other values changes the returned
// texts before it starts the run.
SpeedChangeTexts Texts(const QString& dutyA, const QString& dutyB, const QString& targetA,
                       const QString& targetB, const QString& cycles) {
    SpeedChangeTexts t;
    t.duty = {dutyA, dutyB};
    t.target = {targetA, targetB};
    t.criteria = {"10", "10"};
    t.time = {"20", "20"};
    t.cycles = cycles;
    t.powerDelay = "15";
    return t;
}

// The start as the window's button does it, without dialogs: parameters, command A, the RPM log.
bool Start(SpeedChangeState& s, const SpeedChangeTexts& texts, const SpeedChangeEnv& env,
           const QString& log) {
    // The parameters come first because the next steps use them: the duty sent is s.Duty[0], and
    // the log header prints s.CyclesLeft.
    StoreSpeedChangeParams(s, texts, env.targetsVisible);
    // The send answers with a message, and an empty one means success.
    if (!SendDutyInTestMode(s.Duty[0], env.dutyModeCaption, env.pwmMode).isEmpty())
        return false;
    s.RpmLogOn = log.isEmpty() ? 0 : 1;
    s.RpmLogName = log;
    if (!log.isEmpty())
        for (const QString& line :
             SpeedChangeLogHeader(true, "Speed Change Test(Open Loop)", "PWM Mode", env.powerSwitch,
                                  texts.time[0], texts.time[1], s.CyclesLeft))
            if (!IsGood(AppendLogLine(log, line)))
                return false;
    // The run begins last, so a refused duty or a header line that cannot be written returns false
    // before there is a run to step.
    BeginSpeedChangeRun(s);
    return true;
}

// One pass of the test with the phase's clock kept by the test: before a logged phase's first sample
// the clock stays at the phase's start, after it (at once, when nothing is logged) the phase's time is
// over; a wait for the supply runs on from there in real time. A phase ends when the test has what it
// checks, not when a loaded machine comes back to it: a pass that came only after the real time had run
// out left the phase without a sample in the log.
SpeedChangeStepOutcome Pass(SpeedChangeState& s, const SpeedChangeEnv& env) {
    // "0" in MaxTimeText means that the phase has no sample yet. Otherwise the start is moved back
    // by the phase's time plus one: with 20 ms the clock reads at least 21 ms, so the step finds
    // the phase over. While the supply is awaited neither branch touches the clock, or the delay
    // would not be measured in real time.
    if (s.RpmLogOn && s.MaxTimeText == "0")
        StopwatchStart(s.TestStopwatch);
    else if (!s.WaitingForPower)
        s.TestStopwatch = StopwatchNow() - uint32_t(s.Time[s.RunningCmdB ? 1 : 0]) - 1;
    return RunSpeedChangeStep(s, env, Tuning().JobMask);
}

// Runs the test's passes until it ends; returns the warnings shown.
QStringList RunToEnd(SpeedChangeState& s, const SpeedChangeEnv& env) {
    // The pass limit keeps a run that does not end from hanging the test program. The returned
    // warnings do not tell that the limit was hit, so callers also check that the job mask is
    // empty.
    QStringList warnings;
    for (int n = 0; n < 20000 && (Tuning().JobMask & JobBit::SpeedChange); ++n) {
        const SpeedChangeStepOutcome out = Pass(s, env);
        if (!out.warning.isEmpty())
            warnings << out.warning;
        // Lets real time go on between passes, which a wait for the supply depends on.
        QTest::qWait(1);
    }
    return warnings;
}

// The log's bytes with the wall-clock stamps and the stopwatch readings masked.
QString Masked(const QString& path) {
    // The file is read as raw bytes, not in text mode, so the comparison also covers the "\r\n"
    // line ends. A file that cannot be opened gives a null string, which fails any comparison with
    // an expected log.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromLatin1(file.readAll());
    // Only values that differ from run to run are masked: "10:00:00.500" becomes "T" and "Elapse
    // Time=500(ms)" becomes "Elapse Time=E(ms)". Speeds, targets, cycle numbers and counts stay,
    // so they are still compared exactly.
    text.replace(QRegularExpression(R"(\d\d:\d\d:\d\d\.\d\d\d)"), "T");
    text.replace(QRegularExpression(R"(Elapse Time=\d+\(ms\))"), "Elapse Time=E(ms)");
    return text;
}

} // namespace

// Qt Test calls the private slots as tests, in the order declared; a slot ending in _data is no
// test of its own but supplies the rows for the slot of the same name. The tests up to tracking
// work on plain values, those from bounds on need an emulated session.
class SpeedChangeTest : public QObject {
    Q_OBJECT

private slots:
    void paramsValid_data();
    void paramsValid();
    void storedBands();
    void blockingJobs_data();
    void blockingJobs();
    void headerLines();
    void phaseLines();
    void tracking();
    void bounds_data();
    void bounds();
    void twoCyclesWriteTheLog();
    void motorMissingTheWindowOnceCountsOneFail();
    void dutiesSentAsPwmOutput();
    void failedReadAtPhaseEndStopsEveryJob();
    void powerCycleBetweenBAndA();
    void supplyOffAndCommandAInOnePassWithoutDelay_data();
    void supplyOffAndCommandAInOnePassWithoutDelay();
    void supplyWaitHoldsPhaseAPastItsTime();
    void failedPowerSwitchStopsTheTest();
};

// Each row but the first clears one field of an otherwise complete set. A target may be empty only
// while the target rows are hidden; criteria B is missed even then, and an empty supply delay is
// accepted.
void SpeedChangeTest::paramsValid_data() {
    QTest::addColumn<QString>("cleared");
    QTest::addColumn<bool>("targetsVisible");
    QTest::addColumn<bool>("valid");
    QTest::newRow("all filled") << QString() << true << true;
    QTest::newRow("duty A") << "dutyA" << true << false;
    QTest::newRow("duty B") << "dutyB" << true << false;
    QTest::newRow("target B shown") << "targetB" << true << false;
    QTest::newRow("target B hidden") << "targetB" << false << true;
    QTest::newRow("target A hidden") << "targetA" << false << true;
    QTest::newRow("criteria A") << "criteriaA" << true << false;
    QTest::newRow("criteria B") << "criteriaB" << false << false;
    QTest::newRow("time A") << "timeA" << true << false;
    QTest::newRow("time B") << "timeB" << true << false;
    QTest::newRow("cycles") << "cycles" << true << false;
    QTest::newRow("delay is not obligatory") << "delay" << true << true;
}

void SpeedChangeTest::paramsValid() {
    QFETCH(QString, cleared);
    QFETCH(bool, targetsVisible);
    QFETCH(bool, valid);
    SpeedChangeTexts t = Texts("50", "30", "1000", "600", "2");
    // The table holds pointers into t, so clearing through it changes the texts that are checked
    // below. A name without an entry would yield a null pointer, so a new row's name needs an
    // entry here.
    const QHash<QString, QString*> fields{{"dutyA", &t.duty[0]},         {"dutyB", &t.duty[1]},
                                          {"targetA", &t.target[0]},     {"targetB", &t.target[1]},
                                          {"criteriaA", &t.criteria[0]}, {"criteriaB", &t.criteria[1]},
                                          {"timeA", &t.time[0]},         {"timeB", &t.time[1]},
                                          {"cycles", &t.cycles},         {"delay", &t.powerDelay}};
    if (!cleared.isEmpty())
        fields.value(cleared)->clear();
    QCOMPARE(SpeedChangeParamsValid(t, targetsVisible), valid);
}

// The bands are target plus and minus the criteria in percent: 5 % of 1000 is 50, giving 950 to
// 1050, and 2.5 % of 2500 is 62.5, giving 2437.5 to 2562.5. They are stored unrounded.
void SpeedChangeTest::storedBands() {
    ResetTuningState();
    SpeedChangeState s;
    SpeedChangeTexts t = Texts("12.5", "80", "1000", "2500", "3");
    t.criteria = {"5", "2.5"};
    t.powerDelay.clear();
    // Leftovers of an earlier run. Storing new parameters has to clear them, or the next run would
    // begin in phase B with old counts and an old maximum.
    s.Pass = {4, 5};
    s.MaxTimeText = "12:00:00.000";
    s.RunningCmdB = 1;
    StoreSpeedChangeParams(s, t, true);
    QCOMPARE(s.Duty[0], 12.5);
    QCOMPARE(s.Upper[0], 1050.0);
    QCOMPARE(s.Lower[0], 950.0);
    QCOMPARE(s.Upper[1], 2562.5);
    QCOMPARE(s.Lower[1], 2437.5);
    QCOMPARE(s.PowerDelay, 0.0);
    QCOMPARE(s.CyclesLeft, 3);
    QCOMPARE(s.RunningCmdB, uint8_t(0));
    QCOMPARE(s.Pass[0], 0);
    QCOMPARE(s.MaxTimeText, QString("0"));

    // With the target rows hidden the typed targets are ignored, although the texts still hold
    // 1000 and 2500, and the bands collapse to 0..0.
    StoreSpeedChangeParams(s, t, false);
    QCOMPARE(s.Target[0], 0.0);
    QCOMPARE(s.Upper[1], 0.0);
    QCOMPARE(s.Lower[1], 0.0);
}

// The masks combine the job bits: 0x08 is sampling and 0x20 the test itself, and neither blocks,
// alone or together. In 0x0C the scan's 0x04 is set beside sampling, and that one bit is enough to
// block.
void SpeedChangeTest::blockingJobs_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("blocked");
    QTest::newRow("idle") << 0 << false;
    QTest::newRow("sampling alone") << 0x08 << false;
    QTest::newRow("the test itself") << 0x20 << false;
    QTest::newRow("the test with sampling") << 0x28 << false;
    QTest::newRow("average speed") << 0x02 << true;
    QTest::newRow("duty scan") << 0x04 << true;
    QTest::newRow("scan with sampling") << 0x0C << true;
    QTest::newRow("prompt blink") << 0x10 << true;
}

void SpeedChangeTest::blockingJobs() {
    QFETCH(int, mask);
    QFETCH(bool, blocked);
    QCOMPARE(SpeedChangeBlockedBy(uint8_t(mask)), blocked);
}

// The RPM header's second line carries a line feed of its own, which leaves an empty line in the
// log once the writer adds its line end; the EQ header has none. The power suffix appears only
// when the supply is switched.
void SpeedChangeTest::headerLines() {
    QCOMPARE(
        SpeedChangeLogHeader(true, "Speed Change Test(Open Loop)", "Duty Mode", false, "5000", "4000", 10),
        (QStringList{"ITEM:RPM Speed Change Test(Open Loop),Duty Mode",
                     "TIME(CMD_A/CMD_B)ms:5000/4000,Test Cycle:10\n"}));
    QCOMPARE(SpeedChangeLogHeader(false, "Speed Change Test(Close Loop)", "PWM Mode", true, "50", "60", 0),
             (QStringList{"ITEM:EQ Speed Change Test(Close Loop),PWM Mode,Power ON/OFF",
                          "TIME(CMD_A/CMD_B)ms:50/60,Test Cycle:0"}));
}

// Speeds in these lines are cut, not rounded: a reading of 1499.9 prints as 1499, the target
// 1500.7 as 1500 and the band 1349.5 to 1650.5 as 1349~1650. The state is filled by hand, so each
// number in the text can be traced to one field.
void SpeedChangeTest::phaseLines() {
    SpeedChangeState s;
    s.StartTimeText = "10:00:00.000";
    s.Reading = 1499.9;
    s.Lower = {1349.5, 0};
    s.Upper = {1650.5, 0};
    s.Pass = {3, 0};
    s.Fail = {1, 2};
    s.MaxTimeText = "10:00:01.000";
    s.MinTimeText = "10:00:00.100";
    s.MaxSpeed = 1520;
    s.MinSpeed = -1;
    s.MsAtMax = 900;
    s.MsAtMin = 100;
    s.ReachLine = "Reach Criteria Time=10:00:00.500, Speed=1400(RPM), Elapse Time=500(ms)";
    QCOMPARE(SpeedChangePhaseLines(s, 0, 7, 1500.7, 5001, "10:00:05.001"),
             (QStringList{"Cycle=7,\tCmdA Start Time=10:00:00.000,\tCurrent(RPM:1499),Target(RPM:1500),"
                          "Criteria(RPM:1349~1650)",
                          "Reach Criteria Time=10:00:00.500, Speed=1400(RPM), Elapse Time=500(ms)",
                          "Max Time=10:00:01.000,\tMax RPM=1520,\tElapse Time=900(ms)",
                          "Min Time=10:00:00.100,\tMin RPM=-1,\tElapse Time=100(ms)",
                          "End Time=10:00:05.001,\tMax RPM=1499,\tElapse Time=5001(ms)",
                          "Command A,\tPASS/FAIL=3/1\n"}));
    // A phase that did not reach its band has an empty reach line, and the block then shrinks from
    // six lines to five instead of keeping a blank one.
    s.ReachLine.clear();
    const QStringList b = SpeedChangePhaseLines(s, 1, 0, 0, 10, "10:00:05.001");
    QCOMPARE(b.size(), 5);
    QCOMPARE(b.front(), QString("Cycle=0,\tCmdB Start Time=10:00:00.000,\tCurrent(RPM:1499),Target(RPM:0),"
                                "Criteria(RPM:0~0)"));
    QCOMPARE(b.back(), QString("Command B,\tPASS/FAIL=0/2\n"));
    // The tolerance is worked out from the uncut target and then cut: 2.5 % of 1500.7 is 37.5175,
    // shown as 37.
    QCOMPARE(SpeedChangeReadbackText(1499.9, 1500.7, 2.5), QString("1499/1500(+-37)"));
}

// Samples are rounded to whole RPM before they are compared or kept, unlike the phase lines, which
// cut. Each call passes the elapsed milliseconds and a time text, and both are stored along with a
// new maximum or minimum.
void SpeedChangeTest::tracking() {
    SpeedChangeState s;
    s.Lower = {1000, 0};
    s.Upper = {1100, 0};
    // Below the band: tracked, no reach line yet.
    TrackSpeedChangeSample(s, 0, 900.4, 10, "t1");
    // The first sample of a phase sets the maximum and the minimum together, as there is nothing
    // earlier to compare it with.
    QCOMPARE(s.MaxSpeed, 900);
    QCOMPARE(s.MinSpeed, 900);
    QCOMPARE(s.MaxTimeText, QString("t1"));
    QVERIFY(s.ReachLine.isEmpty());
    // 999.5 rounds half up into the band.
    TrackSpeedChangeSample(s, 0, 999.5, 20, "t2");
    QCOMPARE(s.ReachLine, QString("Reach Criteria Time=t2, Speed=1000(RPM), Elapse Time=20(ms)"));
    QCOMPARE(s.MaxSpeed, 1000);
    QCOMPARE(s.MsAtMax, 20u);
    // The reach line is composed once per phase.
    TrackSpeedChangeSample(s, 0, 1050, 30, "t3");
    QCOMPARE(s.ReachLine, QString("Reach Criteria Time=t2, Speed=1000(RPM), Elapse Time=20(ms)"));
    TrackSpeedChangeSample(s, 0, 850, 40, "t4");
    // 850 lowers the minimum only; the maximum and its time stay with the third sample, 1050 at
    // t3.
    QCOMPARE(s.MaxSpeed, 1050);
    QCOMPARE(s.MaxTimeText, QString("t3"));
    QCOMPARE(s.MinSpeed, 850);
    QCOMPARE(s.MinTimeText, QString("t4"));
    QCOMPARE(s.MsAtMin, 40u);
    // Command B's band is its own: 0..0 takes nothing in.
    SpeedChangeState b;
    TrackSpeedChangeSample(b, 1, 5, 1, "t");
    QVERIFY(b.ReachLine.isEmpty());
}

// The offsets are added to the speed actually measured, so the rows hold whatever the motor model
// gives. If it reads 1000, an upper offset of -1 with a lower one of -100 makes the band 900 to
// 999, and the reading fails by one. Both bounds belong to the band.
void SpeedChangeTest::bounds_data() {
    QTest::addColumn<double>("upperOffset");
    QTest::addColumn<double>("lowerOffset");
    QTest::addColumn<bool>("pass");
    QTest::newRow("on the upper bound") << 0.0 << -100.0 << true;
    QTest::newRow("one above the upper bound") << -1.0 << -100.0 << false;
    QTest::newRow("on the lower bound") << 100.0 << 0.0 << true;
    QTest::newRow("one below the lower bound") << 100.0 << 1.0 << false;
}

// Sets the band directly instead of through StoreSpeedChangeParams, since a percentage would
// rarely fall exactly on the reading. SpeedAt leaves the motor at 50 %, so the evaluation reads
// the same speed again.
void SpeedChangeTest::bounds() {
    QFETCH(double, upperOffset);
    QFETCH(double, lowerOffset);
    QFETCH(bool, pass);
    auto session = PwmSession();
    const double r = SpeedAt(50);
    // A whole number lets the band's edge sit exactly on the reading, and a value above 100 keeps
    // the lower bound positive when 100 is taken off. It also rejects the -1 of a failed send.
    QVERIFY2(r > 100 && r == std::trunc(r), qPrintable(QString::number(r)));
    SpeedChangeState s;
    s.Target = {r, r};
    s.Criteria = {10, 10};
    s.Upper = {r + upperOffset, 0};
    s.Lower = {r + lowerOffset, 0};
    QCOMPARE(EvaluateSpeedChange(s, 0, SpeedChangeEnv{.pwmMode = kPwmMode, .scale = ProgramSpeedScale()}),
             QString());
    QCOMPARE(s.Pass[0], pass ? 1 : 0);
    QCOMPARE(s.Fail[0], pass ? 0 : 1);
    // The tolerance shown comes from the criteria, 10 % of the target, and not from the shifted
    // band, so the same text is expected in every row.
    QCOMPARE(s.Readback[0], QString::asprintf("%d/%d(+-%d)", int(r), int(r), int(r * 0.1)));
    QCOMPARE(SpeedChangePassFailText(s, 0), QString(pass ? "1/0" : "0/1"));
}

// Compares the whole log of a two-cycle run, with A made to pass and B to fail. The speeds are
// measured first, so the expected text is built from what the emulated motor really reads.
void SpeedChangeTest::twoCyclesWriteTheLog() {
    auto session = PwmSession();
    const double rB = SpeedAt(30);
    const double rA = SpeedAt(50);
    QVERIFY(rA > 0 && rB > 0 && rA != rB);
    QTemporaryDir dir;
    const QString log = dir.filePath("rpm.log");
    // A within ±10 % of its target; B's target far above its speed.
    const int targetA = int(rA);
    // Puts B out of reach at any speed: for a reading of 600 the target is 1300 and its band 1170
    // to 1430. B therefore fails in each cycle and has no reach line.
    const int targetB = int(rB) * 2 + 100;
    SpeedChangeState s;
    const SpeedChangeEnv env{true, false, false, kPwmMode, ProgramSpeedScale()};
    QVERIFY(Start(s, Texts("50", "30", QString::number(targetA), QString::number(targetB), "2"), env, log));
    QCOMPARE(Tuning().JobMask, uint8_t(JobBit::SpeedChange));
    QCOMPARE(RunToEnd(s, env), QStringList());
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    QCOMPARE(s.RunningCmdB, uint8_t(0));
    QCOMPARE(SpeedChangePassFailText(s, 0), QString("2/0"));
    QCOMPARE(SpeedChangePassFailText(s, 1), QString("0/2"));
    QCOMPARE(s.Readback[0], QString::asprintf("%d/%d(+-%d)", int(rA), targetA, int(targetA * 0.1)));
    QCOMPARE(s.Readback[1], QString::asprintf("%d/%d(+-%d)", int(rB), targetB, int(targetB * 0.1)));

    // Repeats the 10 % criteria of Texts and cuts both ends as the log does: a target of 1255
    // gives 1129.5 to 1380.5, printed as 1129~1380.
    const auto band = [](int target) {
        const double d = target * 10 * 0.01;
        return QString::asprintf("Criteria(RPM:%d~%d)", int(std::trunc(target - d)),
                                 int(std::trunc(target + d)));
    };
    const QString a = QString::number(int(rA));
    const QString b = QString::number(int(rB));
    // Maximum, minimum and end all show the same speed because the motor is steady within a phase.
    const auto phaseA = [&](int cycle, const QString& passFail) {
        return "T\tCycle=" + QString::number(cycle) + ",\tCmdA Start Time=T,\tCurrent(RPM:" + a +
               "),Target(RPM:" + QString::number(targetA) + ")," + band(targetA) + "\r\n" +
               "T\tReach Criteria Time=T, Speed=" + a + "(RPM), Elapse Time=E(ms)\r\n" +
               "T\tMax Time=T,\tMax RPM=" + a + ",\tElapse Time=E(ms)\r\n" + "T\tMin Time=T,\tMin RPM=" + a +
               ",\tElapse Time=E(ms)\r\n" + "T\tEnd Time=T,\tMax RPM=" + a + ",\tElapse Time=E(ms)\r\n" +
               "T\tCommand A,\tPASS/FAIL=" + passFail + "\n\r\n";
    };
    const auto phaseB = [&](int cycle, const QString& passFail) {
        return "T\tCycle=" + QString::number(cycle) + ",\tCmdB Start Time=T,\tCurrent(RPM:" + b +
               "),Target(RPM:" + QString::number(targetB) + ")," + band(targetB) + "\r\n" +
               "T\tMax Time=T,\tMax RPM=" + b + ",\tElapse Time=E(ms)\r\n" + "T\tMin Time=T,\tMin RPM=" + b +
               ",\tElapse Time=E(ms)\r\n" + "T\tEnd Time=T,\tMax RPM=" + b + ",\tElapse Time=E(ms)\r\n" +
               "T\tCommand B,\tPASS/FAIL=" + passFail + "\n\r\n";
    };
    // Cycles are numbered by those left, so the first is 2 and the second 1. The log closes with
    // the second A: the last B counts in the 0/2 above but adds no block. The counts run on
    // through the log, so A goes from 1/0 to 2/0.
    const QString expected = "T\tITEM:RPM Speed Change Test(Open Loop),PWM Mode\r\n"
                             "T\tTIME(CMD_A/CMD_B)ms:20/20,Test Cycle:2\n\r\n" +
                             phaseA(2, "1/0") + phaseB(2, "0/1") + phaseA(1, "2/0");
    QCOMPARE(Masked(log), expected);
}

void SpeedChangeTest::motorMissingTheWindowOnceCountsOneFail() {
    auto session = PwmSession();
    const double rB = SpeedAt(30);
    const double rA = SpeedAt(50);
    QVERIFY(rA > 0 && rB > 0);
    QTemporaryDir dir;
    const QString log = dir.filePath("rpm.log");
    SpeedChangeState s;
    const SpeedChangeEnv env{true, false, false, kPwmMode, ProgramSpeedScale()};
    // Both targets on their speeds: every phase passes unless the motor misses.
    QVERIFY(Start(s, Texts("50", "30", QString::number(int(rA)), QString::number(int(rB)), "2"), env, log));
    // Limits the disturbance to one reading, and the check after the loop proves that it took
    // place; without it a run that was not disturbed would fail only on the counts.
    bool missed = false;
    for (int n = 0; n < 20000 && (Tuning().JobMask & JobBit::SpeedChange); ++n) {
        // The second A phase has its sample: its evaluation in the next pass reads twice the speed.
        if (!missed && s.RunningCmdB == 0 && s.CyclesLeft == 1 && s.MaxTimeText != "0") {
            // A phase is sampled in one pass and evaluated in the next. The spike waits for the
            // sample, as a single disturbed read would otherwise be used up by the tracking and
            // the evaluation would see the normal speed.
            session->Emulator().Motor().SpikeNextReads(1, 2.1);
            missed = true;
        }
        QVERIFY(Pass(s, env).warning.isEmpty());
        QTest::qWait(1);
    }
    QVERIFY(missed);
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    QCOMPARE(SpeedChangePassFailText(s, 0), QString("1/1"));
    QCOMPARE(SpeedChangePassFailText(s, 1), QString("2/0"));
    // The adapter counts a little more than the rounded speed read before: take the reading shown.
    const int spiked = s.Readback[0].section('/', 0, 0).toInt();
    // More than double the target lies far outside ±10 %, so this one reading is what turns the
    // second A into a fail.
    QVERIFY(spiked > int(rA) * 2);
    QCOMPARE(s.Readback[0], QString::asprintf("%d/%d(+-%d)", spiked, int(rA), int(int(rA) * 0.1)));
    const QString text = Masked(log);
    QVERIFY2(text.contains("Cycle=2,\tCmdA Start Time=T,\tCurrent(RPM:" + QString::number(int(rA)) + ")"),
             qPrintable(text));
    QVERIFY2(text.contains("Cycle=1,\tCmdA Start Time=T,\tCurrent(RPM:" + QString::number(spiked) + ")"),
             qPrintable(text));
    QVERIFY(text.contains("Command A,\tPASS/FAIL=1/0\n"));
    QVERIFY(text.contains("Command B,\tPASS/FAIL=1/0\n"));
    QVERIFY(text.contains("Command A,\tPASS/FAIL=1/1\n"));
}

// The output value is ten times the percentage: 12.5 % goes out as 125 and 40 % as 400. The
// targets of 1 RPM are placeholders, because only the commands sent are checked and a failed phase
// does not stop the run.
void SpeedChangeTest::dutiesSentAsPwmOutput() {
    auto session = PwmSession();
    const uint64_t mark = session->Mark();
    SpeedChangeState s;
    const SpeedChangeEnv env{true, false, true, kPwmMode, ProgramSpeedScale()};
    QVERIFY(Start(s, Texts("12.5", "40", "1", "1", "2"), env, QString()));
    QCOMPARE(RunToEnd(s, env), QStringList());
    // Start A, B, A, B, then duty 0 after the last B; nothing goes to the chip's duty register.
    QCOMPARE(PwmOutputs(session->Since(mark)), (QList<int>{125, 400, 125, 400, 0}));
    // Bytes 8 and 9 carry the duty and were compared through PwmOutputs, so here only the bytes
    // around them are checked. The last check lets a 16-bit register write pass only if its offset
    // is not 0x12.
    for (const CommandRecord& r : session->Since(mark)) {
        if (r.family == CommandFamily::PwmOutput) {
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(r.cdb.data()), 8),
                     QByteArray::fromHex("F80C101000000000"));
            QCOMPARE(r.cdb[10], uint8_t(0x04));
            QCOMPARE(r.cdb[11], uint8_t(0x00));
        }
        QVERIFY(r.family != CommandFamily::RegWrite16 || r.cdb[6] != 0x12);
    }
}

void SpeedChangeTest::failedReadAtPhaseEndStopsEveryJob() {
    auto session = PwmSession();
    SpeedChangeState s;
    const SpeedChangeEnv env{true, false, false, kPwmMode, ProgramSpeedScale()};
    QVERIFY(Start(s, Texts("50", "30", "1000", "1000", "0"), env, QString()));
    // A second job is marked as running to show that the failure clears the whole mask and not
    // just the test's own bit.
    Tuning().JobMask |= JobBit::Sampling;
    FaultMatch speed;
    speed.family = CommandFamily::SpeedCount;
    session->Emulator().Faults().FailWhere(speed);
    // Taken after Start, so command A is not in the list and anything found later was sent by the
    // failing run.
    const uint64_t mark = session->Mark();
    QCOMPARE(RunToEnd(s, env), QStringList{"Read PWM Command Fail!"});
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    QCOMPARE(s.RunningCmdB, uint8_t(0));
    // The motor stays at command A: no B and no stop after the failure.
    QCOMPARE(PwmOutputs(session->Since(mark)), QList<int>());
    // A reading that failed is neither a pass nor a fail, so the phase is left uncounted.
    QCOMPARE(s.Pass[0] + s.Fail[0], 0);
}

void SpeedChangeTest::powerCycleBetweenBAndA() {
    auto session = PwmSession();
    SpeedChangeState s;
    const SpeedChangeEnv env{true, true, false, kPwmMode, ProgramSpeedScale()};
    // The session may have switched the supply already, so only the entries from this index on
    // belong to the run.
    const size_t before = session->Emulator().SupplyHistory().size();
    const uint64_t mark = session->Mark();
    QVERIFY(Start(s, Texts("50", "30", "1", "1", "2"), env, QString()));
    QCOMPARE(RunToEnd(s, env), QStringList());
    const auto& history = session->Emulator().SupplyHistory();
    QList<int> modes;
    for (size_t i = before; i < history.size(); ++i)
        modes << history[i].mode;
    // On at each A's start, off at the end of the B that another cycle follows.
    QCOMPARE(modes, (QList<int>{0x80, 0x82, 0x80}));
    // The supply goes off after B's command and before the next A's; it comes on after that.
    QList<uint64_t> pwmAt;
    for (const CommandRecord& r : session->Since(mark))
        if (r.family == CommandFamily::PwmOutput)
            pwmAt << r.seq;
    // The five outputs are A, B, A, B and the final 0, so index 1 is the first B and index 2 the
    // second A. Each supply change notes how many commands were logged by then, which places it
    // between them.
    QCOMPARE(pwmAt.size(), 5);
    QVERIFY(history[before + 1].logCount > pwmAt[1] && history[before + 1].logCount < pwmAt[2]);
    QVERIFY(history[before + 2].logCount > pwmAt[2]);
}

void SpeedChangeTest::supplyOffAndCommandAInOnePassWithoutDelay_data() {
    QTest::addColumn<QString>("delay");
    QTest::addColumn<bool>("samePass");
    QTest::newRow("no delay") << "0" << true;
    QTest::newRow("15 ms") << "15" << false;
}

// Shows that the delay after switching off decides when the next command A goes out: with 0 in the
// same pass, with 15 ms in a later one.
void SpeedChangeTest::supplyOffAndCommandAInOnePassWithoutDelay() {
    QFETCH(QString, delay);
    QFETCH(bool, samePass);
    auto session = PwmSession();
    SpeedChangeState s;
    const SpeedChangeEnv env{true, true, false, kPwmMode, ProgramSpeedScale()};
    SpeedChangeTexts texts = Texts("50", "30", "1", "1", "2");
    texts.powerDelay = delay;
    QVERIFY(Start(s, texts, env, QString()));
    // Counts the off switches since the session began. The loop compares the count before and
    // after one pass, so earlier switches do not disturb it.
    const auto offCount = [&session] {
        int n = 0;
        for (const SupplyChange& change : session->Emulator().SupplyHistory())
            n += change.mode == 0x82 ? 1 : 0;
        return n;
    };
    // Pass by pass until the supply goes off; then see whether command A went out in that pass.
    bool found = false;
    for (int n = 0; n < 20000 && (Tuning().JobMask & JobBit::SpeedChange) && !found; ++n) {
        const int offBefore = offCount();
        const uint64_t mark = session->Mark();
        // Steps directly instead of through Pass, so the 20 ms phases and the delay both run on
        // the real clock.
        QCOMPARE(RunSpeedChangeStep(s, env, Tuning().JobMask).warning, QString());
        if (offCount() == offBefore) {
            QTest::qWait(1);
            continue;
        }
        found = true;
        // The mark is taken anew for each pass, so the list holds only what this pass sent: 500 is
        // command A at 50 %. With a delay nothing was sent and the run still counts as being in B.
        QCOMPARE(PwmOutputs(session->Since(mark)), samePass ? QList<int>{500} : QList<int>());
        QCOMPARE(s.RunningCmdB, uint8_t(samePass ? 0 : 1));
    }
    QVERIFY(found);
    // The remaining cycle has to end normally after the switch, whichever way A was sent.
    QCOMPARE(RunToEnd(s, env), QStringList());
}

// With phase times of 0 any pass could end phase A, and with a delay of ten minutes the wait
// cannot run out during the test. Only the wait for the supply can therefore be what keeps B from
// being sent.
void SpeedChangeTest::supplyWaitHoldsPhaseAPastItsTime() {
    auto session = PwmSession();
    SpeedChangeState s;
    const SpeedChangeEnv env{true, true, false, kPwmMode, ProgramSpeedScale()};
    SpeedChangeTexts texts = Texts("50", "30", "1", "1", "1");
    texts.time = {"0", "0"};
    texts.powerDelay = "600000";
    QVERIFY(Start(s, texts, env, QString()));
    const uint64_t mark = session->Mark();
    for (int n = 0; n < 3; ++n)
        QCOMPARE(RunSpeedChangeStep(s, env, Tuning().JobMask).warning, QString());
    // Time A is over at once, but the supply switched on in the first pass is still being waited for.
    QCOMPARE(session->Emulator().SupplyHistory().back().mode, uint8_t(0x80));
    QCOMPARE(s.WaitingForPower, uint8_t(1));
    QCOMPARE(s.RunningCmdB, uint8_t(0));
    QCOMPARE(PwmOutputs(session->Since(mark)), QList<int>());
    // The run is still going at this point; clearing the shared job mask is what ends it.
    Tuning().JobMask = 0;
}

// The tester is removed only after Start, which switches no supply itself; the run then meets the
// failure when it first switches the supply on for A. No further duty goes out, neither B nor 0,
// and the job mask is emptied.
void SpeedChangeTest::failedPowerSwitchStopsTheTest() {
    auto session = PwmSession();
    SpeedChangeState s;
    const SpeedChangeEnv env{true, true, false, kPwmMode, ProgramSpeedScale()};
    QVERIFY(Start(s, Texts("50", "30", "1", "1", "0"), env, QString()));
    session->Emulator().Faults().TesterAbsent();
    const uint64_t mark = session->Mark();
    QCOMPARE(RunToEnd(s, env), QStringList{"Switch Power Fail!"});
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    QCOMPARE(s.RunningCmdB, uint8_t(0));
    QCOMPARE(PwmOutputs(session->Since(mark)), QList<int>());
}

// No widget is used here, so the program runs without a GUI application; the event loop that the
// waits need is still there.
QTEST_GUILESS_MAIN(SpeedChangeTest)
#include "tst_speed_change_test.moc"
