/*
 * Checks the speed-curve arithmetic against fixed numbers, without a window. Points given as speed
 * and duty go into ComputeZoneParameters, and the tests compare its result code, the zone row it
 * writes and its log lines; such a row is then the input of the conversions between duty and
 * speed. The second half does the same for the eight-zone table, whose nine codes feed
 * IntpolCurveOutput, and ends with the check of typed point texts. Demo supplies the constants and
 * Sentinel makes an untouched row visible. LogCapture changes global settings reached through
 * Base(), so it must exist before the calculation whose lines a test reads.
 */
#include "base/base_state.h"
#include "chip/chip_state.h"
#include "emulated_session.h"
#include "log_listener.h"
#include "test_home.h"
#include "tuning/speed_curve_8zone.h"
#include "tuning/speed_curve_calc.h"
#include "tuning/speed_curve_points.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

namespace {
// The demo model's constants: method 1, pole 4, 10 input bits, 9 output bits, 8 zone-start bits,
// 16-bit slope and gain, slope gain 1, open loop 0, closed loop 1.
SpeedCurveConstants Demo(double method = 1) {
    SpeedCurveConstants k;
    // The method is the one constant that the tests vary through the parameter; 5 is used as a
    // value out of range.
    k.method = method;
    k.defaultPole = 4;
    k.inBits = 10;
    k.outBits = 9;
    k.zoneOffsetBits = 8;
    k.slopeBits = 16;
    k.gainBits = 16;
    k.slopeGain = 1.0;
    k.openCode = 0;
    k.closeCode = 1;
    return k;
}

// These equal openCode and closeCode in Demo, because the mode argument is compared with the
// model's own codes; change them together.
constexpr int kOpen = 0;
constexpr int kClosed = 1;

// The debug log switched on into a private file, so that a test can read the calculator's lines.
class LogCapture {
public:
    LogCapture() {
        Base().DebugLogEnabled = 1;
        // The directory member is built before this body runs, so the path already exists when
        // logging starts.
        Base().DebugLogFileName = dir_.filePath("debug.log");
    }
    // The destructor body runs before dir_ is destroyed, so logging is off and the file name is
    // cleared before the directory is removed. The settings are reset to off and empty, not to the
    // values they had before.
    ~LogCapture() {
        Base().DebugLogEnabled = 0;
        Base().DebugLogFileName.clear();
    }
    QStringList Lines() const {
        QFile file(dir_.filePath("debug.log"));
        QStringList lines;
        // A log that cannot be opened gives an empty list, so a contains() check on it fails
        // instead of passing unnoticed.
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromLatin1(raw).trimmed();
            const qsizetype tab = line.indexOf('\t');
            // The text after the first tab is kept, so tests can compare whole messages without
            // the prefix. A line without a tab, such as the empty piece after the last newline, is
            // dropped.
            if (tab >= 0)
                lines.append(line.mid(tab + 1));
        }
        return lines;
    }

private:
    QTemporaryDir dir_;
};

ZoneTable Sentinel() {
    // Value initialisation sets the other fields to zero, valid included, so a row that is still
    // untouched shows valid 0 together with the marker in Xmin.
    ZoneTable table{};
    for (ZoneResult& row : table)
        row.Xmin = -7.0; // a value no calculation writes, so that an untouched row shows
    return table;
}
} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once for each
// row it added. LogCapture and the tables are locals of the slots, so no result passes from one
// case to the next.
class SpeedCurveCalcTest : public QObject {
    Q_OBJECT

private slots:
    void zoneParameters_data();
    void zoneParameters();
    void closedLoopExampleLogsChipUnits();
    void failedZoneWritesNoRow_data();
    void failedZoneWritesNoRow();
    void gainAboveFourWritesNoRow();
    void methodThreeSkipsNegativeSlope();
    void targetAndInverse();
    void zoneChoice();
    void invalidateZonesAfter();
    void eightZoneTable_data();
    void eightZoneTable();
    void eightZoneRefusalKeepsLaterPoints();
    void eightZoneLogRoundsAsCPrintf();
    void intpolCurveOutput();
    void intpolDutyTexts();
    void validatePoints_data();
    void validatePoints();
};

// The first nine columns are inputs, the rest expected values. newRow streams by position, so a
// new column must be added at the same place in each row, and each value must have the column's
// exact type: 16.0, not 16, for a double.
void SpeedCurveCalcTest::zoneParameters_data() {
    QTest::addColumn<double>("method");
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("ldOff");
    QTest::addColumn<double>("y0");
    QTest::addColumn<double>("x0");
    QTest::addColumn<double>("y1");
    QTest::addColumn<double>("x1");
    QTest::addColumn<int>("zone");
    QTest::addColumn<double>("nRPSC");
    QTest::addColumn<int>("result");
    QTest::addColumn<double>("xmin");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("curveOfs");
    QTest::addColumn<double>("asicA2");
    QTest::addColumn<double>("asicA3");
    QTest::addColumn<double>("zoneOffset");
    QTest::addColumn<double>("rowNRPSC");

    // 500 rpm at 20 % to 2500 rpm at 100 %: the zone start lies below one step, so Xmin is 0 + 3.
    QTest::newRow("closed, method 1") << 1.0 << kClosed << 15.0 << 500.0 << 0.2 << 2500.0 << 1.0 << 0 << 16.0
                                      << 0 << 3.0 << 4.0 << 3.0 << 5467.0 << 2000.0 << 0.0 << 16.0;
    // Only the unit differs from the row before: a quarter of it gives a quarter of AsicA3, 500
    // against 2000, while AsicA2 moves just from 5467 to 5469.
    QTest::newRow("closed, unit 4") << 1.0 << kClosed << 15.0 << 500.0 << 0.2 << 2500.0 << 1.0 << 0 << 4.0
                                    << 0 << 3.0 << 4.0 << 3.0 << 5469.0 << 500.0 << 0.0 << 4.0;
    // Method 0 starts at LD Off (15 % -> 39 steps of 4 counts), never + 3, and counts half steps.
    QTest::newRow("closed, method 0") << 0.0 << kClosed << 15.0 << 500.0 << 0.2 << 2500.0 << 1.0 << 0 << 16.0
                                      << 0 << 156.0 << 64.0 << 2.0 << 1680.0 << 6507.0 << 78.0 << 16.0;
    // Open loop takes unit 4 whatever the caller passes.
    QTest::newRow("open, unit forced to 4")
        << 1.0 << kOpen << 15.0 << 20.0 << 0.2 << 100.0 << 1.0 << 0 << 16.0 << 0 << 3.0 << 4.0 << 3.0
        << 5466.0 << 1536.0 << 0.0 << 4.0;
    // A later zone starts at its first point: 50 % = 128 steps of 4 counts, + 3.
    QTest::newRow("closed, zone 1") << 1.0 << kClosed << 15.0 << 2500.0 << 0.5 << 4000.0 << 1.0 << 1 << 16.0
                                    << 0 << 515.0 << 2047.0 << 0.0 << 9794.0 << 1339.0 << 128.0 << 16.0;
    // Method 0 with both candidates above 4 falls back to index 2; the slope then does not fit, and the
    // row stays written.
    QTest::newRow("method 0 fallback") << 0.0 << kClosed << 16.8 << 96.0 << 0.2 << 2500.0 << 1.0 << 0 << 16.0
                                       << 2 << 172.0 << 64.0 << 2.0 << 3346986.0 << 4.0 << 86.0 << 16.0;
}

void SpeedCurveCalcTest::zoneParameters() {
    QFETCH(double, method);
    QFETCH(int, mode);
    QFETCH(double, ldOff);
    QFETCH(double, y0);
    QFETCH(double, x0);
    QFETCH(double, y1);
    QFETCH(double, x1);
    QFETCH(int, zone);
    QFETCH(double, nRPSC);
    // Starting from marked rows lets the loop at the end prove that only the requested zone was
    // written.
    ZoneTable table = Sentinel();
    const ZoneCalcOutcome outcome =
        ComputeZoneParameters(Demo(method), 4, mode, ldOff, {y0, y1}, {x0, x1}, zone, nRPSC, table);
    // The column holds an int, and QTEST needs the same type on both sides, hence the cast of the
    // result code.
    QTEST(int(outcome.result), "result");
    const ZoneResult& row = table[size_t(zone)];
    // This holds for the fallback case too, where the result is 2: a slope of 3346986 does not fit
    // 16 bits (at most 65535), yet the row is marked valid. Callers must look at the result as
    // well as at valid.
    QCOMPARE(row.valid, uint8_t(1));
    QTEST(row.Xmin, "xmin");
    // The end of the input range is 2^10 - 1, from the 10 input bits in Demo.
    QCOMPARE(row.Xmax, 1023.0);
    QTEST(row.Offset, "offset");
    QTEST(row.CurveOfs, "curveOfs");
    QTEST(row.AsicA2, "asicA2");
    QTEST(row.AsicA3, "asicA3");
    QTEST(row.ZoneOffset, "zoneOffset");
    QTEST(row.nRPSC, "rowNRPSC");
    // The points carry the duty as a fraction, the row as a percentage: 0.2 becomes 20.
    // ZoneForDuty later compares against this percentage.
    QCOMPARE(row.StartPosX, x0 * 100);
    for (int other = 0; other < 4; ++other)
        if (other != zone)
            QCOMPARE(table[size_t(other)].Xmin, -7.0);
}

void SpeedCurveCalcTest::closedLoopExampleLogsChipUnits() {
    LogCapture log;
    ZoneTable table{};
    const auto outcome = ComputeZoneParameters(Demo(), 4, kClosed, 15, {500, 2500}, {0.2, 1.0}, 0, 16, table);
    QCOMPARE(outcome.result, uint8_t(kZoneOk));
    // The real line is in rpm over the duty fraction: (2500 - 500) / (1.0 - 0.2) = 2500, and 500 -
    // 2500 * 0.2 leaves an offset of 0.
    QCOMPARE(outcome.realSlope, 2500.0);
    QCOMPARE(outcome.realOffset, 0.0);
    const QStringList lines = log.Lines();
    // The logged line is in input counts: 0.2 * 1023 = 204.6. The slope a0 below follows from it:
    // (666.66667 - 133.33333) / (1023 - 204.6) = 0.65168.
    QVERIFY(lines.contains("x0 = 204.600000, y0 = 133.333330, x1 = 1023.000000, y1 = 666.666670"));
    QVERIFY(lines.contains("a0= 0.65168, b0= -0.00197"));
    QVERIFY(lines.contains("dTempArrayVal[3]= 1.3347"));
    QVERIFY(lines.contains("ASIC-A2= 5467,ASIC-A3= 2000,ZoneOffset= 0"));
}

// Each row must end in kZoneFailed with nothing written. In the method 1 case without a candidate,
// the line drops 3015 rpm over half the duty range and crosses zero at 0.5 + 0.5 * 15 / 3015 =
// 0.5025, or 514.04 counts, just below the zone start at 515.
void SpeedCurveCalcTest::failedZoneWritesNoRow_data() {
    QTest::addColumn<double>("method");
    QTest::addColumn<double>("y0");
    QTest::addColumn<double>("x0");
    QTest::addColumn<double>("y1");
    QTest::addColumn<double>("x1");
    QTest::addColumn<int>("zone");
    // Two points at the same duty leave a width of zero to divide by, so no slope exists.
    QTest::newRow("equal duties") << 1.0 << 500.0 << 0.5 << 2500.0 << 0.5 << 0;
    QTest::newRow("zero rpm at both points") << 1.0 << 0.0 << 0.2 << 0.0 << 1.0 << 0;
    // Falling through zero just before the zone start: every candidate ratio stays above 4.
    QTest::newRow("no candidate under method 1") << 1.0 << 15.0 << 0.5 << -3000.0 << 1.0 << 1;
    QTest::newRow("method out of range") << 5.0 << 500.0 << 0.2 << 2500.0 << 1.0 << 0;
    // Comparisons with NaN are false, so a plain range test can let it through; this row and the
    // infinite one pin down that both are refused.
    QTest::newRow("not a number") << 1.0 << std::numeric_limits<double>::quiet_NaN() << 0.2 << 2500.0 << 1.0
                                  << 0;
    QTest::newRow("infinite speed") << 1.0 << 500.0 << 0.2 << std::numeric_limits<double>::infinity() << 1.0
                                    << 0;
}

void SpeedCurveCalcTest::failedZoneWritesNoRow() {
    QFETCH(double, method);
    QFETCH(double, y0);
    QFETCH(double, x0);
    QFETCH(double, y1);
    QFETCH(double, x1);
    QFETCH(int, zone);
    ZoneTable table = Sentinel();
    const auto outcome =
        ComputeZoneParameters(Demo(method), 4, kClosed, 15, {y0, y1}, {x0, x1}, zone, 16, table);
    QCOMPARE(outcome.result, uint8_t(kZoneFailed));
    // The whole table is checked, not just the requested row, so a failure may not leave traces in
    // a neighbour either.
    for (const ZoneResult& row : table) {
        QCOMPARE(row.valid, uint8_t(0));
        QCOMPARE(row.Xmin, -7.0);
    }
}

void SpeedCurveCalcTest::gainAboveFourWritesNoRow() {
    // A nearly flat line at 40000 rpm needs a gain of about 5.2: refused before the row is written.
    LogCapture log;
    // The marker matters here because kZoneAsicOver comes before the row is written, unlike the
    // refused slopes in the other tests, which leave a valid row behind.
    ZoneTable table = Sentinel();
    const auto outcome =
        ComputeZoneParameters(Demo(), 4, kClosed, 15, {40000, 41000}, {0.2, 1.0}, 0, 16, table);
    QCOMPARE(outcome.result, uint8_t(kZoneAsicOver));
    QCOMPARE(table[0].valid, uint8_t(0));
    QCOMPARE(table[0].Xmin, -7.0);
    QVERIFY(log.Lines().contains("a3= 5.1830"));
    QVERIFY(log.Lines().contains("SPEED_CAL_FAIL_ASIC_OVER"));
}

void SpeedCurveCalcTest::methodThreeSkipsNegativeSlope() {
    // A falling zone gives ASIC-A2 -3283 with a positive gain: method 3 lets it pass, method 1 refuses
    // it; both leave the row written.
    for (const auto& [method, expected] : {std::pair{3.0, kZoneOk}, std::pair{1.0, kZoneAsicMinus}}) {
        // A fresh table for each method keeps the row written under method 3 from satisfying the
        // checks for method 1.
        ZoneTable table{};
        const auto outcome =
            ComputeZoneParameters(Demo(method), 4, kClosed, 15, {2500, 2000}, {0.5, 1.0}, 1, 16, table);
        QCOMPARE(outcome.result, uint8_t(expected));
        QCOMPARE(table[1].valid, uint8_t(1));
        QCOMPARE(table[1].AsicA2, -3283.0);
        QCOMPARE(table[1].AsicA3, 1332.0);
    }
}

void SpeedCurveCalcTest::targetAndInverse() {
    ZoneTable table{};
    QCOMPARE(ComputeZoneParameters(Demo(), 4, kClosed, 15, {500, 2500}, {0.2, 1.0}, 0, 16, table).result,
             uint8_t(kZoneOk));
    // The duty argument is a percentage and the row must come from a successful calculation. The
    // chip codes are rounded, so the result comes near 2500 rpm, not exactly on it.
    const double full = DutyToTargetSpeed(Demo(), 4, kClosed, 100, table[0]);
    QVERIFY(std::fabs(full - 2500) < 5);
    // Twice the poles halve the speed for the same counts.
    QCOMPARE(DutyToTargetSpeed(Demo(), 8, kClosed, 100, table[0]), full / 2);
    // Feeding back the computed speed instead of 2500 tests the inverse alone. In closed loop the
    // answer is a fraction, about 1.0 for full duty, whereas the open-loop call further down
    // returns 100.0.
    const double duty = SpeedToInputDuty(Demo(), 4, kClosed, full, table[0]);
    QVERIFY(std::fabs(duty - 1.0) < 0.002);

    // Open loop scales by 100/512 whatever the output bits.
    ZoneResult row{};
    // With no start, no offset and a gain of 1, only the slope and the output scale act: 1023 *
    // 0.5 * 100 / 512 = 99.90234375, which comes back as 99.9.
    row.Xmin = 0;
    row.Slope = 0.5;
    row.Offset = 0;
    row.Gain = 1;
    SpeedCurveConstants wide = Demo();
    // Were the scale taken from the output bits, 12 bits would divide by 4096 and give about 12.5
    // instead.
    wide.outBits = 12;
    QCOMPARE(DutyToTargetSpeed(wide, 4, kOpen, 100, row), 99.9);
    QCOMPARE(SpeedToInputDuty(wide, 4, kOpen, 1023 * 0.5 * 0.1953125, row), 100.0);
}

void SpeedCurveCalcTest::zoneChoice() {
    ZoneTable table{};
    // With no valid row both functions answer 0, so their result alone does not tell whether zone
    // 0 has been calculated.
    QCOMPARE(ZoneForDuty(table, 90), 0);
    QCOMPARE(HighestValidZone(table), 0);
    table[1].valid = 1;
    table[1].StartPosX = 40;
    table[2].valid = 1;
    table[2].StartPosX = 70;
    // A zone begins exactly at its StartPosX: 39.9 still belongs to zone 0 and 40 already to zone
    // 1.
    QCOMPARE(ZoneForDuty(table, 39.9), 0);
    QCOMPARE(ZoneForDuty(table, 40), 1);
    QCOMPARE(ZoneForDuty(table, 70), 2);
    QCOMPARE(HighestValidZone(table), 2);
}

void SpeedCurveCalcTest::invalidateZonesAfter() {
    ZoneTable table{};
    for (ZoneResult& row : table)
        row.valid = 1;
    // Zone 3 is the last one, so nothing follows it and the table must stay as it is.
    InvalidateZonesAfter(table, 3);
    for (const ZoneResult& row : table)
        QCOMPARE(row.valid, uint8_t(1));
    // The named zone itself is kept; only the rows behind it are cleared.
    InvalidateZonesAfter(table, 0);
    QCOMPARE(table[0].valid, uint8_t(1));
    QCOMPARE(table[0].AsicA2, 0.0);
    for (int r = 1; r < 4; ++r) {
        const ZoneResult& row = table[size_t(r)];
        QCOMPARE(row.valid, uint8_t(0));
        // Cleared rows hold 65535 in these fields rather than 0, so code that reads a row must
        // test valid first. StartPosX is not among the values checked.
        for (double v : {row.Xmin, row.Xmax, row.Slope, row.Offset, row.Gain, row.nRPSC, row.AsicA2,
                         row.AsicA3, row.ZoneOffset, row.CurveOfs, row.Spare[0], row.Spare[1]})
            QCOMPARE(v, 65535.0);
    }
}

// The first code is the start value in units of two output counts: 10 % of 511 is 51.1, halved and
// rounded to 26. The others are steps per input count in 1/64 over 128 counts: 20 % to 40 % is
// 102.2 / 128 * 64 = 51. Bit 7 marks a fall: 70 % to 55 % gives 38, stored as 128 + 38 = 166.
void SpeedCurveCalcTest::eightZoneTable_data() {
    QTest::addColumn<double>("outbits");
    QTest::addColumn<QList<double>>("outputs");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("points");
    const QList<double> defaults = {10, 20, 40, 42, 50, 55, 70, 55, 100};
    QTest::newRow("defaults, 9 bits")
        << 9.0 << defaults << 0 << QList<int>{26, 26, 51, 5, 20, 13, 38, 166, 115};
    // Zone 8 rises by 45 %, which is 460.35 counts of 1023 over 128 input counts, or about 3.6 per
    // count. At 9 bits the same rise is about 1.8 and stays below the limit of 2.
    QTest::newRow("defaults, 10 bits: zone 8 too steep") << 10.0 << defaults << 8 << QList<int>{};
    QTest::newRow("equal neighbours: zero step") << 9.0 << QList<double>{10, 20, 20, 42, 50, 55, 70, 55, 100}
                                                 << 0 << QList<int>{26, 26, 128, 56, 20, 13, 38, 166, 115};
    // +2.0 would be coded as the zero step, -2.0 would need a ninth bit.
    QTest::newRow("step exactly +2") << 9.0 << QList<double>{10, 20, 70, 70, 70, 70, 70, 70, 70} << 2
                                     << QList<int>{};
    QTest::newRow("step exactly -2") << 9.0 << QList<double>{70, 70, 20, 20, 20, 20, 20, 20, 20} << 2
                                     << QList<int>{};
    // Full scale halved is 255.5 and rounds to 256, one more than a byte holds, so the start value
    // is refused with code 1.
    QTest::newRow("start value above a byte")
        << 9.0 << QList<double>{100, 100, 100, 100, 100, 100, 100, 100, 100} << 1 << QList<int>{};
    QTest::newRow("not a number") << 9.0 << QList<double>{10, 20, std::numeric_limits<double>::quiet_NaN(),
                                                          42, 50, 55,
                                                          70, 55, 100}
                                  << 2 << QList<int>{};
}

void SpeedCurveCalcTest::eightZoneTable() {
    QFETCH(double, outbits);
    QFETCH(QList<double>, outputs);
    QFETCH(QList<int>, points);
    std::array<double, 9> percent{};
    for (size_t i = 0; i < 9; ++i)
        percent[i] = outputs[qsizetype(i)];
    std::array<uint8_t, 9> asic{};
    std::array<double, 9> steps{};
    QTEST(int(ComputeZoneTable(outbits, percent, asic, steps)), "result");
    // Refused cases list no points, so for them only the result code is compared.
    for (qsizetype i = 0; i < points.size(); ++i)
        QCOMPARE(int(asic[size_t(i)]), points[i]);
}

void SpeedCurveCalcTest::eightZoneRefusalKeepsLaterPoints() {
    std::array<uint8_t, 9> asic;
    // The fill value differs from the codes of the first two points, so an entry that was not
    // written can be told apart.
    asic.fill(7);
    std::array<double, 9> steps{};
    const std::array<double, 9> percent = {10, 20, 70, 70, 70, 70, 70, 70, 70};
    LogCapture log;
    // The codes are written zone by zone. From 20 % to 70 % the step is 255.5 / 128 = 1.996, which
    // rounds to 128/64 = 2.0 and stops the run at zone 2, after the start value and zone 1 were
    // stored.
    QCOMPARE(ComputeZoneTable(9, percent, asic, steps), uint8_t(2));
    QCOMPARE(int(asic[0]), 26);
    QCOMPARE(int(asic[1]), 26);
    for (size_t i = 2; i < 9; ++i)
        QCOMPARE(int(asic[i]), 7);
    QVERIFY(log.Lines().contains("Zone2 Step:2.0000,Condition:2.0000"));
}

// The default points at 10 output bits: zone 5 (50 % to 55 %) steps 26/64 = 0.40625, an exact tie at four
// decimals, which the log writes as C's printf does, to the even digit.
void SpeedCurveCalcTest::eightZoneLogRoundsAsCPrintf() {
    const TestHome home;
    LogListener listener;
    QVERIFY(listener.Bound());
    const std::array<double, 9> percent = {10, 20, 40, 42, 50, 55, 70, 55, 100};
    std::array<uint8_t, 9> asic{};
    std::array<double, 9> steps{};
    // Zone 8 is refused at 10 bits, but zone 5 has been coded and logged by then. Its raw step
    // 51.15 / 128 = 0.3996 becomes 26/64 after rounding.
    QCOMPARE(ComputeZoneTable(10, percent, asic, steps), uint8_t(8));
    QCOMPARE(int(asic[5]), 26);
    const QStringList zone5{"Zone5 Info:",
                            "real_low:511.5000,real_high:562.6500,real_stp:0.3996,step0:0.0000,step:0.4062"};
    // QTRY_VERIFY evaluates the expression again until it holds or time runs out, so each attempt
    // calls Take() anew, and both lines must turn up next to each other in a single result.
    QTRY_VERIFY(listener.Take().join('\n').contains(zone5.join('\n')));
}

void SpeedCurveCalcTest::intpolCurveOutput() {
    const std::array<double, 9> percent = {10, 20, 40, 42, 50, 55, 70, 55, 100};
    std::array<uint8_t, 9> asic{};
    std::array<double, 9> steps{};
    QCOMPARE(ComputeZoneTable(9, percent, asic, steps), uint8_t(0));
    // At zero input the output is the coded start value, 52 of 511 or about 10.18 %, not the 10 %
    // that was asked for: the curve is rebuilt from the rounded codes.
    QCOMPARE(IntpolCurveOutput(10, 9, asic, steps, 0.0), 2.0 * 26 / 511);
    QVERIFY(std::fabs(IntpolCurveOutput(10, 9, asic, steps, 0.5) - 0.5022) < 0.0005);
    // A wider input holds the value at the last bound instead of running past the curve.
    QCOMPARE(IntpolCurveOutput(12, 9, asic, steps, 1.0), IntpolCurveOutput(10, 9, asic, steps, 1.0));
    QVERIFY(HasAsicPoints(asic));
    QVERIFY(!HasAsicPoints({}));
}

void SpeedCurveCalcTest::intpolDutyTexts() {
    // The bounds fit the last count before each multiple of 128: 127 / 1023 is 12.41 %, shown as
    // 12.4 and not 12.5. Point numbers start at 1.
    const QStringList expected = {"0", "12.4", "24.9", "37.4", "50", "62.5", "75", "87.5", "100"};
    for (int n = 1; n <= 9; ++n)
        QCOMPARE(IntpolPointDutyText(n), expected[n - 1]);
}

void SpeedCurveCalcTest::validatePoints_data() {
    QTest::addColumn<double>("method");
    QTest::addColumn<QStringList>("rows"); // val0,val1 per shown row, from row 1
    QTest::addColumn<QString>("ld");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("focus4");
    QTest::newRow("two rising points") << 1.0 << QStringList{"500,20", "2500,100"} << "20" << true << false;
    QTest::newRow("equal duties") << 1.0 << QStringList{"500,20", "2500,20"} << "20" << false << false;
    // Method 3 drops the demand for rising values but not the one for numbers, as the last row
    // shows with a word for a speed.
    QTest::newRow("equal duties pass method 3")
        << 3.0 << QStringList{"500,20", "2500,20"} << "20" << true << false;
    QTest::newRow("falling speed") << 1.0 << QStringList{"2500,20", "500,100"} << "20" << false << false;
    // A zero row is skipped as a reference, so 2500,100 is compared with 500,20. In the next row
    // the same skipping exposes the fall from 60 to 50.
    QTest::newRow("zero is no reference")
        << 1.0 << QStringList{"500,20", "0,0", "2500,100"} << "20" << true << false;
    QTest::newRow("above the last non-zero")
        << 1.0 << QStringList{"500,60", "0,0", "2500,50"} << "20" << false << false;
    QTest::newRow("empty duty") << 1.0 << QStringList{"500,", "2500,100"} << "20" << false << false;
    // Only an empty duty at point 4 sets the focus flag; the empty duty at point 1 in the row
    // before fails without it.
    QTest::newRow("empty point 4 duty")
        << 1.0 << QStringList{"500,20", "1000,40", "1500,60", "2500,"} << "20" << false << true;
    QTest::newRow("empty speed") << 1.0 << QStringList{",20", "2500,100"} << "20" << false << false;
    QTest::newRow("text speed") << 1.0 << QStringList{"fast,20", "2500,100"} << "20" << false << false;
    QTest::newRow("two dots") << 1.0 << QStringList{"5.0.0,20", "2500,100"} << "20" << false << false;
    QTest::newRow("text LD") << 1.0 << QStringList{"500,20", "2500,100"} << "x" << false << false;
    QTest::newRow("empty LD") << 1.0 << QStringList{"500,20", "2500,100"} << "" << false << false;
    QTest::newRow("text in method 3") << 3.0 << QStringList{"ten,0", "20,12.4"} << "20" << false << false;
}

void SpeedCurveCalcTest::validatePoints() {
    QFETCH(double, method);
    QFETCH(QStringList, rows);
    QFETCH(QString, ld);
    SpeedCurvePoints points;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // split keeps empty parts, so "500," still yields two texts and the index 1 is valid.
        const QStringList parts = rows[i].split(',');
        points.rows[size_t(i)] = {true, parts[0], parts[1]};
    }
    points.rows[8] = {false, "garbage", "garbage"}; // hidden rows are not looked at
    points.ld = ld;
    points.ldOff = "15";
    points.hd = "100";
    const PointCheck check = ValidateSpeedCurvePoints(points, method);
    QTEST(check.ok, "ok");
    QTEST(check.focusPoint4Duty, "focus4");
}

// A QCoreApplication is enough here, as no widget is created. The moc file has to be included
// because the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(SpeedCurveCalcTest)
#include "tst_speed_curve_calc.moc"
