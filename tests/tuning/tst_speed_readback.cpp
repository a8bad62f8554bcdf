/*
 * Checks the arithmetic behind the speed readback without a device: the error ratio text, the
 * average over twenty readings, and the conversion between duty and target speed in both
 * directions. The averaging tests pass one AverageSpeedState through repeated calls of
 * TakeAverageReading and look at its count and sum. The conversion tests start from
 * ClosedLoopCurve and change only the fields their case is about. Its simple numbers let each
 * expected speed be worked out by hand.
 */
#include "base/program_state.h"
#include "tuning/speed_readback.h"

#include <QTest>

namespace {
// A closed-loop curve of one zone whose speed is the input count times 60: duty d % gives
// trunc(d * 10.23) * 60 RPM.
SpeedEntryContext ClosedLoopCurve() {
    // Ten input bits give a full scale of 1023 counts, hence the factor 10.23 per percent. The
    // limits LD Off 8, LD 10 and HD 90 are set apart so that duties can be picked between and
    // beyond them.
    SpeedEntryContext c;
    c.k.method = 2;
    c.k.inBits = 10;
    c.k.defaultPole = 4;
    c.k.closeCode = 1;
    c.k.openCode = 0;
    c.loopIndex = 1;
    c.pole = 4;
    c.ld = 10;
    c.ldOff = 8;
    c.hd = 90;
    ZoneResult& zone = c.zones[0];
    zone.Slope = 1;
    zone.Gain = 1;
    zone.nRPSC = 1;
    zone.valid = 1;
    return c;
}
} // namespace

class SpeedReadbackTest : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this before each test function and each data row, so no program state carries
    // over from one case to the next.
    void init() { ResetProgramState(); }
    void errorRatioText_data();
    void errorRatioText();
    void averageOfTwentyReadings();
    void pwmModeDropsDoubleCounts_data();
    void pwmModeDropsDoubleCounts();
    void failedReadingIsNotCounted();
    void dutyEntryLimits_data();
    void dutyEntryLimits();
    void speedEntryToDuty();
    void openLoopSpeedEntry_data();
    void openLoopSpeedEntry();
    void curveWithoutSlopeGivesNoDuty();
};

void SpeedReadbackTest::errorRatioText_data() {
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("target");
    QTest::addColumn<QString>("text");
    QTest::newRow("below target") << 1470.0 << 1500.0 << "2";
    QTest::newRow("on target") << 1500.0 << 1500.0 << "0";
    QTest::newRow("one decimal") << 1023.4 << 1000.0 << "2.3";
    QTest::newRow("half rounds up") << 1000.0 << 1032.5 << "3.1";
    QTest::newRow("above target") << 1200.0 << 1000.0 << "20";
}

void SpeedReadbackTest::errorRatioText() {
    QFETCH(double, current);
    QFETCH(double, target);
    QFETCH(QString, text);
    QCOMPARE(ErrorRatioText(RelativeSpeedError(current, target)), text);
}

void SpeedReadbackTest::averageOfTwentyReadings() {
    AverageSpeedState state;
    // 19 readings of 1250 and one of 1249 make 24999: the shown average is truncated to 1249.
    for (int i = 0; i < 19; ++i) {
        const AverageReadingOutcome outcome = TakeAverageReading(state, false, 1249.6);
        QCOMPARE(outcome.kind, AverageReadingOutcome::Counted);
        QVERIFY(!outcome.average);
    }
    const AverageReadingOutcome last = TakeAverageReading(state, false, 1249.0);
    // The average comes only with the twentieth reading; value_or turns a missing one into a plain
    // mismatch. Count and sum then return to zero, so the next round starts afresh.
    QCOMPARE(last.average.value_or(0), 1249u);
    QCOMPARE(state.Count, 0u);
    QCOMPARE(state.Sum, 0u);
}

// The limit itself is dropped: after a first reading of 1000, 2000 is refused and 1999 still
// counts.
void SpeedReadbackTest::pwmModeDropsDoubleCounts_data() {
    QTest::addColumn<double>("second");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("twice the first") << 2000.0 << true;
    QTest::newRow("just under twice") << 1999.0 << false;
}

void SpeedReadbackTest::pwmModeDropsDoubleCounts() {
    QFETCH(double, second);
    QFETCH(bool, dropped);
    AverageSpeedState state;
    QCOMPARE(TakeAverageReading(state, true, 1000).kind, AverageReadingOutcome::Counted);
    const AverageReadingOutcome outcome = TakeAverageReading(state, true, second);
    QCOMPARE(outcome.kind == AverageReadingOutcome::Unreasonable, dropped);
    // A dropped reading leaves count and sum as they were; an accepted one makes the sum 1000 +
    // 1999 = 2999.
    QCOMPARE(state.Count, dropped ? 1u : 2u);
    QCOMPARE(state.Sum, dropped ? 1000u : 2999u);
}

void SpeedReadbackTest::failedReadingIsNotCounted() {
    AverageSpeedState state;
    for (int i = 0; i < 19; ++i)
        (void)TakeAverageReading(state, false, 1000);
    // The twentieth reading fails: it is not counted, so no average with a zero in it is shown.
    const AverageReadingOutcome outcome = TakeAverageReading(state, false, -1);
    QCOMPARE(outcome.kind, AverageReadingOutcome::Failed);
    QVERIFY(!outcome.average.has_value());
    QCOMPARE(state.Count, 19u);
    QCOMPARE(state.Sum, 19000u);
}

// Below LD Off the speed is 0. Duty 9 is raised to LD, trunc(102.3) = 102 counts, unless Stop is
// set, where it stays at trunc(92.07) = 92. Above HD, Keep holds 90 %, trunc(920.7) = 920 counts;
// without it the duty goes to 100 %, or 1023.
void SpeedReadbackTest::dutyEntryLimits_data() {
    QTest::addColumn<double>("duty");
    QTest::addColumn<bool>("lowStop");
    QTest::addColumn<bool>("highKeep");
    QTest::addColumn<double>("speed");
    QTest::newRow("below LD Off") << 5.0 << false << true << 0.0;
    QTest::newRow("between LD Off and LD takes LD") << 9.0 << false << true << 102.0 * 60;
    QTest::newRow("between with Stop stays") << 9.0 << true << true << 92.0 * 60;
    QTest::newRow("below LD Off with Stop") << 7.0 << true << true << 0.0;
    QTest::newRow("mid curve") << 50.0 << false << true << 511.0 * 60;
    QTest::newRow("above HD with Keep takes HD") << 100.0 << false << true << 920.0 * 60;
    QTest::newRow("above HD without Keep takes 100") << 95.0 << false << false << 1023.0 * 60;
}

void SpeedReadbackTest::dutyEntryLimits() {
    QFETCH(double, duty);
    QFETCH(bool, lowStop);
    QFETCH(bool, highKeep);
    QFETCH(double, speed);
    SpeedEntryContext c = ClosedLoopCurve();
    c.lowDutyStop = lowStop;
    c.highDutyKeep = highKeep;
    QCOMPARE(DutyEntryToTarget(c, duty), speed);
}

void SpeedReadbackTest::speedEntryToDuty() {
    const TargetEntryResult r = TargetEntryToDuty(ClosedLoopCurve(), 102.0 * 60);
    QCOMPARE(r.kind, TargetEntryResult::Duty);
    // 102 of 1023 counts is 9.9707 %, rounded to two decimals. The result lies below LD and is not
    // raised to it.
    QCOMPARE(r.duty, 9.97);
    // Beyond full duty the duty stays at 100.
    QCOMPARE(TargetEntryToDuty(ClosedLoopCurve(), 2000.0 * 60).duty, 100.0);
}

// In open loop the entry is limited to 100, so 100.5 asks for a reset and not for a duty. Method 2
// gives no result here, although it does in the closed-loop test above.
void SpeedReadbackTest::openLoopSpeedEntry_data() {
    QTest::addColumn<double>("method");
    QTest::addColumn<int>("curveMode");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("kind");
    QTest::newRow("above 100 resets the speed") << 3.0 << 1 << 100.5 << int(TargetEntryResult::CapSpeed);
    QTest::newRow("four-zone method has no inverse") << 2.0 << 1 << 50.0 << int(TargetEntryResult::NoResult);
    QTest::newRow("method 3 by zones gives a duty") << 3.0 << 1 << 50.0 << int(TargetEntryResult::Duty);
    // The eight-zone curve is not the zone table's: inverting the zones would show a duty of another curve.
    QTest::newRow("eight-zone curve has no inverse") << 3.0 << 0 << 50.0 << int(TargetEntryResult::NoResult);
}

void SpeedReadbackTest::openLoopSpeedEntry() {
    QFETCH(double, method);
    QFETCH(int, curveMode);
    QFETCH(double, speed);
    QFETCH(int, kind);
    SpeedEntryContext c = ClosedLoopCurve();
    c.loopIndex = 0;
    c.k.method = method;
    c.curveModeIndex = curveMode;
    // The kinds are compared as int because the data column stores them that way.
    QCOMPARE(int(TargetEntryToDuty(c, speed).kind), kind);
}

void SpeedReadbackTest::curveWithoutSlopeGivesNoDuty() {
    SpeedEntryContext c = ClosedLoopCurve();
    // With slope and gain at zero the line is flat, so a target of 0 fits no particular duty and
    // there is nothing to divide by. The answer has to be no result, not a duty of 0.
    c.zones[0].Slope = 0;
    c.zones[0].Gain = 0;
    QCOMPARE(TargetEntryToDuty(c, 0).kind, TargetEntryResult::NoResult);
}

QTEST_GUILESS_MAIN(SpeedReadbackTest)
#include "tst_speed_readback.moc"
