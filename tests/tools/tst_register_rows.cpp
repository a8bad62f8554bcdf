/*
 * Drives the register row functions against an emulated chip and checks three things: the grid
 * cells they change, the commands they send and the bytes the chip holds afterwards. Pure text
 * rules, such as spec parsing, Write-text parsing and the address dialog fields, are tested
 * straight from data tables. The access tests seed chip bytes, fill grid rows, take a mark on the
 * session, call a row function and look at the commands recorded since that mark. The session and
 * the grid are rebuilt around each run, so no cell or stored byte carries over. Grid row 0 holds
 * headings, so register rows start at 1.
 */
#include "base/program_state.h"
#include "emulated_session.h"
#include "emulator/quadrel_emulator.h"
#include "tools/register_grid.h"
#include "tools/register_row_access.h"
#include "tools/register_row_field.h"

#include <QTest>

#include <optional>

using namespace register_grid;

namespace {
// Renders the first 12 bytes of the command as spaced upper-case hex, so a failed comparison shows
// the whole block. For a register access, byte 1 differs by kind in the expected texts here: 00
// and 02 read one and two bytes, 01 and 03 write them. Bytes 3 to 6 carry the address, high byte
// first.
QByteArray Block(const CommandRecord& record) {
    return QByteArray(reinterpret_cast<const char*>(record.cdb.data()), 12).toHex(' ').toUpper();
}

// Overwrites flag, spec and Write text together; an argument left out empties its cell. The Read
// and previous-read cells are not touched, so a test that needs an old reading sets it separately.
void SetRow(StringGridModel& grid, int row, const QString& spec, const QString& write = {},
            const QString& flag = {}) {
    grid.SetCell(kFlag, row, flag);
    grid.SetCell(kSpec, row, spec);
    grid.SetCell(kWrite, row, write);
}
} // namespace

// Register page rows: the field-text and Write-text rules, and the reads and writes they send to the chip.
class RegisterRowsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each test function, and again for each row of its data
    // table. A slot named like a test plus _data fills that table and is not a test itself.
    void init();
    void cleanup();
    void parseSpec_data();
    void parseSpec();
    void refusedSpecs_data();
    void refusedSpecs();
    void writeTexts_data();
    void writeTexts();
    void readRow_data();
    void readRow();
    void failedReadEmptiesReadCell();
    void writeRowSequence();
    void writeRowRefusals_data();
    void writeRowRefusals();
    void stepRow_data();
    void stepRow();
    void bulkReadOf64Rows();
    void bulkReadSelectedOnly();
    void bulkReadStopsAtInvalidSpec();
    void bulkWriteSkipsBadTextsAndReadsBack();
    void bulkWriteStopsAtBarePrefix();
    void rowMoves();
    void addressDialog_data();
    void addressDialog();

private:
    // Optionals let init build both objects anew for each run, which plain members could not do
    // because Qt Test uses one instance of the class throughout.
    std::optional<EmulatedSession> session;
    std::optional<RegisterGridModel> grid;
};

// The row functions are given only the grid, yet their commands appear in the session, so a
// connected session has to exist before any of them is called.
void RegisterRowsTest::init() {
    session.emplace(SessionOptions{.connect = true});
    grid.emplace();
}

// Runs after a failed check too, so the next run starts from a new session and grid. The order is
// the reverse of init.
void RegisterRowsTest::cleanup() {
    grid.reset();
    session.reset();
}

// The maximum follows from the bit count, 2^(msb-lsb+1)-1: bits 15 to 10 are six bits, giving 63,
// and bits 3 to 3 are one bit, giving 1. The trailing h is optional, hex digits may be lower case,
// and blanks are accepted around the items.
void RegisterRowsTest::parseSpec_data() {
    QTest::addColumn<QString>("spec");
    QTest::addColumn<uint>("address");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("msb");
    QTest::addColumn<int>("lsb");
    QTest::addColumn<uint>("maximum");
    QTest::newRow("nibble") << "REG,8008_0012,1[7:4]h" << 0x80080012u << 1 << 7 << 4 << 15u;
    QTest::newRow("16-bit upper bits") << "REG,8008_0012,2[15:10]h" << 0x80080012u << 2 << 15 << 10 << 63u;
    QTest::newRow("whole 16-bit") << "W,8008_00FE,2[15:0]" << 0x800800FEu << 2 << 15 << 0 << 65535u;
    QTest::newRow("one bit") << "B,8008_00ff,1[3:3]" << 0x800800FFu << 1 << 3 << 3 << 1u;
    QTest::newRow("blanks around items") << "A , 8008_0001 , 1[7:0]h" << 0x80080001u << 1 << 7 << 0 << 255u;
}

void RegisterRowsTest::parseSpec() {
    QFETCH(QString, spec);
    QFETCH(uint, address);
    QFETCH(int, width);
    QFETCH(int, msb);
    QFETCH(int, lsb);
    QFETCH(uint, maximum);
    // The result is optional, so it is verified before it is dereferenced; QVERIFY leaves the
    // function on failure.
    const auto field = ParseRegisterRowSpec(spec);
    QVERIFY(field);
    QCOMPARE(field->address, address);
    QCOMPARE(int(field->width), width);
    QCOMPARE(int(field->msb), msb);
    QCOMPARE(int(field->lsb), lsb);
    QCOMPARE(RegisterFieldMaximum(*field), maximum);
}

// Each spec breaks one rule of an otherwise well-formed text. The accepted offsets end at 00FF, so
// 0100 is the first one refused.
void RegisterRowsTest::refusedSpecs_data() {
    QTest::addColumn<QString>("spec");
    QTest::newRow("offset above 00FF") << "REG,8008_0112,1[7:0]";
    QTest::newRow("offset 0100") << "REG,8008_0100,1[7:0]h";
    QTest::newRow("other window") << "REG,8009_0012,1[7:0]h";
    QTest::newRow("address not hexadecimal") << "REG,8008_00G2,1[7:0]h";
    QTest::newRow("LSB above MSB") << "REG,8008_0012,1[3:5]h";
    QTest::newRow("MSB above 15") << "REG,8008_0012,2[16:0]h";
    QTest::newRow("width 3") << "REG,8008_0012,3[7:0]h";
    QTest::newRow("width 0") << "REG,8008_0012,0[7:0]h";
    // Bit 11 lies outside a one-byte register, so the same range that width 2 could hold is
    // refused here.
    QTest::newRow("two-digit MSB at width 1") << "REG,8008_0012,1[11:4]h";
    QTest::newRow("no bit range") << "REG,8008_0012";
    // Blanks are tolerated around an item but not within one.
    QTest::newRow("blank inside the name") << "MY REG,8008_0012,1[7:0]h";
    QTest::newRow("MSB no number") << "REG,8008_0012,2[x:0]h";
}

void RegisterRowsTest::refusedSpecs() {
    QFETCH(QString, spec);
    QVERIFY(!ParseRegisterRowSpec(spec));
}

// A Write text's value as typed: wider than its field or not, the value is the caller's to refuse.
void RegisterRowsTest::writeTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hexSpec");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("rule");
    QTest::newRow("prefixed") << "0x1F" << true << true << 0x1Fu << int(WriteTextRule::Prefixed);
    // The 0x prefix wins over the row's own base: "0x10" on a decimal row is 16, not 10.
    QTest::newRow("prefixed on a decimal row")
        << "0x10" << false << true << 16u << int(WriteTextRule::Prefixed);
    QTest::newRow("hex row") << "aB" << true << true << 0xABu << int(WriteTextRule::HexSpec);
    QTest::newRow("decimal") << "12" << false << true << 12u << int(WriteTextRule::Decimal);
    QTest::newRow("decimal above a byte") << "300" << false << true << 300u << int(WriteTextRule::Decimal);
    // Values past 32 bits are held at 0xFFFFFFFF instead of wrapping round. A wrapped value could
    // happen to fit the field and be written, while the held one stays too wide for a field of at
    // most 16 bits.
    QTest::newRow("huge decimal: as wide as can be")
        << "99999999999999999999" << false << true << 0xFFFFFFFFu << int(WriteTextRule::Decimal);
    QTest::newRow("huge hex: as wide as can be")
        << "0xFFFFFFFFFFFFFFFFFF" << true << true << 0xFFFFFFFFu << int(WriteTextRule::Prefixed);
    // For refused texts the value and rule columns are only fillers; the test compares them just
    // when parsing succeeds.
    QTest::newRow("decimal with letter") << "12a" << false << false << 0u << 0;
    QTest::newRow("prefix without digits") << "0x" << true << false << 0u << 0;
    QTest::newRow("hex row, no hex") << "zz" << true << false << 0u << 0;
    QTest::newRow("negative") << "-1" << false << false << 0u << 0;
}

void RegisterRowsTest::writeTexts() {
    QFETCH(QString, text);
    QFETCH(bool, hexSpec);
    QFETCH(bool, valid);
    QFETCH(uint, value);
    QFETCH(int, rule);
    const auto parsed = ParseWriteText(text, hexSpec);
    QCOMPARE(bool(parsed), valid);
    if (parsed) {
        QCOMPARE(parsed->value, value);
        QCOMPARE(int(parsed->rule), rule);
    }
}

void RegisterRowsTest::readRow_data() {
    QTest::addColumn<QString>("spec");
    QTest::addColumn<bool>("wideHex");
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("shown");
    // The same register and value give "0x0012" or "0x12" depending on wideHex alone; the command
    // sent is identical.
    QTest::newRow("R on a 16-bit hex row: four digits")
        << "REG,8008_00A4,2[15:0]h" << true << QByteArray("F7 02 00 80 08 00 A4 00 00 04 00 00") << "0x0012";
    QTest::newRow("bulk on a 16-bit hex row: two digits")
        << "REG,8008_00A4,2[15:0]h" << false << QByteArray("F7 02 00 80 08 00 A4 00 00 04 00 00") << "0x12";
    // The register holds 0xAC, and bits 7 to 4 of it are 0xA. The value is shown shifted down to
    // bit 0 and padded to two digits.
    QTest::newRow("8-bit nibble") << "REG,8008_00A4,1[7:4]h" << true
                                  << QByteArray("F7 00 00 80 08 00 A4 00 00 04 00 00") << "0x0A";
    QTest::newRow("decimal") << "REG,8008_00A4,1[7:0]" << true
                             << QByteArray("F7 00 00 80 08 00 A4 00 00 04 00 00") << "172";
}

void RegisterRowsTest::readRow() {
    QFETCH(QString, spec);
    QFETCH(bool, wideHex);
    QFETCH(QByteArray, block);
    QFETCH(QString, shown);
    // Seeds the low byte to suit the row's width: 0x12 for two-byte specs, 0xAC for one-byte
    // specs. With 0x00 at the next offset, the 16-bit value is 0x0012, so the low byte sits at the
    // lower offset.
    session->Emulator().Chip().SetStored(0xA4, spec.contains("2[") ? 0x12 : 0xAC);
    session->Emulator().Chip().SetStored(0xA5, 0x00);
    SetRow(*grid, 3, spec);
    grid->SetCell(kRead, 3, "old");
    // Taken after the seeding and right before the call, so that Since returns only what the read
    // sends.
    const uint64_t mark = session->Mark();
    QCOMPARE(ReadRegisterRow(*grid, 3, wideHex), RowAccess::Done);
    const auto sent = session->Since(mark);
    // Checked before sent[0] is used: QCOMPARE returns from the test on a mismatch, so an empty
    // list is never indexed.
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(Block(sent[0]), block);
    QCOMPARE(grid->Cell(kRead, 3), shown);
    // A read first moves the former reading into the previous-read cell and then shows the new
    // one.
    QCOMPARE(grid->Cell(kPreviousRead, 3), QString("old"));
}

void RegisterRowsTest::failedReadEmptiesReadCell() {
    SetRow(*grid, 1, "REG,8008_00A4,1[7:0]h");
    grid->SetCell(kRead, 1, "0x55");
    session->Emulator().Faults().FailNth(1, 2, true);
    // Done does not mean that a value arrived. A failed read also returns it, and the empty Read
    // cell is the only sign checked here. The old reading still moves to the previous-read cell,
    // so "0x55" is not lost.
    QCOMPARE(ReadRegisterRow(*grid, 1, true), RowAccess::Done);
    QCOMPARE(grid->Cell(kRead, 1), QString());
    QCOMPARE(grid->Cell(kPreviousRead, 1), QString("0x55"));
}

void RegisterRowsTest::writeRowSequence() {
    // 0x1F into bits 7..4 of the register at 0xB2 is wider than the field: refused, nothing sent, the
    // text kept for the message.
    session->Emulator().Chip().SetStored(0xB2, 0x03);
    SetRow(*grid, 2, "REG,8008_00B2,1[7:4]h", "0x1F");
    const uint64_t refused = session->Mark();
    QCOMPARE(WriteRegisterRow(*grid, 2), RowAccess::TooWide);
    // Stepping down does not rescue the text: 0x1F is 31, and even 30 is above the field's maximum
    // of 15.
    QCOMPARE(StepRegisterRow(*grid, 2, false), RowAccess::TooWide);
    QCOMPARE(session->Since(refused).size(), size_t(0));
    QCOMPARE(grid->Cell(kWrite, 2), QString("0x1F"));
    // 0xF (written as "f" on a hexadecimal row) fits: the low nibble kept.
    SetRow(*grid, 2, "REG,8008_00B2,1[7:4]h", "f");
    const uint64_t mark = session->Mark();
    QCOMPARE(WriteRegisterRow(*grid, 2), RowAccess::Done);
    const auto sent = session->Since(mark);
    // A field write is a read followed by a write of the same register, so that the bits outside
    // the field survive. Here 0xF goes to bits 7 to 4 and the stored 0x03 supplies the rest,
    // giving 0xF3.
    QCOMPARE(sent.size(), size_t(2));
    QCOMPARE(Block(sent[0]), QByteArray("F7 00 00 80 08 00 B2 00 00 04 00 00"));
    QCOMPARE(Block(sent[1]), QByteArray("F7 01 00 80 08 00 B2 00 00 04 00 00"));
    QCOMPARE(uint8_t(sent[1].out.at(0)), uint8_t(0xF3));
    QCOMPARE(session->Emulator().Chip().Stored(0xB2), uint8_t(0xF3));
    // After a successful write the cell is rewritten in the row's own format, so "f" becomes
    // "0x0F".
    QCOMPARE(grid->Cell(kWrite, 2), QString("0x0F"));

    // A 16-bit field with the prefix shows four digits and sends both bytes.
    SetRow(*grid, 3, "W,8008_00C0,2[15:0]h", "0x1234");
    const uint64_t wide = session->Mark();
    QCOMPARE(WriteRegisterRow(*grid, 3), RowAccess::Done);
    const auto sentWide = session->Since(wide);
    // The read comes first even though the field covers all 16 bits and leaves nothing to
    // preserve.
    QCOMPARE(sentWide.size(), size_t(2));
    QCOMPARE(Block(sentWide[1]), QByteArray("F7 03 00 80 08 00 C0 00 00 04 00 00"));
    // Data bytes go low byte first, unlike the address in the command block: 0x1234 is sent as 34
    // 12.
    QCOMPARE(sentWide[1].out.left(2).toHex(' ').toUpper(), QByteArray("34 12"));
    QCOMPARE(grid->Cell(kWrite, 3), QString("0x1234"));
}

// What happens to the Write cell depends on the cause. A malformed text is cleared, while a bad
// spec leaves the text alone, as "1" shows. An empty cell counts as skipped, not as an error.
void RegisterRowsTest::writeRowRefusals_data() {
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("cellAfter");
    QTest::newRow("decimal text with letter") << "REG,8008_0012,1[7:0]"
                                              << "12a" << int(RowAccess::FormatInvalid) << "";
    QTest::newRow("offset above 00FF") << "REG,8008_0112,1[7:0]"
                                       << "1" << int(RowAccess::FormatInvalid) << "1";
    QTest::newRow("empty Write cell") << "REG,8008_0012,1[7:0]"
                                      << "" << int(RowAccess::Skipped) << "";
    // The text is not trimmed before parsing, so a leading blank alone makes it invalid.
    QTest::newRow("untrimmed text") << "REG,8008_0012,1[7:0]"
                                    << " 5" << int(RowAccess::FormatInvalid) << "";
}

void RegisterRowsTest::writeRowRefusals() {
    QFETCH(QString, spec);
    QFETCH(QString, text);
    QFETCH(int, result);
    QFETCH(QString, cellAfter);
    SetRow(*grid, 1, spec, text);
    const uint64_t mark = session->Mark();
    QCOMPARE(int(WriteRegisterRow(*grid, 1)), result);
    // In each of these cases the row is turned down before the chip is accessed, so not even the
    // read half of a write is sent.
    QVERIFY(session->Since(mark).empty());
    QCOMPARE(grid->Cell(kWrite, 1), cellAfter);
}

void RegisterRowsTest::stepRow_data() {
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("stored");
    // The step is held at the field's maximum of 15 but the write still goes out: 0x0F in bits 7
    // to 4 is stored as 0xF0.
    QTest::newRow("up at the maximum stays") << "R,8008_00B0,1[7:4]h"
                                             << "0x0F" << true << "0x0F" << 0xF0;
    // An empty cell is a valid start for a step, whereas a plain write skips it. Stepping down
    // from it gives 0, not a wrapped value.
    QTest::newRow("down from empty writes 0") << "R,8008_00B0,1[7:0]"
                                              << "" << false << "0" << 0x00;
    QTest::newRow("up on a hex row") << "R,8008_00B0,1[7:0]h"
                                     << "0x09" << true << "0x0A" << 0x0A;
    QTest::newRow("down on a decimal row") << "R,8008_00B0,1[7:0]"
                                           << "10" << false << "9" << 9;
}

void RegisterRowsTest::stepRow() {
    QFETCH(QString, spec);
    QFETCH(QString, text);
    QFETCH(bool, up);
    QFETCH(QString, after);
    QFETCH(int, stored);
    session->Emulator().Chip().SetStored(0xB0, 0x00);
    SetRow(*grid, 1, spec, text);
    const uint64_t mark = session->Mark();
    QCOMPARE(StepRegisterRow(*grid, 1, up), RowAccess::Done);
    QCOMPARE(session->Since(mark).size(), size_t(2)); // read-modify-write
    QCOMPARE(grid->Cell(kWrite, 1), after);
    QCOMPARE(int(session->Emulator().Chip().Stored(0xB0)), stored);
}

void RegisterRowsTest::bulkReadOf64Rows() {
    // Row 0 is the heading row, so 65 rows leave room for register rows 1 to 64.
    grid->SetRowCount(65);
    for (int r = 1; r <= 64; ++r) {
        // Row r maps to offset r + 0x9F, so row 1 reads 00A0 and row 64 reads 00DF. Each register
        // holds its row number, so a reading placed in the wrong row would show.
        SetRow(*grid, r, QString("R%1,8008_%2,1[7:0]h").arg(r).arg(r + 0x9F, 4, 16, QChar('0')));
        session->Emulator().Chip().SetStored(static_cast<uint8_t>(r + 0x9F), static_cast<uint8_t>(r));
    }
    const uint64_t mark = session->Mark();
    QCOMPARE(ReadRegisterRows(*grid, 1).invalidRow, -1);
    const auto sent = session->Since(mark);
    // One single-register read per row and nothing else.
    QCOMPARE(sent.size(), size_t(64));
    for (int r = 1; r <= 64; ++r) {
        const QByteArray expected = QString("F7 00 00 80 08 00 %1 00 00 04 00 00")
                                        .arg(r + 0x9F, 2, 16, QChar('0'))
                                        .toUpper()
                                        .toLatin1();
        QCOMPARE(Block(sent[static_cast<size_t>(r - 1)]), expected);
        QCOMPARE(grid->Cell(kRead, r),
                 QString("0x%1").arg(r, 2, 16, QChar('0')).toUpper().replace("0X", "0x"));
    }
}

void RegisterRowsTest::bulkReadSelectedOnly() {
    // Selection needs a lower-case "v". Mode 0 takes flagged rows only, so "V" in row 2 does not
    // count; mode 1 ignores the flag. Row 4 is left out of both because it has no spec.
    SetRow(*grid, 1, "A,8008_0001,1[7:0]h", {}, "v");
    SetRow(*grid, 2, "B,8008_0002,1[7:0]h", {}, "V");
    SetRow(*grid, 3, "C,8008_0003,1[7:0]h", {}, "");
    SetRow(*grid, 4, "", {}, "v");
    QCOMPARE(PlanRegisterRows(*grid, 0), std::vector<int>({1}));
    QCOMPARE(PlanRegisterRows(*grid, 1), std::vector<int>({1, 2, 3}));
    const uint64_t mark = session->Mark();
    QCOMPARE(ReadRegisterRows(*grid, 0).invalidRow, -1);
    QCOMPARE(session->Since(mark).size(), size_t(1));
}

void RegisterRowsTest::bulkReadStopsAtInvalidSpec() {
    SetRow(*grid, 1, "A,8008_0001,1[7:0]h");
    SetRow(*grid, 2, "B,8008_0102,1[7:0]h");
    SetRow(*grid, 3, "C,8008_0003,1[7:0]h");
    const uint64_t mark = session->Mark();
    // Rows are handled in order up to the first bad spec, whose row number is returned; -1 means
    // there was none. Row 1 keeps its reading, and row 3 is never reached.
    QCOMPARE(ReadRegisterRows(*grid, 1).invalidRow, 2);
    QCOMPARE(session->Since(mark).size(), size_t(1));
    QVERIFY(!grid->Cell(kRead, 1).isEmpty());
    QVERIFY(grid->Cell(kRead, 3).isEmpty());
}

void RegisterRowsTest::bulkWriteSkipsBadTextsAndReadsBack() {
    session->Emulator().Chip().SetStored(0xD1, 0);
    session->Emulator().Chip().SetStored(0xD2, 0);
    session->Emulator().Chip().SetStored(0xD3, 0);
    // A malformed text does not stop the bulk write, and unlike a single-row write it leaves the
    // text in the cell.
    SetRow(*grid, 1, "A,8008_00D1,1[7:0]", "12a");
    SetRow(*grid, 2, "B,8008_00D2,1[3:0]h", "0x0F");
    // Shares offset 00D3 with row 4. Blanks alone cause no write, and only one of rows 1 and 3
    // adds to the skipped count.
    SetRow(*grid, 3, "C,8008_00D3,1[7:0]", "  ");
    SetRow(*grid, 4, "D,8008_00D3,1[7:0]", "7");
    SetRow(*grid, 5, "E,8008_00D5,1[3:0]h", "0x1F");
    session->Emulator().Chip().SetStored(0xD5, 0x00);
    const uint64_t mark = session->Mark();
    // The last argument asks for a read-back after each write, which fills the Read cells of the
    // written rows.
    const BulkRowResult result = WriteRegisterRows(*grid, 1, true);
    QCOMPARE(result.invalidRow, -1);
    QCOMPARE(result.written, 2);
    QCOMPARE(result.skipped, 1);
    // Row 5's value is wider than its field: refused, nothing sent for it.
    QCOMPARE(result.tooWide, std::vector<int>{5});
    // Rows 2 and 4: read, write and read back each.
    QCOMPARE(session->Since(mark).size(), size_t(6));
    for (const CommandRecord& r : session->Since(mark))
        QVERIFY(r.cdb[6] != 0xD5);
    QCOMPARE(grid->Cell(kWrite, 1), QString("12a"));
    QCOMPARE(grid->Cell(kWrite, 2), QString("0x0F"));
    QCOMPARE(grid->Cell(kRead, 2), QString("0x0F"));
    QCOMPARE(grid->Cell(kRead, 4), QString("7"));
    QCOMPARE(grid->Cell(kWrite, 5), QString("0x1F"));
    QCOMPARE(grid->Cell(kRead, 5), QString());
    QCOMPARE(session->Emulator().Chip().Stored(0xD2), uint8_t(0x0F));
    QCOMPARE(session->Emulator().Chip().Stored(0xD5), uint8_t(0x00));
}

// A Write text of "0x" alone stops the bulk write at its row; the rows before it are written.
void RegisterRowsTest::bulkWriteStopsAtBarePrefix() {
    session->Emulator().Chip().SetStored(0xD1, 0);
    session->Emulator().Chip().SetStored(0xD3, 0);
    SetRow(*grid, 1, "A,8008_00D1,1[7:0]h", "0x12");
    // A bare prefix is treated more strictly than a text such as "12a", which a bulk write passes
    // over.
    SetRow(*grid, 2, "B,8008_00D2,1[7:0]h", "0x");
    SetRow(*grid, 3, "C,8008_00D3,1[7:0]h", "0x34");
    QCOMPARE(WriteRegisterRows(*grid, 1, false).invalidRow, 2);
    QCOMPARE(session->Emulator().Chip().Stored(0xD1), uint8_t(0x12));
    QCOMPARE(session->Emulator().Chip().Stored(0xD3), uint8_t(0));
    QCOMPARE(grid->Cell(kWrite, 2), QString("0x"));
    QCOMPARE(grid->Cell(kWrite, 3), QString("0x34"));
}

void RegisterRowsTest::rowMoves() {
    // Labels each cell "row.column", so a later check shows where its content came from. Row 0 is
    // left out to keep the headings for the last check.
    for (int r = 1; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c)
            grid->SetCell(c, r, QString("%1.%2").arg(r).arg(c));
    }
    DeleteRegisterRow(*grid, 3);
    QCOMPARE(grid->RowCount(), kRows - 1);
    QCOMPARE(grid->Cell(kSpec, 3), QString("4.1"));
    QCOMPARE(grid->Cell(kPreviousRead, 3), QString("3.5")); // the hidden column stays
    InsertRegisterRow(*grid, 2);
    QCOMPARE(grid->RowCount(), kRows);
    QCOMPARE(grid->Cell(kSpec, 2), QString());
    QCOMPARE(grid->Cell(kSpec, 3), QString("2.1"));
    // Inserting at the last row pushes its content to a new row below. Row 29 is the last one at
    // this point, so kRows is 30 and the grid now has 31 rows.
    InsertRegisterRow(*grid, kRows - 1);
    QCOMPARE(grid->Cell(kSpec, kRows - 1), QString());
    QCOMPARE(grid->Cell(kSpec, kRows), QString("29.1"));
    // The return value is the row's new position. Row 1 cannot move up past the headings, so it
    // stays at 1; moving down swaps it with the blank row inserted at 2.
    QCOMPARE(MoveRegisterRow(*grid, 1, true), 1);
    QCOMPARE(MoveRegisterRow(*grid, 1, false), 2);
    QCOMPARE(grid->Cell(kSpec, 2), QString("1.1"));
    QCOMPARE(grid->Cell(kPreviousRead, 2), QString("1.5")); // a move takes all six cells
    SelectAllRegisterRows(*grid);
    QCOMPARE(grid->Cell(kFlag, 2), QString("v"));
    QCOMPARE(grid->Cell(kFlag, 1), QString()); // the inserted row has no spec
    ClearRegisterGrid(*grid);
    // Clearing also brings the count back from 31 to kRows, and the heading row keeps its texts.
    QCOMPARE(grid->RowCount(), kRows);
    QCOMPARE(grid->Cell(kSpec, 2), QString());
    QCOMPARE(grid->Cell(kSpec, 0), QString("Name,Address,Width[MSB:LSB](h)"));
}

void RegisterRowsTest::addressDialog_data() {
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("msb");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("result");
    QTest::newRow("unchanged") << "GAIN,8008_0012,1[7:4]h"
                               << "8008_0012"
                               << "7" << true << "GAIN,8008_0012,1[7:4]h";
    // An address of the wrong length is not refused: the whole spec is replaced by the default,
    // name and bit range included. A returned spec therefore does not prove that the entered
    // fields were used.
    QTest::newRow("short address falls back") << "GAIN,8008_0012,1[7:4]h"
                                              << "8008_12"
                                              << "7" << true << "DEFAULT,8008_0000,1[7:0]h";
    QTest::newRow("address above 00FF") << "GAIN,8008_0012,1[7:4]h"
                                        << "8008_0112"
                                        << "7" << false << "";
    // MSB 3 lies below the LSB of 4 taken from the spec, so no spec is composed.
    QTest::newRow("LSB above MSB") << "GAIN,8008_0012,1[7:4]h"
                                   << "8008_0012"
                                   << "3" << false << "";
}

void RegisterRowsTest::addressDialog() {
    QFETCH(QString, spec);
    QFETCH(QString, address);
    QFETCH(QString, msb);
    QFETCH(bool, valid);
    QFETCH(QString, result);
    AddressInfoFields fields = AddressInfoFromSpec(spec);
    // These values are fixed for the whole table, so a new data row needs the name GAIN, LSB 4 and
    // the trailing h.
    QCOMPARE(fields.alias, QString("GAIN"));
    QCOMPARE(fields.lsb, QString("4"));
    QVERIFY(fields.hex);
    fields.address = address;
    fields.msb = msb;
    const auto composed = AddressInfoToSpec(fields);
    QCOMPARE(bool(composed), valid);
    if (composed)
        QCOMPARE(*composed, result);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(RegisterRowsTest)
#include "tst_register_rows.moc"
