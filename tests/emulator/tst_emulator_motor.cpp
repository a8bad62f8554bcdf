/*
 * Checks the emulated motor and fan-curve chip by writing chip registers and comparing the target,
 * the speed registers and the adapter's speed count with worked numbers. Input duty runs from 0 to
 * 1023 counts; the curve turns it into a value y, from which the target speed follows. The real
 * speed then approaches that target as the clock moves, unless the instant setting is on. The
 * tests pass in a ManualClock, so time passes only through Advance and the readings can be
 * repeated.
 */
#include "emulator/quadrel_emulator.h"
#include "raw_block.h"

#include <QTest>

#include <cmath>

namespace {
int32_t SpeedCount(QuadrelEmulator& emu) {
    // The count comes back as four bytes, low byte first. They are joined as unsigned values
    // because shifting a large top byte into the sign bit of an int is best avoided.
    const RawReply r = SendIn(emu, Block({0xF8, 0x0C, 0x10, 0x11, 0, 0, 0, 0, 0, 0, 0x04}), 4);
    return static_cast<int32_t>(static_cast<uint32_t>(Byte(r, 0)) | (static_cast<uint32_t>(Byte(r, 1)) << 8) |
                                (static_cast<uint32_t>(Byte(r, 2)) << 16) |
                                (static_cast<uint32_t>(Byte(r, 3)) << 24));
}

// The four-zone curve of the worked example: 500 rpm at 20 % and 2500 rpm at 100 %, closed loop, 16 RPS.
void WriteFourZoneCurve(QuadrelEmulator& emu) {
    WriteReg8(emu, 0x40, 0x03);
    WriteReg8(emu, 0x43, 0xFF);
    // Registers 0x46 and 0x48 hold the pair that shapes this curve; the six registers after them
    // are filled with 0xFFFF. fourZoneTarget checks the result at 511 counts.
    WriteReg16(emu, 0x46, 5467);
    WriteReg16(emu, 0x48, 2000);
    for (uint8_t offset : {0x4A, 0x4C, 0x4E, 0x50, 0x52, 0x54})
        WriteReg16(emu, offset, 0xFFFF);
    WriteReg8(emu, 0x56, 0);
    WriteReg8(emu, 0x5A, 3);
}

// Full scale is 1023 counts, so 511 stands for just under 50 %.
void SetInputDuty(QuadrelEmulator& emu, uint16_t counts) {
    WriteReg8(emu, 0x10, 0x01);
    WriteReg16(emu, 0x12, counts);
}
} // namespace

class EmulatorMotorTest : public QObject {
    Q_OBJECT
private slots:
    void adapterSpeedCount();
    void chipRealSpeed();
    void fourZoneTarget();
    void eightZoneTarget();
    void eqMonitor();
    void pwmOutputIsTheInput();
    void lowAndHighDuty_data();
    void lowAndHighDuty();
    void firstOrderDynamics();
    void spikesAndNoise();
    void unpoweredChipStops();
};

void EmulatorMotorTest::adapterSpeedCount() {
    QuadrelEmulator emu(Persona::Full, std::make_shared<ManualClock>());
    emu.Motor().SetRpm(3000);
    // The count is rpm * poles / 12: 3000 * 4 / 12 = 1000 with the default four poles, and 2000
    // with eight.
    QCOMPARE(SpeedCount(emu), 1000);
    emu.Motor().Settings().poles = 8;
    QCOMPARE(SpeedCount(emu), 2000);
}

void EmulatorMotorTest::chipRealSpeed() {
    QuadrelEmulator emu(Persona::Full, std::make_shared<ManualClock>());
    emu.Motor().SetRpm(1500);
    WriteReg8(emu, 0x40, 0x02);
    WriteReg8(emu, 0x14, 0x00);
    // At 16 RPS one register count is 60 / 16 = 3.75 rpm, so 1500 rpm reads 400 (0x0190). At 4 RPS
    // a count is 15 rpm and the same speed reads 100.
    QCOMPARE(ReadReg16(emu, 0x16), 0x0190);
    WriteReg8(emu, 0x40, 0x00); // 4 RPS
    QCOMPARE(ReadReg16(emu, 0x16), 100);
}

void EmulatorMotorTest::fourZoneTarget() {
    QuadrelEmulator emu(Persona::Full, std::make_shared<ManualClock>());
    WriteFourZoneCurve(emu);
    SetInputDuty(emu, 511);
    const MotorTarget t = emu.CurrentTarget();
    QVERIFY(t.closedLoop);
    QVERIFY2(std::abs(t.y - 333.05) < 0.01, qPrintable(QString::number(t.y)));
    // In closed loop y is a speed in register counts, here of 3.75 rpm: 333.05 * 3.75 is about
    // 1249 rpm.
    QVERIFY2(std::abs(t.rpm - 1248.92) < 0.05, qPrintable(QString::number(t.rpm)));
    // Register 0x14 selects what 0x16 shows: 1 gives the target, 0 the real speed. The two agree
    // further down only because instant lets the motor skip its run-up.
    WriteReg8(emu, 0x14, 0x01);
    QCOMPARE(ReadReg16(emu, 0x16), 333);
    emu.Motor().Settings().instant = true;
    WriteReg8(emu, 0x14, 0x00);
    QCOMPARE(ReadReg16(emu, 0x16), 333);
}

void EmulatorMotorTest::eightZoneTarget() {
    ChipSetup setup;
    setup.profile.curveMethod = 3;
    QuadrelEmulator emu(Persona::Full, std::make_shared<ManualClock>());
    // The chip is inserted before any register is written, so that the curve points land in the
    // chip under test. Its curve method 3 selects eight zones without a write to 0x40.
    emu.InsertChip(setup);
    emu.Motor().Settings().instant = true;
    WriteReg8(emu, 0x43, 0xFF);
    const uint8_t points[9] = {26, 26, 51, 5, 20, 13, 38, 166, 115};
    for (int i = 0; i < 9; ++i)
        WriteReg8(emu, static_cast<uint8_t>(0x5E + i), points[i]);
    SetInputDuty(emu, 511);
    const MotorTarget t = emu.CurrentTarget();
    QVERIFY(!t.closedLoop);
    QVERIFY2(std::abs(t.y - 255.59375) < 1e-9, qPrintable(QString::number(t.y)));
    // In open loop y is a drive level with 511 as full scale: 255.59375 / 511 = 0.5002, and that
    // share of the 3000 rpm maximum is 1500.55 rpm.
    QVERIFY2(std::abs(t.outputDuty - 0.5002) < 1e-4, qPrintable(QString::number(t.outputDuty)));
    QVERIFY2(std::abs(t.rpm - 1500.55) < 0.05, qPrintable(QString::number(t.rpm)));
    WriteReg8(emu, 0x18, 0x03);
    QCOMPARE(ReadReg8(emu, 0x19), 64);
    WriteReg8(emu, 0x40, 0x04); // four zones again
    QVERIFY(std::abs(emu.CurrentTarget().y - 255.59375) > 1);
}

void EmulatorMotorTest::eqMonitor() {
    QuadrelEmulator emu(Persona::Full, std::make_shared<ManualClock>());
    WriteReg8(emu, 0x43, 0xFF);
    WriteReg16(emu, 0x46, 0x7FFF);
    WriteReg16(emu, 0x48, 0x7FFF);
    for (uint8_t offset : {0x4A, 0x4C, 0x4E, 0x50, 0x52, 0x54})
        WriteReg16(emu, offset, 0xFFFF);
    SetInputDuty(emu, 1023);
    WriteReg8(emu, 0x18, 0x03);
    // Full drive reads 127, where the half drive in eightZoneTarget reads 64. With 0x01 in
    // register 0x18 the same register reads 0.
    QCOMPARE(ReadReg8(emu, 0x19), 127);
    WriteReg8(emu, 0x18, 0x01);
    QCOMPARE(ReadReg8(emu, 0x19), 0);
    QCOMPARE(emu.CurrentTarget().rpm, 3000.0);
}

void EmulatorMotorTest::pwmOutputIsTheInput() {
    QuadrelEmulator emu(Persona::Full, std::make_shared<ManualClock>());
    WriteFourZoneCurve(emu);
    // Bytes 0x01 0xF9 are 505, in thousandths of full duty.
    QCOMPARE(Status(SendIn(emu, Block({0xF8, 0x0C, 0x10, 0x10, 0, 0, 0, 0, 0x01, 0xF9, 0x04}), 4)), 0);
    QCOMPARE(emu.PwmOutput(), 505);
    const double at505 = emu.CurrentTarget().y;
    // Converts thousandths to input counts with integer division: 505 * 1023 / 1000 = 516. Equal y
    // values show that the adapter's output and the chip's input register feed the same curve.
    SetInputDuty(emu, 505 * 1023 / 1000);
    QCOMPARE(emu.CurrentTarget().y, at505);
    // 0x04B0 is 1200, above full duty, and is held at 1000.
    SendIn(emu, Block({0xF8, 0x0C, 0x10, 0x10, 0, 0, 0, 0, 0x04, 0xB0, 0x04}), 4);
    QCOMPARE(emu.PwmOutput(), 1000);
}

void EmulatorMotorTest::lowAndHighDuty_data() {
    QTest::addColumn<int>("modes");
    QTest::addColumn<int>("input");
    // The input count at which the curve is expected to be read, which differs from the real input
    // when a limit applies. With mode 0x00, an input of 300 lies between 256 and 513 and is raised
    // to 513, while 900 is lowered to 802.
    QTest::addColumn<int>("curveAt"); // -1: stopped
    QTest::newRow("below LD, stop") << 0x01 << 100 << -1;
    QTest::newRow("below LD off, mode 1 off") << 0x00 << 100 << -1;
    QTest::newRow("between LD off and LD") << 0x00 << 300 << 513;
    QTest::newRow("below LD off, mode 1 on") << 0x04 << 100 << 513;
    QTest::newRow("above HD") << 0x00 << 900 << 802;
    QTest::newRow("above HD, high mode") << 0x02 << 900 << 1023;
    QTest::newRow("between") << 0x00 << 600 << 600;
}

void EmulatorMotorTest::lowAndHighDuty() {
    QFETCH(int, modes);
    QFETCH(int, input);
    QFETCH(int, curveAt);
    QuadrelEmulator emu(Persona::Full, std::make_shared<ManualClock>());
    WriteFourZoneCurve(emu);
    // A threshold byte scales as value * 1023 / 255, cut to a whole number: 0x80 gives 513, 0x40
    // gives 256 and 0xC8 gives 802.
    WriteReg8(emu, 0x41, 0x80); // LD 513 counts
    WriteReg8(emu, 0x42, 0x40); // LD off 256 counts
    WriteReg8(emu, 0x43, 0xC8); // HD 802 counts
    WriteReg8(emu, 0x44, static_cast<uint8_t>(modes));
    SetInputDuty(emu, static_cast<uint16_t>(input));
    const double expected = curveAt < 0 ? 0.0 : emu.Motor().Curve(emu.Chip(), curveAt);
    QCOMPARE(emu.CurrentTarget().y, expected);
}

void EmulatorMotorTest::firstOrderDynamics() {
    auto clock = std::make_shared<ManualClock>();
    QuadrelEmulator emu(Persona::Full, clock);
    WriteFourZoneCurve(emu);
    SetInputDuty(emu, 511);
    const double target = emu.CurrentTarget().rpm;
    QCOMPARE(SpeedCount(emu), 0); // a clock that does not move freezes the speed
    clock->Advance(300);
    // The time constant is 300 ms, so one step of that length covers 1 - 1/e, about 63 %, of the
    // way: 1248.92 rpm gives a count of 263.
    QCOMPARE(SpeedCount(emu), static_cast<int32_t>(std::lround(target * (1 - std::exp(-1.0)) * 4 / 12)));
    // Ten more time constants leave a gap far below one count, so the reading rounds to the final
    // 416.
    clock->Advance(3000);
    QCOMPARE(SpeedCount(emu), static_cast<int32_t>(std::lround(target * 4 / 12)));
    SetInputDuty(emu, 0);
    WriteReg8(emu, 0x41, 0x10);
    // Bit 0 of the modes stops the motor below LD, and input 0 is below it. All three writes come
    // before the clock moves, so the full 300 ms count as decay, down to a count of 153.
    WriteReg8(emu, 0x44, 0x01);
    clock->Advance(300);
    QCOMPARE(SpeedCount(emu), static_cast<int32_t>(std::lround(target * std::exp(-1.0) * 4 / 12)));
}

void EmulatorMotorTest::spikesAndNoise() {
    QuadrelEmulator emu(Persona::Full, std::make_shared<ManualClock>());
    emu.Motor().SetRpm(1500);
    emu.Motor().SpikeNextReads(1, 2.0);
    // The spike doubles one reading, 500 to 1000, and is then used up; the speed itself does not
    // change.
    QCOMPARE(SpeedCount(emu), 1000);
    QCOMPARE(SpeedCount(emu), 500);

    // A fresh emulator per call restarts the random sequence at its seed, so equal seeds must give
    // equal readings.
    const auto counts = [](uint64_t seed) {
        QuadrelEmulator e(Persona::Full, std::make_shared<ManualClock>());
        RandomFaultSettings settings;
        settings.seed = seed;
        e.Faults().Random(settings);
        e.Motor().SetRpm(1500);
        e.Motor().Settings().noiseRpm = 30;
        std::vector<int32_t> values;
        for (int i = 0; i < 20; ++i)
            values.push_back(SpeedCount(e));
        return values;
    };
    const std::vector<int32_t> a = counts(7);
    QCOMPARE(counts(7), a);
    QVERIFY(counts(8) != a);
    // Noise of 30 rpm is 30 * 4 / 12 = 10 counts around 500.
    for (int32_t v : a)
        QVERIFY(v >= 490 && v <= 510);
}

void EmulatorMotorTest::unpoweredChipStops() {
    QuadrelEmulator emu(Persona::Full, std::make_shared<ManualClock>());
    WriteFourZoneCurve(emu);
    SetInputDuty(emu, 511);
    // Makes sure that the motor had a target before, so that the 0 below comes from the missing
    // chip.
    QVERIFY(emu.CurrentTarget().rpm > 0);
    emu.RemoveChip();
    QCOMPARE(emu.CurrentTarget().rpm, 0.0);
}

QTEST_GUILESS_MAIN(EmulatorMotorTest)
#include "tst_emulator_motor.moc"
