/*
 * Checks the monitor's calculations as plain functions on values and on local MonitorState,
 * MonitorAxes and MonitorCursors objects, with no window or chip. Most tests are table-driven: a
 * _data slot lists inputs with the expected result, and the slot of the same name runs once for
 * each row. The functions that change their argument get a fresh object in every row, so no row
 * depends on the one before it.
 */
#include "tuning/monitor_sampling.h"

#include <QTest>

// The monitor's numbers: EQ values, axis rescaling, log lines, the tick rule and the cursors.
class MonitorSamplingTest : public QObject {
    Q_OBJECT
private slots:
    void eqPlotValue_data();
    void eqPlotValue();
    void eqAxis_data();
    void eqAxis();
    void speedAxis_data();
    void speedAxis();
    void dataLine_data();
    void dataLine();
    void tickRuleSubtractsLastWork();
    void tickGapWaitsForTheNextSample_data();
    void tickGapWaitsForTheNextSample();
    void cursorMoves_data();
    void cursorMoves();
    void measuredTime();
    void resetSetsStartRanges();
};

// A signed byte is read as two's complement, and percent scales by 100 / 127 with the fraction
// dropped. 0x80 is -128, and -128 * 100 / 127 = -100.8 gives -100. An unsigned 0xFF gives 255 *
// 100 / 127 = 200.8, so 200: unsigned percentages can go past 100.
void MonitorSamplingTest::eqPlotValue_data() {
    QTest::addColumn<int>("raw");
    QTest::addColumn<bool>("eqSigned");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<int>("value");
    QTest::newRow("signed percent 0x7F") << 0x7F << true << true << 100;
    QTest::newRow("signed percent 0x81") << 0x81 << true << true << -100;
    QTest::newRow("signed percent 0x80") << 0x80 << true << true << -100;
    QTest::newRow("signed percent truncates") << 0xC0 << true << true << -50; // -64 * 100 / 127 = -50.39
    QTest::newRow("unsigned percent 0xFF") << 0xFF << false << true << 200;
    QTest::newRow("unsigned percent 53") << 53 << false << true << 41;
    QTest::newRow("signed raw 0xF0") << 0xF0 << true << false << -16;
    QTest::newRow("unsigned raw 0xF0") << 0xF0 << false << false << 240;
}

void MonitorSamplingTest::eqPlotValue() {
    QFETCH(int, raw);
    QFETCH(bool, eqSigned);
    QFETCH(bool, percent);
    QFETCH(int, value);
    QCOMPARE(EqPlotValue(static_cast<uint8_t>(raw), eqSigned, percent), value);
}

// Both limits can change in one call: the unsigned percent row lifts the minimum from -20 to 0 and
// raises the maximum from 100 to 105. The limits are not treated alike when a raw signed value
// equals them: -100 at a minimum of -100 widens it to -128, while 100 at a maximum of 100 leaves
// it.
void MonitorSamplingTest::eqAxis_data() {
    QTest::addColumn<bool>("eqSigned");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<double>("min0");
    QTest::addColumn<double>("max0");
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("min1");
    QTest::addColumn<double>("max1");
    QTest::newRow("signed percent") << true << true << -150.0 << 150.0 << -100 << -150.0 << 105.0;
    QTest::newRow("unsigned percent") << false << true << -20.0 << 100.0 << 200 << 0.0 << 105.0;
    QTest::newRow("unsigned raw grows") << false << false << 0.0 << 100.0 << 240 << 0.0 << 300.0;
    QTest::newRow("unsigned raw within") << false << false << 0.0 << 100.0 << 99 << 0.0 << 100.0;
    QTest::newRow("signed raw low") << true << false << -100.0 << 150.0 << -100 << -128.0 << 150.0;
    QTest::newRow("signed raw at max") << true << false << -150.0 << 100.0 << 100 << -150.0 << 100.0;
}

void MonitorSamplingTest::eqAxis() {
    QFETCH(bool, eqSigned);
    QFETCH(bool, percent);
    QFETCH(double, min0);
    QFETCH(double, max0);
    QFETCH(int, value);
    QFETCH(double, min1);
    QFETCH(double, max1);
    MonitorAxes axes{0, 600, min0, max0};
    RescaleEqAxis(axes, value, eqSigned, percent);
    QCOMPARE(axes.yMin, min1);
    QCOMPARE(axes.yMax, max1);
}

// The maximum grows before the trace reaches it: 2200 is still below 2400 but already gives 2800,
// while 2000 keeps the range.
void MonitorSamplingTest::speedAxis_data() {
    QTest::addColumn<double>("rpm");
    QTest::addColumn<double>("min1");
    QTest::addColumn<double>("max1");
    QTest::newRow("2200 grows to 2800") << 2200.0 << 0.0 << 2800.0;
    QTest::newRow("2000 keeps 2400") << 2000.0 << 0.0 << 2400.0;
    QTest::newRow("3000 grows to 3800") << 3000.0 << 0.0 << 3800.0;
    QTest::newRow("stopped keeps 0") << 0.0 << 0.0 << 2400.0;
    QTest::newRow("negative lowers") << -300.0 << -200.0 << 2400.0;
}

void MonitorSamplingTest::speedAxis() {
    QFETCH(double, rpm);
    QFETCH(double, min1);
    QFETCH(double, max1);
    MonitorAxes axes{0, 600, 0, 2400};
    RescaleSpeedAxis(axes, rpm);
    QCOMPARE(axes.yMin, min1);
    QCOMPARE(axes.yMax, max1);
}

// Both numbers are padded with zeros to ten characters, and a minus sign takes one of the ten: -5
// becomes a sign and nine digits. Five tabs stand between the numbers.
void MonitorSamplingTest::dataLine_data() {
    QTest::addColumn<uint>("ms");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("line");
    QTest::newRow("speed") << 150u << 1248 << "0000000150\t\t\t\t\t0000001248";
    QTest::newRow("negative EQ") << 50u << -5 << "0000000050\t\t\t\t\t-000000005";
}

void MonitorSamplingTest::dataLine() {
    QFETCH(uint, ms);
    QFETCH(int, value);
    QFETCH(QString, line);
    QCOMPARE(MonitorDataLine(ms, value), line);
}

// The work time of the last sample counts towards the period: with 10 ms of work, 39 + 10 = 49 is
// too early for a period of 50 and 40 + 10 = 50 is due.
void MonitorSamplingTest::tickRuleSubtractsLastWork() {
    MonitorState m;
    m.Period = 50;
    m.LastWorkTime = 10;
    QVERIFY(!MonitorSampleDue(m, 39));
    QVERIFY(MonitorSampleDue(m, 40));
    m.LastWorkTime = 0;
    QVERIFY(!MonitorSampleDue(m, 49));
    QVERIFY(MonitorSampleDue(m, 50));
}

// The gap is the period less the last work and the elapsed time, kept within 1 to 500 ms. 50 - 10
// - 5 leaves 35; an overdue sample still gives 1, never 0 or less; 2000 - 100 = 1900 is cut to
// 500.
void MonitorSamplingTest::tickGapWaitsForTheNextSample_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("lastWork");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<int>("gap");
    QTest::newRow("just sampled") << 50 << 0 << 0 << 50;
    QTest::newRow("last work shortens the wait") << 50 << 10 << 5 << 35;
    QTest::newRow("one ms before due") << 50 << 0 << 49 << 1;
    QTest::newRow("due now") << 50 << 0 << 50 << 1;
    QTest::newRow("overdue") << 50 << 0 << 800 << 1;
    QTest::newRow("long period capped") << 2000 << 0 << 100 << 500;
}

// The ticker sleeps until the sample is due, not a millisecond at a time, and wakes no later.
void MonitorSamplingTest::tickGapWaitsForTheNextSample() {
    QFETCH(int, period);
    QFETCH(int, lastWork);
    QFETCH(int, elapsed);
    QFETCH(int, gap);
    MonitorState m;
    m.Period = uint32_t(period);
    m.LastWorkTime = uint32_t(lastWork);
    QCOMPARE(SamplingTickGap(m, uint32_t(elapsed)), gap);
    // A capped gap ends before the sample is due (100 + 500 is short of 2000), so only the shorter
    // gaps must lead straight to a sample.
    if (gap < 500)
        QVERIFY(MonitorSampleDue(m, uint32_t(elapsed + gap)));
}

// The cursors differ only in the step right at the end of the axis: from 599, A goes back to 0
// while B goes on to 600 and stays there.
void MonitorSamplingTest::cursorMoves_data() {
    QTest::addColumn<bool>("cursorA");
    QTest::addColumn<bool>("right");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("moved");
    QTest::newRow("A right wraps") << true << true << 599 << 0;
    QTest::newRow("B right stops at max") << false << true << 599 << 600;
    QTest::newRow("B right stays at max") << false << true << 600 << 600;
    QTest::newRow("A right steps") << true << true << 10 << 11;
    QTest::newRow("left stops at min") << true << false << 0 << 0;
    QTest::newRow("left steps") << false << false << 35 << 34;
}

void MonitorSamplingTest::cursorMoves() {
    QFETCH(bool, cursorA);
    QFETCH(bool, right);
    QFETCH(int, x);
    QFETCH(int, moved);
    const MonitorAxes axes{0, 600, 0, 2400};
    // The step left takes no cursor, so cursorA has no effect on the rows that move left.
    QCOMPARE(right ? CursorRightOf(x, cursorA, axes) : CursorLeftOf(x, axes), moved);
}

// There is no result until both cursors are placed. After that it is their distance in samples
// times the period: (35 - 10) * 50 = 1250, and |40 - 35| * 100 = 500. value_or(-1) turns a missing
// result into a failed comparison.
void MonitorSamplingTest::measuredTime() {
    MonitorCursors cursors;
    cursors.a = 10;
    QVERIFY(!MeasuredTime(cursors, 50));
    cursors.b = 35;
    QCOMPARE(MeasuredTime(cursors, 50).value_or(-1), 1250);
    cursors.a = 40; // B left of A measures the same way
    QCOMPARE(MeasuredTime(cursors, 100).value_or(-1), 500);
}

// The charts start out scrolled, rescaled and filled, so the checks can pass only if the reset
// replaces all of that. The flag chooses the EQ range: the minimum is -150 when it is true and 0
// when it is false.
void MonitorSamplingTest::resetSetsStartRanges() {
    MonitorState m;
    m.Speed.emplace_back(0, 1);
    m.Eq.emplace_back(0, 1);
    m.SpeedAxes = {5, 605, 100, 9000};
    ResetMonitorCharts(m, true);
    QVERIFY(m.Speed.empty() && m.Eq.empty());
    QCOMPARE(m.SpeedAxes.xMax, 600.0);
    QCOMPARE(m.SpeedAxes.yMax, 2400.0);
    QCOMPARE(m.EqAxes.yMin, -150.0);
    ResetMonitorCharts(m, false);
    QCOMPARE(m.EqAxes.yMin, 0.0);
    QCOMPARE(m.EqAxes.yMax, 100.0);
}

// No widget is created, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(MonitorSamplingTest)
#include "tst_monitor_sampling.moc"
