#include "base/base_state.h"
#include "base/program_log.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "demo_production_set.h"
#include "device/device_state.h"
#include "device/tester_board.h"
#include "fault_matches.h"
#include "identification_fixture.h"
#include "log_listener.h"
#include "parameters/parameters_state.h"
#include "parameters/production_burn.h"
#include "production_session.h"

#include <QTest>

// The production burn against the emulated demo chip behind the tester board: the model check against
// the INI slots, the set held against the model's burn table, bank choice, write and verify, used bank,
// checksum, read protection and I2C, the retry into bank 2, and the log lines it hands to the page.
class ProductionBurnTest : public QObject {
    Q_OBJECT
private slots:
    void freshChipPasses();
    void usedBankFieldOnBank2BurnsBank2();
    void usedBankFieldOnBank2WithBank2TakenWritesNothing();
    void setRowsNotMatchingTheBurnTableWriteNothing_data();
    void setRowsNotMatchingTheBurnTableWriteNothing();
    void badByteInBank1RetriesIntoBank2();
    void retryWithBank2TakenWritesNothingThere();
    void bank2CheckThatCannotReadIsNoUsedBank();
    void singleMisreadNeverFailsAGoodChip_data();
    void singleMisreadNeverFailsAGoodChip();
    void twoEqualMisreadsNeverSpendTheSpareBank_data();
    void twoEqualMisreadsNeverSpendTheSpareBank();
    void pulseThatChangesNoBitIsNotSent();
    void checksumByteTakenRetriesIntoBank2();
    void modelCheckFailures_data();
    void modelCheckFailures();
    void secondSlotMatches();
    void slotsPastNineteenAreNotScanned();
    void releaseVersionZeroOneSkipsTheChipsIcCode();
    void readProtectAndI2cOptions_data();
    void readProtectAndI2cOptions();
    void withoutTesterNoBoardSteps();
    void dataThatIsNoNumberFailsBeforeAnyWrite();
    void productionLoopOneStatusLinePerChip();
    void stepsFailingForGoodGiveOneVerdict_data();
    void stepsFailingForGoodGiveOneVerdict();
};

namespace {
QString Line(const ProductionLogEntry& e) {
    if (e.kind == ProductionLogEntry::Kind::Clear)
        return "clear";
    const char* meaning[] = {"info", "value", "problem", "pass", "fail"};
    return QString(meaning[static_cast<int>(e.meaning)]) + (e.newLine ? " | " : " + ") + e.text;
}

QStringList Lines(const ProductionBurnResult& r) {
    QStringList lines;
    for (const ProductionLogEntry& e : r.log)
        lines << Line(e);
    return lines;
}

// The whole OTP of a demo chip after a production burn into bank 1 that got as far as the checksum
// (or not) and cleared the I2C wait-bypass bit (or not).
QByteArray ChipAfter(bool checksum, bool i2cCleared) {
    QByteArray otp = ChipSetup().profile.FreshOtp();
    unsigned sum = 0;
    for (int i = 0; i < kDemoSetRows; ++i) {
        otp[0x10 + i] = static_cast<char>(DemoBurnValue(i));
        sum += DemoBurnValue(i);
    }
    if (checksum)
        otp[0x0E] = static_cast<char>(sum);
    if (i2cCleared)
        otp[0x00] = static_cast<char>(otp.at(0x00) & ~0x08);
    return otp;
}

QString Hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' '));
}

const QStringList kPassLines = {
    "clear",
    "info | Velmora Found.",
    "info | Check Bank...",
    "value + Done! Find Bank 1 Available.",
    "info | Check Used Bank...",
    "value + Done! Burn Bank 1.",
    "info | Write/Verify To OTP...",
    "value + Done!",
    "info | Update Used Bank...",
    "value + Done!",
    "info | Update CheckSum...",
    "value + Done!",
    "value | Skip Read Protect Handle!",
    "info | Update Disable I2C...",
    "value + Done!",
    "pass | PASS, Write OTP OK!",
};
} // namespace

void ProductionBurnTest::freshChipPasses() {
    ProductionSession s;
    const ProductionBurnResult r = s.Burn();
    QCOMPARE(Lines(r), kPassLines);
    QCOMPARE(r.result, uint8_t(1));
    QCOMPARE(r.bank, 1);
    QVERIFY(s.BankHoldsSet(0x10));
    QCOMPARE((s.Otp(0x02) >> 4) & 1, 1); // used bank: code 1
    QCOMPARE(s.Otp(0x00) & 0x08, 0);     // I2C wait bypass cleared
    QCOMPARE(s.LastOtpMode(), 0);
    // The supply went to 7.5 V for the write and off at the end.
    const auto& supply = s.emulator->SupplyHistory();
    QVERIFY(supply.size() >= 2);
    QCOMPARE(supply.back().after, TesterSupply::Off);
}

void ProductionBurnTest::usedBankFieldOnBank2BurnsBank2() {
    ProductionSession s;
    s.InsertChipWith({{0x02, 0xE1}}); // aOTPBank (bit 4) already 0: bank 2 in use
    const ProductionBurnResult r = s.Burn();
    QVERIFY(Lines(r).contains("value + Done! Burn Bank 2."));
    QCOMPARE(r.status, QString("PASS, Write OTP OK!"));
    QCOMPARE(r.bank, 2);
    QVERIFY(s.BankHoldsSet(0x40));
    QCOMPARE(s.Otp(0x10), uint8_t(0xFF));
}

void ProductionBurnTest::usedBankFieldOnBank2WithBank2TakenWritesNothing() {
    ProductionSession s;
    s.InsertChipWith({{0x02, 0xE1}, {0x45, 0x00}});
    const uint64_t mark = s.emulator->Log().Mark();
    const ProductionBurnResult r = s.Burn();
    QCOMPARE(r.result, uint8_t(0));
    // No bank picked by hand would help: the used-bank field has moved on to bank 2.
    QCOMPARE(r.status, QString("No bank is available: bank 2 is in use and cannot take the set."));
    QCOMPARE(Lines(r).last(), "fail | " + r.status);
    QVERIFY(!r.anyOtpWrite);
    QCOMPARE(s.OtpDataWrites(mark), 0);
    QVERIFY(s.emulator->OtpEvents().empty());
    QCOMPARE(s.LastOtpMode(), 0);
}

void ProductionBurnTest::setRowsNotMatchingTheBurnTableWriteNothing_data() {
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("status");
    QTest::newRow("two rows swapped") << 0 << "Set Table Not Match XML Burn Table![Row 3]";
    QTest::newRow("one row short") << 1 << "Set Table Not Match XML Burn Table! (Set 47 Rows, XML 48 Rows)";
    QTest::newRow("one row more") << 2 << "Set Table Not Match XML Burn Table! (Set 49 Rows, XML 48 Rows)";
    QTest::newRow("address no spec") << 3 << "Set Table Not Match XML Burn Table![Row 1]";
    QTest::newRow("last DATA missing")
        << 4 << "Set Table Not Match XML Burn Table! (Set 47 Rows, XML 48 Rows)";
}

void ProductionBurnTest::setRowsNotMatchingTheBurnTableWriteNothing() {
    QFETCH(int, change);
    QFETCH(QString, status);
    ProductionSession s;
    switch (change) {
    case 0:
        s.input.addresses.swapItemsAt(2, 3);
        s.input.data.swapItemsAt(2, 3);
        break;
    case 1:
        s.input.addresses.removeLast();
        s.input.data.removeLast();
        break;
    case 2:
        s.input.addresses << "TUNE70,8008_0070,1[7:0]h";
        s.input.data << "0x00";
        break;
    case 3:
        s.input.addresses[0] = "TUNE40";
        break;
    case 4:
        s.input.data.removeLast();
        break;
    }
    const uint64_t mark = s.emulator->Log().Mark();
    const ProductionBurnResult r = s.Burn();
    QCOMPARE(r.result, uint8_t(0));
    QCOMPARE(r.status, status);
    QCOMPARE(r.modelCode, uint8_t(0));
    QCOMPARE(Lines(r), QStringList({"clear", "info | Velmora Found.", "fail | " + status}));
    QVERIFY(!r.anyOtpWrite);
    QCOMPARE(s.OtpDataWrites(mark), 0);
    QVERIFY(s.emulator->OtpEvents().empty());
    // Not even the bank check read the tuning area.
    for (const CommandRecord& rec : s.emulator->Log().RegisterWrites(0x01))
        QVERIFY2(rec.seq < mark || static_cast<uint8_t>(rec.out.at(0)) < 0x10, "a tuning byte was addressed");
    QCOMPARE(s.LastOtpMode(), 0);
}

void ProductionBurnTest::badByteInBank1RetriesIntoBank2() {
    ProductionSession s;
    s.emulator->Faults().StuckOtpBits(0x15, 0x01, true); // bank 1 row 5 keeps bit 0 at 1
    const uint8_t want = DemoBurnValue(5);
    QVERIFY((want & 0x01) == 0);
    const ProductionBurnResult r = s.Burn();
    const QStringList lines = Lines(r);
    QVERIFY(lines.contains("problem + Verify - Compare Error"));
    QVERIFY(lines.contains("problem | Retry Next Bank!"));
    QCOMPARE(lines.count("info | Write/Verify To OTP..."), 2);
    QCOMPARE(r.status, QString("PASS, Write OTP OK!"));
    QCOMPARE(r.bank, 2);
    QVERIFY(s.BankHoldsSet(0x40));
    QCOMPARE((s.Otp(0x02) >> 4) & 1, 0);
}

void ProductionBurnTest::retryWithBank2TakenWritesNothingThere() {
    ProductionSession s;
    s.InsertChipWith({{0x45, 0x00}});
    s.emulator->Faults().StuckOtpBits(0x15, 0x01, true);
    const ProductionBurnResult r = s.Burn();
    QCOMPARE(r.status, QString("Fail, No Bank Available!"));
    QCOMPARE(Lines(r).last(), QString("fail | Fail, No Bank Available!"));
    for (const OtpEvent& e : s.emulator->OtpEvents())
        QVERIFY2(e.address < 0x40, qPrintable(QString::asprintf("bank 2 byte 0x%02X written", e.address)));
    QCOMPARE(s.LastOtpMode(), 0);
}

// A chip whose bank-2 byte cannot be read (a link or supply gone there): the whole-chip snapshot before
// the first write fails and is told as that failure, not as a used bank; nothing is written.
void ProductionBurnTest::bank2CheckThatCannotReadIsNoUsedBank() {
    ProductionSession s;
    s.emulator->Faults().StuckOtpBits(0x15, 0x01, true);
    FaultMatch bank2Read;
    bank2Read.family = CommandFamily::RegRead8;
    bank2Read.otpAddress = 0x40;
    s.emulator->Faults().FailWhere(bank2Read);
    const ProductionBurnResult r = s.Burn();
    QCOMPARE(r.status, QString("Read OTP Fail!"));
    QCOMPARE(r.step, 3);
    QCOMPARE(Lines(r).last(), QString("fail | Read OTP Fail!"));
    QVERIFY(s.emulator->OtpEvents().empty());
}

// One read gone wrong, in any one bit, at each read a production burn of a fresh chip makes of byte 0
// (I2C wait bypass), byte 2 (used bank, read protection), byte 3 (never written), the bank-1 checksum byte
// and the first bank byte: a verify's read that differs is cleared by the four reads after it, so every chip
// passes in bank 1 holding the set; no misread programs a bit or fails the good chip.
void ProductionBurnTest::singleMisreadNeverFailsAGoodChip_data() {
    QTest::addColumn<int>("address");
    for (int address : {0x00, 0x02, 0x03, 0x0E, 0x10})
        QTest::addRow("byte 0x%02X", address) << address;
}

void ProductionBurnTest::singleMisreadNeverFailsAGoodChip() {
    QFETCH(int, address);
    int burns = 0;
    for (uint64_t nth = 1;; ++nth) {
        bool fired = true;
        for (int bit = 0; bit < 8 && fired; ++bit) {
            ProductionSession s;
            s.emulator->Faults().FlipNthOtpRead(uint8_t(address), uint8_t(1u << bit), nth);
            const ProductionBurnResult r = s.Burn();
            fired = !s.emulator->FaultsFired().empty();
            if (!fired)
                break;
            ++burns;
            const QString where = QString::asprintf("read %d, bit %d: ", int(nth), bit);
            QVERIFY2(r.status == "PASS, Write OTP OK!", qPrintable(where + r.status));
            QCOMPARE(r.bank, 1);
            QCOMPARE(Hex(s.otpAtSwitchOff), Hex(ChipAfter(true, true)));
            QCOMPARE(r.verify.differencesConfirmed, 0);
        }
        if (!fired)
            break;
    }
    QVERIFY(burns >= 3 * 8); // the snapshot's two reads and the final verify at least
}

// Two equal misreads in a row, from each read a production burn of a fresh chip makes of byte 2 (the
// used-bank bit read as 0), of the first bank-1 byte (bit 0 read as 0: taken at the snapshot, a compare
// error at its verify) or of the bank-1 checksum byte: a move into bank 2 is read afresh before it is
// made, so no chip gets a byte of bank 2, its checksum or the used-bank bit, and a chip that passes holds
// the set in bank 1.
void ProductionBurnTest::twoEqualMisreadsNeverSpendTheSpareBank_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("mask");
    QTest::newRow("used-bank bit") << 0x02 << 0x10;
    QTest::newRow("first bank-1 byte") << 0x10 << 0x01;
    QTest::newRow("bank-1 checksum") << 0x0E << 0x01;
}

void ProductionBurnTest::twoEqualMisreadsNeverSpendTheSpareBank() {
    QFETCH(int, address);
    QFETCH(int, mask);
    int burns = 0;
    int passed = 0;
    for (uint64_t nth = 1;; ++nth) {
        ProductionSession s;
        s.emulator->Faults().FlipNthOtpRead(uint8_t(address), uint8_t(mask), nth, 2);
        const ProductionBurnResult r = s.Burn();
        if (s.emulator->FaultsFired().empty())
            break;
        ++burns;
        const QString where = QString::asprintf("from read %d: ", int(nth));
        for (const OtpEvent& e : s.emulator->OtpEvents()) {
            const bool spare = e.address == 0x0F || (e.address >= 0x40 && e.address < 0x40 + kDemoSetRows) ||
                               (e.address == 0x02 && !(e.data & 0x10));
            QVERIFY2(!spare, qPrintable(where + QString::asprintf("OTP 0x%02X programmed with 0x%02X",
                                                                  e.address, e.data)));
        }
        QVERIFY2(r.bank != 2, qPrintable(where + r.status));
        if (r.result == 1) {
            ++passed;
            QCOMPARE(Hex(s.otpAtSwitchOff), Hex(ChipAfter(true, true)));
        }
    }
    QVERIFY(burns >= 3);
    qInfo("%d chips, %d passed", burns, passed);
}

// The program pulses of a production burn of a fresh chip, as the command log shows them: the used-bank
// field already names bank 1, so it gets none, and is only read back.
void ProductionBurnTest::pulseThatChangesNoBitIsNotSent() {
    ProductionSession s;
    const uint64_t mark = s.emulator->Log().Mark();
    const ProductionBurnResult r = s.Burn();
    QCOMPARE(r.status, QString("PASS, Write OTP OK!"));
    QCOMPARE(r.verify.pulsesSkipped, 1);
    QList<QPair<int, int>> pulses;
    int latched = -1;
    for (const CommandRecord& c : s.emulator->Log().Since(mark)) {
        if (c.family != CommandFamily::RegWrite8)
            continue;
        if (c.cdb[6] == 0x01)
            latched = uint8_t(c.out.at(0));
        else if (c.cdb[6] == 0x02)
            pulses << qMakePair(latched, int(uint8_t(c.out.at(0))));
    }
    QList<QPair<int, int>> expected;
    unsigned sum = 0;
    for (int i = 0; i < kDemoSetRows; ++i) {
        expected << qMakePair(0x10 + i, int(DemoBurnValue(i)));
        sum += DemoBurnValue(i);
    }
    expected << qMakePair(0x0E, int(uint8_t(sum))) << qMakePair(0x00, 0xF7); // the I2C wait bypass alone
    QCOMPARE(pulses, expected);
    QCOMPARE(Hex(s.otpAtSwitchOff), Hex(ChipAfter(true, true)));
}

void ProductionBurnTest::checksumByteTakenRetriesIntoBank2() {
    ProductionSession s;
    s.InsertChipWith({{0x0E, 0x00}});
    const ProductionBurnResult r = s.Burn();
    const QStringList lines = Lines(r);
    const int retry = lines.indexOf("problem | Retry Next Bank!");
    QVERIFY(retry > 0);
    QCOMPARE(lines[retry - 1], QString("info | Update CheckSum..."));
    QCOMPARE(r.status, QString("PASS, Write OTP OK!"));
    QVERIFY(s.BankHoldsSet(0x40));
}

void ProductionBurnTest::modelCheckFailures_data() {
    QTest::addColumn<QString>("iniKey");
    QTest::addColumn<QString>("iniValue");
    QTest::addColumn<int>("setChange");
    QTest::addColumn<int>("chipChange");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("status");
    QTest::newRow("first slot empty") << "PART_NUM00"
                                      << "" << 0 << 0 << 7 << "No Available XML File!";
    QTest::newRow("DEF file missing") << "DEF_FILE00"
                                      << "NONE_DEF.xml" << 0 << 0 << 7 << "No Available XML File!";
    QTest::newRow("chip version not listed") << "CHIP_VER00"
                                             << "13" << 0 << 0 << 6 << "Chip Version Not Match!";
    QTest::newRow("slot part number")
        << "PART_NUM00"
        << "4D22" << 0 << 0 << 8 << "Part Number Not Match! Set 4D21, Chip 4D21, INI Model 4D22.";
    QTest::newRow("slot IC code") << "IC_CODE00"
                                  << "7" << 0 << 0 << 9 << "IC Code Not Match!";
    QTest::newRow("DEF checksum") << "DEF_CS00"
                                  << "0x1234" << 0 << 0 << 10 << "XML File Checksum Not Match!";
    QTest::newRow("set part number") << ""
                                     << "" << 1 << 0 << 8 << "Part Number Not Match! Set 4D22, Chip 4D21.";
    QTest::newRow("set IC code") << ""
                                 << "" << 2 << 0 << 9 << "IC Code Not Match!";
    QTest::newRow("set chip version") << ""
                                      << "" << 3 << 0 << 6 << "Chip Version Not Match!";
    QTest::newRow("chip of another model")
        << ""
        << "" << 0 << 1 << 8 << "Part Number Not Match! Set 4D21, Chip 5A5A, INI Model 4D21.";
    QTest::newRow("no chip") << ""
                             << "" << 0 << 2 << 1 << "No IC Or Chip Version Not Match!";
}

void ProductionBurnTest::modelCheckFailures() {
    QFETCH(QString, iniKey);
    QFETCH(QString, iniValue);
    QFETCH(int, setChange);
    QFETCH(int, chipChange);
    QFETCH(int, code);
    QFETCH(QString, status);
    ProductionSession s;
    if (!iniKey.isEmpty())
        s.SetIniKey("MODEL", iniKey, iniValue);
    if (setChange == 1)
        s.input.icNum = "4D22";
    if (setChange == 2)
        s.input.icCode = "7";
    if (setChange == 3)
        s.input.chipVersion = "3";
    if (chipChange == 1) {
        ChipSetup other;
        other.partNumber = 0x5A5A;
        s.emulator->InsertChip(other);
    }
    if (chipChange == 2)
        s.emulator->Faults().NoChip();
    const uint64_t mark = s.emulator->Log().Mark();
    const ProductionBurnResult r = s.Burn();
    QCOMPARE(int(r.modelCode), code);
    QCOMPARE(r.status, status);
    QCOMPARE(Lines(r).last(), "fail | " + status);
    QVERIFY(!r.anyOtpWrite);
    QCOMPARE(s.OtpDataWrites(mark), 0);
}

void ProductionBurnTest::secondSlotMatches() {
    ProductionSession s;
    // Slot 00 names another part with the same DEF file; slot 01 is the demo model.
    const QStringList keys = {"DEF_FILE", "DEF_CS",   "XML_FILE", "XML_CS",
                              "PART_NUM", "CHIP_VER", "IC_CODE",  "ALIAS"};
    for (const QString& key : keys)
        s.SetIniKey("MODEL", key + "01", s.IniKey("MODEL", key + "00"));
    s.SetIniKey("MODEL", "PART_NUM00", "4D22");
    const ProductionBurnResult r = s.Burn();
    QCOMPARE(r.status, QString("PASS, Write OTP OK!"));
    QVERIFY(s.BankHoldsSet(0x10));
}

void ProductionBurnTest::slotsPastNineteenAreNotScanned() {
    ProductionSession s;
    // Slots 00..19 name another part; a slot 20 with the demo model lies outside the INI format.
    QStringList slot20;
    const QStringList keys = {"DEF_FILE", "DEF_CS",   "XML_FILE", "XML_CS",
                              "PART_NUM", "CHIP_VER", "IC_CODE",  "ALIAS"};
    for (const QString& key : keys)
        slot20 << key + "20=" + s.IniKey("MODEL", key + "00");
    for (int slot = 0; slot < 20; ++slot) {
        for (const QString& key : keys)
            s.SetIniKey("MODEL", key + QString::asprintf("%02d", slot), s.IniKey("MODEL", key + "00"));
        s.SetIniKey("MODEL", QString::asprintf("PART_NUM%02d", slot), "4D22");
    }
    s.AddIniLinesAfter("ALIAS19=", slot20);
    QCOMPARE(s.IniKey("MODEL", "PART_NUM20"), QString("4D21"));
    const ProductionBurnResult r = s.Burn();
    QCOMPARE(r.status, QString("Part Number Not Match! Set 4D21, Chip 4D21, INI Model 4D22."));
    QVERIFY(!r.anyOtpWrite);
}

void ProductionBurnTest::releaseVersionZeroOneSkipsTheChipsIcCode() {
    {
        ProductionSession s;
        ChipSetup odd;
        odd.icCode = 7;
        s.emulator->InsertChip(odd);
        s.input.releaseVersion = "0.1";
        QCOMPARE(s.Burn().status, QString("PASS, Write OTP OK!"));
    }
    {
        // The set's own ICCode is still held against the slot.
        ProductionSession s;
        s.input.releaseVersion = "0.1";
        s.input.icCode = "7";
        QCOMPARE(s.Burn().status, QString("IC Code Not Match!"));
    }
}

void ProductionBurnTest::readProtectAndI2cOptions_data() {
    QTest::addColumn<int>("closeReadProtect");
    QTest::addColumn<int>("enableI2c");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("close read protect") << 1 << 0
                                        << QStringList{"info | Update Read Protect...", "value + Done!",
                                                       "info | Update Disable I2C...", "value + Done!"};
    QTest::newRow("keep I2C") << 0 << 1
                              << QStringList{"value | Skip Read Protect Handle!", "info | Skip Disable I2C!"};
}

void ProductionBurnTest::readProtectAndI2cOptions() {
    QFETCH(int, closeReadProtect);
    QFETCH(int, enableI2c);
    QFETCH(QStringList, lines);
    ProductionSession s;
    s.input.closeReadProtect = static_cast<uint8_t>(closeReadProtect);
    s.input.enableI2cAfterBurn = static_cast<uint8_t>(enableI2c);
    const ProductionBurnResult r = s.Burn();
    const QStringList all = Lines(r);
    QCOMPARE(all.mid(all.size() - 1 - lines.size(), lines.size()), lines);
    QCOMPARE(r.status, QString("PASS, Write OTP OK!"));
    QCOMPARE(s.Otp(0x00) & 0x08, enableI2c ? 0x08 : 0x00);
}

void ProductionBurnTest::withoutTesterNoBoardSteps() {
    ProductionSession s;
    s.emulator->SetTesterPresent(false);
    const size_t supplyBefore = s.emulator->SupplyHistory().size();
    const ProductionBurnResult r = s.Burn();
    QCOMPARE(r.status, QString("PASS, Write OTP OK!"));
    QVERIFY(!Lines(r).contains("info | Velmora Found."));
    QCOMPARE(s.emulator->SupplyHistory().size(), supplyBefore);
}

void ProductionBurnTest::dataThatIsNoNumberFailsBeforeAnyWrite() {
    ProductionSession s;
    s.input.data[7] = "0xZZ";
    const uint64_t mark = s.emulator->Log().Mark();
    const ProductionBurnResult r = s.Burn();
    QCOMPARE(r.result, uint8_t(0));
    QCOMPARE(Lines(r).last().left(7), QString("fail | "));
    QVERIFY(!r.anyOtpWrite);
    QCOMPARE(s.OtpDataWrites(mark), 0);
    QCOMPARE(s.LastOtpMode(), 0);
}

void ProductionBurnTest::productionLoopOneStatusLinePerChip() {
    ProductionSession s;
    // Chip after chip: the switch-off at the end of each burn brings the next chip into the socket.
    s.emulator->SetChipSupplier([](int k) {
        ChipSetup setup;
        if (k == 2) {
            QByteArray otp = setup.profile.FreshOtp();
            otp[0x0E] = 0x00; // bank 1 checksum taken: the set goes to bank 2
            setup.otp = otp;
        }
        if (k == 3)
            setup.partNumber = 0x5A5A;
        if (k == 4) {
            QByteArray otp = setup.profile.FreshOtp();
            otp[0x11] = 0x00; // bank 1 taken
            otp[0x41] = 0x00; // and bank 2
            setup.otp = otp;
        }
        return setup;
    });
    const QStringList expected = {
        "PASS, Write OTP OK!",
        "PASS, Write OTP OK!",
        "PASS, Write OTP OK!",
        "Part Number Not Match! Set 4D21, Chip 5A5A, INI Model 4D21.",
        "No Available Bank, If You Still Want To Use This Chip, Please Manual Select "
        "A Bank Number.",
        "PASS, Write OTP OK!"};
    for (int chip = 0; chip < expected.size(); ++chip) {
        const ProductionBurnResult r = s.Burn();
        int statusLines = 0;
        for (const ProductionLogEntry& e : r.log)
            statusLines += e.meaning == LogMeaning::Pass || e.meaning == LogMeaning::Fail ? 1 : 0;
        QCOMPARE(statusLines, 1);
        QCOMPARE(r.status, expected[chip]);
        if (chip == 0 || chip == 1 || chip == 5)
            QVERIFY(ProductionSession::HoldsSet(s.otpAtSwitchOff, 0x10));
        if (chip == 2)
            QVERIFY(ProductionSession::HoldsSet(s.otpAtSwitchOff, 0x40));
    }
    QCOMPARE(s.emulator->Tester().chipsSupplied, int(expected.size()));
}

namespace {
// Steps of the burn that a test fails for good, one bit each.
enum FailingStep : int {
    kWriteOnlyExit = 1, // the first register write of the write-only exit
    kSupply12V = 2,     // the tester board's switch to 12 V that brings the chip into I2C mode
    kOtpMode = 4,       // every write of the OTP mode register
    kSupply7V5 = 8,     // the tester board's switch to 7.5 V
};

FaultMatch SupplyTo(uint8_t mode) {
    FaultMatch supply = FamilyOnly(CommandFamily::Supply);
    supply.supplyMode = mode;
    return supply;
}

void ArmForGood(QuadrelEmulator& emulator, int steps) {
    if (steps & kWriteOnlyExit)
        emulator.Faults().FailWhere(RegAt(CommandFamily::RegWrite8, 0x05), -1);
    if (steps & kSupply12V)
        emulator.Faults().FailWhere(SupplyTo(0x00), -1);
    if (steps & kOtpMode)
        emulator.Faults().FailWhere(RegAt(CommandFamily::RegWrite8, 0x80), -1);
    if (steps & kSupply7V5)
        emulator.Faults().FailWhere(SupplyTo(0x01), -1);
}
} // namespace

// Steps failing for good (every repeat too): the memo ends in one red line, FAIL, the first failed step by
// its short name, how many more, and the one thing to do with the chip, and none of the main window's step
// sentences; the verdict's log line names every failed step and fits the log's block.
void ProductionBurnTest::stepsFailingForGoodGiveOneVerdict_data() {
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("written"); // the burn gave the chip its pulses
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("logged");
    const QString setAside = "its OTP was written; set the chip aside.";
    const QString burnAgain =
        "nothing was burned; check the adapter and the tester board, then burn it again.";
    QTest::newRow("one step") << int(kWriteOnlyExit) << true << "FAIL, Write-only exit: " + setAside
                              << "Production Burn FAIL, Step=10, Failed Steps=Write-only exit: FAIL, "
                                 "Write-only exit: " +
                                     setAside;
    QTest::newRow("two steps") << int(kWriteOnlyExit | kSupply12V) << true
                               << "FAIL, 12 V supply, and 1 more: " + setAside
                               << "Production Burn FAIL, Step=10, Failed Steps=12 V supply; Write-only exit: "
                                  "FAIL, 12 V supply, and 1 more: " +
                                      setAside;
    QTest::newRow("three steps")
        << int(kOtpMode) << true << "FAIL, OTP bank test mode, and 2 more: " + setAside
        << "Production Burn FAIL, Step=10, Failed Steps=OTP bank test mode; OTP write "
           "mode; OTP idle mode: FAIL, OTP bank test mode, and 2 more: " +
               setAside;
    QTest::newRow("five steps")
        << int(kWriteOnlyExit | kSupply12V | kOtpMode) << true << "FAIL, 12 V supply, and 4 more: " + setAside
        << "Production Burn FAIL, Step=10, Failed Steps=12 V supply; Write-only exit; "
           "OTP bank test mode; OTP write mode; OTP idle mode: FAIL, 12 V supply, and 4 "
           "more: " +
               setAside;
    QTest::newRow("7.5 V switch") << int(kSupply7V5) << false << "FAIL, 7.5 V supply: " + burnAgain
                                  << "Production Burn FAIL, Step=5, Failed Steps=7.5 V supply: FAIL, 7.5 V "
                                     "supply: " +
                                         burnAgain;
    QTest::newRow("7.5 V switch after a failed step")
        << int(kWriteOnlyExit | kSupply7V5) << false << "FAIL, Write-only exit, and 1 more: " + burnAgain
        << "Production Burn FAIL, Step=5, Failed Steps=Write-only exit; 7.5 V supply: FAIL, Write-only exit, "
           "and 1 more: " +
               burnAgain;
}

void ProductionBurnTest::stepsFailingForGoodGiveOneVerdict() {
    QFETCH(int, steps);
    QFETCH(bool, written);
    QFETCH(QString, verdict);
    QFETCH(QString, logged);
    ProductionSession s;
    LogListener log;
    QVERIFY(log.Bound());
    log.StartReader();
    Config().BuzzerRelay = 0;
    ArmForGood(*s.emulator, steps);
    const ProductionBurnResult r = s.Burn();
    QCOMPARE(r.status, verdict);
    QCOMPARE(r.result, uint8_t(0));
    QCOMPARE(r.anyOtpWrite, written);
    // One status line, the verdict, and no step's sentence beside it.
    QCOMPARE(Lines(r).last(), "fail | " + verdict);
    for (const QString& line : Lines(r))
        QVERIFY2(!line.contains("failed:") && !line.contains("Set The Chip Aside"), qPrintable(line));
    QTRY_VERIFY2(log.Has(logged), qPrintable(log.Last(3).join('\n')));
    QVERIFY(logged.toLocal8Bit().size() < kLogBlockSize);
    // The chip the memo sends on to a new burn took no pulse; the one it sets aside holds the set.
    QCOMPARE(s.BankHoldsSet(0x10), written);
    if (!written)
        QCOMPARE(QString::fromLatin1(s.emulator->Otp().toHex(' ')),
                 QString::fromLatin1(ChipSetup().profile.FreshOtp().toHex(' ')));
    QCOMPARE(s.emulator->Tester().supply, TesterSupply::Off);
}

QTEST_GUILESS_MAIN(ProductionBurnTest)
#include "tst_production_burn.moc"
