#include "chip/chip_state.h"
#include "chip/speed_command.h"
#include "definitions/definitions_state.h"
#include "demo_elements.h"
#include "emulated_session.h"
#include "tuning/duty_scan.h"
#include "tuning/scan_import.h"
#include "tuning/scan_log.h"
#include "tuning/tuning_state.h"

#include <QTest>

#include <cmath>
#include <optional>

namespace {

// The scans run in PWM mode: the duty goes out as the adapter's PWM output, the speed comes from its
// counter.
constexpr bool kPwmMode = true;

void PrepareScan() {
    ControlState& pole = Definitions().FixedControls["cb_vDefaultMotorPoleNum"];
    pole.SetItems({"2", "4"});
    pole.Select(1);
    Element("vInputPWMDutyResolutionBit").value = 10;
}

// A scan in PWM mode from the low duty ld.
ScanStart PwmScanFrom(double ld) {
    ScanStart start;
    start.ld = ld;
    start.pwmMode = kPwmMode;
    return start;
}

// Steps the scan until its job ends, each reading due at once; the number of steps it took, or nothing
// when it never ended.
std::optional<int> RunScan(DutyScanState& state, SpeedChartModel& chart, QStringList& warnings,
                           TestDutyOwner& testDuty, bool pwmMode = kPwmMode) {
    for (int n = 1; n <= 5000; ++n) {
        state.SubInterval = 0;
        const ScanStepOutcome out = RunDutyScanStep(
            state, pwmMode, chart, SpeedScaleOf(Definitions().FixedControls, Chip()), testDuty);
        if (!out.warningKey.isEmpty())
            warnings << out.warningKey;
        if (out.jobEnds)
            return n;
    }
    return std::nullopt;
}

} // namespace

class DutyScanTest : public QObject {
    Q_OBJECT

private slots:
    void subInterval_data();
    void subInterval();
    void axisMax_data();
    void axisMax();
    void scanLogReadsBackThroughImport_data();
    void scanLogReadsBackThroughImport();
    void failedReadingStopsTheScan();
    void spikeFilter_data();
    void spikeFilter();
    void failedLogWriteStopsOnlyTheLog();
    void jobBitWithoutStartReadsNothing();
    void dutyModeCommandsTheChipsInputDuty();
};

void DutyScanTest::subInterval_data() {
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("sub");
    QTest::newRow("1000") << 1000 << 50;
    QTest::newRow("1019") << 1019 << 50;
    QTest::newRow("1020") << 1020 << 51;
}

void DutyScanTest::subInterval() {
    QFETCH(int, interval);
    QFETCH(int, sub);
    QCOMPARE(ScanSubInterval(interval), sub);
}

void DutyScanTest::axisMax_data() {
    QTest::addColumn<uint32_t>("average");
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");
    QTest::newRow("3449 rounds to 3500") << 3449u << 3400.0 << 3500.0;
    QTest::newRow("3200 lowers 3400 to 3300") << 3200u << 3400.0 << 3300.0;
    QTest::newRow("fits with headroom") << 3000u << 3400.0 << 3400.0;
}

void DutyScanTest::axisMax() {
    QFETCH(uint32_t, average);
    QFETCH(double, before);
    QFETCH(double, after);
    QCOMPARE(ScanAxisMax(average, before), after);
}

void DutyScanTest::scanLogReadsBackThroughImport_data() {
    QTest::addColumn<double>("ld");
    QTest::addColumn<int>("steps");
    QTest::newRow("LD 20") << 20.0 << 81;
    // The last step's own duty is 100.5 %: logged as such, commanded as 100 %.
    QTest::newRow("LD 12.5") << 12.5 << 89;
}

void DutyScanTest::scanLogReadsBackThroughImport() {
    QFETCH(double, ld);
    QFETCH(int, steps);
    EmulatedSession session(ConnectedDemoElements());
    PrepareScan();
    session.Emulator().Motor().Settings().instant = true;
    const QString log = session.Home().File("scan.txt");
    ScanStart start = PwmScanFrom(ld);
    start.intervalMs = 1000;
    start.log = true;
    start.logFile = log;
    start.header.loopMode = "Close Loop";
    start.header.poleIndex = 1;
    start.header.rpm = {"500", "2500", "", "", ""};
    start.header.duty = {"20", "100", "", "", ""};
    start.header.ld = QString::number(ld);
    start.header.ldOff = "15";
    start.header.hd = "100";
    DutyScanState state;
    TestDutyOwner testDuty;
    // Every duty the scan sends is the test duty the motor took: the controls that show it follow these.
    QList<int> recorded;
    connect(&testDuty, &TestDutyOwner::changed, this, [&recorded](double duty, TestDutySender sender) {
        QCOMPARE(sender, TestDutySender::DutyScan);
        recorded << int(std::trunc(duty * 10));
    });
    SpeedChartModel chart;
    const uint64_t mark = session.Mark();
    QCOMPARE(StartDutyScan(start, state, testDuty), QString());
    QCOMPARE(state.SubInterval, 50);
    QStringList warnings;
    const bool ended = RunScan(state, chart, warnings, testDuty).has_value();
    QCOMPARE(warnings, QStringList());
    QVERIFY(ended);

    const QList<int> pwm = PwmOutputs(session.Since(mark));
    QCOMPARE(pwm.size(), steps + 1);
    QCOMPARE(pwm.front(), int(std::trunc(ld * 10)));
    QCOMPARE(pwm[steps - 1], 1000);
    QCOMPARE(pwm.back(), 0);
    for (int v : pwm)
        QVERIFY2(v <= 1000, qPrintable(QString::number(v)));
    QCOMPARE(recorded, pwm);
    QCOMPARE(testDuty.Value(), std::optional<double>(0.0));

    const auto lines = LoadScanLogLines(log);
    QVERIFY(lines.has_value());
    QCOMPARE(lines->size(), 4 + 4 + 4 + steps);
    QVERIFY(lines->last().contains(QString::asprintf("\t,%06.2f%%, ", ld + steps - 1)));
    const ScanLogRead read = ReadScanLog(*lines);
    QVERIFY2(read.ok, qPrintable(read.error));
    ScanPageValues page;
    const ImportResult imported = ApplyScanImport(read, page);
    QCOMPARE(int(imported.points.size()), steps);
    QCOMPARE(imported.points.front().x(), ld);
    QCOMPARE(imported.points.back().x(), ld + steps - 1);
    QCOMPARE(page.interval, "1000");
    QCOMPARE(page.poleIndex, 1);
    QCOMPARE(page.val0[1], "2500");
    QCOMPARE(page.ld, QString::number(ld));
    // The chart's scan line has one point per step at the truncated duty.
    const std::vector<QPointF>& line = chart.points[8];
    QCOMPARE(int(line.size()), steps);
    QCOMPARE(line.back().x(), 100.0);
    QCOMPARE(state.Duty, ld + steps);
}

void DutyScanTest::spikeFilter_data() {
    QTest::addColumn<int>("spikes");
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("discarded");
    // Up to three readings in a row above twice the last kept one are spikes, and are not counted.
    QTest::newRow("one spike") << 1 << 2.1 << 1;
    QTest::newRow("three spikes") << 3 << 2.1 << 3;
    QTest::newRow("below twice is kept") << 1 << 1.9 << 0;
    // A low reading (the motor spinning up, a dropped count): the speed after it stays above twice that
    // reading. Three readings are discarded, then the speed is taken as it is.
    QTest::newRow("one low reading") << 1 << 0.1 << 3;
}

void DutyScanTest::spikeFilter() {
    QFETCH(int, spikes);
    QFETCH(double, factor);
    QFETCH(int, discarded);
    SessionOptions options;
    options.connect = true;
    options.demoElements = true;
    EmulatedSession session(options);
    PrepareScan();
    session.Emulator().Motor().Settings().instant = true;
    StoreDemoSpeedCurve(session.Emulator().Chip());
    ScanStart start = PwmScanFrom(20);
    DutyScanState state;
    TestDutyOwner testDuty;
    SpeedChartModel chart;
    QCOMPARE(StartDutyScan(start, state, testDuty), QString());
    // The chip's own input duty, which its duty test mode follows, holds the motor at one speed; the
    // scan's PWM steps do not move it.
    QVERIFY(SendSpeedStep(50, false, testDuty));
    const SpeedScale scale = SpeedScaleOf(Definitions().FixedControls, Chip());
    // Two readings first, so that the filter has a speed to compare with (the very first reading of a
    // scan is never filtered).
    for (int n = 0; n < 2; ++n) {
        state.SubInterval = 0;
        (void)RunDutyScanStep(state, kPwmMode, chart, scale, testDuty);
    }
    QVERIFY(state.PrevReading > 0);
    session.Emulator().Motor().SpikeNextReads(spikes, factor);
    QStringList warnings;
    const std::optional<int> steps = RunScan(state, chart, warnings, testDuty);
    QCOMPARE(warnings, QStringList());
    QVERIFY2(steps, "the scan ends");
    // Each of the 81 steps (20 % to 100 %) counts 20 readings; a discarded one is read again.
    QCOMPARE(2 + *steps, 81 * 20 + discarded);
    QCOMPARE(int(chart.points[8].size()), 81);
}

void DutyScanTest::failedReadingStopsTheScan() {
    EmulatedSession session(ConnectedDemoElements());
    PrepareScan();
    ScanStart start = PwmScanFrom(20);
    DutyScanState state;
    TestDutyOwner testDuty;
    SpeedChartModel chart;
    QCOMPARE(StartDutyScan(start, state, testDuty), QString());
    FaultMatch speed;
    speed.family = CommandFamily::SpeedCount;
    session.Emulator().Faults().FailWhere(speed);
    QStringList warnings;
    const bool ended = RunScan(state, chart, warnings, testDuty).has_value();
    QCOMPARE(warnings, QStringList{"scan_read_pwm_fail"});
    QVERIFY(ended);
    QVERIFY(chart.points[8].empty());
}

void DutyScanTest::jobBitWithoutStartReadsNothing() {
    EmulatedSession session(ConnectedDemoElements());
    PrepareScan();
    const uint64_t mark = session.Mark();
    DutyScanState state;
    TestDutyOwner testDuty;
    SpeedChartModel chart;
    const ScanStepOutcome out =
        RunDutyScanStep(state, kPwmMode, chart, SpeedScaleOf(Definitions().FixedControls, Chip()), testDuty);
    QVERIFY(out.continueTick);
    QVERIFY(session.Since(mark).empty());
    QVERIFY(!out.jobEnds);
}

// A log on a full disk stops with one warning that names it; the scan itself runs to its end.
void DutyScanTest::failedLogWriteStopsOnlyTheLog() {
    EmulatedSession session(ConnectedDemoElements());
    PrepareScan();
    session.Emulator().Motor().Settings().instant = true;
    session.Dialogs().AnswerButton(DialogButton::Ok);
    ScanStart start = PwmScanFrom(20);
    start.intervalMs = 1000;
    start.log = true;
    start.logFile = "/dev/full";
    start.header.rpm = {"500", "2500", "", "", ""};
    start.header.duty = {"20", "100", "", "", ""};
    DutyScanState state;
    TestDutyOwner testDuty;
    SpeedChartModel chart;
    QCOMPARE(StartDutyScan(start, state, testDuty), QString());
    QCOMPARE(state.LogFlag, uint8_t(0));
    QVERIFY(state.LogFile.isEmpty());
    QStringList warnings;
    const bool ended = RunScan(state, chart, warnings, testDuty).has_value();
    QCOMPARE(warnings, QStringList());
    QVERIFY(ended);
    QCOMPARE(int(chart.points[8].size()), 81);
    QTRY_COMPARE(session.Dialogs().MessageTexts(),
                 QStringList{"Log File Cannot Be Opened, Logging Stopped!\n/dev/full"});
}

// In duty mode the start duty goes to the chip's input-duty register and the speed is read from the
// chip, never from the adapter: the untuned demo chip has no curve to convert its monitor reading, so the
// first reading ends the scan.
void DutyScanTest::dutyModeCommandsTheChipsInputDuty() {
    EmulatedSession session(ConnectedDemoElements());
    PrepareScan();
    ScanStart start;
    start.ld = 99;
    start.pwmMode = false;
    DutyScanState state;
    TestDutyOwner testDuty;
    SpeedChartModel chart;
    const uint64_t mark = session.Mark();
    QCOMPARE(StartDutyScan(start, state, testDuty), QString());
    QCOMPARE(session.Emulator().Chip().Stored(0x12) + 256 * session.Emulator().Chip().Stored(0x13), 1012);
    QStringList warnings;
    QVERIFY(RunScan(state, chart, warnings, testDuty, false));
    QCOMPARE(warnings, QStringList{"scan_read_pwm_fail"});
    QVERIFY(chart.points[8].empty());
    QVERIFY(!state.Started);
    for (const CommandRecord& r : session.Since(mark))
        QVERIFY(r.family != CommandFamily::SpeedCount);
    QCOMPARE(PwmOutputs(session.Since(mark)), QList<int>());
}

QTEST_GUILESS_MAIN(DutyScanTest)
#include "tst_duty_scan.moc"
