/*
 * Checks how bit fields of the chip's registers are read, merged and written, how a text form is
 * parsed into a REG_STRU, and how the grid behind ApGrid() works beside the chip. WriteRegister
 * reads the register, replaces the field's bits and writes the result back, so a normal write
 * appears in the fake adapter's log as two commands. With ApBufferMode on, a successful read has
 * its leading bytes replaced from the grid, while writes are copied into it. The grid tests must
 * call FillGrid first, since it sets up the rows and the address range that later reads and writes
 * are matched against.
 */
#include "base/text_utils.h"
#include "device/ap_buffer.h"
#include "device/device_state.h"
#include "device/register_access.h"
#include "device/vendor_commands.h"
#include "fake_adapter.h"
#include "log_listener.h"
#include "test_home.h"

#include <QTest>

class RegisterAccessTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void writeMerges_data();
    void writeMerges();
    void addressZeroSendsNothing();
    void readCopiesFourBytes();
    void failedReadPreventsWrite();
    void bitFields_data();
    void bitFields();
    void comboFields();
    void parseRegisterSpec_data();
    void parseRegisterSpec();
    void parseRegisterSpecRejects_data();
    void parseRegisterSpecRejects();
    void apBufferRedirect();
    void apBufferMirror();
    void apBufferCells();
    void apBufferRange();

private:
    std::unique_ptr<TestHome> home;
    // Also held by Device().AdapterHandle; the tests without an adapter reset that handle and
    // leave this one in place.
    std::shared_ptr<FakeAdapter> fake;
};

void RegisterAccessTest::init() {
    home = std::make_unique<TestHome>();
    fake = std::make_shared<FakeAdapter>();
    Device().AdapterHandle = fake;
    Device().AdapterKind = 0;
}

void RegisterAccessTest::cleanup() {
    fake.reset();
    home.reset();
}

void RegisterAccessTest::writeMerges_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lsb");
    QTest::addColumn<int>("msb");
    QTest::addColumn<int>("old");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("sent");
    // The mask for bits 4..2 is 1C. FF without it leaves E3, and 5 shifted by 2 is 14, together
    // F7.
    QTest::newRow("5 into bits 4..2 of FF") << 1 << 2 << 4 << 0xFF << 5 << Hex("F7 00 00 00");
    // 0ABC shifted by 4 is ABC0. The low nibble 4 of the old 1234 stays, giving ABC4, which is
    // sent low byte first.
    QTest::newRow("0ABC into bits 15..4 of 1234") << 2 << 4 << 15 << 0x1234 << 0x0ABC << Hex("C4 AB 00 00");
    QTest::newRow("whole byte") << 1 << 0 << 7 << 0x12 << 0xA5 << Hex("A5 00 00 00");
    QTest::newRow("16-bit low byte first") << 2 << 0 << 15 << 0 << 0x1234 << Hex("34 12 00 00");
    QTest::newRow("too wide a value keeps the neighbours")
        << 1 << 2 << 4 << 0x00 << 0x1F << Hex("1C 00 00 00");
    // The field's mask is 03FF. The surplus bits of FFFF are cut off, and the upper six ones come
    // from the old FC00; the next row has zeros there and ends up with 03FF.
    QTest::newRow("16-bit too wide") << 2 << 0 << 9 << 0xFC00 << 0xFFFF << Hex("FF FF 00 00");
    QTest::newRow("16-bit too wide, neighbours 0") << 2 << 0 << 9 << 0x0000 << 0xFFFF << Hex("FF 03 00 00");
}

void RegisterAccessTest::writeMerges() {
    QFETCH(int, width);
    QFETCH(int, lsb);
    QFETCH(int, msb);
    QFETCH(int, old);
    QFETCH(int, value);
    QFETCH(QByteArray, sent);
    const uint32_t address = 0x80080041;
    // The old value lies low byte first over two addresses. For the 8-bit rows the second byte is
    // simply 0.
    fake->registers[address] = static_cast<uint8_t>(old);
    fake->registers[address + 1] = static_cast<uint8_t>(old >> 8);
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    const REG_STRU field = RegisterField(address, static_cast<uint8_t>(width), static_cast<uint8_t>(lsb),
                                         static_cast<uint8_t>(msb));
    QCOMPARE(WriteRegister(field, bytes), ScsiStatus::Good);
    // One read, then one write to the same address with the same width. A missing read would mean
    // that the neighbouring bits were made up.
    QCOMPARE(fake->log.size(), size_t(2));
    QCOMPARE(CdbBytes(fake->log[0].cdb),
             CdbBytes(RegisterBlock(address, static_cast<uint8_t>(width), false)));
    QCOMPARE(CdbBytes(fake->log[1].cdb), CdbBytes(RegisterBlock(address, static_cast<uint8_t>(width), true)));
    // Compared as hex text so that a mismatch can be read in the failure message.
    QCOMPARE(fake->log[1].out.toHex(' '), sent.toHex(' '));
}

void RegisterAccessTest::addressZeroSendsNothing() {
    uint8_t bytes[4] = {7, 7, 7, 7};
    // A default REG_STRU has address 0, which means no register: both calls report success without
    // sending anything, and the read leaves the buffer alone. Callers cannot tell this from a real
    // read by the status.
    QCOMPARE(ReadRegister(REG_STRU{}, bytes), ScsiStatus::Good);
    QCOMPARE(WriteRegister(REG_STRU{}, bytes), ScsiStatus::Good);
    QVERIFY(fake->log.empty());
    QCOMPARE(bytes[0], uint8_t(7));
}

void RegisterAccessTest::readCopiesFourBytes() {
    fake->hook = [](const Cdb&, std::span<uint8_t> data, DataDirection) -> std::optional<uint8_t> {
        data[0] = 1, data[1] = 2, data[2] = 3, data[3] = 4;
        return 0;
    };
    uint8_t bytes[4] = {};
    // All four reply bytes are copied although the register is two bytes wide, so a caller's
    // buffer needs room for four.
    QCOMPARE(ReadRegister(RegisterField(0x8008000A, 2, 0, 15), bytes), ScsiStatus::Good);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(bytes), 4), Hex("01 02 03 04"));
    // The width 2 stands in byte 1 and the address in bytes 3 to 6, high byte first.
    QCOMPARE(CdbBytes(fake->log[0].cdb), Hex("F7 02 00 80 08 00 0A 00 00 04 00 00"));

    // Sends are counted from the start of the test. The read above was number 1, so this one fails
    // from its first send, and its repeats fail too.
    fake->failAt = 2;
    uint8_t kept[4] = {9, 9, 9, 9};
    QCOMPARE(ReadRegister(RegisterField(0x8008000A, 2, 0, 15), kept), ScsiStatus::CheckCondition);
    QCOMPARE(kept[0], uint8_t(9));
    Device().AdapterHandle.reset();
    QCOMPARE(ReadRegister(RegisterField(0x8008000A, 2, 0, 15), kept), ScsiStatus::CheckCondition);
}

void RegisterAccessTest::failedReadPreventsWrite() {
    fake->failAt = 1;
    fake->failStatus = 0x02;
    const uint8_t value[2] = {1, 0};
    // Without the old byte there is nothing to merge into, and writing anyway would overwrite the
    // neighbouring bits, so the failure of the read becomes the result of the write.
    QCOMPARE(WriteRegister(RegisterField(0x80080041, 1, 0, 0), value), ScsiStatus::CheckCondition);
    // The read, sent again by the link's rule, and no write.
    QCOMPARE(fake->log.size(), size_t(kLinkSends));
    for (const auto& command : fake->log)
        QCOMPARE(command.cdb[1], uint8_t(0x00));
}

void RegisterAccessTest::bitFields_data() {
    QTest::addColumn<int>("lsb");
    QTest::addColumn<int>("msb");
    QTest::addColumn<int>("mask8");
    QTest::addColumn<int>("mask16");
    QTest::addColumn<int>("get8");
    QTest::addColumn<int>("get16");
    // Register bytes 0xB7, 0x5C.
    QTest::newRow("bits 4..11") << 4 << 11 << 0xF0 << 0x0FF0 << 0x0B << 0xCB;
    // The register word is 5CB7. Masked with 03C0 it leaves 0080, and shifted down by 6 that is 2.
    // The 8-bit form sees bits 6 and 7 alone and also gets 2, because bits 8 and 9 are 0 here.
    QTest::newRow("bits 6..9") << 6 << 9 << 0xC0 << 0x03C0 << 0x02 << 0x02;
    QTest::newRow("bits 0..7") << 0 << 7 << 0xFF << 0x00FF << 0xB7 << 0xB7;
    QTest::newRow("bits 0..15") << 0 << 15 << 0xFF << 0xFFFF << 0xB7 << 0x5CB7;
    // Reversed bounds give an empty mask and the value 0, not an error.
    QTest::newRow("empty when LSB above MSB") << 5 << 3 << 0x00 << 0x0000 << 0x00 << 0x00;
}

void RegisterAccessTest::bitFields() {
    QFETCH(int, lsb);
    QFETCH(int, msb);
    QFETCH(int, mask8);
    QFETCH(int, mask16);
    QFETCH(int, get8);
    QFETCH(int, get16);
    const REG_STRU field = RegisterField(0x80080000, 2, static_cast<uint8_t>(lsb), static_cast<uint8_t>(msb));
    const uint8_t bytes[4] = {0xB7, 0x5C, 0, 0};
    QCOMPARE(int(BitFieldMask8(field)), mask8);
    QCOMPARE(int(BitFieldMask16(field)), mask16);
    // The 8-bit form works on the first byte alone and cuts the field at bit 7: bits 4..11 give 0B
    // from B7, while the 16-bit form gives CB.
    QCOMPARE(int(GetBitField8(field, bytes)), get8);
    QCOMPARE(int(GetBitField16(field, bytes)), get16);
}

void RegisterAccessTest::comboFields() {
    REG_STRU entry = RegisterField(0x80080044, 1, 1, 3);
    entry.value = 5.9f; // truncated toward zero
    QCOMPARE(ComboFieldMask(entry), uint8_t(0x0E));
    // F5 masked with 0E leaves 04, and shifted down by 1 that is 2. The entry's own value plays no
    // part in extracting.
    QCOMPARE(ExtractComboField(entry, 0xF5), uint8_t(0x02));
    // 5.9 counts as 5, which shifted by 1 is 0A. FF without the mask 0E is F1, and together they
    // give FB.
    QCOMPARE(MergeComboField(entry, 0xFF), uint8_t(0xFB));
    QCOMPARE(MergeComboField(entry, 0x00), uint8_t(0x0A));
}

void RegisterAccessTest::parseRegisterSpec_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint32_t>("address");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("msb");
    QTest::addColumn<int>("lsb");
    // A spec has three items: a label, the address with an underscore, and the width followed by
    // [msb:lsb]. The letter at the end may be missing.
    QTest::newRow("8-bit") << "DEFAULT,8008_0000,1[7:0]h" << 0x80080000u << 1 << 7 << 0;
    // Of the offset 0123 just 23 is kept and added to 80080000.
    QTest::newRow("only the low byte of the offset") << "X,8008_0123,1[7:0]h" << 0x80080023u << 1 << 7 << 0;
    QTest::newRow("16-bit") << "Y,8008_0040,2[15:0]h" << 0x80080040u << 2 << 15 << 0;
    QTest::newRow("16-bit without letter") << "Y,8008_0040,2[11:4]" << 0x80080040u << 2 << 11 << 4;
    QTest::newRow("16-bit high byte") << "Z,8008_0012,2[15:8]h" << 0x80080012u << 2 << 15 << 8;
    QTest::newRow("blanks split") << "DEFAULT 8008_00A3 1[5:4]h" << 0x800800A3u << 1 << 5 << 4;
}

void RegisterAccessTest::parseRegisterSpec() {
    QFETCH(QString, text);
    QFETCH(uint32_t, address);
    QFETCH(int, width);
    QFETCH(int, msb);
    QFETCH(int, lsb);
    const REG_STRU field = ParseRegisterSpec(text);
    QCOMPARE(field.address, address);
    QCOMPARE(int(field.width), width);
    QCOMPARE(int(field.msb), msb);
    QCOMPARE(int(field.lsb), lsb);
    // The spec says nothing about these fields, so they keep their defaults; the label in the
    // first item is not taken over as the name.
    QCOMPARE(int(field.attrClass), 0);
    QCOMPARE(field.value, 0.0f);
    QVERIFY(field.name.isEmpty());
}

void RegisterAccessTest::parseRegisterSpecRejects_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("two items") << "DEFAULT,8008_0000";
    QTest::newRow("address not hex") << "X,8008_00ZZ,1[7:0]h";
    QTest::newRow("width not a digit") << "X,8008_0000,w[7:0]h";
    QTest::newRow("bit not a digit") << "X,8008_0000,1[x:0]h";
    // The message for these bad texts must come from the parser itself, so a broken 16-bit range
    // has to be rejected as well as a broken 8-bit one.
    QTest::newRow("16-bit without colon") << "X,8008_0000,2[15]h";
    QTest::newRow("16-bit bits not numbers") << "X,8008_0000,2[a:b]h";
    QTest::newRow("short bit range") << "X,8008_0000,1[";
}

void RegisterAccessTest::parseRegisterSpecRejects() {
    QFETCH(QString, text);
    // Without this flag a parser that accepted the text and returned would let the test pass.
    bool failed = false;
    try {
        ParseRegisterSpec(text);
    } catch (const RegisterSpecError& error) {
        failed = true;
        // The exception carries the whole rejected text, not just the item that failed.
        QCOMPARE(error.text, text);
    }
    QVERIFY(failed);
}

// Puts a heading in row 0 and an empty row at the end, so the specs start at row 1. The values
// belong in column 1, and cells are addressed as column, then row.
static void FillGrid(const QStringList& specs) {
    QStringList column0{"Address"};
    column0 << specs << QString();
    FillApBufferGrid(column0);
}

void RegisterAccessTest::apBufferRedirect() {
    // A 16-bit register takes two rows, one for its own address and one for the next, and each
    // row's cell holds one byte.
    FillGrid({"A,8008_0010,1[7:0]h", "B,8008_0011,1[7:0]h", "C,8008_0012,2[15:0]h", "C,8008_0013,2[15:8]h",
              "D,8008_0014,1[7:0]h"});
    ApGrid().SetCell(1, 1, "0x5A");
    ApGrid().SetCell(1, 3, "0x34");
    ApGrid().SetCell(1, 4, "0x12");
    fake->hook = [](const Cdb&, std::span<uint8_t> data, DataDirection) -> std::optional<uint8_t> {
        data[0] = 0xC1, data[1] = 0xC2, data[2] = 0xC3, data[3] = 0xC4;
        return 0;
    };
    uint8_t bytes[4] = {};
    QCOMPARE(ReadRegister(RegisterField(0x80080010, 1, 0, 7), bytes), ScsiStatus::Good);
    QCOMPARE(bytes[0], uint8_t(0xC1)); // mode off: the chip's byte

    Device().ApBufferMode = 1;
    QCOMPARE(ReadRegister(RegisterField(0x80080010, 1, 0, 7), bytes), ScsiStatus::Good);
    // Two bytes are replaced, the cell's 5A and a 00 as the high byte of an 8-bit register. C3 and
    // C4 remain from the chip's reply.
    QCOMPARE(QByteArray(reinterpret_cast<char*>(bytes), 4), Hex("5A 00 C3 C4"));
    QCOMPARE(ReadRegister(RegisterField(0x80080012, 2, 0, 15), bytes), ScsiStatus::Good);
    // The low byte comes from the row of 0x80080012, the high byte from the row of 0x80080013.
    QCOMPARE(QByteArray(reinterpret_cast<char*>(bytes), 4), Hex("34 12 C3 C4"));
    QCOMPARE(ReadRegister(RegisterField(0x80080011, 1, 0, 7), bytes), ScsiStatus::Good);
    QCOMPARE(bytes[0], uint8_t(0xFF)); // an empty cell
    QCOMPARE(bytes[1], uint8_t(0x00));
    QCOMPARE(ReadRegister(RegisterField(0x80080020, 1, 0, 7), bytes), ScsiStatus::Good);
    QCOMPARE(bytes[0], uint8_t(0xC1)); // outside the range

    // A read that failed is never redirected.
    fake->hook = nullptr;
    // The next send fails. The cell for this address holds 5A and the mode is still on, yet the
    // caller's 0x77 must stay.
    fake->failAt = fake->count + 1;
    bytes[0] = 0x77;
    QCOMPARE(ReadRegister(RegisterField(0x80080010, 1, 0, 7), bytes), ScsiStatus::CheckCondition);
    QCOMPARE(bytes[0], uint8_t(0x77));
}

void RegisterAccessTest::apBufferMirror() {
    FillGrid({"A,8008_0010,1[7:0]h", "B,8008_0011,1[7:0]h", "C,8008_0012,2[15:0]h", "C,8008_0013,2[15:8]h"});
    const uint8_t one[2] = {1, 0};
    QCOMPARE(WriteRegister(RegisterField(0x80080011, 1, 3, 4), one), ScsiStatus::Good);
    // The value 1 placed in bits 3 to 4 is 0x08: the cell receives the register's byte, not the
    // bare field value.
    QCOMPARE(ApGrid().Cell(1, 2), QString("0x08"));
    const uint8_t word[2] = {0x34, 0x12};
    QCOMPARE(WriteRegister(RegisterField(0x80080012, 2, 0, 15), word), ScsiStatus::Good);
    QCOMPARE(ApGrid().Cell(1, 3), QString("0x34"));
    QCOMPARE(ApGrid().Cell(1, 4), QString("0x12"));

    // A failed write still mirrors; without an adapter nothing is touched.
    fake->failAt = fake->count + 2;
    const uint8_t five[2] = {0x55, 0};
    QCOMPARE(WriteRegister(RegisterField(0x80080010, 1, 0, 7), five), ScsiStatus::CheckCondition);
    QCOMPARE(ApGrid().Cell(1, 1), QString("0x55"));
    Device().AdapterHandle.reset();
    const uint8_t six[2] = {0x66, 0};
    QCOMPARE(WriteRegister(RegisterField(0x80080010, 1, 0, 7), six), ScsiStatus::CheckCondition);
    QCOMPARE(ApGrid().Cell(1, 1), QString("0x55"));
}

void RegisterAccessTest::apBufferCells() {
    LogListener listener;
    FillGrid({"A,8008_0010,1[7:0]h", "C,8008_0012,2[15:0]h", "C,8008_0013,2[15:8]h"});
    uint8_t bytes[4] = {9, 9, 9, 9};
    QCOMPARE(ReadApBufferCell(RegisterField(0x80080012, 2, 0, 15), bytes), Success::Done);
    // Two empty cells read as FF FF.
    QCOMPARE(bytes[0], uint8_t(0xFF));
    QCOMPARE(bytes[1], uint8_t(0xFF));
    ApGrid().SetCell(1, 2, "0x34");
    QCOMPARE(ReadApBufferCell(RegisterField(0x80080012, 2, 0, 15), bytes), Success::Done);
    // A single empty cell makes the whole 16-bit value unusable, so the 34 in the other one is not
    // handed out.
    QCOMPARE(bytes[0], uint8_t(0xFF)); // one empty cell of the two
    bytes[0] = 9;
    // An address without a row still reports Done and leaves the bytes as they were; the log line
    // is the sole sign. Writing to such an address returns Failed.
    QCOMPARE(ReadApBufferCell(RegisterField(0x80080030, 1, 0, 7), bytes), Success::Done);
    QCOMPARE(bytes[0], uint8_t(9));
    QVERIFY(listener.Take().contains("Fail, bGetTableData!"));
    const uint8_t value[2] = {1, 0};
    QCOMPARE(WriteApBufferCell(RegisterField(0x80080030, 1, 0, 7), value), Success::Failed);
    // 16-bit write into one filled cell: the empty one counts as 0x00.
    const uint8_t word[2] = {0x0F, 0x00};
    // 0F goes into bits 8 to 11, giving 0F34 with the filled low cell, so the low cell keeps its
    // 34.
    QCOMPARE(WriteApBufferCell(RegisterField(0x80080012, 2, 8, 11), word), Success::Done);
    QCOMPARE(ApGrid().Cell(1, 2), QString("0x34"));
    QCOMPARE(ApGrid().Cell(1, 3), QString("0x0F"));
    ApGrid().SetCell(1, 1, "zz");
    bool failed = false;
    try {
        // A cell that is not a number makes the read throw instead of returning a status, so
        // callers have to be ready for ConversionError.
        QCOMPARE(ReadApBufferCell(RegisterField(0x80080010, 1, 0, 7), bytes), Success::Done);
    } catch (const ConversionError&) {
        failed = true;
    }
    QVERIFY(failed);
}

void RegisterAccessTest::apBufferRange() {
    LogListener listener;
    FillGrid({"A,8008_0044,1[7:0]h"});
    // With a single row the range starts and ends at the same address; both ends belong to it.
    QCOMPARE(Device().ApBufferStart, 0x80080044u);
    QCOMPARE(Device().ApBufferEnd, 0x80080044u);
    FillGrid({"A,8008_0040,1[7:0]h", "B,8008_0041,1[7:0]h", "C,8008_006F,1[7:0]h"});
    QCOMPARE(Device().ApBufferStart, 0x80080040u);
    QCOMPARE(Device().ApBufferEnd, 0x8008006Fu);
    // Three specs plus the heading and the empty last row.
    QCOMPARE(ApGrid().GridRowCount(), 5);
    FillGrid({});
    QCOMPARE(Device().ApBufferEnd, 0x8008006Fu); // no row: the range keeps its bounds
    const QStringList lines = listener.Take();
    QVERIFY(lines.contains("Start Addr=0x80080044h, End Addr=0x80080044h"));
    QVERIFY(lines.contains("Start Addr=0x80080040h, End Addr=0x8008006Fh"));
}

// The class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(RegisterAccessTest)
#include "tst_register_access.moc"
