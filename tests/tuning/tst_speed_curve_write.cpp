/*
 * Checks which registers a speed-curve write sends to the chip, in which order, and how the
 * emulated motor then behaves. The tests open an emulated session, load the speed-curve elements
 * and call WriteSpeedCurveToBuffer with the inputs from TwoPointCurve. Three of them take a mark
 * just before the write, so that CurveWrites reduces only the commands sent after it to offset and
 * value pairs. The fourth reads the emulator's motor target instead. The elements have to be set
 * up before the write.
 */
#include "demo_elements.h"
#include "emulated_session.h"
#include "tuning/speed_curve_write.h"
#include "two_point_curve.h"

#include <QTest>

#include <cmath>

namespace {
struct RegisterWrite {
    uint8_t offset;
    uint16_t value; // data bytes, low first
    bool operator==(const RegisterWrite&) const = default;
};

// QTest finds this overload through the argument's namespace and prints a readable pair when a
// comparison fails. It releases the text with delete[], which is why the result comes from
// qstrdup.
char* toString(const RegisterWrite& w) {
    return qstrdup(qPrintable(QString::asprintf("0x%02X := 0x%04X", w.offset, w.value)));
}

// The register writes of the speed-curve area, from the command blocks: F7 01 (8-bit) or F7 03 (16-bit)
// with the 32-bit address big-endian in bytes 3..6 and four data bytes out.
QList<RegisterWrite> CurveWrites(const std::vector<CommandRecord>& records) {
    QList<RegisterWrite> writes;
    for (const CommandRecord& r : records) {
        if (r.cdb[0] != 0xF7 || (r.cdb[1] != 0x01 && r.cdb[1] != 0x03))
            continue;
        const uint32_t address =
            uint32_t(r.cdb[3]) << 24 | uint32_t(r.cdb[4]) << 16 | uint32_t(r.cdb[5]) << 8 | r.cdb[6];
        // Register writes below offset 0x40 are dropped, so the expected lists hold nothing but
        // the curve area.
        if (address < kChipRegisterBase + 0x40 || r.out.size() != 4)
            continue;
        // An 8-bit write counts only its first data byte. A 16-bit write adds the second as the
        // high byte: 5467 is 0x155B and arrives as 5B 15.
        const uint16_t value = uint8_t(r.out[0]) | (r.cdb[1] == 0x03 ? uint16_t(uint8_t(r.out[1]) << 8) : 0);
        writes.append({uint8_t(address - kChipRegisterBase), value});
    }
    return writes;
}
} // namespace

class SpeedCurveWriteTest : public QObject {
    Q_OBJECT

private slots:
    void fourZoneOrder_data();
    void fourZoneOrder();
    void motorFollowsWrittenCurve();
    void eightZoneWritesOnlyItsPoints();
    void failedGuardedWriteStops();
};

void SpeedCurveWriteTest::fourZoneOrder_data() {
    QTest::addColumn<int>("persona");
    QTest::newRow("full") << int(Persona::Full);
    QTest::newRow("lite") << int(Persona::Lite);
}

void SpeedCurveWriteTest::fourZoneOrder() {
    QFETCH(int, persona);
    SessionOptions options = ConnectedTo(Persona(persona));
    options.demoElements = true;
    EmulatedSession session(options);
    SetSpeedCurveElements();
    // Taken after the session and the elements are set up, so their traffic stays out of the
    // comparison.
    const uint64_t mark = session.Mark();
    QVERIFY(IsGood(WriteSpeedCurveToBuffer(SpeedCurveConstantsFromDef(), TwoPointCurve())));
    // Closed loop; LD 20 %, LD Off 15 %, HD 100 %; zone 1.
    QList<RegisterWrite> expected = {{0x40, 0x01}, {0x41, 51},   {0x42, 38}, {0x43, 255},
                                     {0x46, 5467}, {0x48, 2000}, {0x56, 0},  {0x5A, 3}};
    // Zones 2..4 unused: slope and gain 0xFFFF, start 0xFF, and the 2-bit code field keeps 3 of 0xFF.
    for (int n = 2; n <= 4; ++n)
        expected << RegisterWrite{uint8_t(0x46 + 4 * (n - 1)), 0xFFFF}
                 << RegisterWrite{uint8_t(0x48 + 4 * (n - 1)), 0xFFFF}
                 << RegisterWrite{uint8_t(0x56 + n - 1), 0xFF} << RegisterWrite{uint8_t(0x5A + n - 1), 0x03};
    // 16 RPS beside the loop bit; the five duty modes (Stop at low duty, the rest 0); zero-duty output.
    expected << RegisterWrite{0x40, 0x03};
    // The five modes share register 0x44 but are written one by one, so the same byte 0x01 is
    // expected five times in a row.
    for (int mode = 0; mode < 5; ++mode)
        expected << RegisterWrite{0x44, 0x01};
    expected << RegisterWrite{0x45, 0};
    // Compares the whole list, so an extra, missing or reordered write fails as well as a wrong
    // value.
    QCOMPARE(CurveWrites(session.Since(mark)), expected);
}

void SpeedCurveWriteTest::motorFollowsWrittenCurve() {
    EmulatedSession session(ConnectedDemoElements());
    SetSpeedCurveElements();
    const SpeedCurveWriteInputs in = TwoPointCurve();
    QVERIFY(IsGood(WriteSpeedCurveToBuffer(SpeedCurveConstantsFromDef(), in)));
    // Input duty 511 of 1023 through the chip's duty register.
    QVERIFY(IsGood(WriteRegisterValue(Element("cEnableDutyTestMode"), 1)));
    QVERIFY(IsGood(WriteRegisterValue(Element("aInputDutyCommand"), 511)));
    const MotorTarget target = session.Emulator().CurrentTarget();
    QVERIFY(target.closedLoop);
    QCOMPARE(target.nRpsc, 16);
    const double expected =
        DutyToTargetSpeed(SpeedCurveConstantsFromDef(), 4, 1, 511.0 / 1023 * 100, in.table[0]);
    // 511 of 1023 is about 49.95 %. The emulator works from the registers and the expected speed
    // from the unrounded inputs, so they only have to agree within 1 RPM.
    QVERIFY2(std::fabs(target.rpm - expected) < 1.0,
             qPrintable(QString("%1 / %2").arg(target.rpm).arg(expected)));
}

void SpeedCurveWriteTest::eightZoneWritesOnlyItsPoints() {
    EmulatedSession session(ConnectedDemoElements());
    SetSpeedCurveElements();
    SpeedCurveWriteInputs in = TwoPointCurve();
    in.eightZone = true;
    in.asicPoints = {26, 26, 51, 5, 20, 13, 38, 166, 115};
    const uint64_t mark = session.Mark();
    QVERIFY(IsGood(WriteSpeedCurveToBuffer(SpeedCurveConstantsFromDef(), in)));
    QList<RegisterWrite> expected;
    // The nine points fill 0x5E to 0x66 in order. Nothing else may appear, so a write to a zone,
    // LD or HD register would fail the test.
    for (int k = 0; k < 9; ++k)
        expected.append({uint8_t(0x5E + k), in.asicPoints[size_t(k)]});
    QCOMPARE(CurveWrites(session.Since(mark)), expected);
}

void SpeedCurveWriteTest::failedGuardedWriteStops() {
    SessionOptions options;
    options.connect = true;
    options.demoElements = true;
    // The fault hits the second register of zone 1, after the loop bit, LD, LD Off, HD and the
    // slope have gone out.
    options.prepare = [](QuadrelEmulator& emulator) {
        FaultMatch match;
        match.registerOffset = 0x48; // zone 1's gain
        emulator.Faults().FailWhere(match);
    };
    EmulatedSession session(options);
    SetSpeedCurveElements();
    const uint64_t mark = session.Mark();
    QVERIFY(!IsGood(WriteSpeedCurveToBuffer(SpeedCurveConstantsFromDef(), TwoPointCurve())));
    const QList<RegisterWrite> writes = CurveWrites(session.Since(mark));
    // last() must not be called on an empty list, so this check has to come first.
    QVERIFY(!writes.isEmpty());
    // The slope at 0x46 directly precedes the failing gain. Its place at the end shows that
    // nothing further was sent to the curve area.
    QCOMPARE(writes.last(), (RegisterWrite{0x46, 5467}));
}

QTEST_GUILESS_MAIN(SpeedCurveWriteTest)
#include "tst_speed_curve_write.moc"
