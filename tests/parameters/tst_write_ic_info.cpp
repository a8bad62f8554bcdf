#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/device_state.h"
#include "identification_fixture.h"
#include "parameters/ic_info.h"
#include "parameters/parameters_state.h"
#include "parameters/write_ic_info.h"
#include "sync_test_util.h"
#include "write_ic_info_fixture.h"

#include <QTest>

// The IC information written back into the OTP of the emulated demo chip, field by field.
class WriteIcInfoTest : public QObject {
    Q_OBJECT
private slots:
    void unchangedComboValuesComplete();
    void changedStampsAreProgrammed();
    void pulseThatChangesNoBitIsNotSent();
    void fieldThatCannotBeProgrammedWritesNothing_data();
    void fieldThatCannotBeProgrammedWritesNothing();
    void fieldThatDoesNotReadBackFails();
    void usedBank_data();
    void usedBank();
    void otpSkipFieldIsPassedOver();
    void hourAboveTwentyThreeIsKept();
    void chipGoneFailsInPhaseOne();
    void missingPoolEntryNamesThePhase();
    void reloadBitAfterABurn_data();
    void reloadBitAfterABurn();
    void wholeChipIsVerifiedAtTheEnd_data();
    void wholeChipIsVerifiedAtTheEnd();
    void threeEqualMisreadsAtAMergeProgramNothing();
    void usedBankOnAutoIsNeverProgrammedFromAMisread();
    void replugDuringTheFinalReadFails();
};

namespace {
ControlState& ComboOf(const char* name) {
    return Pool(kPoolIcInformation).Combos[size_t(FindIcInfoEntry(Element(name)))];
}

QByteArray InfoBytes(IdentificationFixture& fixture) {
    return fixture.emulator->Otp().left(kInfoBytes);
}

// The OTP addresses that program pulses reached since the fixture's chip was inserted.
QList<int> PulsedAddresses(IdentificationFixture& fixture) {
    return PulsedAddresses(fixture.emulator->OtpEvents());
}
} // namespace

void WriteIcInfoTest::unchangedComboValuesComplete() {
    IdentificationFixture fixture;
    ReadDemoInfo(fixture);
    const QByteArray before = InfoBytes(fixture);
    QString text;
    QCOMPARE(WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip())), Success::Done);
    QCOMPARE(text, QString("Update Completed."));
    // The I2C modes are shown at their DEF defaults (bypass 0, time-out 0, reload 1): byte 0 takes them.
    QByteArray expected = before;
    expected[0] = char(0xF1);
    QCOMPARE(InfoBytes(fixture).toHex(), expected.toHex());
}

void WriteIcInfoTest::changedStampsAreProgrammed() {
    IdentificationFixture fixture;
    ReadDemoInfo(fixture);
    ComboOf("aOTPMapVersion").Select(0x3);
    ComboOf("DieXLocation").Select(0x10);
    ComboOf("DieYLocation").Select(0x24);
    ComboOf("TimeDay").Select(0x0A);
    ComboOf("TimeHour").Select(0x08);
    QString text;
    QCOMPARE(WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip())), Success::Done);
    QCOMPARE(text, QString("Update Completed."));
    QCOMPARE(InfoBytes(fixture).toHex(), QByteArray("3116f11024eae8"));
}

// The program pulses of a run with the combos as Read IC Info left them, as the command log shows them
// (the data written after the OTP address), each field alone: the values of all 1-bits the chip holds
// (map version 0xF, used bank 1 on Auto, read protect off, reload default 1) get none and are only read
// back; a value with a 0 is programmed even where the chip reads as holding it, since a bit read 0 every
// time while the chip holds 1 would otherwise stay wrong under "Update Completed.".
void WriteIcInfoTest::pulseThatChangesNoBitIsNotSent() {
    IdentificationFixture fixture;
    ReadDemoInfo(fixture);
    const uint64_t mark = fixture.Mark();
    QString text;
    OtpVerifyTally tally;
    QCOMPARE(WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip()), {}, &tally), Success::Done);
    QCOMPARE(text, QString("Update Completed."));
    QList<QPair<int, int>> pulses;
    int latched = -1;
    for (const Write8& w : RegisterWrites8(fixture.Since(mark))) {
        if (w.offset == 0x01)
            latched = w.value;
        else if (w.offset == 0x02)
            pulses << qMakePair(latched, int(w.value));
    }
    // Bypass and time-out mode 0 (their DEF default), CP version 1, FT version 1, die X and Y, day, hour.
    QCOMPARE(pulses, (QList<QPair<int, int>>{{0x00, 0xF7},
                                             {0x00, 0xF9},
                                             {0x02, 0xF1},
                                             {0x01, 0x1F},
                                             {0x03, 0x12},
                                             {0x04, 0x34},
                                             {0x05, 0xEE},
                                             {0x06, 0xE9}}));
    QCOMPARE(tally.pulsesSkipped, 4);
    QCOMPARE(uint8_t(fixture.emulator->Otp().at(0)), uint8_t(0xF1));
}

void WriteIcInfoTest::fieldThatCannotBeProgrammedWritesNothing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("otpByte");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QList<int>>("pulsedBefore");
    QTest::newRow("map version") << "aOTPMapVersion" << 0x00 << 0x2F << 0x4
                                 << "Update OTP Map NG(Phase2)! Process Terminated." << QList<int>{};
    QTest::newRow("read protect") << "aEnableOTPReadProtect" << 0x02 << 0x71 << 1
                                  << "Update OTP Read Protect Fail(Phase5)! Process Terminated."
                                  << QList<int>{};
    QTest::newRow("CP version") << "CPVersion" << 0x02 << 0xF4 << 0x3
                                << "Update CP Version Fail(Phase8)! Process Terminated." << QList<int>{0x00};
    QTest::newRow("FT version") << "FTVersion" << 0x01 << 0x16 << 0x2
                                << "Update FT Version Fail(Phase9)! Process Terminated."
                                << QList<int>{0x00, 0x02};
    QTest::newRow("die Y") << "DieYLocation" << 0x04 << 0x34 << 0x0B
                           << "Update DieYLocation Fail(Phase11)! Process Terminated."
                           << QList<int>{0x00, 0x02, 0x01, 0x03};
    QTest::newRow("day") << "TimeDay" << 0x05 << 0xEE << 0x11
                         << "Update Day Fail(Phase12)! Process Terminated."
                         << QList<int>{0x00, 0x02, 0x01, 0x03, 0x04};
    QTest::newRow("hour") << "TimeHour" << 0x06 << 0xE9 << 0x16
                          << "Update Hour Fail(Phase13)! Process Terminated."
                          << QList<int>{0x00, 0x02, 0x01, 0x03, 0x04, 0x05};
}

void WriteIcInfoTest::fieldThatCannotBeProgrammedWritesNothing() {
    QFETCH(QString, field);
    QFETCH(int, address);
    QFETCH(int, otpByte);
    QFETCH(int, value);
    QFETCH(QString, expected);
    QFETCH(QList<int>, pulsedBefore);
    IdentificationFixture fixture;
    fixture.emulator->Chip().OtpArray().Poke(uint8_t(address), uint8_t(otpByte));
    ReadDemoInfo(fixture);
    // A value that needs a 1 where the chip's field already holds a 0.
    ComboOf(qPrintable(field)).Select(value);
    const QByteArray before = fixture.emulator->Otp();
    QString text;
    QCOMPARE(WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip())), Success::Failed);
    QCOMPARE(text, expected);
    // The fields before it were written, the failing field's byte keeps what it held, and nothing after
    // it was written.
    QCOMPARE(PulsedAddresses(fixture), pulsedBefore);
    QCOMPARE(uint8_t(fixture.emulator->Otp().at(address)), uint8_t(before.at(address)));
}

void WriteIcInfoTest::fieldThatDoesNotReadBackFails() {
    IdentificationFixture fixture;
    ReadDemoInfo(fixture);
    ComboOf("DieXLocation").Select(0x02);
    fixture.emulator->Faults().LyingWrite(LyingTarget::Otp, 0x03);
    QString text;
    QCOMPARE(WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip())), Success::Failed);
    QCOMPARE(text, QString("Update DieXLocation Fail(Phase10)! Process Terminated."));
    QCOMPARE(uint8_t(fixture.emulator->Otp().at(3)), uint8_t(0x12));
    QVERIFY(!PulsedAddresses(fixture).contains(0x04));
}

void WriteIcInfoTest::usedBank_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("selected"); // combo index; 2 is "Auto (default)"
    QTest::addColumn<bool>("takenAsAuto");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("codeAfter");
    const QString invalid = "Selected Bank Invalid(Phase4)! Process Terminated.";
    QTest::newRow("bank 1 to bank 2") << 1 << 0 << false << "Update Completed." << 0;
    QTest::newRow("bank 2 back to bank 1") << 0 << 1 << false << invalid << 0;
    QTest::newRow("bank 1 kept") << 1 << 1 << false << "Update Completed." << 1;
    QTest::newRow("auto on bank 1") << 1 << 2 << false << "Update Completed." << 1;
    QTest::newRow("auto on bank 2") << 0 << 2 << false << "Update Completed." << 0;
    QTest::newRow("burn's automatic move") << 1 << 0 << true << "Update Completed." << 1;
}

void WriteIcInfoTest::usedBank() {
    QFETCH(int, code);
    QFETCH(int, selected);
    QFETCH(bool, takenAsAuto);
    QFETCH(QString, expected);
    QFETCH(int, codeAfter);
    IdentificationFixture fixture;
    fixture.emulator->Chip().OtpArray().Poke(0x02, uint8_t(code == 1 ? 0xF1 : 0xE1));
    ReadDemoInfo(fixture);
    ControlState& bank = ComboOf("aOTPBank");
    QCOMPARE(bank.Items.value(2), QString("Auto (default)"));
    bank.Select(selected);
    QString text;
    const bool done = IsGood(
        WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip()), {.bankTakenAsAuto = takenAsAuto}));
    QCOMPARE(done, expected == "Update Completed.");
    QCOMPARE(text, expected);
    QCOMPARE((uint8_t(fixture.emulator->Otp().at(2)) >> 4) & 1, codeAfter);
    // A refused bank writes nothing: the map version before it is the chip's own and gets no pulse.
    if (!done)
        QCOMPARE(PulsedAddresses(fixture), QList<int>{});
}

void WriteIcInfoTest::otpSkipFieldIsPassedOver() {
    IdentificationFixture fixture;
    ReadDemoInfo(fixture);
    Element("aI2CTimeOutMode").attrClass = kAttrOtpSkip;
    Pool(kPoolIcInformation).Attrs[size_t(FindIcInfoEntry(Element("aI2CTimeOutMode")))].attrClass =
        kAttrOtpSkip;
    // A value the field could not take: it is never looked at.
    ComboOf("aI2CTimeOutMode").Select(-1);
    ComboOf("aByPassWaitI2CMode").Select(0);
    ComboOf("aEnableReLoadDefaultTable").Select(0);
    QString text;
    QCOMPARE(WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip())), Success::Done);
    QCOMPARE(text, QString("Update Completed."));
    // Map version F, bypass 0, time-out bits left at 3, reload 0.
    QCOMPARE(uint8_t(fixture.emulator->Otp().at(0)), uint8_t(0xF6));
}

void WriteIcInfoTest::hourAboveTwentyThreeIsKept() {
    IdentificationFixture fixture;
    fixture.emulator->Chip().OtpArray().Poke(0x06, 0xFF);
    ReadDemoInfo(fixture);
    QCOMPARE(ComboOf("TimeHour").ItemIndex, 23);
    QString text;
    QCOMPARE(WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip())), Success::Done);
    QCOMPARE(uint8_t(fixture.emulator->Otp().at(6)), uint8_t(0xFF));
    QVERIFY(!PulsedAddresses(fixture).contains(0x06));

    // An hour the operator picked is programmed.
    ComboOf("TimeHour").Select(5);
    QCOMPARE(WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip())), Success::Done);
    QCOMPARE(uint8_t(fixture.emulator->Otp().at(6)), uint8_t(0xE5));
}

void WriteIcInfoTest::chipGoneFailsInPhaseOne() {
    IdentificationFixture fixture;
    ReadDemoInfo(fixture);
    fixture.emulator->RemoveChip();
    const uint64_t mark = fixture.Mark();
    QString text;
    QCOMPARE(WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip())), Success::Failed);
    QCOMPARE(text, QString("No IC Found!"));
    QVERIFY(fixture.emulator->OtpEvents().empty());
    QCOMPARE(CountOf(fixture.Since(mark), CommandFamily::LinkOpen), 1);
}

void WriteIcInfoTest::missingPoolEntryNamesThePhase() {
    IdentificationFixture fixture;
    ReadDemoInfo(fixture);
    Element("DieYLocation").lsb = 1;
    QString text;
    QCOMPARE(WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip())), Success::Failed);
    QCOMPARE(text, QString("Read IC Index NG(11)! Process Terminated."));
    QVERIFY(!PulsedAddresses(fixture).contains(0x04));
}

enum class ReloadCase { OwnRun, AfterBurn, AfterBurnReadFails };
Q_DECLARE_METATYPE(ReloadCase)

void WriteIcInfoTest::reloadBitAfterABurn_data() {
    QTest::addColumn<ReloadCase>("run");
    QTest::addColumn<QString>("text");
    const QString reloadFail = "Update Enable Reload Default Table Fail(Phase6)! Process Terminated.";
    // A run of its own programs the combo's value, which OTP cannot take back to 1.
    QTest::newRow("own run, combo 1 over 0") << ReloadCase::OwnRun << reloadFail;
    QTest::newRow("after a burn, kept as burned") << ReloadCase::AfterBurn << "Update Completed.";
    // Byte 0 that cannot be read fails the whole-chip snapshot before anything is written.
    QTest::newRow("after a burn, read fails") << ReloadCase::AfterBurnReadFails << "Read OTP Fail!";
}

void WriteIcInfoTest::reloadBitAfterABurn() {
    QFETCH(ReloadCase, run);
    QFETCH(QString, text);
    IdentificationFixture fixture;
    ReadDemoInfo(fixture);
    QCOMPARE(ComboOf("aEnableReLoadDefaultTable").ItemIndex, 1);
    // What the burn leaves in byte 0: the reload-default bit cleared, the rest blank.
    fixture.emulator->Chip().OtpArray().Poke(0x00, 0xFE);
    if (run == ReloadCase::AfterBurnReadFails) {
        // The fields before it in byte 0 are passed over, so that the failing read is the reload field's.
        for (const char* name : {"aOTPMapVersion", "aByPassWaitI2CMode", "aI2CTimeOutMode"}) {
            Element(name).attrClass = kAttrOtpSkip;
            Pool(kPoolIcInformation).Attrs[size_t(FindIcInfoEntry(Element(name)))].attrClass = kAttrOtpSkip;
        }
        FaultMatch match;
        match.otpAddress = 0x00;
        fixture.emulator->Faults().FailWhere(match);
    }
    QString result;
    const Success done = WriteIcInfo(result, ChipProbeSettingsOf(Config(), Device(), Chip()),
                                     {.reloadDefaultAsBurned = run != ReloadCase::OwnRun});
    QCOMPARE(result, text);
    QCOMPARE(done, text == "Update Completed." ? Success::Done : Success::Failed);
    QCOMPARE(uint8_t(fixture.emulator->Otp().at(0)) & 0x01, 0);
}

// A byte the run never touched (0x20) read otherwise at the final read of the whole chip: once, and the
// byte read again by itself holds what it must, so the run completes; twice in a row, and the difference
// stands: the run fails naming it, not "Update Completed.".
void WriteIcInfoTest::wholeChipIsVerifiedAtTheEnd_data() {
    QTest::addColumn<int>("misreads");
    QTest::addColumn<QString>("text");
    QTest::newRow("one misread") << 1 << "Update Completed.";
    QTest::newRow("two equal misreads in a row")
        << 2 << "Verify OTP Fail, Address=0x20, Expected=0xFF, Found=0xFE";
}

void WriteIcInfoTest::wholeChipIsVerifiedAtTheEnd() {
    QFETCH(int, misreads);
    QFETCH(QString, text);
    IdentificationFixture fixture;
    ReadDemoInfo(fixture);
    fixture.emulator->Faults().FlipNthOtpRead(0x20, 0x01, 3, uint64_t(misreads));
    QString result;
    OtpVerifyTally tally;
    QCOMPARE(WriteIcInfo(result, ChipProbeSettingsOf(Config(), Device(), Chip()), {}, &tally),
             text == "Update Completed." ? Success::Done : Success::Failed);
    QCOMPARE(result, text);
    QCOMPARE(tally.differencesCleared, misreads == 1 ? 1 : 0);
    QCOMPARE(tally.differencesConfirmed, misreads == 2 ? 1 : 0);
}

// Three equal misreads of byte 2 (read protection read as 0) from the read-protect field's merge read on,
// read protection asked for: the reads agree with each other but not with the snapshot, so the bit is
// never programmed.
void WriteIcInfoTest::threeEqualMisreadsAtAMergeProgramNothing() {
    IdentificationFixture fixture;
    ReadDemoInfo(fixture);
    ComboOf("aEnableOTPReadProtect").Select(0);
    // Byte 2 is read three times for the snapshot and once for the used bank on Auto (only read back);
    // the read-protect merge read is the fifth.
    fixture.emulator->Faults().FlipNthOtpRead(0x02, 0x80, 5, 3);
    QString text;
    QCOMPARE(WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip())), Success::Failed);
    QCOMPARE(fixture.emulator->FaultsFired().size(), size_t(3));
    QCOMPARE(text, QString("Update OTP Read Protect Fail(Phase5)! Process Terminated."));
    QCOMPARE(uint8_t(fixture.emulator->Otp().at(2)), uint8_t(0xF1));
    QVERIFY(!PulsedAddresses(fixture).contains(2));
}

// The used-bank bit (byte 2 bit 4) read as 0 every time: the chip seems to use bank 2, and no read can
// tell. On Auto the field keeps what the chip holds, so it is only read back: the chip keeps bank 1 and
// no pulse at byte 2 clears the bit.
void WriteIcInfoTest::usedBankOnAutoIsNeverProgrammedFromAMisread() {
    IdentificationFixture fixture;
    ReadDemoInfo(fixture);
    ComboOf("aOTPBank").Select(2);
    QCOMPARE(ComboOf("aOTPBank").CurrentText(), QString("Auto (default)"));
    fixture.emulator->Faults().FlipOtpReadBits(0x02, 0x10, 1.0);
    QString text;
    QCOMPARE(WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip())), Success::Done);
    QCOMPARE(text, QString("Update Completed."));
    QCOMPARE(uint8_t(fixture.emulator->Otp().at(2)), uint8_t(0xF1));
    for (const OtpEvent& e : fixture.emulator->OtpEvents())
        QVERIFY2(e.address != 2 || (e.data & 0x10), qPrintable(QString::number(e.data, 16)));
}

// The adapter unplugged and plugged in again with another chip in the socket while the final read of the
// whole chip ends (after its last OTP byte and the address check): the bytes read were the old chip's, but
// the chip in the socket is another, so the run fails.
void WriteIcInfoTest::replugDuringTheFinalReadFails() {
    IdentificationFixture fixture;
    ReadDemoInfo(fixture);
    QString text;
    const uint64_t mark = fixture.Mark();
    QCOMPARE(WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip())), Success::Done);
    const uint64_t commands = fixture.Since(mark).size();
    // A fresh chip, and the same run again: the last two commands switch the continuous read off.
    fixture.emulator->InsertChip();
    fixture.emulator->Faults().ReplugAfter(commands - 2, true);
    QCOMPARE(WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip())), Success::Failed);
    QCOMPARE(text, QString("Read OTP Fail!"));
    QCOMPARE(fixture.emulator->Otp(), ChipSetup().profile.FreshOtp());
}

QTEST_GUILESS_MAIN(WriteIcInfoTest)
#include "tst_write_ic_info.moc"
