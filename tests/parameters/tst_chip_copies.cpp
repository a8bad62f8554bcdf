/*
 * Drives the readers that copy a parameter image out of an emulated chip, or out of the adapter's
 * set table, into grid columns. A test builds a fixture, requires identification to return state
 * 0, plants known bytes in the emulator, runs a reader and then compares cell texts, checksum and
 * message. Tests that care about traffic take a mark just before the reader and inspect only the
 * commands recorded since, so identification traffic does not count. The grids, device,
 * configuration and parameters are program-wide state reached through accessor functions, so
 * settings a reader depends on must be made before the call.
 */
#include "config/config_state.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/ap_buffer.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"
#include "identification_fixture.h"
#include "parameters/chip_copies.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameter_image.h"
#include "parameters/parameters_state.h"
#include "parameters/setting_file.h"
#include "sync_test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// The chip and adapter copies of the image, loaded from the emulated demo chip on both adapters.
class ChipCopiesTest : public QObject {
    Q_OBJECT
private slots:
    void bufferOnTheFullAdapterReadsEachRow();
    void bufferOnTheLiteAdapterIsOneBlock();
    void bufferLinkFailureKeepsTheColumn();
    void bufferThirdRowFailureKeepsTheRowsBefore();
    void bufferFailedLiteBlockWritesNothing();
    void bufferWithoutAChip();
    void bufferInApBufferModeCopiesTheView();
    // Qt Test does not run a slot ending in _data as a test; it calls it first to build the table,
    // then runs the slot of the same name once per row. The two names must stay in step.
    void apBufferViewFromTheChip_data();
    void apBufferViewFromTheChip();
    void apBufferViewFailedLiteBlockWritesNothing();
    void otpOfAChosenBank_data();
    void otpOfAChosenBank();
    void otpAutoFollowsTheChipsBank();
    void otpLiteIsOneBlockAndByteFFOnItsOwn();
    void otpFailedReadsAreReported_data();
    void otpFailedReadsAreReported();
    void adapterTableShowsTheDataArea();
    void readProtectedRefusal_data();
    void readProtectedRefusal();
    void readProtectBypass_data();
    void readProtectBypass();
    void writeOnlyReleaseFollowsTheLink_data();
    void writeOnlyReleaseFollowsTheLink();
    void fourCopiesOfOneImageAreEqual_data();
    void fourCopiesOfOneImageAreEqual();
};

namespace {
// Grid row 0 is the header, so image row r stands for register 0x40 + r - 1: row 1 is 0x40, row 3
// is 0x42 and row 48 is 0x6F. The expected cells and the injected faults below rest on this
// mapping.
constexpr int kDemoRows = 0x30; // burn table 8008_0040..8008_006F

// Dereferences otp_grid directly, so the pointer must be set by the time a test calls this; the
// tests do so only after building their fixture.
StringGridModel& Grid() {
    return *Parameters().otp_grid;
}

// A selector as the used-bank combo box offers it: bank codes 0 and 1, then Auto.
ControlState BankSelector(int index) {
    ControlState selector;
    // The item order makes the index equal to the bank code, not the bank number: BankSelector(0)
    // picks bank 2, BankSelector(1) picks bank 1 and BankSelector(2) leaves the choice to the
    // chip.
    selector.SetItems({"Bank 2", "Bank 1", "Auto (default)"});
    selector.Select(index);
    return selector;
}

// The AP buffer grid rebuilt from the OTP grid's column 0, as the viewer does after Read IC Info.
void FillApGridFromOtpGrid() {
    QStringList column0;
    // Starts at row 0, so the header text goes along and the AP grid's rows keep the same numbers
    // as the OTP grid's.
    for (int row = 0; row < Grid().RowCount(); ++row)
        column0 << Grid().Cell(kOtpColSpec, row);
    FillApBufferGrid(column0);
}

// Collects the 48 image rows of one column without the header, so that a whole column can be
// compared in a single check.
QStringList Column(int column) {
    QStringList texts;
    for (int row = 1; row <= kDemoRows; ++row)
        texts << Grid().Cell(column, row);
    return texts;
}

// Fills 48 consecutive OTP bytes with a rising pattern and returns their 16-bit sum, the number
// the checksum text is built from. The sum takes the byte after it is cut to 8 bits, as the array
// stores it. Seed 0x50 gives 0x50 to 0x7F and the sum 0x1368.
uint16_t PokeBank(QuadrelEmulator& emulator, uint8_t offset, uint8_t seed) {
    uint16_t sum = 0;
    for (int i = 0; i < kDemoRows; ++i) {
        const uint8_t v = uint8_t(seed + i);
        emulator.Chip().OtpArray().Poke(uint8_t(offset + i), v);
        sum = uint16_t(sum + v);
    }
    return sum;
}

// The command expected for one register read. Bytes 3 to 6 spell the register address, high byte
// first, so 8008_0040 has 0x40 in byte 6; this is why the record filters below look at cdb[6].
Cdb RegRead8(uint8_t offset) {
    return Cdb{0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, offset, 0, 0, 4, 0, 0};
}
} // namespace

void ChipCopiesTest::bufferOnTheFullAdapterReadsEachRow() {
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    QCOMPARE(ImageRowCount(Grid()), kDemoRows);
    uint16_t sum = 0;
    for (int i = 0; i < kDemoRows; ++i) {
        // The values run from 0x80 to 0xAF, so a row read from the wrong register shows a wrong
        // text, and the checksum comes to 0x1C68.
        fixture.emulator->Chip().SetStored(uint8_t(0x40 + i), uint8_t(0x80 + i));
        sum = uint16_t(sum + 0x80 + i);
    }
    // Old text in the first cell proves that a successful read replaces what was there.
    Grid().SetCell(kOtpColBuffer, 1, "stale");

    const uint64_t mark = fixture.Mark();
    const CopyLoad load = ReadBufferToGrid(CopyReadLinkOf(Device(), Config()), Grid(), ApGrid());
    QCOMPARE(load.result, Success::Done);
    QVERIFY(load.message.isEmpty());
    QCOMPARE(load.checksum, QString::asprintf("0x%04X", sum));
    QCOMPARE(Grid().Cell(kOtpColBuffer, 1), QString("0x80"));
    QCOMPARE(Grid().Cell(kOtpColBuffer, kDemoRows), QString("0xAF"));

    const auto records = fixture.Since(mark);
    QCOMPARE(records.front().family, CommandFamily::LinkOpen);
    QCOMPARE(CountOf(records, CommandFamily::BufRead), 0);
    // Every image row is one 8-bit register read, in row order, after the presence and unlock steps.
    std::vector<Cdb> rowReads;
    for (const CommandRecord& r : records) {
        // Keeps only reads of registers 0x40 to 0x6F, since the presence and unlock steps may read
        // other registers with the same command family.
        if (r.family == CommandFamily::RegRead8 && r.cdb[6] >= 0x40 && r.cdb[6] < 0x70)
            rowReads.push_back(r.cdb);
    }
    QCOMPARE(rowReads.size(), size_t(kDemoRows));
    for (int i = 0; i < kDemoRows; ++i)
        QCOMPARE(rowReads[size_t(i)], RegRead8(uint8_t(0x40 + i)));
}

void ChipCopiesTest::bufferOnTheLiteAdapterIsOneBlock() {
    IdentificationFixture fixture(Persona::Lite);
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    // A 16-bit spec shows only its addressed byte on this road.
    Grid().SetCell(kOtpColSpec, 2, "WIDE,8008_0041,2[15:0]h");
    // Register 0x42 is the upper byte of the wide value but also has a row of its own. Row 2 must
    // therefore show 0x34 alone, not 0x1234, and row 3 must show 0x12.
    fixture.emulator->Chip().SetStored(0x41, 0x34);
    fixture.emulator->Chip().SetStored(0x42, 0x12);

    const uint64_t mark = fixture.Mark();
    const CopyLoad load = ReadBufferToGrid(CopyReadLinkOf(Device(), Config()), Grid(), ApGrid());
    QCOMPARE(load.result, Success::Done);
    QCOMPARE(Grid().Cell(kOtpColBuffer, 2), QString("0x34"));
    QCOMPARE(Grid().Cell(kOtpColBuffer, 3), QString("0x12"));

    const auto records = fixture.Since(mark);
    QCOMPARE(CountOf(records, CommandFamily::BufRead), 1);
    for (const CommandRecord& r : records) {
        if (r.family == CommandFamily::BufRead)
            QCOMPARE(r.cdb, ChipBufferBlock(false, 0, 256));
        // With the block read in use, no image register may be fetched singly; single reads
        // outside 0x40 to 0x6F remain allowed.
        if (r.family == CommandFamily::RegRead8)
            QVERIFY(r.cdb[6] < 0x40 || r.cdb[6] >= 0x70);
    }
}

void ChipCopiesTest::bufferLinkFailureKeepsTheColumn() {
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    // The link is opened before the column is touched, so this text must survive the failure. The
    // row failure test below shows the other side, where the column has already been emptied.
    Grid().SetCell(kOtpColBuffer, 1, "0x11");
    fixture.emulator->Faults().FailWhere(FamilyOnly(CommandFamily::LinkOpen));
    const CopyLoad load = ReadBufferToGrid(CopyReadLinkOf(Device(), Config()), Grid(), ApGrid());
    QCOMPARE(load.result, Success::Failed);
    QCOMPARE(load.message, QString("Read Buffer NG(0-1)! Process Terminated."));
    QVERIFY(load.checksum.isEmpty());
    QCOMPARE(Grid().Cell(kOtpColBuffer, 1), QString("0x11"));
}

void ChipCopiesTest::bufferThirdRowFailureKeepsTheRowsBefore() {
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    Grid().SetCell(kOtpColBuffer, 5, "0x55");
    // Register 0x42 belongs to row 3, which is also the number in the expected message. Rows 1 and
    // 2 have been written by then and stay.
    fixture.emulator->Faults().FailWhere(RegAt(CommandFamily::RegRead8, 0x42));
    const CopyLoad load = ReadBufferToGrid(CopyReadLinkOf(Device(), Config()), Grid(), ApGrid());
    QCOMPARE(load.result, Success::Failed);
    QCOMPARE(load.message, QString("Read Buffer NG(3)! Process Terminated."));
    QVERIFY(!Grid().Cell(kOtpColBuffer, 1).isEmpty());
    QVERIFY(!Grid().Cell(kOtpColBuffer, 2).isEmpty());
    QVERIFY(Grid().Cell(kOtpColBuffer, 3).isEmpty());
    // Row 5 held 0x55 and was never reached, so finding it empty shows that the column is cleared
    // before the first row is read.
    QVERIFY(Grid().Cell(kOtpColBuffer, 5).isEmpty());
}

void ChipCopiesTest::bufferFailedLiteBlockWritesNothing() {
    IdentificationFixture fixture(Persona::Lite);
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    Grid().SetCell(kOtpColBuffer, 1, "0x11");
    fixture.emulator->Faults().FailWhere(FamilyOnly(CommandFamily::BufRead));
    const uint64_t mark = fixture.Mark();
    const CopyLoad load = ReadBufferToGrid(CopyReadLinkOf(Device(), Config()), Grid(), ApGrid());
    QCOMPARE(load.result, Success::Failed);
    QCOMPARE(load.message, QString("Read Buffer NG(3)! Process Terminated."));
    // The list holds 48 empty strings: the old 0x11 is gone and no row has a value, because the
    // single block either supplies the rows or fails as a whole.
    QCOMPARE(Column(kOtpColBuffer), QStringList(QList<QString>(kDemoRows)));
    const auto records = fixture.Since(mark);
    // A failed block read must not lead to a write into the chip's buffer.
    QCOMPARE(CountOf(records, CommandFamily::BufWrite), 0);
}

void ChipCopiesTest::bufferWithoutAChip() {
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    // The chip goes away after identification succeeded, so the message has to come from the
    // reader's own presence check and not from an earlier result.
    fixture.emulator->RemoveChip();
    const CopyLoad load = ReadBufferToGrid(CopyReadLinkOf(Device(), Config()), Grid(), ApGrid());
    QCOMPARE(load.result, Success::Failed);
    QCOMPARE(load.message, QString("No IC Found!"));
}

void ChipCopiesTest::bufferInApBufferModeCopiesTheView() {
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    // The AP grid is rebuilt before its cells are set, so the two values land in rows that match
    // the OTP grid's.
    FillApGridFromOtpGrid();
    ApGrid().SetCell(1, 1, "0x10");
    // The two cells use different widths on purpose: the text is copied as it stands, while the
    // checksum adds the numbers, 0x10 + 0x20 = 0x30. Row 3 has no value in the view and stays
    // empty in the copy.
    ApGrid().SetCell(1, 2, "0x0020");
    Device().ApBufferMode = 1;
    const uint64_t mark = fixture.Mark();
    const CopyLoad load = ReadBufferToGrid(CopyReadLinkOf(Device(), Config()), Grid(), ApGrid());
    QCOMPARE(load.result, Success::Done);
    QCOMPARE(load.checksum, QString("0x0030"));
    QCOMPARE(Grid().Cell(kOtpColBuffer, 1), QString("0x10"));
    QCOMPARE(Grid().Cell(kOtpColBuffer, 2), QString("0x0020"));
    QCOMPARE(Grid().Cell(kOtpColBuffer, 3), QString());
    // The view is the copy: no link, no chip access.
    QCOMPARE(CountOf(fixture.Since(mark), CommandFamily::LinkOpen), 0);
    QCOMPARE(CountOf(fixture.Since(mark), CommandFamily::RegRead8), 0);
}

void ChipCopiesTest::apBufferViewFromTheChip_data() {
    QTest::addColumn<int>("persona");
    QTest::newRow("full") << int(Persona::Full);
    QTest::newRow("lite") << int(Persona::Lite);
}

void ChipCopiesTest::apBufferViewFromTheChip() {
    QFETCH(int, persona);
    IdentificationFixture fixture{Persona(persona)};
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    FillApGridFromOtpGrid();
    for (int i = 0; i < kDemoRows; ++i)
        fixture.emulator->Chip().SetStored(uint8_t(0x40 + i), uint8_t(0xA0 + i));
    // Any nonzero start value would do; it makes the reset to 0 visible after the view is filled.
    Parameters().CompareType = 5;
    FillApBufferView(CopyReadLinkOf(Device(), Config()), ApGrid(), Parameters().CompareType);
    QCOMPARE(Parameters().CompareType, uint8_t(0));
    QCOMPARE(ApGrid().Cell(1, 1), QString("0xA0"));
    QCOMPARE(ApGrid().Cell(1, kDemoRows), QString::asprintf("0x%02X", 0xA0 + kDemoRows - 1));
}

void ChipCopiesTest::apBufferViewFailedLiteBlockWritesNothing() {
    IdentificationFixture fixture(Persona::Lite);
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    FillApGridFromOtpGrid();
    ApGrid().SetCell(1, 1, "0x5A");
    fixture.emulator->Faults().FailWhere(FamilyOnly(CommandFamily::BufRead));
    FillApBufferView(CopyReadLinkOf(Device(), Config()), ApGrid(), Parameters().CompareType);
    // Unlike the OTP grid's buffer column, the view is not emptied when the block read fails: the
    // old 0x5A stays and the untouched row 2 remains empty.
    QCOMPARE(ApGrid().Cell(1, 1), QString("0x5A"));
    QCOMPARE(ApGrid().Cell(1, 2), QString());
}

void ChipCopiesTest::otpOfAChosenBank_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("offset");
    // The index is the selector position and the offset is where that bank's image begins in OTP:
    // bank 1 covers 0x10 to 0x3F and bank 2 covers 0x40 to 0x6F.
    QTest::newRow("full bank 1") << int(Persona::Full) << 1 << 0x10;
    QTest::newRow("full bank 2") << int(Persona::Full) << 0 << 0x40;
    QTest::newRow("lite bank 1") << int(Persona::Lite) << 1 << 0x10;
    QTest::newRow("lite bank 2") << int(Persona::Lite) << 0 << 0x40;
}

void ChipCopiesTest::otpOfAChosenBank() {
    QFETCH(int, persona);
    QFETCH(int, index);
    QFETCH(int, offset);
    IdentificationFixture fixture{Persona(persona)};
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    // Bank 1 is filled first as a decoy. For bank 2 it stays in place, so reading the wrong bank
    // would show 0x20 in row 1; for bank 1 the next line overwrites it. Swapping the two lines
    // would break the bank 1 cases.
    PokeBank(*fixture.emulator, 0x10, 0x20);
    const uint16_t sum = PokeBank(*fixture.emulator, uint8_t(offset), 0x50);

    const CopyLoad load = ReadOtpToGrid(CopyReadLinkOf(Device(), Config()), Grid(), BankSelector(index));
    QCOMPARE(load.result, Success::Done);
    QCOMPARE(load.checksum, QString::asprintf("0x%04X", sum));
    QCOMPARE(Grid().Cell(kOtpColOtp, 1), QString("0x50"));
    QCOMPARE(Grid().Cell(kOtpColOtp, kDemoRows), QString::asprintf("0x%02X", 0x50 + kDemoRows - 1));
}

void ChipCopiesTest::otpAutoFollowsTheChipsBank() {
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    PokeBank(*fixture.emulator, 0x10, 0x20);
    PokeBank(*fixture.emulator, 0x40, 0x60);
    // OTP 0x02 bit 4 is the used-bank code: 0 names bank 2.
    fixture.emulator->Chip().OtpArray().Poke(0x02, 0xE1);

    const uint64_t mark = fixture.Mark();
    const CopyLoad load = ReadOtpToGrid(CopyReadLinkOf(Device(), Config()), Grid(), BankSelector(2));
    QCOMPARE(load.result, Success::Done);
    QCOMPARE(Grid().Cell(kOtpColOtp, 1), QString("0x60"));
    // Per row: control, address, then the data read.
    const auto records = fixture.Since(mark);
    QCOMPARE(CountOf(records, CommandFamily::OtpRead), 0);
    QList<uint8_t> addresses;
    for (const CommandRecord& r : records) {
        // The OTP address is sent as the data byte of a write to register offset 0x01. Checking
        // that out is not empty keeps out[0] within bounds.
        if (r.family == CommandFamily::RegWrite8 && r.cdb[6] == 0x01 && !r.out.isEmpty())
            addresses << uint8_t(r.out[0]);
    }
    // Guards the index arithmetic below, which counts back from the end of the list.
    QVERIFY(addresses.size() >= kDemoRows + 1);
    // The last 49 addresses are the bank code byte 0x02 followed by the 48 row addresses 0x40 to
    // 0x6F, so the bank is looked up once, immediately before the rows. Earlier addresses are not
    // checked.
    QCOMPARE(addresses.mid(addresses.size() - kDemoRows - 1).first(), uint8_t(0x02));
    for (int i = 0; i < kDemoRows; ++i)
        QCOMPARE(addresses[addresses.size() - kDemoRows + i], uint8_t(0x40 + i));
}

void ChipCopiesTest::otpLiteIsOneBlockAndByteFFOnItsOwn() {
    IdentificationFixture fixture(Persona::Lite);
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    // A row at register 0xFF of bank 2 (offset 0x40 = the tuning start) is OTP byte 0xFF, which the
    // emulated 128-byte array answers from 0x7F.
    Grid().SetRowCount(std::max(Grid().RowCount(), kDemoRows + 2));
    Grid().SetCell(kOtpColSpec, kDemoRows + 1, "LAST,8008_00FF,1[7:0]h");
    PokeBank(*fixture.emulator, 0x40, 0x01);
    // The bank pattern ends at 0x6F, so this byte is not part of it, and 0x5A can only come from
    // the separate access to address 0xFF, which the array folds to 0x7F.
    fixture.emulator->Chip().OtpArray().Poke(0x7F, 0x5A);

    const uint64_t mark = fixture.Mark();
    const CopyLoad load = ReadOtpToGrid(CopyReadLinkOf(Device(), Config()), Grid(), BankSelector(0));
    QCOMPARE(load.result, Success::Done);
    QCOMPARE(Grid().Cell(kOtpColOtp, kDemoRows + 1), QString("0x5A"));
    QCOMPARE(Grid().Cell(kOtpColOtp, 1), QString("0x01"));

    const auto records = fixture.Since(mark);
    QCOMPARE(CountOf(records, CommandFamily::OtpRead), 1);
    for (const CommandRecord& r : records) {
        if (r.family == CommandFamily::OtpRead)
            QCOMPARE(r.cdb, (Cdb{0xF8, 0x0A, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0}));
    }
    // The one byte beyond the block went through the OTP address register.
    bool addressedFF = false;
    for (const CommandRecord& r : records)
        addressedFF |= r.family == CommandFamily::RegWrite8 && r.cdb[6] == 0x01 && !r.out.isEmpty() &&
                       uint8_t(r.out[0]) == 0xFF;
    QVERIFY(addressedFF);
}

void ChipCopiesTest::otpFailedReadsAreReported_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("family");
    // Where the offset is -1 the fault matches on the command family alone, so the first such
    // command after it is set fails.
    QTest::addColumn<int>("offset"); // -1: any
    QTest::addColumn<QString>("message");
    // Tells whether the failure comes after the column was cleared. Link and chip version failures
    // come before that and keep the old text; a failed row or block read leaves row 1 empty.
    QTest::addColumn<bool>("emptied");
    QTest::newRow("link") << int(Persona::Full) << int(CommandFamily::LinkOpen) << -1
                          << "Read OTP NG(0-1)! Process Terminated." << false;
    QTest::newRow("chip version") << int(Persona::Full) << int(CommandFamily::RegRead8) << -1
                                  << "Read OTP NG(0-2)! Process Terminated." << false;
    // Offset 0x03 is where the full adapter picks up the OTP data byte, so the earlier register
    // reads succeed and the failure hits the first row.
    QTest::newRow("full row read") << int(Persona::Full) << int(CommandFamily::RegRead8) << 0x03
                                   << "Read OTP NG(4)! Process Terminated." << true;
    QTest::newRow("lite block") << int(Persona::Lite) << int(CommandFamily::OtpRead) << -1
                                << "Read OTP NG(4)! Process Terminated." << true;
}

void ChipCopiesTest::otpFailedReadsAreReported() {
    QFETCH(int, persona);
    QFETCH(int, family);
    QFETCH(int, offset);
    QFETCH(QString, message);
    QFETCH(bool, emptied);
    IdentificationFixture fixture{Persona(persona)};
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    Grid().SetCell(kOtpColOtp, 1, "0x77");
    FaultMatch match = FamilyOnly(CommandFamily(family));
    // Only a real offset narrows the match; casting -1 would give 0xFF and the fault would wait
    // for the wrong register.
    if (offset >= 0)
        match.registerOffset = uint8_t(offset);
    fixture.emulator->Faults().FailWhere(match);

    // Bank 1 is chosen explicitly, yet the chip version is still read first, which is why that
    // failure can be provoked here.
    const CopyLoad load = ReadOtpToGrid(CopyReadLinkOf(Device(), Config()), Grid(), BankSelector(1));
    QCOMPARE(load.result, Success::Failed);
    QCOMPARE(load.message, message);
    QVERIFY(load.checksum.isEmpty());
    QCOMPARE(Grid().Cell(kOtpColOtp, 1), emptied ? QString() : QString("0x77"));
}

void ChipCopiesTest::adapterTableShowsTheDataArea() {
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    QByteArray& image = fixture.emulator->SettingImage();
    uint16_t sum = 0;
    for (int i = 0; i < kDemoRows; ++i) {
        // The data area starts at byte 112 of the setting image and is indexed by the low byte of
        // the register address, so row 1 comes from byte 112 + 0x40 = 176.
        image[112 + 0x40 + i] = char(0xC0 + i);
        sum = uint16_t(sum + 0xC0 + i);
    }
    // The adapter read fills the buffer through a bare pointer, so the buffer is sized for the
    // full setting image beforehand.
    std::vector<uint8_t> table(kFullSettingImageSize, 0);
    QCOMPARE(AccessAdapterSettingImage(kAccessRead, table.data()), Success::Done);
    QCOMPARE(ShowAdapterTable(Grid(), table), QString::asprintf("0x%04X", sum));
    QCOMPARE(Grid().Cell(kOtpColQuadrel, 1), QString("0xC0"));
    QCOMPARE(Grid().Cell(kOtpColQuadrel, kDemoRows), QString::asprintf("0x%02X", 0xC0 + kDemoRows - 1));
}

void ChipCopiesTest::readProtectedRefusal_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("protectedFlag");
    QTest::addColumn<bool>("apMode");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<QString>("warning");
    // The kind selects only the wording here: 0 is dump, 1 is compare and 2 is burn. The refusal
    // itself depends on the flag and the bypasses.
    QTest::newRow("dump") << 0 << 1 << false << true << "This IC Is Read Protected, Not Allow To Dump Data!";
    QTest::newRow("compare") << 1 << 1 << false << true
                             << "This IC Is Read Protected, Not Allow To Compare Data!";
    QTest::newRow("burn") << 2 << 1 << false << true << "This IC Is Read Protected, Not Allow To Burn Data!";
    QTest::newRow("not protected") << 0 << 0 << false << false << QString();
    QTest::newRow("AP Buffer Mode") << 0 << 1 << true << false << QString();
}

void ChipCopiesTest::readProtectedRefusal() {
    QFETCH(int, kind);
    QFETCH(int, protectedFlag);
    QFETCH(bool, apMode);
    QFETCH(bool, refuse);
    QFETCH(QString, warning);
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    Parameters().IcReadProtected = uint8_t(protectedFlag);
    Device().ApBufferMode = apMode ? 1 : 0;
    const ReadProtectVerdict verdict =
        CheckReadProtected(uint8_t(kind), ReadProtectStateOf(Parameters(), Device(), Config()));
    QCOMPARE(verdict.refuse, refuse);
    QCOMPARE(verdict.warning, warning);
}

void ChipCopiesTest::readProtectBypass_data() {
    QTest::addColumn<int>("protectedFlag");
    QTest::addColumn<bool>("apMode");
    QTest::addColumn<bool>("apBufferCheck");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("warned");
    QTest::newRow("protected") << 1 << false << false << true << true;
    QTest::newRow("protected, AP_BUFFER_CHECK") << 1 << false << true << false << false;
    QTest::newRow("protected, AP Buffer Mode") << 1 << true << false << false << false;
    QTest::newRow("protected, both bypasses") << 1 << true << true << false << false;
    // A flag other than 0 or 1 still refuses but gives no warning text, so callers must test
    // refuse and not rely on the warning being present.
    QTest::newRow("other flag refuses silently") << 2 << false << false << true << false;
    QTest::newRow("other flag, AP_BUFFER_CHECK") << 2 << false << true << false << false;
    QTest::newRow("not protected, AP_BUFFER_CHECK") << 0 << false << true << false << false;
}

// The verdict follows the state it is given, whatever the program state says.
void ChipCopiesTest::readProtectBypass() {
    QFETCH(int, protectedFlag);
    QFETCH(bool, apMode);
    QFETCH(bool, apBufferCheck);
    QFETCH(bool, refuse);
    QFETCH(bool, warned);
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    // The program state says not protected while the hand-built state may say otherwise. A check
    // that looked at the program state would let the protected rows through and fail here.
    Parameters().IcReadProtected = 0;
    ReadProtectState state;
    state.icReadProtected = uint8_t(protectedFlag);
    state.apBufferMode = apMode;
    state.apBufferCheck = apBufferCheck;
    for (uint8_t kind : {0, 1, 2}) {
        const ReadProtectVerdict verdict = CheckReadProtected(kind, state);
        QCOMPARE(verdict.refuse, refuse);
        QCOMPARE(!verdict.warning.isEmpty(), warned);
    }
    // The second half covers the other step: the same three values are put into the program state,
    // and the snapshot must carry them over unchanged.
    Config().ApBufferCheck = apBufferCheck ? 1 : 0;
    Device().ApBufferMode = apMode ? 1 : 0;
    Parameters().IcReadProtected = uint8_t(protectedFlag);
    const ReadProtectState taken = ReadProtectStateOf(Parameters(), Device(), Config());
    QCOMPARE(int(taken.icReadProtected), protectedFlag);
    QCOMPARE(taken.apBufferMode, apMode);
    QCOMPARE(taken.apBufferCheck, apBufferCheck);
}

void ChipCopiesTest::writeOnlyReleaseFollowsTheLink_data() {
    QTest::addColumn<int>("reader");
    QTest::addColumn<bool>("bypass");
    QTest::newRow("buffer") << 0 << false;
    QTest::newRow("buffer, bypassed") << 0 << true;
    QTest::newRow("OTP") << 1 << false;
    QTest::newRow("OTP, bypassed") << 1 << true;
    QTest::newRow("AP buffer view") << 2 << false;
    QTest::newRow("AP buffer view, bypassed") << 2 << true;
}

// Each reader releases the OTP write-only state first unless the link it is given says to leave it,
// whatever the program's option says.
void ChipCopiesTest::writeOnlyReleaseFollowsTheLink() {
    QFETCH(int, reader);
    QFETCH(bool, bypass);
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    // The program option is set to the opposite of the link's flag, so a reader that consulted the
    // configuration instead of its link would give the wrong answer in both cases.
    Config().BypassDisableWriteOnly = bypass ? 0 : 1;
    const CopyReadLink link{Device(), bypass};
    // Only the low byte is kept, because the recorded register writes are compared by offset.
    const int release = int(Element("cOTPDisableWriteOnly").address & 0xFF);
    const ParameterImage table = ParameterImage::FromGridColumn(Grid(), kOtpColSpec);
    const uint64_t mark = fixture.Mark();
    if (reader == 0) {
        QCOMPARE(ReadBufferImage(link, table, ApGrid()).load.result, Success::Done);
    } else if (reader == 1) {
        QCOMPARE(ReadOtpImage(link, table, BankSelector(1)).load.result, Success::Done);
    } else {
        // Only the view reader works on the AP grid's rows, so the grid is built in this branch
        // alone.
        FillApGridFromOtpGrid();
        uint8_t compareType = 3;
        QCOMPARE(LoadApBufferView(link, ApGrid(), compareType).result, Success::Done);
        QCOMPARE(compareType, uint8_t(0));
    }
    // The release shows as a register write at that offset: it must appear when the link does not
    // bypass it and be absent when it does.
    QCOMPARE(OffsetsOf(fixture.Since(mark), CommandFamily::RegWrite8).contains(release), !bypass);
}

void ChipCopiesTest::fourCopiesOfOneImageAreEqual_data() {
    QTest::addColumn<int>("persona");
    QTest::newRow("full") << int(Persona::Full);
    QTest::newRow("lite") << int(Persona::Lite);
}

// The same bytes in the chip's register buffer, in OTP bank 1, in the Quadrel's set table and in a
// setting file give one image from each of the four readers.
void ChipCopiesTest::fourCopiesOfOneImageAreEqual() {
    QFETCH(int, persona);
    IdentificationFixture fixture{Persona(persona)};
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    // The step of 13 is odd, so the 48 bytes all differ even after wrapping at 256: i = 12 gives
    // 0xF7 and i = 13 gives 0x04. A shifted or swapped row therefore cannot pass unnoticed.
    const auto value = [](int i) { return uint8_t(0x5B + 13 * i); };
    QByteArray file = "[ICOTP]\r\n";
    for (int i = 0; i < kDemoRows; ++i) {
        // One byte goes to four places under three offsets: register 0x40 + i, OTP bank 1 at 0x10
        // + i, and the set table at 112 + 0x40 + i. The file names the row by its spec text
        // instead.
        fixture.emulator->Chip().SetStored(uint8_t(0x40 + i), value(i));
        fixture.emulator->Chip().OtpArray().Poke(uint8_t(0x10 + i), value(i));
        fixture.emulator->SettingImage()[112 + 0x40 + i] = char(value(i));
        file += QString::asprintf("ADDRESS%02d=%s\r\nDATA%02d=0x%02X\r\n", i,
                                  qPrintable(Grid().Cell(kOtpColSpec, i + 1)), i, value(i))
                    .toLatin1();
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("copy.Set");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // The CS line holds zero and not the sum of the DATA bytes; the test expects an image from the
    // file all the same.
    file += "CS=0x0000\r\n";
    QCOMPARE(out.write(file), file.size());
    // Closing flushes the buffered bytes to disk; the file is opened again by path on the next
    // line.
    out.close();
    const SettingFileRead read = ReadSettingFile(path);
    // Stops the test before the image is dereferenced further down.
    QVERIFY(read.image);

    const ParameterImage table = ParameterImage::FromGridColumn(Grid(), kOtpColSpec);
    QCOMPARE(table.rows.size(), size_t(kDemoRows));
    const CopyRead buffer = ReadBufferImage(CopyReadLinkOf(Device(), Config()), table, ApGrid());
    const CopyRead otp = ReadOtpImage(CopyReadLinkOf(Device(), Config()), table, BankSelector(1));
    const CopyRead adapter = ReadAdapterTableImage(Device(), table);
    QCOMPARE(buffer.load.result, Success::Done);
    QCOMPARE(otp.load.result, Success::Done);
    QCOMPARE(adapter.load.result, Success::Done);
    // The spec table supplies the row order for the file copy too, so all four images can be
    // compared row by row.
    const std::array<ParameterImage, 4> copies{SettingFileCopy(*read.image, table), buffer.image, otp.image,
                                               adapter.image};
    for (const ParameterImage& copy : copies) {
        QCOMPARE(copy.rows.size(), size_t(kDemoRows));
        for (int i = 0; i < kDemoRows; ++i) {
            const ImageRow& row = copy.rows[size_t(i)];
            QCOMPARE(row.address, table.rows[size_t(i)].address);
            QCOMPARE(row.value, std::optional<uint8_t>(value(i)));
            QCOMPARE(row.ShownText(), QString::asprintf("0x%02X", value(i)));
        }
        QCOMPARE(copy.ValueSum(), copies[0].ValueSum());
    }
    // The sums above come from the images, whereas these are the checksum texts the chip and
    // adapter readers report, so both forms are held to agree.
    QCOMPARE(buffer.load.checksum, otp.load.checksum);
    QCOMPARE(adapter.load.checksum, otp.load.checksum);
}

// Runs the tests on a core application without a GUI, so no display is needed. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ChipCopiesTest)
#include "tst_chip_copies.moc"
