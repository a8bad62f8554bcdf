/*
 * Checks the chip emulated behind QuadrelEmulator: its OTP bytes, its registers, its I2C and
 * supply state, and the faults a test can arm on it. Each test builds its own emulator, so nothing
 * carries over from one to the next. Tests act through raw command blocks or the register and OTP
 * helpers, then compare what the bus returns with what the emulator holds inside, which tells a
 * wrong read from a wrong cell. Some faults count commands, reads or pulses from the moment they
 * are armed, so an extra call in such a test moves the point where they fire.
 */
#include "emulator/quadrel_emulator.h"
#include "raw_block.h"

#include <QCoreApplication>
#include <QTest>

namespace {
// Reads the whole OTP in one adapter command. The last byte, 0xFF, is the 255 bytes that callers
// also pass as the reply length; the OTP fills the first 128 of them.
const std::vector<uint8_t> kReadChipOtp = Block({0xF8, 0x0A, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0xFF});

// Switches the tester board's supply: mode 0x00 is 12 V, 0x01 is 7.5 V and 0x02 is off. The
// callers here drop the returned status, so a refused switch shows only in the checks that follow
// it.
uint8_t SetSupply(QuadrelEmulator& emu, uint8_t mode) {
    return Status(SendIn(emu, Block({0xF8, 0x0F, 0x00, 0x06, mode}), 4));
}

// The identification's unlock: DisableWriteOnly with the given cOTPDisableWriteOnly value.
void DisableWriteOnly(QuadrelEmulator& emu, uint8_t value) {
    // Value 1 gives 0xFF and value 0 gives 0x7F: only bit 7 differs, the lower seven bits are set
    // either way.
    WriteReg8(emu, 0x05, static_cast<uint8_t>((value << 7) + 0x7F));
    // Address 2 goes in before the read command, so that register 0x03 then gives OTP byte 2.
    WriteReg8(emu, 0x01, 0x02);
    WriteReg8(emu, 0x00, 0x01);
    // Bit 7 is masked off before the value is added there, so the sum cannot carry out of the
    // byte: 0xF1 with value 1 gives 0x71 + 0x80 = 0xF1, with value 0 it gives 0x71.
    const uint8_t byte = static_cast<uint8_t>((ReadReg8(emu, 0x03) & 0x7F) + (value << 7));
    WriteReg8(emu, 0x04, byte);
}
} // namespace

// Qt Test runs the private slots in the order they are declared, so a test that is defined but not
// listed here never runs.
class EmulatorChipTest : public QObject {
    Q_OBJECT
private slots:
    void freshOtp();
    void otpProgramsByAnd();
    void otpLatchesInEitherOrder();
    void otpReadNeedsTheReadCommand();
    void otpAddressWrapsAtArraySize();
    // Qt Test finds the rows of a test by its name plus "_data", so the two must be renamed
    // together. The test then runs once for each row.
    void stuckOtpBits_data();
    void stuckOtpBits();
    void lyingOtpWrite();
    void blockWritesGiveNoEvents();
    void identityRegisters();
    void setupOverrides();
    void computedRegistersIgnoreWrites();
    void sixteenBitRegisterLayout();
    void pulseFields();
    void disabledI2cComesBack_data();
    void disabledI2cComesBack();
    void readProtection();
    void readProtectedFault();
    void chipOnOtherId();
    void noChipReadsZero();
    void powerFollowsSupply();
    void bankReloadAtPowerOn_data();
    void bankReloadAtPowerOn();
    void registersOutsideTheWindow();
    void stuckAndFlippingRegisterBits();
    void strictOtpSupply();
    void failWhereLatchedOtpAddress();
    void flippedOtpReads();
    void nthOtpReadFlipped();
    void marginalOtpCell_data();
    void marginalOtpCell();
    void marginalOtpCellSeeded();
    void pulseAlsoChangesAnotherByte_data();
    void pulseAlsoChangesAnotherByte();
    void droppedWritesOfAnyValue();
    void chipSwappedAfterACommand();
};

void EmulatorChipTest::freshOtp() {
    QuadrelEmulator emu;
    const QByteArray otp = emu.Otp();
    QCOMPARE(otp.size(), 128);
    QCOMPARE(otp.mid(1, 6), QByteArray::fromHex("16F11234EEE9"));
    QCOMPARE(static_cast<uint8_t>(otp[0]), 0xFF);
    // 121 is what remains of the 128 bytes after the first seven; unprogrammed OTP reads as ones.
    QCOMPARE(otp.mid(7), QByteArray(121, static_cast<char>(0xFF)));
    QCOMPARE(ReadOtp(emu, 0x01), 0x16);
    QCOMPARE(ReadOtp(emu, 0x40), 0xFF);
    const RawReply all = SendIn(emu, kReadChipOtp, 255);
    QCOMPARE(Status(all), 0);
    QCOMPARE(all.data.left(128), otp);
}

void EmulatorChipTest::otpProgramsByAnd() {
    QuadrelEmulator emu;
    // The mark limits the count at the end to commands sent from here on, whatever the log held
    // before.
    const uint64_t mark = emu.Log().Mark();
    WriteOtp(emu, 0x20, 0xA5);
    QCOMPARE(ReadOtp(emu, 0x20), 0xA5);
    // 0xA5 and 0x5A share no set bit, so ANDing them leaves 0x00. An overwrite would leave 0x5A
    // instead, which is why this pair of values tells the two apart.
    WriteOtp(emu, 0x20, 0x5A);
    QCOMPARE(ReadOtp(emu, 0x20), 0x00); // bits never go back to 1
    QCOMPARE(emu.OtpEvents().size(), size_t(2));
    const OtpEvent& second = emu.OtpEvents()[1];
    QCOMPARE(second.address, 0x20);
    QCOMPARE(second.data, 0x5A);
    QCOMPARE(second.before, 0xA5);
    QCOMPARE(second.after, 0x00);
    QVERIFY(second.reason.isEmpty());
    QCOMPARE(emu.Log().Count([&](const CommandRecord& r) { return r.seq >= mark && r.status != 0; }), 0);
}

void EmulatorChipTest::otpLatchesInEitherOrder() {
    QuadrelEmulator emu;
    WriteOtp(emu, 0x05, 0x00);
    WriteReg8(emu, 0x00, 0x00);
    WriteReg8(emu, 0x01, 0x03); // address first, as the write-only release does
    WriteReg8(emu, 0x00, 0x01);
    QCOMPARE(ReadReg8(emu, 0x03), 0x12);
    // The read command is still set from before, so changing the address alone must bring up the
    // next byte: 0x12 is byte 3 and 0x34 is byte 4.
    WriteReg8(emu, 0x01, 0x04);
    QCOMPARE(ReadReg8(emu, 0x03), 0x34);
}

void EmulatorChipTest::otpReadNeedsTheReadCommand() {
    QuadrelEmulator emu;
    WriteReg8(emu, 0x01, 0x01);
    WriteReg8(emu, 0x00, 0x00);
    QCOMPARE(ReadReg8(emu, 0x03), 0x00);
    // 0x02 is the write command; with bit 0 clear the read-data register stays 0.
    WriteReg8(emu, 0x00, 0x02);
    QCOMPARE(ReadReg8(emu, 0x03), 0x00);
    // 0xFD has bit 0, the read command, set and bit 1, the write command, clear.
    WriteReg8(emu, 0x00, 0xFD); // other control bits do not matter
    QCOMPARE(ReadReg8(emu, 0x03), 0x16);
}

void EmulatorChipTest::otpAddressWrapsAtArraySize() {
    QuadrelEmulator emu;
    // The array has 0x80 bytes, so address 0x81 lands on byte 0x01 and 0xA0 below lands on byte
    // 0x20.
    QCOMPARE(ReadOtp(emu, 0x81), 0x16);
    WriteOtp(emu, 0xA0, 0x0F);
    QCOMPARE(static_cast<uint8_t>(emu.Otp()[0x20]), 0x0F);
}

void EmulatorChipTest::stuckOtpBits_data() {
    QTest::addColumn<bool>("level");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    // Bit 0 is the stuck one. At 1 it survives a write of 0x00, leaving 0x01; at 0 a fresh byte
    // already reads 0xFE and the write can reach 0x00.
    QTest::newRow("stuck at 1") << true << 0xFF << 0x01;
    QTest::newRow("pre-programmed 0") << false << 0xFE << 0x00;
}

void EmulatorChipTest::stuckOtpBits() {
    QFETCH(bool, level);
    QFETCH(int, before);
    QFETCH(int, after);
    QuadrelEmulator emu;
    emu.Faults().StuckOtpBits(0x30, 0x01, level);
    QCOMPARE(ReadOtp(emu, 0x30), before);
    WriteOtp(emu, 0x30, 0x00);
    QCOMPARE(ReadOtp(emu, 0x30), after);
    // The neighbouring byte programs fully, so the fault stays with its own address.
    WriteOtp(emu, 0x31, 0x00);
    QCOMPARE(ReadOtp(emu, 0x31), 0x00);
    // The first event is the pulse on 0x30. A reason is given only when the byte ends up other
    // than asked: a bit already at 0 does not stand in the way of writing 0x00.
    QCOMPARE(emu.OtpEvents().front().reason, level ? QString("stuck bits") : QString());
}

void EmulatorChipTest::lyingOtpWrite() {
    QuadrelEmulator emu;
    // The count of 1 makes just the first write lie. The event is still logged with its reason,
    // while the cell keeps 0xFF, and the same write sent again programs.
    emu.Faults().LyingWrite(LyingTarget::Otp, 0x22, 1);
    WriteOtp(emu, 0x22, 0x00);
    QCOMPARE(ReadOtp(emu, 0x22), 0xFF);
    QCOMPARE(emu.OtpEvents().back().reason, QString("lying write"));
    WriteOtp(emu, 0x22, 0x00);
    QCOMPARE(ReadOtp(emu, 0x22), 0x00);
    QVERIFY(!emu.FaultsFired().empty());
}

void EmulatorChipTest::blockWritesGiveNoEvents() {
    QuadrelEmulator emu;
    emu.SetFlags(0x1F);
    // The image sets up register values that would each trigger something if written singly: an
    // OTP pulse, a flag clear and the I2C-off pulse. A block write must only store them.
    QByteArray image(256, 0);
    image[0x00] = 0x02; // write command
    image[0x01] = 0x20;
    image[0x02] = 0x00; // write data: a single write would program
    image[0x04] = static_cast<char>(0x80);
    image[0x0C] = 0x01; // clear pulse
    image[0x10] = static_cast<char>(0x81);
    image[0x40] = 0x5A;
    // Bytes 8 and 9 of the block hold the size, high byte first: 0x01 0x00 is 256.
    QCOMPARE(Status(SendOut(emu, Block({0xF7, 0x01, 0x09, 0, 0, 0, 0, 0, 0x01, 0x00}), image)), 0);
    QCOMPARE(static_cast<uint8_t>(emu.Otp()[0x20]), 0xFF);
    QVERIFY(emu.OtpEvents().empty());
    QCOMPARE(emu.Chip().Flags(), 0x1F);
    QVERIFY(emu.Chip().I2cOn());
    // Bit 7 of 0x81 is the pulse and is not stored, so 0x01 remains and I2C stays on.
    QCOMPARE(emu.Chip().Stored(0x10), 0x01);
    QCOMPARE(emu.Chip().Stored(0x40), 0x5A);
    const RawReply back = SendIn(emu, Block({0xF7, 0x00, 0x09, 0, 0, 0, 0, 0, 0x01, 0x00}), 256);
    QCOMPARE(Status(back), 0);
    // The image held 0 at 0x08, 0x0A and 0x0D, yet these registers read back the chip's own
    // version, part number and flags.
    QCOMPARE(Byte(back, 0x08), 0x02);
    QCOMPARE(Byte(back, 0x0A), 0x21);
    QCOMPARE(Byte(back, 0x0C), 0x00);
    QCOMPARE(Byte(back, 0x0D), 0x1F);
    QCOMPARE(Byte(back, 0x40), 0x5A);
    // Byte 6 is the offset, so this asks for the 128 bytes from 0x80 on, the upper half of the
    // buffer. Only the status is checked.
    QCOMPARE(Status(SendIn(emu, Block({0xF7, 0x00, 0x09, 0, 0, 0, 0x80, 0, 0x00, 0x80}), 128)), 0);
}

void EmulatorChipTest::identityRegisters() {
    QuadrelEmulator emu;
    QCOMPARE(ReadReg8(emu, 0x08), 0x02);
    // A 16-bit read joins two registers with the low byte at the lower offset: 0x21 at 0x0A and
    // 0x4D above it.
    QCOMPARE(ReadReg16(emu, 0x0A), 0x4D21);
    QCOMPARE(ReadOtp(emu, 0x01) & 0x0F, 0x06);
    emu.SetTemperature(0x05);
    emu.SetLeadAngle(0x33);
    emu.SetFlags(0x15);
    QCOMPARE(ReadReg8(emu, 0x0E), 0x05);
    QCOMPARE(ReadReg8(emu, 0x0F), 0x33);
    QCOMPARE(ReadReg8(emu, 0x0D), 0x15);
}

void EmulatorChipTest::setupOverrides() {
    QuadrelEmulator emu;
    ChipSetup setup;
    setup.version = 0x3;
    setup.partNumber = 0x1234;
    setup.icCode = 0x9;
    emu.InsertChip(setup);
    QCOMPARE(ReadReg8(emu, 0x08), 0x03);
    QCOMPARE(ReadReg16(emu, 0x0A), 0x1234);
    // The code fills only the low nibble of OTP byte 1: 0x16 becomes 0x19, the high nibble stays
    // 1.
    QCOMPARE(ReadOtp(emu, 0x01), 0x19);
    emu.RemoveChip();
    QCOMPARE(ReadReg8(emu, 0x08), 0x00);
}

void EmulatorChipTest::computedRegistersIgnoreWrites() {
    QuadrelEmulator emu;
    WriteReg8(emu, 0x08, 0x0F);
    WriteReg16(emu, 0x0A, 0xFFFF);
    WriteReg8(emu, 0x03, 0x55);
    QCOMPARE(ReadReg8(emu, 0x08), 0x02);
    QCOMPARE(ReadReg16(emu, 0x0A), 0x4D21);
    // Register 0x03 shows OTP data only under a read command; none was given, so it reads 0 and
    // not the 0x55 just written.
    QCOMPARE(ReadReg8(emu, 0x03), 0x00);
}

void EmulatorChipTest::sixteenBitRegisterLayout() {
    QuadrelEmulator emu;
    QCOMPARE(WriteReg16(emu, 0x12, 0x0234), 0);
    QCOMPARE(emu.Chip().Stored(0x12), 0x34);
    QCOMPARE(emu.Chip().Stored(0x13), 0x02);
    QCOMPARE(ReadReg8(emu, 0x13), 0x02);
    // The adapter's own 16-bit read, operation 0x02, returns the value low byte first in a 4-byte
    // reply.
    const RawReply r = SendIn(emu, Block({0xF7, 0x02, 0x00, 0x80, 0x08, 0x00, 0x12, 0, 0, 4}), 4);
    QCOMPARE(r.data, QByteArray::fromHex("34020000"));
}

void EmulatorChipTest::pulseFields() {
    QuadrelEmulator emu;
    emu.SetFlags(0x1F);
    // Writing 0 to the clear pulse does nothing; writing 1 clears the flags, and the pulse bit
    // then reads back as 0.
    WriteReg8(emu, 0x0C, 0x00);
    QCOMPARE(ReadReg8(emu, 0x0D), 0x1F);
    WriteReg8(emu, 0x0C, 0x01);
    QCOMPARE(ReadReg8(emu, 0x0D), 0x00);
    QCOMPARE(ReadReg8(emu, 0x0C), 0x00);

    WriteReg8(emu, 0x10, 0x05);
    QCOMPARE(ReadReg8(emu, 0x10), 0x05);
    WriteReg8(emu, 0x10, 0x85); // the I2C-off pulse with the test modes
    QVERIFY(!emu.Chip().I2cOn());
    // The chip is asked directly, since a register read over the silent bus would give 0 whatever
    // is stored. Bit 7 of 0x85 is dropped and the test modes 0x05 are kept.
    QCOMPARE(emu.Chip().Stored(0x10), 0x05);
    QCOMPARE(ReadReg8(emu, 0x08), 0x00); // silent
}

void EmulatorChipTest::disabledI2cComesBack_data() {
    // An empty cdb stands for a power cycle, which takes two supply commands and so cannot be
    // given as one block.
    QTest::addColumn<QByteArray>("cdb");
    QTest::addColumn<int>("length");
    QTest::newRow("force I2C") << QByteArray::fromHex("F80F0003") << 4;
    QTest::newRow("interface I2C") << QByteArray::fromHex("F80C0000") << 0;
    QTest::newRow("power cycle") << QByteArray() << 0;
}

void EmulatorChipTest::disabledI2cComesBack() {
    QFETCH(QByteArray, cdb);
    QFETCH(int, length);
    QuadrelEmulator emu;
    WriteReg8(emu, 0x10, 0x80);
    QCOMPARE(ReadReg8(emu, 0x08), 0x00);
    QCOMPARE(Status(SendIn(emu, Block({0xF8, 0x0C, 0x10, 0x10}), 0)), 0); // PWM keeps it silent
    QCOMPARE(ReadReg8(emu, 0x08), 0x00);
    if (cdb.isEmpty()) {
        // Off, then back to 12 V: the chip comes up with I2C on again.
        SetSupply(emu, 0x02);
        SetSupply(emu, 0x00);
    } else {
        // Commands are 12 bytes, padded with zeros. The copy has no bound of its own, so a row may
        // give at most 12 bytes.
        std::vector<uint8_t> block(12, 0);
        std::copy(cdb.begin(), cdb.end(), block.begin());
        QCOMPARE(Status(SendIn(emu, block, length)), 0);
    }
    // The version register reads 0 on a silent bus, so 0x02 proves that the chip answers again.
    QCOMPARE(ReadReg8(emu, 0x08), 0x02);
}

void EmulatorChipTest::readProtection() {
    QuadrelEmulator emu;
    ChipSetup setup;
    setup.readProtected = true;
    emu.InsertChip(setup);
    QVERIFY(emu.Chip().Protected());
    QCOMPARE(ReadReg16(emu, 0x0A), 0x0000);
    // A write that does not read back is how a locked chip shows itself: 0x06 gives 0 here and
    // 0xAA once it is unlocked.
    WriteReg8(emu, 0x06, 0xAA);
    QCOMPARE(ReadReg8(emu, 0x06), 0x00); // the protection probe reads 1
    QCOMPARE(ReadOtp(emu, 0x01), 0x00);
    QCOMPARE(SendIn(emu, kReadChipOtp, 255).data, QByteArray(255, 0));
    // The refused pulse is still logged as an event. The byte itself cannot be judged through
    // reads that all give 0, so it is checked in the emulator's own copy further down.
    WriteOtp(emu, 0x20, 0x00);
    QCOMPARE(emu.OtpEvents().back().reason, QString("locked"));

    // The same sequence with value 0 must leave the chip locked, which shows that the value opens
    // it and not the register writes as such.
    DisableWriteOnly(emu, 0);
    QVERIFY(emu.Chip().Locked());
    DisableWriteOnly(emu, 1);
    QVERIFY(!emu.Chip().Locked());
    WriteReg8(emu, 0x06, 0xAA);
    QCOMPARE(ReadReg8(emu, 0x06), 0xAA);
    QCOMPARE(ReadOtp(emu, 0x01), 0x16);
    // Bit 7 of byte 2 is 0 on a protected chip, where a fresh one has 0xF1.
    QCOMPARE(ReadOtp(emu, 0x02), 0x71);
    // Locked and protected are separate states: the unlock opens the registers and the OTP, but
    // not the part number.
    QCOMPARE(ReadReg16(emu, 0x0A), 0x0000); // still protected until power-off
    QCOMPARE(static_cast<uint8_t>(emu.Otp()[0x20]), 0xFF);

    // The unlock does not outlast a loss of power, so anything that cycles the supply has to
    // unlock again.
    SetSupply(emu, 0x02);
    SetSupply(emu, 0x00);
    QVERIFY(emu.Chip().Locked());
}

void EmulatorChipTest::readProtectedFault() {
    QuadrelEmulator emu;
    // The part number reads right before the fault is armed, so the 0 after it comes from the
    // fault. The usual unlock then brings the OTP back.
    QCOMPARE(ReadReg16(emu, 0x0A), 0x4D21);
    emu.Faults().ReadProtectedChip(1);
    QCOMPARE(ReadReg16(emu, 0x0A), 0x0000);
    QCOMPARE(ReadOtp(emu, 0x01), 0x00);
    DisableWriteOnly(emu, 1);
    QCOMPARE(ReadOtp(emu, 0x01), 0x16);
}

void EmulatorChipTest::chipOnOtherId() {
    QuadrelEmulator emu;
    ChipSetup setup;
    setup.i2cId = 5;
    emu.InsertChip(setup);
    QCOMPARE(ReadReg8(emu, 0x08), 0x00);
    // The adapter is not yet addressing ID 5, so this write reaches nobody; the value would still
    // be there later if it had.
    WriteReg8(emu, 0x14, 0x01);
    // Selects the I2C ID the adapter talks to, given in byte 9 of the block.
    QCOMPARE(Status(SendIn(emu, Block({0xF8, 0x0A, 0x21, 0, 0, 0, 0, 0, 0, 5}), 0)), 0);
    QCOMPARE(ReadReg8(emu, 0x08), 0x02);
    QCOMPARE(ReadReg8(emu, 0x14), 0x00); // the write to no chip changed nothing

    // The fault moves the chip while the adapter still addresses ID 5, so it goes silent until ID
    // 3 is selected.
    emu.Faults().ChipOnId(3);
    QCOMPARE(ReadReg8(emu, 0x08), 0x00);
    SendIn(emu, Block({0xF8, 0x0A, 0x21, 0, 0, 0, 0, 0, 0, 3}), 0);
    QCOMPARE(ReadReg8(emu, 0x08), 0x02);
}

void EmulatorChipTest::noChipReadsZero() {
    QuadrelEmulator emu;
    emu.Faults().NoChip();
    const RawReply r = SendIn(emu, Block({0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x08, 0, 0, 4}), 4);
    // The status stays 0 with no chip in place, so a caller can tell only from the all-zero data.
    QCOMPARE(Status(r), 0);
    QCOMPARE(r.data, QByteArray(4, 0));
    const RawReply buffer = SendIn(emu, Block({0xF7, 0x00, 0x09, 0, 0, 0, 0, 0, 0x01, 0x00}), 256);
    QCOMPARE(Status(buffer), 0);
    QCOMPARE(buffer.data, QByteArray(256, 0));
    QCOMPARE(SendIn(emu, kReadChipOtp, 255).data, QByteArray(255, 0));
}

void EmulatorChipTest::powerFollowsSupply() {
    QuadrelEmulator emu;
    WriteReg8(emu, 0x14, 0x01);
    SetSupply(emu, 0x01); // 12 V to 7.5 V resets nothing
    QCOMPARE(ReadReg8(emu, 0x14), 0x01);
    // Setting bit 7 as well does not change what the mode does: 0x82 switches off as 0x02 does,
    // and 0x80 gives 12 V as 0x00 does.
    SetSupply(emu, 0x82);
    QVERIFY(!emu.Chip().Powered());
    QCOMPARE(ReadReg8(emu, 0x08), 0x00);
    SetSupply(emu, 0x80);
    QCOMPARE(ReadReg8(emu, 0x08), 0x02);
    // The 0x01 written earlier is gone, as registers do not survive a loss of power.
    QCOMPARE(ReadReg8(emu, 0x14), 0x00);

    emu.SetTesterPresent(false);
    QVERIFY(emu.Chip().Powered()); // without a board the chip is always powered
}

void EmulatorChipTest::bankReloadAtPowerOn_data() {
    QTest::addColumn<int>("bankByte");
    QTest::addColumn<int>("source");
    // The two bank bytes differ only in bit 4: set picks the OTP block at 0x10, clear the one at
    // 0x40.
    QTest::newRow("bank 1") << 0xF1 << 0x10;
    QTest::newRow("bank 2") << 0xE1 << 0x40;
}

void EmulatorChipTest::bankReloadAtPowerOn() {
    QFETCH(int, bankByte);
    QFETCH(int, source);
    ChipSetup setup;
    QByteArray otp = setup.profile.FreshOtp();
    // Clearing bit 0 of byte 0 turns the reload on; the last part of the test sets it again.
    otp[0] = static_cast<char>(0xFE);
    otp[2] = static_cast<char>(bankByte);
    // Bank 1 gets 0x01 to 0x30 and bank 2 gets 0x80 to 0xAF. The ranges do not meet, so a reload
    // from the wrong bank fails at its first byte.
    for (int i = 0; i < 0x30; ++i) {
        otp[0x10 + i] = static_cast<char>(i + 1);
        otp[0x40 + i] = static_cast<char>(0x80 + i);
    }
    setup.otp = otp;
    QuadrelEmulator emu;
    emu.InsertChip(setup);
    for (int i = 0; i < 0x30; ++i)
        QCOMPARE(emu.Chip().Stored(static_cast<uint8_t>(0x40 + i)), static_cast<uint8_t>(otp[source + i]));
    // The reload fills 0x30 registers, 0x40 to 0x6F, so 0x70 is the first one it must leave alone.
    QCOMPARE(emu.Chip().Stored(0x70), 0x00);

    // With bit 0 of byte 0 back at 1 nothing is reloaded, though both banks still hold their data.
    otp[0] = static_cast<char>(0xFF);
    setup.otp = otp;
    emu.InsertChip(setup);
    QCOMPARE(emu.Chip().Stored(0x40), 0x00);
}

void EmulatorChipTest::registersOutsideTheWindow() {
    QuadrelEmulator emu;
    // Bytes 5 and 6 form register 0x184, above the one-byte offsets used elsewhere. Operation 0x02
    // reads it and 0x03 writes it.
    const auto block = [](int op) { return Block({0xF7, op, 0x00, 0x80, 0x08, 0x01, 0x84, 0, 0, 4}); };
    QCOMPARE(Byte(SendIn(emu, block(0x02), 4), 0), 0x00);
    QByteArray out = QByteArray::fromHex("2C010000");
    QCOMPARE(Status(SendOut(emu, block(0x03), out)), 0);
    const RawReply r = SendIn(emu, block(0x02), 4);
    QCOMPARE(r.data, QByteArray::fromHex("2C010000"));
    SetSupply(emu, 0x02);
    SetSupply(emu, 0x00);
    QCOMPARE(SendIn(emu, block(0x02), 4).data, QByteArray(4, 0));
}

void EmulatorChipTest::stuckAndFlippingRegisterBits() {
    QuadrelEmulator emu;
    emu.Faults().StuckRegisterBits(0x41, 0x80, true);
    WriteReg8(emu, 0x41, 0x00);
    QCOMPARE(ReadReg8(emu, 0x41), 0x80);
    // The last argument picks the second read: 0x10 comes back right, then as 0x11, then right
    // again, so the stored value never changed.
    emu.Faults().FlipRegisterBits(0x42, 0x01, 2);
    WriteReg8(emu, 0x42, 0x10);
    QCOMPARE(ReadReg8(emu, 0x42), 0x10);
    QCOMPARE(ReadReg8(emu, 0x42), 0x11);
    QCOMPARE(ReadReg8(emu, 0x42), 0x10);
    emu.Faults().LyingWrite(LyingTarget::Register, 0x43, -1);
    WriteReg8(emu, 0x43, 0x77);
    QCOMPARE(ReadReg8(emu, 0x43), 0x00);
}

// Strict or not, every pulse given with the board present and not at 7.5 V is counted and marked; only a
// strict chip refuses it. Without a board any supply programs.
void EmulatorChipTest::strictOtpSupply() {
    for (const bool strict : {true, false}) {
        QuadrelEmulator emu;
        emu.SetStrictOtpSupply(strict);
        WriteOtp(emu, 0x20, 0x00);
        QCOMPARE(emu.OtpEvents().back().reason, strict ? QString("supply") : QString());
        QVERIFY(emu.OtpEvents().back().wrongSupply);
        QCOMPARE(emu.WrongSupplyPulses(), 1);
        QCOMPARE(ReadOtp(emu, 0x20), strict ? 0xFF : 0x00);
        // 7.5 V is the right programming supply, so from here a strict chip accepts the pulse too.
        SetSupply(emu, 0x01);
        WriteOtp(emu, 0x21, 0x00);
        QVERIFY(!emu.OtpEvents().back().wrongSupply);
        QCOMPARE(ReadOtp(emu, 0x21), 0x00);
        emu.SetTesterPresent(false);
        SetSupply(emu, 0x00);
        WriteOtp(emu, 0x22, 0x00);
        QCOMPARE(ReadOtp(emu, 0x22), 0x00);
        // Still the one pulse from the start: neither the pulse at 7.5 V nor the one given without
        // a board adds to the count.
        QCOMPARE(emu.WrongSupplyPulses(), 1);
    }
}

void EmulatorChipTest::failWhereLatchedOtpAddress() {
    QuadrelEmulator emu;
    FaultMatch match;
    // The fault matches on the address latched in the chip, not on a register offset, so the same
    // read command passes with 0x21 latched and fails with 0x20.
    match.otpAddress = 0x20;
    emu.Faults().FailWhere(match, 1);
    QCOMPARE(WriteReg8(emu, 0x00, 0x01), 0);
    QCOMPARE(WriteReg8(emu, 0x01, 0x21), 0);
    // Sent as a raw block because the status is what matters, and ReadReg8 returns only the value.
    QCOMPARE(Status(SendIn(emu, Block({0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x03, 0, 0, 4}), 4)), 0);
    QCOMPARE(WriteReg8(emu, 0x01, 0x20), 0);
    QCOMPARE(Status(SendIn(emu, Block({0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x03, 0, 0, 4}), 4)), 2);
    // The count of 1 is used up, so the identical read goes through.
    QCOMPARE(Status(SendIn(emu, Block({0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x03, 0, 0, 4}), 4)), 0);

    emu.Faults().FailWhere(match, -1);
    WriteReg8(emu, 0x00, 0x02);
    WriteReg8(emu, 0x01, 0x20);
    // The write that would start the pulse is answered with status 2, and the cell below is still
    // 0xFF: a failed command programs nothing.
    QCOMPARE(WriteReg8(emu, 0x02, 0x00), 2);
    QCOMPARE(static_cast<uint8_t>(emu.Otp()[0x20]), 0xFF);
}

void EmulatorChipTest::flippedOtpReads() {
    QuadrelEmulator emu;
    emu.Faults().FlipOtpReadBits(0x01, 0x80);
    // 0x16 with bit 7 flipped is 0x96. The stored byte stays 0x16, as the check on the emulator's
    // copy shows.
    QCOMPARE(ReadOtp(emu, 0x01), 0x96);
    QCOMPARE(ReadOtp(emu, 0x02), 0xF1);
    QCOMPARE(Byte(SendIn(emu, kReadChipOtp, 255), 1), 0x96);
    QCOMPARE(static_cast<uint8_t>(emu.Otp()[0x01]), 0x16);
    // The first fault has to go, or both would act in the next read. Address -1 means any byte:
    // 0x12 in byte 3 reads as 0x13.
    emu.Faults().Clear();
    emu.Faults().FlipOtpReadBits(-1, 0x01);
    QCOMPARE(ReadOtp(emu, 0x03), 0x13);
}

// One read of one byte goes wrong and the byte itself holds: the read of a read-modify-write.
void EmulatorChipTest::nthOtpReadFlipped() {
    QuadrelEmulator emu;
    emu.Faults().FlipNthOtpRead(0x02, 0x80, 2);
    QCOMPARE(ReadOtp(emu, 0x02), 0xF1);
    QCOMPARE(ReadOtp(emu, 0x01), 0x16); // reads of other bytes do not count
    // The second read of this byte since arming: 0xF1 with bit 7 flipped gives 0x71. The reads
    // after it are right again.
    QCOMPARE(ReadOtp(emu, 0x02), 0x71);
    QCOMPARE(ReadOtp(emu, 0x02), 0xF1);
    QCOMPARE(Byte(SendIn(emu, kReadChipOtp, 255), 2), 0xF1);
    QCOMPARE(static_cast<uint8_t>(emu.Otp()[0x02]), 0xF1);
    QCOMPARE(emu.FaultsFired().size(), size_t(1));
    QCOMPARE(emu.FaultsFired().front().what, QString("FlipNthOtpRead 02"));
}

// A marginal cell: bit 0 of byte 0x30 cannot be programmed and reads 1 until a pulse asks it for 0; from
// then on each read gives it as 0 with the probability, through the read-data register and the
// adapter's whole-chip read alike, while the chip holds 1 throughout.
void EmulatorChipTest::marginalOtpCell_data() {
    QTest::addColumn<double>("probability");
    QTest::addColumn<int>("fewestZeros"); // of 2000 reads
    QTest::addColumn<int>("mostZeros");
    QTest::newRow("never right") << 0.0 << 0 << 0;
    QTest::newRow("always right") << 1.0 << 2000 << 2000;
    // 1000 zeros are expected of 2000 reads with a spread of about 22, so the limits lie over four
    // spreads away. The fixed seed also makes each run give the same count.
    QTest::newRow("half") << 0.5 << 900 << 1100;
}

void EmulatorChipTest::marginalOtpCell() {
    QFETCH(double, probability);
    QFETCH(int, fewestZeros);
    QFETCH(int, mostZeros);
    QuadrelEmulator emu;
    emu.Faults().Seed(20261217);
    emu.Faults().MarginalOtpBits(0x30, 0x01, probability);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(ReadOtp(emu, 0x30), 0xFF);
    // 0xFD leaves bit 0 at 1, so the marginal bit is not asked for and must go on reading 1.
    WriteOtp(emu, 0x30, 0xFD); // a pulse that asks only another bit for 0
    for (int i = 0; i < 50; ++i)
        QCOMPARE(ReadOtp(emu, 0x30), 0xFD);
    QVERIFY(emu.FaultsFired().empty());

    // Now bit 0 is asked for 0 as well. The cell stays 0xFD, and from here a read gives 0xFC or
    // 0xFD.
    WriteOtp(emu, 0x30, 0xFC);
    QCOMPARE(emu.OtpEvents().back().after, 0xFD);
    QCOMPARE(emu.OtpEvents().back().reason, QString("marginal bits"));
    int zeros = 0;
    for (int i = 0; i < 1000; ++i) {
        const uint8_t read = ReadOtp(emu, 0x30);
        QVERIFY2(read == 0xFC || read == 0xFD, qPrintable(QString::number(read, 16)));
        zeros += read == 0xFC ? 1 : 0;
        QCOMPARE(ReadOtp(emu, 0x31), 0xFF); // the byte beside it reads right
    }
    for (int i = 0; i < 1000; ++i) {
        const uint8_t read = Byte(SendIn(emu, kReadChipOtp, 255), 0x30);
        QVERIFY(read == 0xFC || read == 0xFD);
        zeros += read == 0xFC ? 1 : 0;
    }
    QVERIFY2(zeros >= fewestZeros && zeros <= mostZeros, qPrintable(QString::number(zeros)));
    QCOMPARE(static_cast<uint8_t>(emu.Otp()[0x30]), 0xFD);
    // One entry in all rows, even where no read ever gives 0, so the pulse is what gets recorded
    // and not the reads.
    QCOMPARE(emu.FaultsFired().size(), size_t(1));
    QCOMPARE(emu.FaultsFired().front().what, QString("MarginalOtpBits 30"));

    // Another pulse asking for 0 again leaves it 1; a chip put in anew has had no pulse.
    WriteOtp(emu, 0x30, 0x00);
    // 0xFD AND 0x00 would be 0x00, but the marginal bit holds its 1.
    QCOMPARE(static_cast<uint8_t>(emu.Otp()[0x30]), 0x01);
    emu.InsertChip();
    for (int i = 0; i < 50; ++i)
        QCOMPARE(ReadOtp(emu, 0x30), 0xFF);
}

// The reads of a marginal cell follow the fault plan's seed: the same seed, the same reads.
void EmulatorChipTest::marginalOtpCellSeeded() {
    const auto reads = [](uint64_t seed) {
        // A new emulator for each call starts the draws from the seed again; a shared one would
        // carry on where the last call stopped.
        QuadrelEmulator emu;
        emu.Faults().Seed(seed);
        emu.Faults().MarginalOtpBits(0x20, 0x81, 0.5);
        WriteOtp(emu, 0x20, 0x00);
        QByteArray got;
        for (int i = 0; i < 64; ++i)
            got.append(static_cast<char>(ReadOtp(emu, 0x20)));
        return got;
    };
    QCOMPARE(reads(7), reads(7));
    QVERIFY(reads(7) != reads(8));
    const QByteArray got = reads(7);
    // The mask 0x81 has two bits, so separate draws give four values. If one draw served both
    // bits, only 0x00 and 0x81 could appear.
    QVERIFY(got.contains(char(0x00)) && got.contains(char(0x81)) && got.contains(char(0x01)) &&
            got.contains(char(0x80))); // each masked bit drawn for itself
}

// A pulse that programs its own byte right and also changes another one: program disturb of a neighbour
// (its masked bits cleared) or a double select through one address line (the data ANDed in there too).
// Only the pulse counted from arming does it; reads decode right throughout.
void EmulatorChipTest::pulseAlsoChangesAnotherByte_data() {
    QTest::addColumn<bool>("disturb");
    QTest::addColumn<int>("parameter"); // disturb: the distance; double select: the address bit
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("other");
    QTest::addColumn<int>("otherAfter");
    // The second pulse goes to 0x20, so distance -1 hits 0x1F, where clearing 0x80 turns 0xFF into
    // 0x7F.
    QTest::newRow("disturb of the byte before") << true << -1 << 0x80 << 0x1F << 0x7F;
    QTest::newRow("disturb of the byte after") << true << 1 << 0x04 << 0x21 << 0xFB;
    // Flipping address bit 6 of 0x20 gives 0x60; the fresh 0xFF there ANDed with the data 0xA5
    // leaves 0xA5. Bit 5 in the next row leads to byte 0x00 in the same way.
    QTest::newRow("double select across the banks") << false << 6 << 0 << 0x60 << 0xA5;
    QTest::newRow("double select of a factory byte") << false << 5 << 0 << 0x00 << 0xA5;
}

void EmulatorChipTest::pulseAlsoChangesAnotherByte() {
    QFETCH(bool, disturb);
    QFETCH(int, parameter);
    QFETCH(int, mask);
    QFETCH(int, other);
    QFETCH(int, otherAfter);
    QuadrelEmulator emu;
    if (disturb)
        emu.Faults().DisturbOnProgram(2, parameter, uint8_t(mask));
    else
        emu.Faults().DoubleSelectOnProgram(2, uint8_t(parameter));
    // Taken before any pulse; each later comparison is of all 128 bytes, so a change at an
    // unexpected address is caught too.
    const QByteArray fresh = emu.Otp();
    WriteOtp(emu, 0x30, 0x00); // pulse 1: nothing else changes
    QByteArray want = fresh;
    want[0x30] = 0x00;
    QCOMPARE(emu.Otp().toHex(' '), want.toHex(' '));
    WriteOtp(emu, 0x20, 0xA5); // pulse 2
    QCOMPARE(ReadOtp(emu, 0x20), 0xA5);
    QCOMPARE(ReadOtp(emu, other), otherAfter);
    want[0x20] = static_cast<char>(0xA5);
    want[other] = static_cast<char>(otherAfter);
    QCOMPARE(emu.Otp().toHex(' '), want.toHex(' '));
    const OtpEvent& e = emu.OtpEvents().back();
    QCOMPARE(int(e.address), 0x20);
    QCOMPARE(int(e.after), 0xA5);
    QCOMPARE(e.otherAddress, other);
    // The fresh image still gives the value before, because the first pulse changed 0x30 only and
    // no row uses that address.
    QCOMPARE(int(e.otherBefore), int(uint8_t(fresh.at(other))));
    QCOMPARE(int(e.otherAfter), otherAfter);
    QCOMPARE(emu.FaultsFired().size(), size_t(1));
    WriteOtp(emu, 0x22, 0x00); // pulse 3: nothing else changes
    want[0x22] = 0x00;
    QCOMPARE(emu.Otp().toHex(' '), want.toHex(' '));
    // -1 says that the pulse changed no second byte.
    QCOMPARE(emu.OtpEvents().back().otherAddress, -1);
}

// Writes of the OTP write-data register dropped whatever they carry: the pulses they would start are
// never sent, the writes before and after them program as usual.
void EmulatorChipTest::droppedWritesOfAnyValue() {
    QuadrelEmulator emu;
    // Lets one write of register 0x02 pass and drops the next two: 0x5A and 0x00 are lost, 0xA5
    // and 0x3C program.
    emu.Faults().DropAnyRegisterWrites(0x02, 1, 2);
    WriteOtp(emu, 0x20, 0xA5);
    WriteOtp(emu, 0x21, 0x5A);
    WriteOtp(emu, 0x22, 0x00);
    WriteOtp(emu, 0x23, 0x3C);
    QCOMPARE(emu.Otp().mid(0x20, 4).toHex(' '), QByteArray("a5 ff ff 3c"));
    // A dropped write starts no pulse, so it leaves an entry among the faults fired but none among
    // the OTP events.
    QCOMPARE(emu.OtpEvents().size(), size_t(2));
    QCOMPARE(emu.FaultsFired().size(), size_t(2));
    QCOMPARE(emu.FaultsFired().front().what, QString("DropRegisterWrites 02=5A"));
}

// A fresh chip put into the socket after the command counted from arming, the adapter staying plugged
// in: the commands after it reach the new chip's OTP.
void EmulatorChipTest::chipSwappedAfterACommand() {
    QuadrelEmulator emu;
    WriteOtp(emu, 0x20, 0xA5);
    // Armed after the write, so the commands of that write do not count towards the two.
    emu.Faults().SwapChipAfter(2);
    QCOMPARE(ReadReg8(emu, 0x0A), ReadReg8(emu, 0x0A)); // commands 1 and 2
    QCOMPARE(emu.FaultsFired().size(), size_t(1));
    QCOMPARE(emu.FaultsFired().front().what, QString("SwapChipAfter"));
    QVERIFY(emu.IsPresent());
    QCOMPARE(ReadOtp(emu, 0x20), 0xFF);
    QCOMPARE(static_cast<uint8_t>(emu.Otp()[0x20]), 0xFF);
    // The old chip's contents stay available from the fault plan, here with the byte programmed
    // before the swap.
    QCOMPARE(static_cast<uint8_t>(emu.Faults().SwappedOutOtp()[0x20]), 0xA5);

    QuadrelEmulator kept;
    WriteOtp(kept, 0x20, 0xA5);
    kept.Faults().SwapChipAfter(4);
    QCOMPARE(ReadOtp(kept, 0x20), 0xA5); // its three commands come before the swap
    QVERIFY(kept.FaultsFired().empty());
}

// Supplies a main() that needs no GUI. The class is declared in a .cpp, so its moc output has to
// be included after it for the slots to be found.
QTEST_GUILESS_MAIN(EmulatorChipTest)
#include "tst_emulator_chip.moc"
