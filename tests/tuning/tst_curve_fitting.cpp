/*
 * Checks how the points of a scan log become the duty that gives a wanted speed. ReadFittingPairs
 * takes the points from the log lines, ReadFittingTargets accepts or refuses the typed speeds, and
 * InterpolateDutyForSpeed finds the duty between two points. FitTargets does this for a list and
 * returns the duties as text. Points hold the duty in hundredths of a percent while results are in
 * percent, so 2000 comes out as 20.0.
 */
#include "tuning/curve_fitting.h"
#include "tuning/scan_log.h"

#include <QTest>

namespace {

// Output duty x 100 and speed of a short scan.
const std::vector<FittingPair> kScan = {{2000, 500}, {3000, 1000}, {3000, 1200}, {5000, 1200}, {4000, 2000}};

} // namespace

class CurveFittingTest : public QObject {
    Q_OBJECT

private slots:
    void interpolate_data();
    void interpolate();
    void targets_data();
    void targets();
    void pairsFromFile();
    void pairsStopAt101();
    void malformedDataLineGivesNoPairs();
    void emptyFileGivesNoPairs();
    void flatSpeedStepGivesItsFirstDuty();
    void fitStopsAtFirstMiss();
    void rangeWarningFillsOnlyTwoNumbers();
};

void CurveFittingTest::interpolate_data() {
    QTest::addColumn<uint32_t>("target");
    QTest::addColumn<double>("duty");
    QTest::newRow("first end") << 500u << 20.0;
    QTest::newRow("middle of the first segment") << 750u << 25.0;
    QTest::newRow("shared end taken from the earlier segment") << 1000u << 30.0;
    QTest::newRow("same duty at both ends") << 1100u << 30.0;
    // 1200 ends the segment at 30 % and also starts the one that leaves from 50 %; the earlier
    // segment wins.
    QTest::newRow("end of the same-duty step") << 1200u << 30.0;
    // The duty falls while the speed rises: 1200 -> 2000 RPM over 50 % -> 40 %.
    QTest::newRow("falling duty") << 1600u << 45.0;
    QTest::newRow("last end") << 2000u << 40.0;
    // Speeds outside the scan are not extrapolated; -1 says that there is no duty for them.
    QTest::newRow("below the scan") << 499u << -1.0;
    QTest::newRow("above the scan") << 2001u << -1.0;
}

void CurveFittingTest::interpolate() {
    QFETCH(uint32_t, target);
    QFETCH(double, duty);
    QCOMPARE(InterpolateDutyForSpeed(target, kScan), duty);
}

void CurveFittingTest::targets_data() {
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<bool>("usable");
    QTest::newRow("inside") << QStringList{"500", "1500", "2000"} << true;
    QTest::newRow("equal neighbours") << QStringList{"800", "800"} << true;
    QTest::newRow("decreasing") << QStringList{"900", "800"} << false;
    QTest::newRow("empty edit") << QStringList{"800", ""} << false;
    QTest::newRow("below the first speed") << QStringList{"499", "800"} << false;
    QTest::newRow("above the last speed") << QStringList{"800", "2001"} << false;
}

void CurveFittingTest::targets() {
    QFETCH(QStringList, targets);
    QFETCH(bool, usable);
    QCOMPARE(ReadFittingTargets(targets, kScan), usable);
    // Without scan points no target can be placed, so even the lists accepted above are refused.
    QVERIFY(!ReadFittingTargets(targets, {}));
}

void CurveFittingTest::pairsFromFile() {
    QStringList lines{"12:00:00.000\tITEM: Scan Speed Test",
                      "12:00:00.000\t, INDuty,  OUTRPM, OUTDuty, TarOUTDuty"};
    // The pair keeps the third value, the output duty, so 20.5 becomes 2050; the input duty 20
    // does not enter it.
    lines << "12:00:01.000\t" + ScanDataLineText(20, 500, 20.5)
          << "12:00:02.000\t" + ScanDataLineText(21, 640, 23.25);
    const FittingPairsRead read = ReadFittingPairs(lines);
    QCOMPARE(read.errorLine, 0);
    QCOMPARE(read.pairs.size(), size_t(2));
    QCOMPARE(read.pairs[0].duty, 2050u);
    QCOMPARE(read.pairs[0].speed, 500u);
    QCOMPARE(read.pairs[1].duty, 2325u);
    QCOMPARE(read.pairs[1].speed, 640u);
}

void CurveFittingTest::pairsStopAt101() {
    QStringList lines;
    for (int n = 0; n < 150; ++n)
        lines << "12:00:00.000\t" + ScanDataLineText(n, uint32_t(10 * n), n * 0.5);
    const FittingPairsRead read = ReadFittingPairs(lines);
    QCOMPARE(read.pairs.size(), kMaxFittingPairs);
    // The speeds rise by 10 per line from 0, so a last speed of 1000 belongs to n = 100, the 101st
    // line.
    QCOMPARE(read.pairs.back().speed, 1000u);
}

void CurveFittingTest::malformedDataLineGivesNoPairs() {
    const QStringList lines{"12:00:00.000\t" + ScanDataLineText(20, 500, 20),
                            "12:00:00.000\t,021.00%, 5x0, 021.00%",
                            "12:00:00.000\t" + ScanDataLineText(22, 600, 22)};
    const FittingPairsRead read = ReadFittingPairs(lines);
    QVERIFY(read.pairs.empty());
    // Lines count from 1, and 0 means no error. The good line before the bad one is dropped as
    // well.
    QCOMPARE(read.errorLine, 2);
}

void CurveFittingTest::emptyFileGivesNoPairs() {
    const FittingPairsRead read = ReadFittingPairs({});
    QVERIFY(read.pairs.empty());
    QCOMPARE(read.errorLine, 0);
}

void CurveFittingTest::flatSpeedStepGivesItsFirstDuty() {
    // Two steps at the same speed with different duties have no slope to divide by.
    const std::vector<FittingPair> flat = {{3000, 1200}, {5000, 1200}, {4000, 2000}};
    QCOMPARE(InterpolateDutyForSpeed(1200, flat), 30.0);
    // One RPM higher the last segment applies: 50 - 10 * 1 / 800 = 49.9875, so the duty jumps from
    // 30 to almost 50 %.
    QCOMPARE(InterpolateDutyForSpeed(1201, flat), 49.9875);
}

void CurveFittingTest::fitStopsAtFirstMiss() {
    const FittingResult ok = FitTargets({"750", "1600"}, kScan);
    QVERIFY(!ok.failed);
    QCOMPARE(ok.duties, (std::vector<QString>{"25.00", "45.00"}));
    // 2500 lies above the scan's 2000. The duty found before it stays in the result, and 1600
    // behind it adds none.
    const FittingResult miss = FitTargets({"750", "2500", "1600"}, kScan);
    QVERIFY(miss.failed);
    QCOMPARE(miss.duties, (std::vector<QString>{"25.00"}));
}

void CurveFittingTest::rangeWarningFillsOnlyTwoNumbers() {
    QCOMPARE(FittingRangeWarning("Warning! Target Speed Only Accept Between(%d~%d), Please Check!", kScan),
             "Warning! Target Speed Only Accept Between(500~2000), Please Check!");
    // Only %d is filled in; %s and %n stay as plain text, where a printf call would expect
    // arguments for them.
    QCOMPARE(FittingRangeWarning("%s %d %n", kScan), "%s 500 %n");
}

QTEST_GUILESS_MAIN(CurveFittingTest)
#include "tst_curve_fitting.moc"
