/*
 * Fixes the byte layout of the vendor command blocks and the behaviour of the functions that send
 * them. A table compares each block builder with literal bytes and needs no adapter; the other
 * tests send through a FakeAdapter held in the shared device state, which logs every command and
 * can fail one by position or answer through a hook. They also fix what happens to the caller's
 * buffer and to the burn-table grid when a command fails, and that differs from function to
 * function.
 */
#include "device/ap_buffer.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"
#include "fake_adapter.h"
#include "log_listener.h"
#include "test_home.h"

#include <QTest>

class VendorCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void blocks_data();
    void blocks();
    void initAdapterLink();
    void settingImage_data();
    void settingImage();
    void settingImageReadFailureKeepsBuffer();
    void setMotorId_data();
    void setMotorId();
    void writeAdapterMemory();
    void chipBufferRead();
    void chipBufferWriteMirrorsRange();
    void chipBufferWriteMirrorsOnFailure();
    void readChipOtp();

private:
    std::unique_ptr<TestHome> home;
    std::shared_ptr<FakeAdapter> fake;
};

void VendorCommandsTest::init() {
    home = std::make_unique<TestHome>();
    fake = std::make_shared<FakeAdapter>();
    Device().AdapterHandle = fake;
    // Some tests change the kind, and the setting-image block and the motor ID length depend on
    // it, so each test starts again from 0, the full adapter.
    Device().AdapterKind = 0;
}

void VendorCommandsTest::cleanup() {
    fake.reset();
    home.reset();
}

void VendorCommandsTest::blocks_data() {
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("expected");
    // Turns both sides into byte arrays, so blocks from different builders share one pair of
    // columns.
    auto row = [](const char* name, const Cdb& cdb, const char* hex) {
        QTest::newRow(name) << CdbBytes(cdb) << Hex(hex);
    };
    row("inquiry", InquiryBlock(), "12 00 00 00 24 00 00 00 00 00 00 00");
    row("link open", LinkOpenBlock(), "F0 01 51 44 52 4C 4E 4B 30 31 00 AA");
    // In the register blocks byte 1 is made of flags: 1 for a write and 2 for a 16-bit register,
    // so a 16-bit write is 03. The address follows in bytes 3 to 6, high byte first, and the
    // length is 4 for both widths.
    row("read 8-bit register", RegisterBlock(0x80080012, 1, false), "F7 00 00 80 08 00 12 00 00 04 00 00");
    row("read 16-bit register", RegisterBlock(0x80080046, 2, false), "F7 02 00 80 08 00 46 00 00 04 00 00");
    row("write 8-bit register", RegisterBlock(0x80080012, 1, true), "F7 01 00 80 08 00 12 00 00 04 00 00");
    row("write 16-bit register", RegisterBlock(0x80080046, 2, true), "F7 03 00 80 08 00 46 00 00 04 00 00");
    // Bytes 3 to 6 are the address 0x0007F000 and bytes 7 to 9 the length 0x001000, 4096 bytes.
    // The lite image lies at 0x0800FC00 and has 0x000200, 512 bytes.
    row("full image read", SettingImageBlock(kAccessRead, 0), "F7 04 07 00 07 F0 00 00 10 00 00 00");
    row("full image write", SettingImageBlock(kAccessWrite, 0), "F7 05 07 00 07 F0 00 00 10 00 00 00");
    row("lite image read", SettingImageBlock(kAccessRead, 1), "F7 04 07 08 00 FC 00 00 02 00 00 00");
    row("lite image write", SettingImageBlock(kAccessWrite, 1), "F7 05 07 08 00 FC 00 00 02 00 00 00");
    // Kind 2 gets the same block as kind 0; among the kinds listed here, 1 alone selects the lite
    // image.
    row("no adapter uses the full image", SettingImageBlock(kAccessRead, 2),
        "F7 04 07 00 07 F0 00 00 10 00 00 00");
    row("self-test table read", AdapterMemoryBlock(kAccessRead, 0xFA00, 512),
        "F7 04 07 00 00 FA 00 00 02 00 00 00");
    row("adapter memory write", AdapterMemoryBlock(kAccessWrite, 0xFC00, 512),
        "F7 05 07 00 00 FC 00 00 02 00 00 00");
    row("chip buffer read", ChipBufferBlock(false, 0, 256), "F7 00 09 00 00 00 00 00 01 00 00 00");
    // Offset and length use the same places as in the memory blocks: 0x12 ends in byte 6 and 0x20
    // in byte 9.
    row("chip buffer write", ChipBufferBlock(true, 0x0012, 0x20), "F7 01 09 00 00 00 12 00 00 20 00 00");
    row("select id", SetMotorIdBlock(7), "F8 0A 21 00 00 00 00 00 00 07 00 00");
    // The length sits in byte 10, whereas the id in the row above is in byte 9.
    row("read otp", ReadChipOtpBlock(0xFF), "F8 0A F0 00 00 00 00 00 00 00 FF 00");
    row("socket step 1", TesterSocketStepBlock(1), "F8 0A 01 00 00 00 00 00 00 00 00 00");
    row("socket step 2", TesterSocketStepBlock(2), "F8 0A 02 00 00 00 00 00 00 00 00 00");
    row("socket masks", TesterSocketMaskBlock(0x80, 0x04), "F8 0A 11 80 04 00 00 00 00 00 00 00");
    row("socket output", TesterSocketOutputBlock(0x25, 0xFB), "F8 0B 20 25 FB 00 00 00 00 00 00 00");
    row("interface i2c", InterfaceModeBlock(0x00, 0x00), "F8 0C 00 00 00 00 00 00 00 00 00 00");
    row("interface pwm first", InterfaceModeBlock(0x00, 0x03), "F8 0C 00 03 00 00 00 00 00 00 00 00");
    row("interface pwm second", InterfaceModeBlock(0x10, 0x10), "F8 0C 10 10 00 00 00 00 00 00 00 00");
    // 505 is 0x01F9 and goes out high byte first in bytes 8 and 9.
    row("pwm output 505", PwmOutputBlock(505), "F8 0C 10 10 00 00 00 00 01 F9 04 00");
    row("speed count", SpeedCountBlock(), "F8 0C 10 11 00 00 00 00 00 00 04 00");
    row("tester prepare", TesterBoardBlock(0x00), "F8 0F 00 00 00 00 00 00 00 00 00 00");
    row("tester status", TesterBoardBlock(0x01), "F8 0F 00 01 00 00 00 00 00 00 00 00");
    row("force i2c", TesterBoardBlock(0x03), "F8 0F 00 03 00 00 00 00 00 00 00 00");
    row("12 V output", TesterBoardBlock(0x04, 0x01, 0, 0, 0x00, 0x01), "F8 0F 00 04 01 00 00 00 00 00 01 00");
    row("buzzer value", TesterBoardBlock(0x05, 0x02, 0x12, 0x34), "F8 0F 00 05 02 12 34 00 00 00 00 00");
    row("supply off with relay", TesterBoardBlock(0x06, 0x82), "F8 0F 00 06 82 00 00 00 00 00 00 00");
    // The first and later blocks differ in byte 5 alone, 00 against FF. The last one sets byte 3
    // and carries its count, 16 = 0x0010, in bytes 4 and 5 and the 16-bit value 0xBEEF in bytes 6
    // and 7.
    row("full firmware first", FullFirmwareBlock(true), "FA 00 01 00 00 00 00 00 00 00 00 00");
    row("full firmware later", FullFirmwareBlock(false), "FA 00 01 00 00 FF 00 00 00 00 00 00");
    row("full firmware last", FullFirmwareLastBlock(16, 0xBEEF), "FA 00 01 01 00 10 BE EF 00 00 00 00");
    // Byte for byte the same as the first full firmware block, so a log of blocks cannot tell the
    // two apart.
    row("lite poll", LitePollBlock(), "FA 00 01 00 00 00 00 00 00 00 00 00");
    // The argument 75 is 0x4B in byte 2. The final block repeats it, with 88 in byte 5 in place of
    // FF and the 16-bit value behind that.
    row("lite block", LiteFirmwareBlock(75), "FA 00 4B 00 00 FF 00 00 00 00 00 00");
    row("lite final", LiteFinalBlock(75, 0x1234), "FA 00 4B 00 00 88 12 34 00 00 00 00");
}

void VendorCommandsTest::blocks() {
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, expected);
    // Compared as hex text, so that a mismatch is printed in readable form.
    QCOMPARE(block.toHex(' '), expected.toHex(' '));
}

void VendorCommandsTest::initAdapterLink() {
    // The first call passes and the second fails, which shows that the function hands on the
    // status of its own command each time.
    fake->failAt = 2;
    QCOMPARE(InitAdapterLink(), ScsiStatus::Good);
    QCOMPARE(InitAdapterLink(), ScsiStatus::CheckCondition);
    QCOMPARE(CdbBytes(fake->log[0].cdb), CdbBytes(LinkOpenBlock()));
    QCOMPARE(fake->log[0].dir, DataDirection::In);
    QCOMPARE(fake->log[0].length, 0u);
}

void VendorCommandsTest::settingImage_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("readBlock");
    QTest::addColumn<QByteArray>("writeBlock");
    QTest::addColumn<int>("size");
    QTest::newRow("full") << 0 << Hex("F7 04 07 00 07 F0 00 00 10 00 00 00")
                          << Hex("F7 05 07 00 07 F0 00 00 10 00 00 00") << 4096;
    QTest::newRow("lite") << 1 << Hex("F7 04 07 08 00 FC 00 00 02 00 00 00")
                          << Hex("F7 05 07 08 00 FC 00 00 02 00 00 00") << 512;
}

void VendorCommandsTest::settingImage() {
    QFETCH(int, kind);
    QFETCH(QByteArray, readBlock);
    QFETCH(QByteArray, writeBlock);
    QFETCH(int, size);
    Device().AdapterKind = static_cast<uint8_t>(kind);
    // Stands in for the adapter's memory: each byte read is its index modulo 256, and the returned
    // 0 is a good status.
    fake->hook = [](const Cdb& cdb, std::span<uint8_t> data, DataDirection dir) -> std::optional<uint8_t> {
        if (dir == DataDirection::In)
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<uint8_t>(i);
        return 0;
    };
    // The buffer has the full size for the lite kind too, so that a read beyond 512 bytes would
    // show.
    std::vector<uint8_t> image(4096, 0xEE);
    QCOMPARE(AccessAdapterSettingImage(kAccessRead, image.data()), Success::Done);
    QCOMPARE(CdbBytes(fake->log[0].cdb), readBlock);
    QCOMPARE(fake->log[0].length, uint32_t(size));
    // The last byte in range must have arrived: index 4095 or 511, both giving 0xFF.
    QCOMPARE(image[size - 1], uint8_t((size - 1) & 0xFF));
    if (size < 4096)
        QCOMPARE(image[size], uint8_t(0xEE));

    std::fill(image.begin(), image.end(), 0x3C);
    QCOMPARE(AccessAdapterSettingImage(kAccessWrite, image.data()), Success::Done);
    QCOMPARE(CdbBytes(fake->log[1].cdb), writeBlock);
    QCOMPARE(fake->log[1].dir, DataDirection::Out);
    // Compares the length along with the content: a lite write sends 512 bytes, although the
    // buffer holds 4096.
    QCOMPARE(fake->log[1].out, QByteArray(size, char(0x3C)));
}

void VendorCommandsTest::settingImageReadFailureKeepsBuffer() {
    Device().AdapterKind = 2;
    // Without an adapter both directions must fail, and since the fake is not reached its log
    // stays empty.
    Device().AdapterHandle.reset();
    std::vector<uint8_t> image(4096, 0xEE);
    QCOMPARE(AccessAdapterSettingImage(kAccessRead, image.data()), Success::Failed);
    QCOMPARE(AccessAdapterSettingImage(kAccessWrite, image.data()), Success::Failed);

    Device().AdapterHandle = fake;
    // Delivers data together with a failed status. The image must keep its filler, so the function
    // may copy to the caller after a good status and not before; the chip buffer read does the
    // opposite.
    fake->hook = [](const Cdb&, std::span<uint8_t> data, DataDirection) -> std::optional<uint8_t> {
        std::fill(data.begin(), data.end(), 0x11);
        return 2;
    };
    QCOMPARE(AccessAdapterSettingImage(kAccessRead, image.data()), Success::Failed);
    QCOMPARE(image, std::vector<uint8_t>(4096, 0xEE));
    // Entry 0 belongs to the read just made, as the two earlier calls went to no adapter.
    QCOMPARE(CdbBytes(fake->log[0].cdb), Hex("F7 04 07 00 07 F0 00 00 10 00 00 00"));
}

void VendorCommandsTest::setMotorId_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<uint32_t>("length");
    // The block is the same for all kinds; what differs is the data length, 0 for kind 0 and 1 for
    // the others.
    QTest::newRow("full") << 0 << 0u;
    QTest::newRow("lite") << 1 << 1u;
    QTest::newRow("no adapter kind") << 2 << 1u;
}

void VendorCommandsTest::setMotorId() {
    QFETCH(int, kind);
    QFETCH(uint32_t, length);
    LogListener listener;
    Device().AdapterKind = static_cast<uint8_t>(kind);
    QCOMPARE(SetMotorId(7), ScsiStatus::Good);
    QCOMPARE(CdbBytes(fake->log[0].cdb), Hex("F8 0A 21 00 00 00 00 00 00 07 00 00"));
    QCOMPARE(fake->log[0].dir, DataDirection::In);
    QCOMPARE(fake->log[0].length, length);
    QVERIFY(listener.Take().contains("Set Motor ID = 7"));
}

void VendorCommandsTest::writeAdapterMemory() {
    std::vector<uint8_t> table(512);
    // The product wraps at 256: index 86 gives 258, stored as 2. Unlike a constant fill, the
    // pattern shows bytes that were shifted or swapped.
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>(i * 3);
    QCOMPARE(WriteAdapterMemory(0xFE00, table.data(), 512), Success::Done);
    QCOMPARE(CdbBytes(fake->log[0].cdb), Hex("F7 05 07 00 00 FE 00 00 02 00 00 00"));
    QCOMPARE(fake->log[0].out, QByteArray(reinterpret_cast<const char*>(table.data()), 512));
    fake->failAt = 2;
    QCOMPARE(WriteAdapterMemory(0xF800, table.data(), 512), Success::Failed);
}

void VendorCommandsTest::chipBufferRead() {
    fake->hook = [](const Cdb&, std::span<uint8_t> data, DataDirection) -> std::optional<uint8_t> {
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(0xFF - i);
        return 2;
    };
    std::array<uint8_t, 256> image{};
    // The data is copied back even after a failed status.
    QCOMPARE(AccessChipBuffer(0, 0, image.data(), 256), Success::Failed);
    QCOMPARE(image[0], uint8_t(0xFF));
    QCOMPARE(image[255], uint8_t(0x00));
    QCOMPARE(CdbBytes(fake->log[0].cdb), Hex("F7 00 09 00 00 00 00 00 01 00 00 00"));
    QCOMPARE(fake->log[0].length, 256u);
}

// Loads the grid with one 8-bit register per row. The heading takes row 0, so an offset stands in
// row offset - first + 1, and an empty cell closes the column. Offset 0x10 gives the text
// "B10,8008_0010,1[7:0]h".
static void FillBurnTable(int first, int last) {
    QStringList column0{"Address"};
    for (int offset = first; offset <= last; ++offset)
        column0 << QString::asprintf("B%02X,8008_%04X,1[7:0]h", offset, offset);
    column0 << QString();
    FillApBufferGrid(column0);
}

void VendorCommandsTest::chipBufferWriteMirrorsRange() {
    LogListener listener;
    // Must come before the write, because the range that is mirrored is taken from the addresses
    // in the grid.
    FillBurnTable(0x10, 0x1F);
    std::array<uint8_t, 256> image;
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i + 0x40);
    QCOMPARE(AccessChipBuffer(1, 0, image.data(), 256), Success::Done);
    QCOMPARE(CdbBytes(fake->log[0].cdb), Hex("F7 01 09 00 00 00 00 00 01 00 00 00"));
    // The adapter gets the whole image; the table's range limits the mirroring, not the transfer.
    QCOMPARE(fake->log[0].out.size(), 256);
    const QStringList lines = listener.Take();
    // The range is logged in decimal: 0x10 is 16 and 0x1F is 31.
    QVERIFY(lines.contains("BStartAdr=16"));
    QVERIFY(lines.contains("BEndAdr=31"));
    const ApBufferGrid& grid = ApGrid();
    for (int row = 1; row <= 16; ++row)
        QCOMPARE(grid.Cell(1, row), QString::asprintf("0x%02X", 0x10 + row - 1 + 0x40));
    // The closing empty row has no address and must get no value.
    QCOMPARE(grid.Cell(1, 17), QString());
}

void VendorCommandsTest::chipBufferWriteMirrorsOnFailure() {
    FillBurnTable(0x00, 0x03);
    // With no adapter the write cannot succeed, yet the grid takes over the image. After a failure
    // its values are therefore what was meant to be written, not what the chip holds.
    Device().AdapterHandle.reset();
    std::array<uint8_t, 256> image;
    image.fill(0x5A);
    QCOMPARE(AccessChipBuffer(1, 0, image.data(), 256), Success::Failed);
    QCOMPARE(ApGrid().Cell(1, 1), QString("0x5A"));
    QCOMPARE(ApGrid().Cell(1, 4), QString("0x5A"));
}

void VendorCommandsTest::readChipOtp() {
    fake->hook = [](const Cdb&, std::span<uint8_t> data, DataDirection) -> std::optional<uint8_t> {
        std::fill(data.begin(), data.end(), 0xA5);
        return 0;
    };
    std::array<uint8_t, 256> otp;
    otp.fill(0x00);
    // The length 0xFF asks for 255 bytes, so index 254 is the last one filled and the 256th byte
    // keeps its 0x00.
    QCOMPARE(ReadChipOtp(otp.data(), 0xFF), Success::Done);
    QCOMPARE(CdbBytes(fake->log[0].cdb), Hex("F8 0A F0 00 00 00 00 00 00 00 FF 00"));
    QCOMPARE(fake->log[0].length, 255u);
    QCOMPARE(otp[254], uint8_t(0xA5));
    QCOMPARE(otp[255], uint8_t(0x00));
    // The second read fails although the hook would still answer with a good status, so the
    // failure by position takes precedence in the fake.
    fake->failAt = 2;
    QCOMPARE(ReadChipOtp(otp.data(), 0xFF), Success::Failed);
}

QTEST_GUILESS_MAIN(VendorCommandsTest)
#include "tst_vendor_commands.moc"
