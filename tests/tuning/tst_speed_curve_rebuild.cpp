/*
 * Sends speed curves through an emulated chip and back: a page of points is computed, written to
 * the buffer, read again as zone registers and turned into page texts, which must agree with what
 * was written within the chip's resolution. Calculate has to succeed before WriteCurve, since the
 * write takes its zones from the computed table. On the way back ReadZoneRegisters comes first,
 * because ReadSpeedGainRegisters needs the loop mode and end mark it finds, and
 * ComputeReversedPage needs the results of both.
 */
#include "chip/chip_probes.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "demo_elements.h"
#include "device/device_state.h"
#include "emulated_session.h"
#include "tuning/speed_curve_rebuild.h"
#include "tuning/speed_curve_refresh.h"
#include "tuning/speed_curve_write.h"

#include <QTest>

namespace {
// A row is "output,duty": RPM in closed loop (mode 1) or percent in open loop (mode 0), then the
// input duty in percent. Each row needs its comma, as parts[1] is read unchecked. Points without a
// row keep their defaults, so PageFrom can pass an empty list and fill the points itself.
SpeedCurveInputs PageOf(int mode, const QStringList& rows, const QString& hd) {
    SpeedCurveInputs page;
    page.poleText = "4";
    page.feedbackIndex = mode;
    page.curveModeIndex = 1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QStringList parts = rows[i].split(',');
        page.points.rows[size_t(i)] = {true, parts[0], parts[1]};
    }
    page.points.ld = "20";
    page.points.ldOff = "15";
    page.points.hd = hd;
    return page;
}

struct Computed {
    ZoneTable table{};
    bool ok = false;
};

// Refresh's calculation of a page, as the write would find it.
Computed Calculate(const SpeedCurveInputs& page) {
    Computed c;
    std::array<uint8_t, 9> asic{};
    std::array<double, 9> steps{};
    StringGridModel grid(2, 8);
    c.ok = RefreshSpeedCurve(SpeedCurveConstantsFromDef(), page, c.table, asic, steps, grid).completed;
    return c;
}

// The zones come from the computed table but LD, LD Off, HD and the loop mode from the page, so
// both arguments must belong to the same curve.
ScsiStatus WriteCurve(const SpeedCurveInputs& page, const Computed& computed) {
    SpeedCurveWriteInputs in;
    in.table = computed.table;
    in.feedbackIndex = page.feedbackIndex;
    in.ld = page.points.ld;
    in.ldOff = page.points.ldOff;
    in.hd = page.points.hd;
    in.zeroDutyOutput = "0";
    in.lowDutyMode = 1;
    in.highDutyMode = 1;
    // Only points 3 to 5 have a shown flag here, and the two arrays start at different points:
    // point 3 goes from rows[2] to pointShown[0].
    for (int n = 3; n <= 5; ++n)
        in.pointShown[size_t(n - 3)] = page.points.rows[size_t(n - 1)].shown;
    return WriteSpeedCurveToBuffer(SpeedCurveConstantsFromDef(), in);
}

// The page's rows from the rebuilt values.
SpeedCurveInputs PageFrom(const ReversedPage& rebuilt, int mode) {
    // The HD text goes in here, while the fixed LD and LD Off of PageOf are replaced below. A
    // point that was not rebuilt holds no value and keeps its default row.
    SpeedCurveInputs page = PageOf(mode, {}, rebuilt.hd);
    for (int n = 1; n <= 5; ++n)
        if (const auto& row = rebuilt.rows[size_t(n - 1)])
            page.points.rows[size_t(n - 1)] = {true, row->val0, row->val1};
    page.points.ld = rebuilt.ld;
    page.points.ldOff = rebuilt.ldOff;
    return page;
}

} // namespace

// QTest runs a slot once for each row of the _data slot of the same name, or once if there is
// none. Each test opens its own session and sets the elements again, so none depends on the chip
// contents another left.
class SpeedCurveRebuildTest : public QObject {
    Q_OBJECT

private slots:
    void writtenCurveComesBack_data();
    void writtenCurveComesBack();
    void zeroSlopeEndsTheZoneList();
    void speedUnitAndHdIndex_data();
    void speedUnitAndHdIndex();
    void noSupportedZoneReadsNothing();
};

void SpeedCurveRebuildTest::writtenCurveComesBack_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("rebuiltDuties"); // input duties of points 1.. as the page shows them
    QTest::newRow("closed loop, one zone")
        << 1 << QStringList{"500,20", "2500,100"} << QStringList{"20", "100"};
    // The 70 % duty returns as 70.2: 70 % of 255 is 178.5, and 179 / 255 is 70.2 %. The other
    // duties fall on whole steps, such as 40 % on 102.
    QTest::newRow("closed loop, three zones") << 1 << QStringList{"500,20", "1200,40", "1800,70", "2500,100"}
                                              << QStringList{"20", "40", "70.2", "100"};
    QTest::newRow("open loop, two zones")
        << 0 << QStringList{"10,20", "50,60", "100,100"} << QStringList{"20", "60", "100"};
}

void SpeedCurveRebuildTest::writtenCurveComesBack() {
    QFETCH(int, mode);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, rebuiltDuties);
    EmulatedSession session(ConnectedDemoElements());
    SetSpeedCurveElements(9);
    const SpeedCurveInputs written = PageOf(mode, rows, "100");
    const Computed before = Calculate(written);
    QVERIFY(before.ok);
    QVERIFY(IsGood(WriteCurve(written, before)));

    const SpeedCurveConstants c = SpeedCurveConstantsFromDef();
    const CurveSource src = CurveSourceOf(1);
    const ChipCurve chip = ReadZoneRegisters(src, c, ChipProbeSettingsOf(Config(), Device(), Chip()));
    QCOMPARE(chip.loopMode, mode);
    QCOMPARE(ZoneListLength(chip.zones, chip.endMark), int(rows.size()) - 1);
    ZoneReverseTable results{};
    ReadSpeedGainRegisters(c, chip.zones, results, 4, chip.loopMode, src, chip.endMark);
    const ReversedPage page =
        ComputeReversedPage(c, ReadCurvePageRegisters(src), chip, results, mode, src, true);

    QCOMPARE(page.ld, QString("20"));
    QCOMPARE(page.ldOff, QString("15"));
    QCOMPARE(page.hd, QString("100")); // 511 kept as 255 in the register, 256 added back
    QCOMPARE(page.lowDutyMode, 1);
    QCOMPARE(page.highDutyMode, 1);
    QCOMPARE(page.zeroDutyOutput, std::optional<QString>("0"));
    for (qsizetype n = 1; n <= rows.size(); ++n) {
        const auto& row = page.rows[size_t(n - 1)];
        QVERIFY2(row, qPrintable(QString("point %1").arg(n)));
        QCOMPARE(row->val1, rebuiltDuties[n - 1]);
        // The outputs come back within the chip's resolution of what was written.
        const double wanted = rows[n - 1].section(',', 0, 0).toDouble();
        const double got = row->val0.toDouble();
        // Closed loop allows 2 % of the wanted speed, so 10 RPM at 500 and 50 RPM at 2500; open
        // loop allows one percentage point.
        QVERIFY2(std::abs(got - wanted) <= (mode == 1 ? 0.02 * wanted : 1.0),
                 qPrintable(QString("point %1: %2 for %3").arg(n).arg(row->val0).arg(wanted)));
        QVERIFY2(mode == 0 || !row->val0.contains('.'), "closed-loop speeds are whole RPM");
    }
    for (qsizetype n = 3; n <= 5; ++n)
        QCOMPARE(page.show[size_t(n - 1)], n <= rows.size());

    // The rebuilt page computes the curve that the chip holds, within its resolution.
    const Computed after = Calculate(PageFrom(page, mode));
    QVERIFY(after.ok);
    const SpeedCurveConstants k = SpeedCurveConstantsFromDef();
    // With points at 20, 40, 70 and 100 %, 25 falls in the first zone, 45 and 65 in the second, 85
    // and 100 in the last, so each zone is compared. The zone is looked up in each table
    // separately, as a boundary may have moved, here from 70 to 70.2 %.
    for (double duty : {25.0, 45.0, 65.0, 85.0, 100.0}) {
        const double a =
            DutyToTargetSpeed(k, 4, mode, duty, before.table[size_t(ZoneForDuty(before.table, duty))]);
        const double b =
            DutyToTargetSpeed(k, 4, mode, duty, after.table[size_t(ZoneForDuty(after.table, duty))]);
        QVERIFY2(std::abs(b - a) <= 0.01 * std::abs(a) + 0.5,
                 qPrintable(QString("at %1 %: %2 for %3").arg(duty).arg(b).arg(a)));
    }
}

// A three-zone curve is written and the slope of its third zone then cleared on the chip, so the
// reader has to stop after two zones and three points.
void SpeedCurveRebuildTest::zeroSlopeEndsTheZoneList() {
    EmulatedSession session(ConnectedDemoElements());
    SetSpeedCurveElements(9);
    const SpeedCurveInputs written = PageOf(1, {"500,20", "1200,40", "1800,70", "2500,100"}, "100");
    const Computed before = Calculate(written);
    QVERIFY(before.ok);
    QVERIFY(IsGood(WriteCurve(written, before)));
    QVERIFY(IsGood(WriteRegisterValue(Element("aSpeedSlope3"), 0)));

    const SpeedCurveConstants c = SpeedCurveConstantsFromDef();
    const CurveSource src = CurveSourceOf(1);
    const ChipCurve chip = ReadZoneRegisters(src, c, ChipProbeSettingsOf(Config(), Device(), Chip()));
    QCOMPARE(ZoneListLength(chip.zones, chip.endMark), 2);
    QCOMPARE(chip.zones[2].A2Asic, uint16_t(65535)); // all ones of the 16-bit slope field
    QCOMPARE(chip.zones[2].iRPSGain, uint8_t(255));
    ZoneReverseTable results{};
    ReadSpeedGainRegisters(c, chip.zones, results, 4, chip.loopMode, src, chip.endMark);
    const ReversedPage page =
        ComputeReversedPage(c, ReadCurvePageRegisters(src), chip, results, 1, src, true);
    QVERIFY(page.rows[0] && page.rows[1] && page.rows[2]);
    QVERIFY(!page.rows[3] && !page.rows[4]);
    QCOMPARE(page.show, (std::array<bool, 5>{false, false, true, false, false}));
    // Point 3 ends the list at HD.
    QCOMPARE(page.rows[2]->val1, QString("100"));
}

void SpeedCurveRebuildTest::speedUnitAndHdIndex_data() {
    QTest::addColumn<float>("hdBits");
    QTest::addColumn<QString>("hd");
    QTest::addColumn<QString>("shown");
    // 80 % of 511 is 408.8, so 409, kept as 153 once 256 is taken off; adding it back gives 409 /
    // 511, shown as 80. With 8 bits, 204 / 255 is exactly 80 % and 256 must not be added.
    QTest::newRow("9 bits: the low byte plus 256") << 9.0f << "80"
                                                   << "80";
    QTest::newRow("8 bits: the register is the index") << 8.0f << "80"
                                                       << "80";
}

void SpeedCurveRebuildTest::speedUnitAndHdIndex() {
    QFETCH(float, hdBits);
    QFETCH(QString, hd);
    QFETCH(QString, shown);
    EmulatedSession session(ConnectedDemoElements());
    SetSpeedCurveElements(hdBits);
    // 60 000 rpm does not fit the 16-RPS unit: the curve is written with the 4-RPS one.
    const SpeedCurveInputs written = PageOf(1, {"20000,20", "60000,100"}, hd);
    const Computed before = Calculate(written);
    QVERIFY(before.ok);
    QCOMPARE(before.table[0].nRPSC, 4.0);
    QVERIFY(IsGood(WriteCurve(written, before)));

    const SpeedCurveConstants c = SpeedCurveConstantsFromDef();
    const CurveSource src = CurveSourceOf(1);
    const ChipCurve chip = ReadZoneRegisters(src, c, ChipProbeSettingsOf(Config(), Device(), Chip()));
    QCOMPARE(chip.zones[0].iRPSGain, uint8_t(4));
    ZoneReverseTable results{};
    ReadSpeedGainRegisters(c, chip.zones, results, 4, chip.loopMode, src, chip.endMark);
    const ReversedPage page =
        ComputeReversedPage(c, ReadCurvePageRegisters(src), chip, results, 1, src, true);
    QCOMPARE(page.hd, shown);
    // The last point was typed at 100 % but comes back at the HD duty, where the rebuilt curve
    // ends.
    QCOMPARE(page.rows[1]->val1, shown);
    QVERIFY(std::abs(page.rows[0]->val0.toDouble() - 20000) < 400);
}

void SpeedCurveRebuildTest::noSupportedZoneReadsNothing() {
    EmulatedSession session(ConnectedDemoElements());
    SetSpeedCurveElements(9);
    Element("vSupportSpeedSlopeNumber").value = 0;
    const SpeedCurveConstants c = SpeedCurveConstantsFromDef();
    const CurveSource src = CurveSourceOf(1);
    // Taken right before the read, so that the count below covers the commands of
    // ReadZoneRegisters alone.
    const uint64_t mark = session.Mark();
    const ChipCurve chip = ReadZoneRegisters(src, c, ChipProbeSettingsOf(Config(), Device(), Chip()));
    // The part number, the loop mode and the speed unit; no zone register.
    QCOMPARE(int(session.Since(mark).size()), 3);
    QCOMPARE(ZoneListLength(chip.zones, chip.endMark), 0);
    // Zones that were not read hold the same all-ones slope that ends the list after a zero slope.
    for (const ZONE_ASIC_VALUES& z : chip.zones)
        QCOMPARE(z.A2Asic, uint16_t(65535));
    ZoneReverseTable results{};
    ReadSpeedGainRegisters(c, chip.zones, results, 4, chip.loopMode, src, chip.endMark);
    const ReversedPage page =
        ComputeReversedPage(c, ReadCurvePageRegisters(src), chip, results, 1, src, true);
    for (const auto& row : page.rows)
        QVERIFY(!row);
    QCOMPARE(page.ld, QString("0"));
}

QTEST_GUILESS_MAIN(SpeedCurveRebuildTest)
#include "tst_speed_curve_rebuild.moc"
