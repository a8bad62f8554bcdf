/*
 * Runs the speed curve refresh on hand-made constants and page texts, with no chip behind it, and
 * checks why it stopped and what it left in the zone table, the eight-zone bytes and the value
 * grid. Demo and Page by default give a curve that completes, and the tests vary them. A Run keeps
 * the outputs between calls, so a test can see what a second, failing refresh does to earlier
 * values. LogCapture redirects the global debug log and must be created before the refresh whose
 * messages are looked for.
 */
#include "base/base_state.h"
#include "base/text_utils.h"
#include "tuning/speed_curve_refresh.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int kOpen = 0;
constexpr int kClosed = 1;

SpeedCurveConstants Demo(double method = 1, double speedBits = 16) {
    SpeedCurveConstants c;
    c.method = method;
    c.defaultPole = 4;
    // Ten input bits make 1023 the full duty, the Xmax that twoPointsComputeZoneZeroOnly finds in
    // the grid.
    c.inBits = 10;
    c.outBits = 9;
    c.zoneOffsetBits = 8;
    c.slopeBits = 16;
    c.gainBits = 16;
    c.slopeGain = 1.0;
    c.openCode = 0;
    c.closeCode = 1;
    c.speedBits = speedBits;
    c.ldBits = 8;
    c.ldOffBits = 8;
    c.hdBits = 8;
    return c;
}

// A closed-loop page with two points, pole 4, LD 20, LD Off 15, HD 100.
SpeedCurveInputs Page(const QStringList& rows = {"500,20", "2500,100"}, int mode = kClosed) {
    SpeedCurveInputs page;
    page.poleText = "4";
    page.feedbackIndex = mode;
    page.curveModeIndex = 1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // split keeps empty parts, so ",20" yields an empty speed and not a missing one; the
        // "empty speed" row relies on that.
        const QStringList parts = rows[i].split(',');
        page.points.rows[size_t(i)] = {true, parts[0], parts[1]};
    }
    page.points.ld = "20";
    page.points.ldOff = "15";
    page.points.hd = "100";
    return page;
}

struct Run {
    RefreshResult result;
    ZoneTable table{};
    std::array<uint8_t, 9> asic{};
    std::array<double, 9> steps{};
    StringGridModel grid{2, 8};
};

void Refresh(Run& run, const SpeedCurveConstants& c, const SpeedCurveInputs& page) {
    run.result = RefreshSpeedCurve(c, page, run.table, run.asic, run.steps, run.grid);
}

// Turns the debug log on for its own lifetime. The destructor body runs before dir_ is destroyed,
// so logging has been switched off by the time the folder is removed. The settings found before
// are not put back: the log ends up off with no file name.
class LogCapture {
public:
    LogCapture() {
        Base().DebugLogEnabled = 1;
        Base().DebugLogFileName = dir_.filePath("debug.log");
    }
    ~LogCapture() {
        Base().DebugLogEnabled = 0;
        Base().DebugLogFileName.clear();
    }
    // The tab before and the line end after make the text match a whole last field, so a longer
    // message that merely contains it does not count. A log that cannot be opened gives false, the
    // same as a text that was not logged.
    bool Has(const QString& text) const {
        QFile file(dir_.filePath("debug.log"));
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(("\t" + text + "\r\n").toLatin1());
    }

private:
    QTemporaryDir dir_;
};
} // namespace

class SpeedCurveRefreshTest : public QObject {
    Q_OBJECT

private slots:
    void twoPointsComputeZoneZeroOnly();
    void hostileInputRefusedAndNothingComputed_data();
    void hostileInputRefusedAndNothingComputed();
    void limitChecks_data();
    void limitChecks();
    void retriesAtCoarserUnit();
    void maxSpeedAboveRangeCompletesAfterRetry();
    void failedCalculationEmptiesValues();
    void eightZone();
    void computedCurveLooksAtValueCell();
};

void SpeedCurveRefreshTest::twoPointsComputeZoneZeroOnly() {
    Run run;
    Refresh(run, Demo(), Page());
    QVERIFY(run.result.completed);
    QCOMPARE(run.result.stop, RefreshStop::None);
    QCOMPARE(run.table[0].valid, uint8_t(1));
    QCOMPARE(run.table[0].nRPSC, 16.0);
    QCOMPARE(run.table[0].AsicA2, 5467.0);
    // Two points make one zone; the others are marked unused by 65535, all ones in the 16 slope
    // bits.
    for (int r = 1; r < 4; ++r) {
        QCOMPARE(run.table[size_t(r)].valid, uint8_t(0));
        QCOMPARE(run.table[size_t(r)].AsicA2, 65535.0);
    }
    QCOMPARE(run.grid.RowCount(), 8);
    QCOMPARE(run.grid.Cell(0, 0), QString("Zone0:nRPSC,SpdOffset"));
    QCOMPARE(run.grid.Cell(1, 0), QString("16,4"));
    // 15 % -> 38, 20 % -> 51, 100 % -> 255 - 256.
    QCOMPARE(run.grid.Cell(1, 1), QString("38,51,-1"));
    QCOMPARE(run.grid.Cell(1, 2), QString("3.0(Xmin)->1023(Xmax)"));
    // RPM / 60 times the unit of 16: 500 gives 133.333 and 2500 gives 666.667.
    QCOMPARE(run.grid.Cell(1, 3), QString("133.333(Ymin)->666.667(Ymax)"));
    QCOMPARE(run.grid.Cell(1, 6), QString("5467"));
    QCOMPARE(run.grid.Cell(1, 7), QString("2000"));
    // 2000 RPM over 80 % of duty, so 2500 RPM over the full duty.
    QCOMPARE(run.result.line.slope, 2500.0);
}

void SpeedCurveRefreshTest::hostileInputRefusedAndNothingComputed_data() {
    QTest::addColumn<QString>("pole");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("stop");
    QTest::newRow("pole below the default")
        << "2" << QStringList{"500,20", "2500,100"} << int(RefreshStop::PoleNumber);
    QTest::newRow("empty speed") << "4" << QStringList{",20", "2500,100"} << int(RefreshStop::PointValues);
    QTest::newRow("text speed") << "4" << QStringList{"abc,20", "2500,100"} << int(RefreshStop::PointValues);
    QTest::newRow("equal duties") << "4" << QStringList{"500,20", "2500,20"} << int(RefreshStop::PointValues);
    // Both speeds are valid numbers and the duties differ, so the point check lets them pass and
    // the stop comes from the calculation.
    QTest::newRow("zero rpm") << "4" << QStringList{"0,20", "0,100"} << int(RefreshStop::CalculateFail);
    QTest::newRow("10^9 rpm: beyond the point range")
        << "4" << QStringList{"500,20", "1000000000,100"} << int(RefreshStop::PointValues);
    QTest::newRow("input duty above 100 %")
        << "4" << QStringList{"500,20", "2500,100.5"} << int(RefreshStop::PointValues);
}

void SpeedCurveRefreshTest::hostileInputRefusedAndNothingComputed() {
    QFETCH(QString, pole);
    QFETCH(QStringList, rows);
    Run run;
    SpeedCurveInputs page = Page(rows);
    page.poleText = pole;
    Refresh(run, Demo(), page);
    QTEST(int(run.result.stop), "stop");
    QVERIFY(!run.result.completed);
    QVERIFY(!SpeedCurveComputed(false, run.asic, run.grid));
}

void SpeedCurveRefreshTest::limitChecks_data() {
    QTest::addColumn<double>("method");
    QTest::addColumn<QString>("ld");
    QTest::addColumn<QString>("ldOff");
    QTest::addColumn<QString>("hd");
    QTest::addColumn<bool>("hysteresis");
    QTest::addColumn<int>("lowIndexes");
    QTest::addColumn<int>("stop");
    // For method 0 a gap of 3 between LD and LD Off passes and 2.9 stops, unless both low duty
    // modes have index 1.
    QTest::newRow("method 0, LD 13 over 10") << 0.0 << "13"
                                             << "10"
                                             << "100" << false << 0 << int(RefreshStop::None);
    QTest::newRow("method 0, LD 12.9 over 10") << 0.0 << "12.9"
                                               << "10"
                                               << "100" << false << 0 << int(RefreshStop::LdLdOff);
    QTest::newRow("method 0, 12.9 with both modes 1") << 0.0 << "12.9"
                                                      << "10"
                                                      << "100" << false << 1 << int(RefreshStop::None);
    QTest::newRow("method 1, LD below LD Off") << 1.0 << "14"
                                               << "15"
                                               << "100" << false << 0 << int(RefreshStop::LdLdOff);
    // 50 % is allowed for LD and HD alike, even both at once; LD 0.1 above it or HD 0.1 below it
    // stops.
    QTest::newRow("LD 50, HD 50") << 1.0 << "50"
                                  << "15"
                                  << "50" << false << 0 << int(RefreshStop::None);
    QTest::newRow("LD 50.1") << 1.0 << "50.1"
                             << "15"
                             << "100" << false << 0 << int(RefreshStop::LdHd);
    QTest::newRow("HD 49.9") << 1.0 << "20"
                             << "15"
                             << "49.9" << false << 0 << int(RefreshStop::LdHd);
    QTest::newRow("hysteresis gap 3.12") << 2.0 << "18.12"
                                         << "15"
                                         << "100" << true << 0 << int(RefreshStop::None);
    QTest::newRow("hysteresis gap 3.11") << 2.0 << "18.11"
                                         << "15"
                                         << "100" << true << 0 << int(RefreshStop::LdLdOffHysteresis);
}

void SpeedCurveRefreshTest::limitChecks() {
    QFETCH(double, method);
    QFETCH(QString, ld);
    QFETCH(QString, ldOff);
    QFETCH(QString, hd);
    QFETCH(bool, hysteresis);
    QFETCH(int, lowIndexes);
    SpeedCurveInputs page = Page({"500,5", "2500,100"});
    page.points.ld = ld;
    page.points.ldOff = ldOff;
    page.points.hd = hd;
    page.lowDutyModeIndex = page.lowDutyOffModeIndex = lowIndexes;
    // These four settings together make the hysteresis case; the other rows leave them at their
    // defaults.
    if (hysteresis) {
        page.lowDutyModeText = "Stop";
        page.lowDutyOffModeText = "Enable";
        page.zeroDutyModeText = "Max Output";
        page.zeroDutyLabelVisible = true;
    }
    Run run;
    Refresh(run, Demo(method), page);
    QTEST(int(run.result.stop), "stop");
}

void SpeedCurveRefreshTest::retriesAtCoarserUnit() {
    // 40000 rpm needs a gain above 4 at unit 16: the whole curve is computed again at unit 4.
    Run run;
    Refresh(run, Demo(), Page({"40000,20", "41000,100"}));
    QVERIFY(run.result.completed);
    QCOMPARE(run.table[0].nRPSC, 4.0);
    QCOMPARE(run.grid.Cell(1, 0).section(',', 0, 0), QString("4"));
}

void SpeedCurveRefreshTest::maxSpeedAboveRangeCompletesAfterRetry() {
    LogCapture log;
    Run run;
    // Ten speed bits in place of sixteen are the only difference from
    // twoPointsComputeZoneZeroOnly, which stays at unit 16. The range error is logged and the
    // refresh still completes, at unit 4, so the message alone does not mean a refusal.
    Refresh(run, Demo(1, 10), Page());
    QVERIFY(run.result.completed);
    QCOMPARE(run.table[0].nRPSC, 4.0);
    QVERIFY(log.Has("MaxOutputValur_Error"));
}

void SpeedCurveRefreshTest::failedCalculationEmptiesValues() {
    LogCapture log;
    Run run;
    // A good curve first, so that the failure has values to empty.
    Refresh(run, Demo(), Page());
    QVERIFY(SpeedCurveComputed(false, run.asic, run.grid));
    Refresh(run, Demo(), Page({"0,20", "0,100"}));
    QCOMPARE(run.result.stop, RefreshStop::CalculateFail);
    QVERIFY(log.Has("Zone0_Error"));
    // The values go but the labels stay, so only the value column can tell whether a curve is
    // computed.
    for (int row = 0; row < run.grid.RowCount(); ++row)
        QVERIFY(run.grid.Cell(1, row).isEmpty());
    QCOMPARE(run.grid.Cell(0, 1), QString("LD_Off idx,LD idx, HD idx"));
}

void SpeedCurveRefreshTest::eightZone() {
    SpeedCurveConstants c = Demo(3);
    SpeedCurveInputs page = Page(
        {"10,0", "20,12.4", "40,24.9", "42,37.4", "50,50", "55,62.5", "70,75", "55,87.5", "100,100"}, kOpen);
    page.curveModeIndex = 0;
    Run run;
    Refresh(run, c, page);
    QVERIFY(run.result.completed);
    QVERIFY(run.result.eightZone);
    // The first byte is the start output and the others the change over each zone, on a scale of
    // 255: 10 % is 25.5, so 26; 20 to 40 % is 51; 55 to 100 % is 114.75, so 115. The fall from 70
    // to 55 % is 38 with 128 added, giving 166.
    QCOMPARE(run.asic, (std::array<uint8_t, 9>{26, 26, 51, 5, 20, 13, 38, 166, 115}));
    QVERIFY(SpeedCurveComputed(true, run.asic, run.grid));

    // Ten output bits make zone 8 too steep: refused with its number, the stored points unchanged.
    c.outBits = 10;
    // At ten bits the 45 % step of zone 8 would be about 230, over the 127 that fits below the 128
    // added for a falling zone. The copy is needed because run.asic is handed to the refresh
    // again.
    const auto before = run.asic;
    Refresh(run, c, page);
    QVERIFY(!run.result.completed);
    QCOMPARE(run.result.stop, RefreshStop::Method3);
    QCOMPARE(int(run.result.method3Zone), 8);
    QCOMPARE(run.asic, before);
}

void SpeedCurveRefreshTest::computedCurveLooksAtValueCell() {
    StringGridModel grid(2, 8);
    grid.SetCell(0, 1, "LD_Off idx,LD idx, HD idx");
    QVERIFY(!SpeedCurveComputed(false, {}, grid));
    grid.SetCell(1, 1, "38,51,-1");
    QVERIFY(SpeedCurveComputed(false, {}, grid));
    // With the eight-zone flag the grid text does not count; the zone bytes do, and they are all
    // zero here.
    QVERIFY(!SpeedCurveComputed(true, {}, grid));
}

QTEST_GUILESS_MAIN(SpeedCurveRefreshTest)
#include "tst_speed_curve_refresh.moc"
