#include "base/text_utils.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/string_grid_model.h"
#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "device/quadrel_transport.h"
#include "device/vendor_commands.h"
#include "identification_fixture.h"
#include "log_listener.h"
#include "otp_burn_session.h"
#include "parameters/otp_burn_engine.h"
#include "parameters/parameter_image.h"
#include "parameters/parameters_state.h"

#include <QTest>

// The OTP burn engine against the emulated demo chip: bank choice, write and verify, used-bank field,
// checksum, reload-default bit, the retry into bank 2 and the checks that come before the first byte.
class OtpBurnEngineTest : public QObject {
    Q_OBJECT
private slots:
    void imageFollowsTheGridColumn();
    void engineAloneSwitchesToTheProgrammingSupply();
    void freshChipTakesBank1();
    void badByteInBank1MovesTheImageToBank2();
    void bank2UnusableInTheRetryWritesNothingThere();
    void usedBankFieldOnBank2_data();
    void usedBankFieldOnBank2();
    void targetOutOfRangeWritesNothing_data();
    void targetOutOfRangeWritesNothing();
    void emptyDataCellStopsBeforeAnyCommand_data();
    void emptyDataCellStopsBeforeAnyCommand();
    void valueThatIsNoNumberLeavesOtpModeZero();
    void reloadDefaultBitIsReadBack();
    void reloadDefaultBitLeftAloneForPartNumberZero();
    void partNumberReadAfterTheWritesDecidesNothing_data();
    void partNumberReadAfterTheWritesDecidesNothing();
    void twoEqualMisreadsNeverSpendTheSpareBank_data();
    void twoEqualMisreadsNeverSpendTheSpareBank();
    void misreadAtTheRetrysBankCheckSpendsNothing();
    void pulseThatChangesNoBitIsNotSent_data();
    void pulseThatChangesNoBitIsNotSent();
    void bank2CheckThatCannotReadIsNoUsedBank();
    void droppedAddressWritesNeverProgramAnotherByte_data();
    void droppedAddressWritesNeverProgramAnotherByte();
    void threeEqualMisreadsAtAMergeProgramNothing_data();
    void threeEqualMisreadsAtAMergeProgramNothing();
    void oneMisreadOfTheUsedBankBitKeepsBank1();
    void pulseThatAlsoChangesAnotherByte_data();
    void pulseThatAlsoChangesAnotherByte();
    void chipThatStopsAnsweringInBank1SpendsNoSpareBank();
    void manualBankOverAUsedBankIsRefused();
    void manualBankChoice_data();
    void manualBankChoice();
    void noWritableBankRefuses_data();
    void noWritableBankRefuses();
    void isBankWritable_data();
    void isBankWritable();
    void maxOtpAddress_data();
    void maxOtpAddress();
    void maxOtpAddressOfTheLoadedModel_data();
    void maxOtpAddressOfTheLoadedModel();
    void icInfoCellsFoundByCaption();
};

void OtpBurnEngineTest::imageFollowsTheGridColumn() {
    StringGridModel grid(5, 8);
    grid.SetCell(0, 1, "TUNE40,8008_0040,1[7:0]h");
    grid.SetCell(0, 2, "TUNE41,8008_0041,1[7:0]h");
    grid.SetCell(0, 4, "TUNE43,8008_0043,1[7:0]h");
    grid.SetCell(3, 1, "0x0A");
    grid.SetCell(3, 2, "10");
    ParameterImage image = ParameterImage::FromGridColumn(grid, 3);
    QCOMPARE(image.rows.size(), size_t(2));
    QCOMPARE(image.rows[0].address, 0x80080040u);
    QCOMPARE(image.rows[1].address, 0x80080041u);
    QCOMPARE(image.rows[0].value, std::optional<uint8_t>(0x0A));
    QCOMPARE(image.rows[0].text, QString("0x0A"));
    QCOMPARE(image.rows[1].value, std::optional<uint8_t>(10));
    QCOMPARE(image.rowsAfterGap.size(), size_t(1));
    QCOMPARE(image.rowsAfterGap[0].spec, QString("TUNE43,8008_0043,1[7:0]h"));

    image.rows[1].text = "0x1FF";
    image.rows[1].value = ParameterImage::ByteOfText(image.rows[1].text);
    QCOMPARE(image.rows[1].value, std::optional<uint8_t>(0xFF));
    image.ToGridColumn(grid, 2);
    QCOMPARE(grid.Cell(2, 1), QString("0x0A"));
    QCOMPARE(grid.Cell(2, 2), QString("0x1FF"));
    QCOMPARE(grid.Cell(2, 4), QString());
    QVERIFY_THROWS_EXCEPTION(ConversionError, ParameterImage::ByteOfText("ten"));
}

void OtpBurnEngineTest::freshChipTakesBank1() {
    BurnSession s;
    QCOMPARE(Parameters().MaxOtpAddress, 0x70u);
    const uint64_t mark = s.Mark();
    const BurnReport report = s.Burn();
    QCOMPARE(report.text, QString("Write OTP OK!"));
    QCOMPARE(report.result, uint8_t(1));
    QCOMPARE(report.step, 9);
    QCOMPARE(report.bank, 1);
    QCOMPARE(report.usedBankText, std::optional<QString>("1"));
    QCOMPARE(report.checksumText, std::optional<QString>(QString::asprintf("%X", DemoBurnChecksum())));
    QVERIFY(!report.mismatch);

    CompareBank(s, 0x10);
    QCOMPARE(s.Otp(0x0E), DemoBurnChecksum());
    QCOMPARE(s.Otp(0x0F), uint8_t(0xFF));
    QCOMPARE(s.Otp(0x02), uint8_t(0xF1)); // code 1 is the blank bit 4, kept
    QCOMPARE(s.Otp(0x00), uint8_t(0xFE)); // reload-default bit cleared
    for (int a = 0x40; a < 0x70; ++a)
        QCOMPARE(s.Otp(a), uint8_t(0xFF));

    // Every bank byte in order, then the checksum and byte 0; the used-bank field already names bank 1.
    QList<int> expected;
    for (int i = 0; i < kDemoTableRows; ++i)
        expected << 0x10 + i;
    expected << 0x0E << 0x00;
    QCOMPARE(report.verify.pulsesSkipped, 1);
    QCOMPARE(s.ProgrammedAddresses(), expected);
    QCOMPARE(s.OtpModes(mark), (QList<int>{5, 6, 0}));

    // The first byte's write: control, address, then the data register with the value.
    const auto records = s.Since(mark);
    std::vector<CommandRecord> writes;
    for (const CommandRecord& r : records) {
        if (r.family == CommandFamily::RegWrite8 && r.cdb[6] <= 0x02)
            writes.push_back(r);
    }
    const std::array<uint8_t, 12> dataBlock = {0xF7, 0x01, 0x00, 0x80, 0x08, 0x00,
                                               0x02, 0x00, 0x00, 0x04, 0,    0};
    auto firstData =
        std::find_if(writes.begin(), writes.end(), [](const CommandRecord& r) { return r.cdb[6] == 2; });
    QVERIFY(firstData != writes.end());
    QCOMPARE(firstData->cdb, dataBlock);
    QCOMPARE(uint8_t(firstData->out.at(0)), DemoBurnValue(0));
    QCOMPARE(uint8_t((firstData - 1)->out.at(0)), uint8_t(0x10)); // latched OTP address
    QCOMPARE(uint8_t((firstData - 2)->out.at(0)) & 0x03, 2);      // write command

    // What the chip holds now reads back as the image.
    ParameterImage back = s.Image();
    for (size_t i = 0; i < back.rows.size(); ++i)
        back.rows[i].value = s.Otp(0x10 + int(i));
    QCOMPARE(back.rows.size(), size_t(kDemoTableRows));
    for (size_t i = 0; i < back.rows.size(); ++i)
        QCOMPARE(back.rows[i].value, s.Image().rows[i].value);
}

void OtpBurnEngineTest::badByteInBank1MovesTheImageToBank2() {
    BurnSession s;
    QVERIFY(DemoBurnValue(6) & 0x01);
    s.emulator->Faults().OverProgramOtpBits(0x16, 0x01);
    const BurnReport report = s.Burn();
    QCOMPARE(report.text, QString("Write OTP OK!"));
    QCOMPARE(report.result, uint8_t(1));
    QCOMPARE(report.bank, 2);
    QCOMPARE(report.usedBankText, std::optional<QString>("2"));
    CompareBank(s, 0x40);
    QCOMPARE(s.Otp(0x0F), DemoBurnChecksum());
    QCOMPARE(s.Otp(0x0E), uint8_t(0xFF));
    QCOMPARE(s.Otp(0x02), uint8_t(0xE1)); // code 0
    QCOMPARE(s.Otp(0x00), uint8_t(0xFE));
    // Bank 1 stopped at the bad byte.
    QCOMPARE(s.Otp(0x16), uint8_t(DemoBurnValue(6) & 0xFE));
    QCOMPARE(s.Otp(0x17), uint8_t(0xFF));
    QVERIFY(report.mismatch);
    QCOMPARE(report.mismatch->address, 0x16u);
    QCOMPARE(report.mismatch->expected, DemoBurnValue(6));
    QCOMPARE(report.mismatch->found, uint8_t(DemoBurnValue(6) & 0xFE));
}

void OtpBurnEngineTest::bank2UnusableInTheRetryWritesNothingThere() {
    BurnSession s;
    LogListener log;
    QVERIFY(log.Bound());
    s.emulator->Faults().OverProgramOtpBits(0x16, 0x01);
    QVERIFY(DemoBurnValue(8) & 0x01);
    s.emulator->Faults().StuckOtpBits(0x48, 0x01, false);
    const BurnReport report = s.Burn();
    QCOMPARE(report.text, QString("Bank 2 Write Failed."));
    QCOMPARE(report.result, uint8_t(0));
    QCOMPARE(report.step, kOtpBurnRetryStep);
    QCOMPARE(report.causeStep, 5);
    QCOMPARE(report.mismatch->address, 0x16u);
    for (int address : s.ProgrammedAddresses())
        QVERIFY2(address >= 0x10 && address <= 0x16, qPrintable(QString::number(address, 16)));
    for (int a = 0x40; a < 0x70; ++a)
        QCOMPARE(s.Otp(a), uint8_t(0xFF));
    QCOMPARE(s.Otp(0x02), uint8_t(0xF1));
    // The log names the byte that failed and the step that ended the burn.
    QVERIFY(log.Has(QString::asprintf("Verify OTP Fail, Address=0x16, Expected=0x%02X, Found=0x%02X",
                                      DemoBurnValue(6), DemoBurnValue(6) & 0xFE)));
    QVERIFY(log.Has("Burn OTP Fail, Step=100, After Step=5: Bank 2 Write Failed."));
}

void OtpBurnEngineTest::usedBankFieldOnBank2_data() {
    QTest::addColumn<bool>("bank2Full");
    QTest::newRow("bank 2 free: burned there") << false;
    QTest::newRow("bank 2 full: refused") << true;
}

void OtpBurnEngineTest::usedBankFieldOnBank2() {
    QFETCH(bool, bank2Full);
    BurnSession s;
    s.emulator->Faults().StuckOtpBits(0x02, 0x10, false); // the field already reads code 0
    if (bank2Full)
        s.emulator->Faults().StuckOtpBits(0x40, 0xFF, false);
    const BurnReport report = s.Burn();
    if (bank2Full) {
        QCOMPARE(report.text, QString("No Available Bank, All Banks Are Used!"));
        QCOMPARE(report.result, uint8_t(0));
        QCOMPARE(report.step, 4);
        QVERIFY(s.ProgrammedAddresses().isEmpty());
        QVERIFY(!report.anyOtpWrite);
    } else {
        QCOMPARE(report.text, QString("Write OTP OK!"));
        QCOMPARE(report.bank, 2);
        CompareBank(s, 0x40);
        for (int a = 0x10; a < 0x40; ++a)
            QCOMPARE(s.Otp(a), uint8_t(0xFF));
    }
}

void OtpBurnEngineTest::targetOutOfRangeWritesNothing_data() {
    QTest::addColumn<uint32_t>("max");
    QTest::addColumn<QString>("text");
    QTest::newRow("last rows beyond 0x30") << 0x30u << "Write OTP Address Over Range![0x80080031]";
    QTest::newRow("max 0") << 0u << "Write OTP Address Over Range![0x80080010]";
}

void OtpBurnEngineTest::targetOutOfRangeWritesNothing() {
    QFETCH(uint32_t, max);
    QFETCH(QString, text);
    BurnSession s;
    Parameters().MaxOtpAddress = max;
    const uint64_t mark = s.Mark();
    const BurnReport report = s.Burn();
    QCOMPARE(report.text, text);
    QCOMPARE(report.result, uint8_t(0));
    QCOMPARE(report.step, 5);
    QVERIFY(s.ProgrammedAddresses().isEmpty());
    QCOMPARE(s.OtpModes(mark), (QList<int>{5, 0}));
}

void OtpBurnEngineTest::emptyDataCellStopsBeforeAnyCommand_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("belowGap");
    QTest::newRow("row 10") << 10 << false;
    QTest::newRow("below an empty spec") << 0 << true;
}

void OtpBurnEngineTest::emptyDataCellStopsBeforeAnyCommand() {
    QFETCH(int, row);
    QFETCH(bool, belowGap);
    BurnSession s;
    StringGridModel& grid = *Parameters().otp_grid;
    if (belowGap) {
        row = grid.RowCount() - 1;
        QVERIFY(row > kDemoTableRows + 1);
        grid.SetCell(0, row, "TUNE7F,8008_007F,1[7:0]h");
    }
    grid.SetCell(1, row, QString());
    const QString spec = grid.Cell(0, row);
    const uint64_t mark = s.Mark();
    const BurnReport report = s.Burn();
    QCOMPARE(report.text, spec + ", No Available Data To Write!");
    QCOMPARE(report.step, 1);
    QCOMPARE(report.result, uint8_t(0));
    // Nothing but the OTP mode's return to 0.
    QCOMPARE(s.OtpModes(mark), QList<int>{0});
    QVERIFY(s.ProgrammedAddresses().isEmpty());
}

void OtpBurnEngineTest::valueThatIsNoNumberLeavesOtpModeZero() {
    BurnSession s;
    Parameters().otp_grid->SetCell(1, 20, "0xZZ");
    const uint64_t mark = s.Mark();
    QVERIFY_THROWS_EXCEPTION(ConversionError, s.Burn());
    QCOMPARE(s.OtpModes(mark), QList<int>{0});
    QVERIFY(s.ProgrammedAddresses().isEmpty());
}

void OtpBurnEngineTest::reloadDefaultBitIsReadBack() {
    BurnSession s;
    s.emulator->Faults().StuckOtpBits(0x00, 0x01, true);
    const BurnReport report = s.Burn();
    // Bank 1 took its bytes, so the retry finds it still writable and gives up there.
    QCOMPARE(report.text, QString("Bank 1 Write Failed."));
    QCOMPARE(report.result, uint8_t(0));
    QCOMPARE(report.causeStep, 8);
    QCOMPARE(report.mismatch->address, 0u);
    QCOMPARE(report.mismatch->found, uint8_t(0xFF));
}

void OtpBurnEngineTest::reloadDefaultBitLeftAloneForPartNumberZero() {
    BurnSession s;
    OtpChipAccess chip(ChipProbeSettingsOf(Config(), Device(), Chip()));
    const BurnReport report = BurnOtp(s.Image(), BankGeometryFromDefinitions(Parameters().MaxOtpAddress),
                                      BurnSession::Auto(), 0, chip);
    QCOMPARE(report.text, QString("Write OTP OK!"));
    QCOMPARE(s.Otp(0x00), uint8_t(0xFF));
    QVERIFY(!s.ProgrammedAddresses().contains(0));
}

// One faulted read of the part number after the writes: the part number confirmed at identification
// decides, so the reload-default bit is never skipped behind a "Write OTP OK!", and the read that
// disagrees ends the burn with its own failure.
void OtpBurnEngineTest::partNumberReadAfterTheWritesDecidesNothing_data() {
    QTest::addColumn<int>("fault");
    QTest::newRow("short reply at 0x0A") << 0;
    QTest::newRow("bits flipped at 0x0A") << 1;
    QTest::newRow("bits flipped at 0x0B") << 2;
    QTest::newRow("read fails") << 3;
}

void OtpBurnEngineTest::partNumberReadAfterTheWritesDecidesNothing() {
    QFETCH(int, fault);
    BurnSession s;
    FaultMatch partRead;
    partRead.family = CommandFamily::RegRead16;
    partRead.registerOffset = 0x0A;
    switch (fault) {
    case 0:
        s.emulator->Faults().ShortReply(partRead, 1); // reads 0x0021
        break;
    case 1:
        s.emulator->Faults().FlipRegisterBits(0x0A, 0x21, 1); // reads 0x4D00
        break;
    case 2:
        s.emulator->Faults().FlipRegisterBits(0x0B, 0x4D, 1); // reads 0x0021
        break;
    default:
        s.emulator->Faults().FailWhere(partRead, kLinkSends);
        break;
    }
    const BurnReport report = s.Burn();
    QCOMPARE(report.text, QString("Read Part Number Fail!"));
    QCOMPARE(report.result, uint8_t(0));
    QCOMPARE(report.step, 8);
    QVERIFY(!s.ProgrammedAddresses().contains(0));
    QCOMPARE(HexOf(s.emulator->Otp()), HexOf(ChipAfterBurn(true, false)));

    // Without the fault the same chip's part number agrees, and the bit is cleared.
    s.emulator->Faults().Clear();
    s.emulator->InsertChip();
    const BurnReport clean = s.Burn();
    QCOMPARE(clean.text, QString("Write OTP OK!"));
    QCOMPARE(HexOf(s.emulator->Otp()), HexOf(ChipAfterBurn(true, true)));
}

// Two equal misreads in a row, from each read a burn of a fresh chip makes of byte 2 (the used-bank bit
// read as 0: bank 2 in use), of the first bank-1 byte (bit 0 read as 0: bank 1 taken) or of the bank-1
// checksum byte: a choice of bank 2 is read afresh before it is made, so no burn programs a byte of bank
// 2, its checksum or the used-bank bit, and a burn that ends OK leaves the image in bank 1.
void OtpBurnEngineTest::twoEqualMisreadsNeverSpendTheSpareBank_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("mask");
    QTest::newRow("used-bank bit") << 0x02 << 0x10;
    QTest::newRow("first bank-1 byte") << 0x10 << 0x01;
    QTest::newRow("bank-1 checksum") << 0x0E << 0x01;
}

void OtpBurnEngineTest::twoEqualMisreadsNeverSpendTheSpareBank() {
    QFETCH(int, address);
    QFETCH(int, mask);
    int burns = 0;
    int passed = 0;
    for (uint64_t nth = 1;; ++nth) {
        BurnSession s;
        s.emulator->Faults().FlipNthOtpRead(uint8_t(address), uint8_t(mask), nth, 2);
        const BurnReport report = s.Burn();
        if (s.emulator->FaultsFired().empty())
            break;
        ++burns;
        const QString where = QString::asprintf("from read %d: ", int(nth));
        for (const OtpEvent& e : s.emulator->OtpEvents()) {
            const bool spare = e.address == 0x0F ||
                               (e.address >= 0x40 && e.address < 0x40 + kDemoTableRows) ||
                               (e.address == 0x02 && !(e.data & 0x10));
            QVERIFY2(!spare, qPrintable(where + QString::asprintf("OTP 0x%02X programmed with 0x%02X",
                                                                  e.address, e.data)));
        }
        QVERIFY2(report.bank != 2, qPrintable(where + report.text));
        QCOMPARE(s.Otp(0x02), uint8_t(0xF1));
        if (report.result == 1) {
            ++passed;
            QCOMPARE(HexOf(s.emulator->Otp()), HexOf(ChipAfterBurn(true, true)));
        }
    }
    QVERIFY(burns >= 3);
    qInfo("%d burns, %d passed", burns, passed);
}

// Bank 1 failed for a real fault (a program pulse at byte 0x11 that did nothing, so bank 1 can still take
// the image) and the retry's check of bank 1 misreads byte 0x10 once as taken: the byte is read afresh, so
// the burn ends "Bank 1 Write Failed." and bank 2 stays blank.
void OtpBurnEngineTest::misreadAtTheRetrysBankCheckSpendsNothing() {
    BurnSession s;
    s.emulator->Faults().LyingWrite(LyingTarget::Otp, 0x11, 1);
    // Byte 0x10 is read twice for the snapshot and once for its verify; the bank check's read is the
    // fourth.
    s.emulator->Faults().FlipNthOtpRead(0x10, 0x01, 4);
    const BurnReport report = s.Burn();
    QCOMPARE(s.emulator->FaultsFired().size(), size_t(2));
    QCOMPARE(report.text, QString("Bank 1 Write Failed."));
    QCOMPARE(report.bank, 1);
    for (int a = 0x40; a < 0x40 + kDemoTableRows; ++a)
        QCOMPARE(s.Otp(a), uint8_t(0xFF));
    QCOMPARE(s.Otp(0x02), uint8_t(0xF1));
}

// The program pulses of a burn, as the command log shows them (the data written after the OTP address):
// bank 1's code, all 1-bits, gets none on a chip that holds it (a fresh chip); the field is still read
// back between the bank's last byte and its checksum. A pulse that programs a 0 goes even where the chip
// reads as holding it (the reload-default bit already clear, bank 2 already in use): a bit that reads 0
// every time while the chip holds 1 would otherwise stay 1 for good.
void OtpBurnEngineTest::pulseThatChangesNoBitIsNotSent_data() {
    QTest::addColumn<int>("byte0");
    QTest::addColumn<int>("byte2");
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("skipped");
    QTest::newRow("fresh chip: used bank 1 held") << 0xFF << 0xF1 << 1 << 1;
    QTest::newRow("reload-default bit already clear") << 0xFE << 0xF1 << 1 << 1;
    QTest::newRow("bank 2 in use: code 0 held") << 0xFF << 0xE1 << 2 << 0;
}

void OtpBurnEngineTest::pulseThatChangesNoBitIsNotSent() {
    QFETCH(int, byte0);
    QFETCH(int, byte2);
    QFETCH(int, bank);
    QFETCH(int, skipped);
    BurnSession s;
    s.emulator->Chip().OtpArray().Poke(0x00, uint8_t(byte0));
    s.emulator->Chip().OtpArray().Poke(0x02, uint8_t(byte2));
    const uint64_t mark = s.Mark();
    const BurnReport report = s.Burn();
    QCOMPARE(report.text, QString("Write OTP OK!"));
    QCOMPARE(report.bank, bank);
    QCOMPARE(report.verify.pulsesSkipped, skipped);
    // Each pulse: the OTP address written, then the data.
    QList<QPair<int, int>> pulses;
    int latched = -1;
    for (const Write8& w : RegisterWrites8(s.Since(mark))) {
        if (w.offset == 0x01)
            latched = w.value;
        else if (w.offset == 0x02)
            pulses << qMakePair(latched, int(w.value));
    }
    const int offset = bank == 1 ? 0x10 : 0x40;
    QList<QPair<int, int>> expected;
    for (int i = 0; i < kDemoTableRows; ++i)
        expected << qMakePair(offset + i, int(DemoBurnValue(i)));
    if (skipped == 0)
        expected << qMakePair(0x02, 0xEF);
    expected << qMakePair(bank == 1 ? 0x0E : 0x0F, int(DemoBurnChecksum())) << qMakePair(0x00, 0xFE);
    QCOMPARE(pulses, expected);
    QCOMPARE(s.Otp(0x00), uint8_t(0xFE));
    // The used-bank field is read back after the bank's last byte and before the checksum pulse.
    const std::vector<CommandRecord> sent = s.Since(mark);
    QList<int> readsBetween;
    int lastBankPulse = -1;
    int checksumPulse = -1;
    latched = -1;
    for (int i = 0; i < int(sent.size()); ++i) {
        const CommandRecord& r = sent[size_t(i)];
        if (r.family == CommandFamily::RegWrite8 && r.cdb[6] == 0x01)
            latched = uint8_t(r.out.at(0));
        if (r.family == CommandFamily::RegWrite8 && r.cdb[6] == 0x02) {
            if (latched == offset + kDemoTableRows - 1)
                lastBankPulse = i;
            if (latched == (bank == 1 ? 0x0E : 0x0F))
                checksumPulse = i;
        }
        if (lastBankPulse >= 0 && checksumPulse < 0 && r.family == CommandFamily::RegRead8 &&
            r.cdb[6] == 0x03)
            readsBetween << latched;
    }
    // The last bank byte's read-back, then the used-bank field's.
    if (skipped == 1)
        QCOMPARE(readsBetween, (QList<int>{offset + kDemoTableRows - 1, 0x02}));
    const QString wrong = WrongByte(s.emulator->Otp(), bank);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// A chip whose bank-2 byte cannot be read: the whole-chip snapshot before the first write says so, in
// step 3; it does not call the bank used, and nothing is written.
void OtpBurnEngineTest::bank2CheckThatCannotReadIsNoUsedBank() {
    BurnSession s;
    s.emulator->Faults().OverProgramOtpBits(0x20, 0x01); // the bank-1 byte reads back wrong
    FaultMatch bank2Read;
    bank2Read.family = CommandFamily::RegRead8;
    bank2Read.otpAddress = 0x40;
    s.emulator->Faults().FailWhere(bank2Read);
    const BurnReport report = s.Burn();
    QCOMPARE(report.text, QString("Read OTP Fail!"));
    QCOMPARE(report.step, 3);
    QVERIFY(s.ProgrammedAddresses().isEmpty());
}

// Writes of the OTP address register naming byte 0 or 2 that the chip acknowledges and drops, three or
// six in a row, after each count of such writes that went through: the address read back at each step
// of a bit-field write and the merge read held against the snapshot keep every read and write from
// reaching the byte latched before (the checksum into byte 0, byte 0 left 0xFF), so no pulse programs a
// byte with what the burn does not mean, and an OK comes only with the whole chip right.
void OtpBurnEngineTest::droppedAddressWritesNeverProgramAnotherByte_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("skip");
    QTest::addColumn<int>("drops");
    for (int address : {0x00, 0x02}) {
        for (int drops : {3, 6}) {
            for (int skip = 0; skip < 8; ++skip)
                QTest::addRow("byte %d, %d dropped after %d", address, drops, skip)
                    << address << skip << drops;
        }
    }
}

void OtpBurnEngineTest::droppedAddressWritesNeverProgramAnotherByte() {
    QFETCH(int, address);
    QFETCH(int, skip);
    QFETCH(int, drops);
    BurnSession s;
    s.emulator->Faults().DropRegisterWrites(0x01, uint8_t(address), skip, drops);
    const BurnReport report = s.Burn();
    const QString stray = StrayPulse(s.emulator->OtpEvents());
    QVERIFY2(stray.isEmpty(), qPrintable(stray));
    if (report.text == "Write OTP OK!") {
        const QString wrong = WrongByte(s.emulator->Otp(), report.bank);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
}

// Three equal misreads in a row of byte 0 (the I2C bit read as 0) or byte 2 (read protection read as 0),
// at each read of the byte in turn: reads that agree on what the snapshot says the chip did not hold
// program nothing, and an OK comes only with the whole chip right.
void OtpBurnEngineTest::threeEqualMisreadsAtAMergeProgramNothing_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("nth");
    for (int nth = 1; nth <= 10; ++nth) {
        QTest::addRow("byte 0 from read %d", nth) << 0x00 << 0x08 << nth;
        QTest::addRow("byte 2 from read %d", nth) << 0x02 << 0x80 << nth;
    }
}

void OtpBurnEngineTest::threeEqualMisreadsAtAMergeProgramNothing() {
    QFETCH(int, address);
    QFETCH(int, mask);
    QFETCH(int, nth);
    BurnSession s;
    s.emulator->Faults().FlipNthOtpRead(uint8_t(address), uint8_t(mask), uint64_t(nth), 3);
    const BurnReport report = s.Burn();
    const QString stray = StrayPulse(s.emulator->OtpEvents());
    QVERIFY2(stray.isEmpty(), qPrintable(stray));
    QVERIFY(uint8_t(s.Otp(address)) & mask);
    if (report.text == "Write OTP OK!") {
        const QString wrong = WrongByte(s.emulator->Otp(), report.bank);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    } else {
        QCOMPARE(report.result, uint8_t(0));
    }
}

// One misread of the used-bank bit (byte 2 bit 4 read as 0, bank 2 in use) at the first read of the
// whole chip: the bank is chosen from the confirmed snapshot, so the fresh chip gets bank 1 and the
// spare bank stays blank.
void OtpBurnEngineTest::oneMisreadOfTheUsedBankBitKeepsBank1() {
    BurnSession s;
    s.emulator->Faults().FlipNthOtpRead(0x02, 0x10, 1);
    const BurnReport report = s.Burn();
    QCOMPARE(s.emulator->FaultsFired().size(), size_t(1));
    QCOMPARE(report.text, QString("Write OTP OK!"));
    QCOMPARE(report.bank, 1);
    QCOMPARE(HexOf(s.emulator->Otp()), HexOf(ChipAfterBurn(true, true)));
}

// A program pulse that writes its own byte right and also changes another one (program disturb of a
// neighbour, a double select through one address line): every byte verifies as it is written, so only
// the whole chip read at the end finds the other byte, and the burn fails naming it. A disturbed bit of
// a byte still to be written is found at that byte's own verify, and the image moves to bank 2; a bit
// the byte clears anyway does no harm. Pulses 1..48 write bank 1, 49 the checksum, 50 the reload-default
// bit (the used-bank field already names bank 1 and gets none).
void OtpBurnEngineTest::pulseThatAlsoChangesAnotherByte_data() {
    QTest::addColumn<bool>("disturb");
    QTest::addColumn<int>("pulse");
    QTest::addColumn<int>("parameter"); // disturb: the distance; double select: the address bit
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("other"); // the byte changed beside the pulse's own
    QTest::addColumn<int>("found"); // what it holds then
    QTest::addColumn<int>("bank");  // 0: the burn fails
    QTest::newRow("disturb of the bank 2 checksum") << true << 1 << -1 << 0x80 << 0x0F << 0x7F << 0;
    QTest::newRow("disturb of a written byte")
        << true << 8 << -1 << 0x01 << 0x16 << (DemoBurnValue(6) & 0xFE) << 0;
    QTest::newRow("disturb of bank 2") << true << 48 << 1 << 0x04 << 0x40 << 0xFB << 0;
    QTest::newRow("double select into bank 2") << false << 1 << 6 << 0 << 0x50 << int(DemoBurnValue(0)) << 0;
    QTest::newRow("double select of a written byte")
        << false << 49 << 4 << 0 << 0x1E << (DemoBurnValue(14) & DemoBurnChecksum()) << 0;
    QTest::newRow("double select of byte 2") << false << 50 << 1 << 0 << 0x02 << 0xF0 << 0;
    QTest::newRow("disturb of the next byte: its verify moves to bank 2")
        << true << 1 << 1 << 0x08 << 0x11 << (DemoBurnValue(1) & 0xF7) << 2;
    QTest::newRow("disturb of a bit the next byte clears") << true << 1 << 1 << 0x01 << 0x11 << -1 << 1;
}

void OtpBurnEngineTest::pulseThatAlsoChangesAnotherByte() {
    QFETCH(bool, disturb);
    QFETCH(int, pulse);
    QFETCH(int, parameter);
    QFETCH(int, mask);
    QFETCH(int, other);
    QFETCH(int, found);
    QFETCH(int, bank);
    BurnSession s;
    LogListener log;
    QVERIFY(log.Bound());
    if (disturb)
        s.emulator->Faults().DisturbOnProgram(uint64_t(pulse), parameter, uint8_t(mask));
    else
        s.emulator->Faults().DoubleSelectOnProgram(uint64_t(pulse), uint8_t(parameter));
    const BurnReport report = s.Burn();
    QCOMPARE(s.emulator->FaultsFired().size(), size_t(1));
    if (bank == 0) {
        const QString text =
            QString::asprintf("Verify OTP Fail, Address=0x%02X, Expected=0x%02X, Found=0x%02X", other,
                              uint8_t(ChipAfterBurn(true, true).at(other)), found);
        QCOMPARE(report.text, text);
        QCOMPARE(report.result, uint8_t(0));
        QCOMPARE(report.step, 9);
        QVERIFY(report.mismatch);
        QCOMPARE(int(report.mismatch->address), other);
        QVERIFY(log.Has("Burn OTP Fail, Step=9: " + text));
        // The burn wrote what it means, once, and nothing more: the chip differs in the other byte only.
        QByteArray want = ChipAfterBurn(true, true);
        want[other] = static_cast<char>(found);
        QCOMPARE(HexOf(s.emulator->Otp()), HexOf(want));
        return;
    }
    QCOMPARE(report.text, QString("Write OTP OK!"));
    QCOMPARE(report.bank, bank);
    const QString wrong = WrongByte(s.emulator->Otp(), bank);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    if (bank == 1) {
        QCOMPARE(HexOf(s.emulator->Otp()), HexOf(ChipAfterBurn(true, true)));
    } else {
        QVERIFY(report.mismatch);
        QCOMPARE(int(report.mismatch->address), other);
        QCOMPARE(int(report.mismatch->found), found);
        QCOMPARE(s.Otp(0x12), uint8_t(0xFF)); // bank 1 stopped at the byte that did not take
    }
}

// The chip stops answering (its supply lost for good) in the middle of bank 1: the bank fails through
// its reads and writes, and the retry finds no chip before it reads bank 1 again, so no command names a
// byte of bank 2 and the burn ends with the read failure.
void OtpBurnEngineTest::chipThatStopsAnsweringInBank1SpendsNoSpareBank() {
    BurnSession s;
    // Where bank 1's tenth byte is written, found by a burn of a clean chip before.
    const uint64_t start = s.Mark();
    QCOMPARE(s.Burn().text, QString("Write OTP OK!"));
    uint64_t tenth = 0;
    for (const OtpEvent& e : s.emulator->OtpEvents()) {
        if (e.address == 0x19)
            tenth = e.seq;
    }
    QVERIFY(tenth > start);
    s.emulator->InsertChip();
    s.emulator->Faults().SupplyDropAfter(tenth - start + 1, 1000000);
    LogListener log;
    QVERIFY(log.Bound());
    log.StartReader(); // the chip probe's lines come in a burst
    const uint64_t mark = s.Mark();
    const BurnReport report = s.Burn();
    QCOMPARE(report.text, QString("Read OTP Fail!"));
    QCOMPARE(report.result, uint8_t(0));
    QCOMPARE(report.step, kOtpBurnRetryStep);
    QCOMPARE(report.causeStep, 5);
    QTRY_VERIFY(log.Has("Burn OTP Fail, Step=100, After Step=5: Read OTP Fail!"));
    QCOMPARE(s.ProgrammedAddresses().size(), 10);
    QCOMPARE(s.ProgrammedAddresses().back(), 0x19);
    // No write of the OTP address register named a byte of bank 2 or the bank-2 checksum.
    for (const CommandRecord& r : s.Since(mark)) {
        if (r.family == CommandFamily::RegWrite8 && r.cdb[6] == 0x01) {
            const int address = uint8_t(r.out.at(0));
            QVERIFY2(address != 0x0F && (address < 0x40 || address >= 0x70),
                     qPrintable(QString::asprintf("OTP address 0x%02X sent", address)));
        }
    }
    for (int a = 0x40; a < 0x70; ++a)
        QCOMPARE(s.Otp(a), uint8_t(0xFF));
}

// A chip whose bank 1 is active and bank 2 used, with bank 1 chosen by hand: the bank gets the same
// writable check as the automatic choice, so nothing is written over it and the chip works as before.
void OtpBurnEngineTest::manualBankOverAUsedBankIsRefused() {
    BurnSession s;
    QByteArray otp = ChipAfterBurn(true, true);
    for (int i = 0; i < kDemoTableRows; ++i)
        otp[0x40 + i] = static_cast<char>(0x11 * (i % 15));
    ChipSetup setup;
    setup.otp = otp;
    s.emulator->InsertChip(setup);
    for (int i = 0; i < kDemoTableRows; ++i)
        Parameters().otp_grid->SetCell(1, i + 1,
                                       QString::asprintf("0x%02X", uint8_t(DemoBurnValue(i) ^ 0x24)));
    BankSelection selection = BurnSession::Auto();
    selection.automatic = false;
    selection.itemIndex = 1;
    const BurnReport report = s.Burn(selection);
    QCOMPARE(report.result, uint8_t(0));
    QCOMPARE(report.text, QString("No Available Bank, All Banks Are Used!"));
    QCOMPARE(report.step, 4);
    QVERIFY(s.ProgrammedAddresses().isEmpty());
    QCOMPARE(HexOf(s.emulator->Otp()), HexOf(otp));
}

void OtpBurnEngineTest::manualBankChoice_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("bank1Code");
    QTest::addColumn<int>("fullBank"); // 0: both banks blank
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bank");
    QTest::newRow("code 1: bank 1") << 1 << 1 << 0 << "Write OTP OK!" << 1;
    QTest::newRow("code 0: bank 2") << 0 << 1 << 0 << "Write OTP OK!" << 2;
    QTest::newRow("code 0, bank 2 full: refused, bank 1 named")
        << 0 << 1 << 2 << "Bank 2 cannot take the image; Auto would use bank 1." << 0;
    QTest::newRow("code 1, bank 1 full: refused, bank 2 named")
        << 1 << 1 << 1 << "Bank 1 cannot take the image; Auto would use bank 2." << 0;
    QTest::newRow("both full: every bank used")
        << 1 << 1 << 3 << "No Available Bank, All Banks Are Used!" << 0;
    QTest::newRow("code 2: the field's lower code wins") << 2 << 1 << 0 << "Write OTP OK!" << 1;
    QTest::newRow("code 1 with bank codes 5 and 0") << 1 << 5 << 0 << "Bank code 1 names no bank." << 0;
}

void OtpBurnEngineTest::manualBankChoice() {
    QFETCH(int, code);
    QFETCH(int, bank1Code);
    QFETCH(int, fullBank);
    QFETCH(QString, text);
    QFETCH(int, bank);
    BurnSession s;
    if (fullBank & 1)
        s.emulator->Faults().StuckOtpBits(0x3F, 0xFF, false);
    if (fullBank & 2)
        s.emulator->Faults().StuckOtpBits(0x6F, 0xFF, false);
    BankSelection selection = BurnSession::Auto();
    selection.automatic = false;
    selection.itemIndex = code;
    OtpBankGeometry geometry = BankGeometryFromDefinitions(Parameters().MaxOtpAddress);
    geometry.bank1Code = bank1Code;
    OtpChipAccess chip(ChipProbeSettingsOf(Config(), Device(), Chip()));
    const BurnReport report = BurnOtp(s.Image(), geometry, selection, kDemoPart, chip);
    QCOMPARE(report.text, text);
    QCOMPARE(report.bank, bank);
    if (bank != 0)
        CompareBank(s, bank == 1 ? 0x10 : 0x40);
    else
        QVERIFY(s.ProgrammedAddresses().isEmpty());
}

void OtpBurnEngineTest::noWritableBankRefuses_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("text");
    QTest::newRow("selector enabled")
        << true
        << "No Available Bank, If You Still Want To Use This Chip, Please Manual "
           "Select A Bank Number.";
    QTest::newRow("selector disabled") << false << "No Available Bank, All Banks Are Used!";
}

void OtpBurnEngineTest::noWritableBankRefuses() {
    QFETCH(bool, enabled);
    QFETCH(QString, text);
    BurnSession s;
    s.emulator->Faults().StuckOtpBits(0x10, 0xFF, false);
    s.emulator->Faults().StuckOtpBits(0x40, 0xFF, false);
    BankSelection selection = BurnSession::Auto();
    selection.selectorEnabled = enabled;
    const BurnReport report = s.Burn(selection);
    QCOMPARE(report.text, text);
    QCOMPARE(report.step, 3);
    QVERIFY(s.ProgrammedAddresses().isEmpty());
}

void OtpBurnEngineTest::isBankWritable_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("failRead");
    QTest::addColumn<bool>("writable");
    QTest::newRow("blank takes anything") << 0xFF << "0x15" << false << true;
    QTest::newRow("0x0F takes 0x05") << 0x0F << "0x05" << false << true;
    QTest::newRow("0x0F takes 0x0F") << 0x0F << "0x0F" << false << true;
    QTest::newRow("0x0F refuses 0x15") << 0x0F << "0x15" << false << false;
    QTest::newRow("failed read") << 0xFF << "0x15" << true << false;
}

void OtpBurnEngineTest::isBankWritable() {
    QFETCH(int, stored);
    QFETCH(QString, value);
    QFETCH(bool, failRead);
    QFETCH(bool, writable);
    BurnSession s;
    StringGridModel& grid = *Parameters().otp_grid;
    grid.SetCell(1, 3, value);
    if (stored != 0xFF)
        s.emulator->Faults().StuckOtpBits(0x42, uint8_t(~stored), false);
    if (failRead) {
        FaultMatch match;
        match.family = CommandFamily::RegRead8;
        match.otpAddress = 0x42;
        s.emulator->Faults().FailWhere(match);
    }
    const ParameterImage image = ParameterImage::FromGridColumn(grid, 1);
    OtpChipAccess chip(ChipProbeSettingsOf(Config(), Device(), Chip()));
    QCOMPARE(IsBankWritable(2, image, BankGeometryFromDefinitions(Parameters().MaxOtpAddress), chip),
             writable);
    QVERIFY(IsBankWritable(1, image, BankGeometryFromDefinitions(Parameters().MaxOtpAddress), chip));
}

void OtpBurnEngineTest::maxOtpAddress_data() {
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("checksum");
    QTest::addColumn<int>("bank2");
    QTest::addColumn<uint32_t>("max");
    QTest::newRow("checksum inside bank 1's window") << 0x10 << 0x30 << 0x20 << 0x40 << 0x71u;
    QTest::newRow("checksum at the window's start") << 0x10 << 0x30 << 0x10 << 0x40 << 0x70u;
    QTest::newRow("window end wraps") << 0xF0 << 0x20 << 0xF8 << 0x40 << 0x60u;
}

void OtpBurnEngineTest::maxOtpAddress() {
    QFETCH(int, s);
    QFETCH(int, length);
    QFETCH(int, checksum);
    QFETCH(int, bank2);
    QFETCH(uint32_t, max);
    QCOMPARE(MaxOtpAddressOf(uint8_t(s), length, checksum, bank2), max);
}

void OtpBurnEngineTest::maxOtpAddressOfTheLoadedModel_data() {
    QTest::addColumn<uint32_t>("bank1OffsetAddress");
    QTest::addColumn<float>("length");
    QTest::addColumn<float>("checksum");
    QTest::addColumn<float>("bank2");
    QTest::addColumn<uint32_t>("max");
    QTest::newRow("checksum inside bank 1's window") << 0x80080010u << 48.0f << 32.0f << 64.0f << 0x71u;
    QTest::newRow("only the address's low byte counts") << 0x80081210u << 48.0f << 32.0f << 64.0f << 0x71u;
    QTest::newRow("checksum at the window's end") << 0x80080010u << 48.0f << 64.0f << 64.0f << 0x70u;
    QTest::newRow("defaults truncated toward zero") << 0x80080010u << 48.9f << 32.7f << 64.5f << 0x71u;
    QTest::newRow("window end wraps") << 0x800800F0u << 32.0f << 248.0f << 64.0f << 0x60u;
}

// The model's records, as loaded, give the limit; it goes where the caller says and nowhere else.
void OtpBurnEngineTest::maxOtpAddressOfTheLoadedModel() {
    QFETCH(uint32_t, bank1OffsetAddress);
    QFETCH(float, length);
    QFETCH(float, checksum);
    QFETCH(float, bank2);
    QFETCH(uint32_t, max);
    BurnSession s;
    Element("vTuningOTPBank1Offset").address = bank1OffsetAddress;
    Element("vTuningOTPBankLength").value = length;
    Element("aTuningCheckSumBank1").value = checksum;
    Element("vTuningOTPBank2Offset").value = bank2;
    Parameters().MaxOtpAddress = 0x1234;
    uint32_t limit = 0;
    UpdateMaxOtpAddress(limit);
    QCOMPARE(limit, max);
    QCOMPARE(Parameters().MaxOtpAddress, 0x1234u);
    QCOMPARE(BankGeometryFromDefinitions(limit).maxOtpAddress, max);
}

void OtpBurnEngineTest::icInfoCellsFoundByCaption() {
    StringGridModel info(2, 6);
    const QStringList captions = {"Part", "Version", "Map", "CheckSum:", "OTP Bank", "CheckSum:"};
    for (int r = 0; r < captions.size(); ++r)
        info.SetCell(0, r, captions[r]);
    BurnReport report;
    report.usedBankText = "2";
    report.checksumText = "A7";
    ShowBurnInIcInfo(info, report, "OTP Bank", "CheckSum");
    QCOMPARE(info.Cell(1, 4), QString("2"));
    QCOMPARE(info.Cell(1, 3), QString("A7"));
    QCOMPARE(info.Cell(1, 5), QString("A7"));
    QCOMPARE(info.Cell(1, 2), QString());

    StringGridModel untouched(2, 6);
    ShowBurnInIcInfo(untouched, BurnReport{}, "OTP Bank", "CheckSum");
    QCOMPARE(untouched.Cell(1, 4), QString());
}

// A burn that reaches the engine with no form before it (no supply check made for it) still pulses only
// at 7.5 V: the pulse path checks the board and switches it itself. With a board that refuses the switch,
// nothing is programmed.
void OtpBurnEngineTest::engineAloneSwitchesToTheProgrammingSupply() {
    for (const bool refused : {false, true}) {
        BurnSession s;
        s.emulator->SetTesterPresent(true);
        s.emulator->Tester().supply = TesterSupply::V12;
        FaultMatch toSeven;
        toSeven.family = CommandFamily::Supply;
        toSeven.supplyMode = 0x01;
        if (refused)
            s.emulator->Faults().FailWhere(toSeven);
        const BurnReport report = s.Burn();
        QCOMPARE(s.emulator->WrongSupplyPulses(), 0);
        QCOMPARE(report.result, uint8_t(refused ? 0 : 1));
        QCOMPARE(s.ProgrammedAddresses().isEmpty(), refused);
        QCOMPARE(s.emulator->Tester().supply, refused ? TesterSupply::V12 : TesterSupply::V7p5);
    }
}

QTEST_GUILESS_MAIN(OtpBurnEngineTest)
#include "tst_otp_burn_engine.moc"
