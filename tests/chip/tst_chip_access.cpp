/*
 * Runs the OTP access, chip detection, identity and test mode calls against an emulated chip and
 * checks both their results and the commands they send. A test notes a log mark, makes its calls,
 * and then looks at the records since that mark, so earlier traffic does not count. Faults, a
 * missing chip or a chip on another id are set on the emulator before the call. The calls also
 * depend on shared program state: the element records, and the options that Probes() gathers at
 * the moment it is called. Change that state first, then call Probes().
 */
#include "chip/chip_probes.h"
#include "chip/chip_state.h"
#include "chip/otp_access.h"
#include "config/config_state.h"
#include "definitions/element_records.h"
#include "device/adapter_discovery.h"
#include "device/device_events.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"
#include "emulated_session.h"
#include "emulator/quadrel_emulator.h"
#include "fault_matches.h"
#include "log_listener.h"

#include "device/quadrel_transport.h"
#include "device/tester_board.h"
#include "fake_adapter.h"
#include <QSignalSpy>

#include <QTest>

#include <optional>

// OTP bytes and the chip probes against the emulated chip, with the demo model's element records.
class ChipAccessTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readOtpByteCostsFiveCommands();
    void writeOtpByteCostsSixCommands();
    void failedFirstStepSendsNothingMore();
    void otpProgrammingOnlyClearsBits();
    void stuckOtpBitShowsAsMismatch();
    void readOtpWordWrapsAddress();
    void writeOtpBitField();
    void writeOtpBitFieldUnconfirmedReadProgramsNothing();
    void setOtpMode();
    void readWithoutReadControlRecord();
    void detectChipPlain();
    void detectChipWithoutChip();
    void detectChipScansIds();
    void detectChipWithoutTesterBoard();
    void detectChipAsksBeforeScan_data();
    void detectChipAsksBeforeScan();
    void detectChipFollowsItsSettings_data();
    void detectChipFollowsItsSettings();
    void identityProbes();
    void apBufferModeProbes();
    void disableWriteOnly_data();
    void disableWriteOnly();
    void disableWriteOnlyUnlocksProtectedChip();
    void commandFields();
    void testModeSwitchingReachesTheChip();

private:
    // The program's probe settings as they stand at the call.
    static ChipProbeSettings Probes() { return ChipProbeSettingsOf(Config(), Device(), Chip()); }
    uint64_t Mark() const { return session->Mark(); }
    std::vector<CommandRecord> Since(uint64_t mark) const { return session->Since(mark); }
    // Optional so that init() can build a new session for each test and cleanup() can end it.
    // Mark() and Since() dereference it unchecked, so they are valid only between those two.
    std::optional<EmulatedSession> session;
};

void ChipAccessTest::init() {
    // A new session gives each test an empty command log, no armed faults and OTP in its starting
    // state. Several tests search the log without a mark and depend on this.
    session.emplace(SessionOptions{.connect = true, .demoElements = true});
}

void ChipAccessTest::cleanup() {
    session.reset();
}

// Describes one whole OTP byte, bits 0 to 7, as a register field. Tests that need a narrower field
// change lsb and msb on the returned copy.
static REG_STRU OtpByte(uint8_t address) {
    return RegisterField(kChipRegisterBase + address, 1, 0, 7);
}

// The five commands are a read and a write of the control register, a read and a write of the
// address register, and one read of the data register. In the records, cdb[6] is the register
// offset and out[0] the first byte written.
void ChipAccessTest::readOtpByteCostsFiveCommands() {
    const uint64_t mark = Mark();
    uint8_t byte = 0;
    QCOMPARE(ReadOtpByte(OtpByte(0x01), &byte), ScsiStatus::Good);
    QCOMPARE(byte, uint8_t(0x16)); // the factory IC code byte
    const auto sent = Since(mark);
    QCOMPARE(sent.size(), size_t(5));
    const std::vector<CommandFamily> expected{CommandFamily::RegRead8, CommandFamily::RegWrite8,
                                              CommandFamily::RegRead8, CommandFamily::RegWrite8,
                                              CommandFamily::RegRead8};
    QCOMPARE(session->Emulator().Log().Families(mark), expected);
    QCOMPARE(sent[1].cdb[6], uint8_t(0x00)); // control first
    QCOMPARE(sent[1].out[0], char(0x01));
    QCOMPARE(sent[3].cdb[6], uint8_t(0x01)); // then the address
    QCOMPARE(sent[3].out[0], char(0x01));
    QCOMPARE(sent[4].cdb[6], uint8_t(0x03)); // then the data register
}

// The first pulse with no supply check behind it makes one: the board's status read and its switch to
// 7.5 V. Then a byte costs six commands.
void ChipAccessTest::writeOtpByteCostsSixCommands() {
    uint64_t mark = Mark();
    const uint8_t first = 0xFE;
    QCOMPARE(WriteOtpByte(OtpByte(0x1F), &first), ScsiStatus::Good);
    const auto checked = Since(mark);
    // Two tester board commands for the supply check, then the six of the byte itself. The check
    // is not repeated for the second byte below, which is why a new mark is taken there.
    QCOMPARE(checked.size(), size_t(8));
    QCOMPARE(CdbBytes(checked[0].cdb), Hex("F8 0F 00 01 00 00 00 00 00 00 00 00"));
    QCOMPARE(CdbBytes(checked[1].cdb), Hex("F8 0F 00 06 01 00 00 00 00 00 00 00"));
    mark = Mark();
    const uint8_t data = 0xA5;
    QCOMPARE(WriteOtpByte(OtpByte(0x20), &data), ScsiStatus::Good);
    const auto sent = Since(mark);
    // Three read and write pairs: control gets 0x02, address gets 0x20, data gets 0xA5. The writes
    // are therefore at indexes 1, 3 and 5.
    QCOMPARE(sent.size(), size_t(6));
    QCOMPARE(sent[1].cdb[6], uint8_t(0x00));
    QCOMPARE(sent[1].out[0], char(0x02));
    QCOMPARE(sent[3].cdb[6], uint8_t(0x01));
    QCOMPARE(sent[3].out[0], char(0x20));
    QCOMPARE(sent[5].cdb[6], uint8_t(0x02));
    QCOMPARE(sent[5].out[0], char(0xA5));
    uint8_t back = 0;
    QCOMPARE(ReadOtpByte(OtpByte(0x20), &back), ScsiStatus::Good);
    QCOMPARE(back, uint8_t(0xA5));
    // Looks into the emulated OTP directly, so the result does not rest on ReadOtpByte alone.
    QCOMPARE(uint8_t(session->Emulator().Otp()[0x20]), uint8_t(0xA5));
}

// A step failing on every send ends the sequence there; failing once, it is sent again and the sequence
// goes on.
void ChipAccessTest::failedFirstStepSendsNothingMore() {
    QVERIFY(MayPulseOtp()); // the supply checked, so that the counts below are the byte's own
    // The first argument counts commands from this call on, starting at 1. The last one, true,
    // makes the fault hold for the resends as well.
    session->Emulator().Faults().FailNth(1, 2, true);
    uint64_t mark = Mark();
    uint8_t byte = 0x3C;
    QCOMPARE(ReadOtpByte(OtpByte(0x01), &byte), ScsiStatus::CheckCondition);
    // A failed read leaves the caller's byte as it was, so the value means something only when the
    // status is Good.
    QCOMPARE(byte, uint8_t(0x3C));
    QCOMPARE(Since(mark).size(), size_t(kLinkSends));
    session->Emulator().Faults().Clear();

    session->Emulator().Faults().FailNth(1, 2);
    mark = Mark();
    QCOMPARE(ReadOtpByte(OtpByte(0x01), &byte), ScsiStatus::Good);
    QCOMPARE(byte, uint8_t(0x16));
    // The five commands of a read plus one resend of the first.
    QCOMPARE(Since(mark).size(), size_t(6));
    session->Emulator().Faults().Clear();

    session->Emulator().Faults().FailNth(4, 2, true); // the address write
    const uint64_t second = Mark();
    // Zero would clear all eight bits, so the 0xFF found afterwards proves that the data write was
    // never reached.
    const uint8_t data = 0x00;
    QCOMPARE(WriteOtpByte(OtpByte(0x21), &data), ScsiStatus::CheckCondition);
    // Control read, control write and address read go through, then the address write is sent
    // kLinkSends times before the sequence gives up.
    QCOMPARE(Since(second).size(), size_t(3 + kLinkSends));
    QCOMPARE(uint8_t(session->Emulator().Otp()[0x21]), uint8_t(0xFF));
    session->Emulator().Faults().Clear();
    // The same call succeeds without a fault and fails with one, so the second result comes from
    // the fault and not from the field or its value.
    QCOMPARE(WriteOtpBitField(OtpByte(0x21), 0), Success::Done);
    session->Emulator().Faults().FailNth(1, 2, true);
    QCOMPARE(WriteOtpBitField(OtpByte(0x21), 0), Success::Failed);
}

void ChipAccessTest::otpProgrammingOnlyClearsBits() {
    const uint8_t first = 0xF0;
    const uint8_t second = 0x0F;
    QCOMPARE(WriteOtpByte(OtpByte(0x30), &first), ScsiStatus::Good);
    // The status covers only the transfer. 0xF0 followed by 0x0F leaves 0xF0 & 0x0F = 0x00, yet
    // the write still returns Good, so a caller has to read the byte back to know what was stored.
    QCOMPARE(WriteOtpByte(OtpByte(0x30), &second), ScsiStatus::Good);
    uint8_t back = 0;
    QCOMPARE(ReadOtpByte(OtpByte(0x30), &back), ScsiStatus::Good);
    QCOMPARE(back, uint8_t(0x00));
    QVERIFY(back != second); // the read-back compare of the second burn fails
}

void ChipAccessTest::stuckOtpBitShowsAsMismatch() {
    // Bit 0 of this byte stays 1 whatever is programmed. Writing 0x00 therefore leaves 0x01, and
    // as with a wrong burn only the read-back shows it, not the status.
    session->Emulator().Faults().StuckOtpBits(0x31, 0x01, true);
    const uint8_t data = 0x00;
    QCOMPARE(WriteOtpByte(OtpByte(0x31), &data), ScsiStatus::Good);
    uint8_t back = 0;
    QCOMPARE(ReadOtpByte(OtpByte(0x31), &back), ScsiStatus::Good);
    QCOMPARE(back, uint8_t(0x01));
}

void ChipAccessTest::readOtpWordWrapsAddress() {
    const uint64_t mark = Mark();
    uint8_t word[2] = {};
    // The second byte of the word comes from address 0xFF + 1, which wraps to 0x00 within the
    // eight-bit address register.
    QCOMPARE(ReadOtpWord(OtpByte(0xFF), word), ScsiStatus::Good);
    const auto writes = session->Emulator().Log().RegisterWrites(0x01);
    QCOMPARE(writes.size(), size_t(2));
    QCOMPARE(writes[0].out[0], char(0xFF));
    QCOMPARE(writes[1].out[0], char(0x00));
    // Two commands set the read command, then each byte takes an address read, an address write
    // and a data read: 2 + 2 * 3 = 8. Two separate byte reads would cost ten.
    QCOMPARE(Since(mark).size(), size_t(8)); // the read command once, two addresses, two reads
    QCOMPARE(session->Emulator().Log().RegisterWrites(0x00).size(), size_t(1));
}

// The merged byte is programmed after three equal reads and read back whole: on a byte that reads 0xCF,
// value 2 in bits 4..5 writes 0xEF, which OTP cannot take (bit 5 is already 0), and the read-back names
// the byte. On a blank byte the same field goes through.
void ChipAccessTest::writeOtpBitField() {
    const uint8_t base = 0xCF;
    // This write also gets the supply check out of the way, so the command counts below hold no
    // tester board commands.
    QCOMPARE(WriteOtpByte(OtpByte(0x32), &base), ScsiStatus::Good);
    REG_STRU field = OtpByte(0x32);
    field.lsb = 4;
    field.msb = 5;
    uint64_t mark = Mark();
    OtpByteDifference difference;
    // In binary 0xCF is 1100 1111. Value 2 sets bit 5 and leaves bit 4 at 0, which gives 1110
    // 1111, or 0xEF. Programming can only clear bits, so the byte stays 0xCF and the difference
    // reports 0xEF expected, 0xCF found.
    QCOMPARE(WriteOtpBitField(field, 2, &difference), Success::Failed);
    QCOMPARE(session->Emulator().Log().RegisterWrites(0x02).back().out[0], char(0xEF));
    QCOMPARE(difference.address, 0x32u);
    QCOMPARE(difference.expected, uint8_t(0xEF));
    QCOMPARE(difference.found, uint8_t(0xCF));
    // Three reads, the write, the read-back and the read that confirms its difference, each address read
    // back from the address register.
    QCOMPARE(Since(mark).size(), size_t(3 * 6 + 7 + 2 * 6));

    field = OtpByte(0x33);
    field.lsb = 4;
    field.msb = 5;
    mark = Mark();
    QCOMPARE(WriteOtpBitField(field, 2), Success::Done);
    QCOMPARE(session->Emulator().Log().RegisterWrites(0x02).back().out[0], char(0xEF));
    QCOMPARE(static_cast<uint8_t>(session->Emulator().Otp().at(0x33)), uint8_t(0xEF));
    // The read-back matches at once, so the confirming read of the failed case drops out: 18 + 7 +
    // 6 = 31 commands instead of 37.
    QCOMPARE(Since(mark).size(), size_t(3 * 6 + 7 + 6));
}

// A merge read that the next reads do not confirm programs nothing: reads 2 and 4 of six go wrong, so no
// three in a row agree.
void ChipAccessTest::writeOtpBitFieldUnconfirmedReadProgramsNothing() {
    REG_STRU field = OtpByte(0x02);
    field.lsb = 4;
    field.msb = 4;
    // The byte holds 0xF1 and a flipped bit 7 turns it into 0x71. The six reads thus give F1, 71,
    // F1, 71, F1, F1, and the run of equal values at the end is only two long.
    session->Emulator().Faults().FlipNthOtpRead(0x02, 0x80, 2);
    session->Emulator().Faults().FlipNthOtpRead(0x02, 0x80, 4);
    const uint64_t mark = Mark();
    QCOMPARE(WriteOtpBitField(field, 0), Success::Failed);
    // With an unconfirmed byte the merged value could clear bits outside the field for good, so
    // the call has to stop before any programming.
    QVERIFY(session->Emulator().OtpEvents().empty());
    QCOMPARE(static_cast<uint8_t>(session->Emulator().Otp().at(0x02)), uint8_t(0xF1));
    QCOMPARE(Since(mark).size(), size_t(6 * 6)); // the bounded reads, none written
}

void ChipAccessTest::setOtpMode() {
    // The upper four bits are set beforehand to show that SetOtpMode(6) replaces only the lower
    // four: 0xF1 becomes 0xF6. That takes one read and one write.
    const uint8_t full[2] = {0xF1, 0};
    QCOMPARE(WriteRegister(RegisterField(kOtpModeRegister, 1, 0, 7), full), ScsiStatus::Good);
    const uint64_t mark = Mark();
    QCOMPARE(SetOtpMode(6), ScsiStatus::Good);
    const auto sent = Since(mark);
    QCOMPARE(sent.size(), size_t(2));
    QCOMPARE(sent[1].out.toHex(' '), QByteArray("f6 00 00 00"));
    QCOMPARE(sent[1].cdb[6], uint8_t(0x80));
}

void ChipAccessTest::readWithoutReadControlRecord() {
    // With an empty record ReadOtpByte leaves out the control read and write, so three commands
    // remain: address read, address write and data read. The chip must already have its read
    // command, which the test gives through the other control record.
    Element("cOTPReadCTL") = REG_STRU{};
    const uint8_t control[2] = {1, 0};
    QCOMPARE(WriteRegister(Element("cOTPWriteCTL"), control), ScsiStatus::Good); // the chip's read command
    const uint64_t mark = Mark();
    uint8_t byte = 0;
    QCOMPARE(ReadOtpByte(OtpByte(0x02), &byte), ScsiStatus::Good);
    QCOMPARE(byte, uint8_t(0xF1));
    QCOMPARE(Since(mark).size(), size_t(3));
}

void ChipAccessTest::detectChipPlain() {
    // The second argument allows the tester board path and the third is the slot. Here the board
    // is not allowed, so the chip is read on the id already selected.
    QCOMPARE(DetectChip(Probes(), 0, 0), uint8_t(2));
    Chip().TesterDetectEnabled = 1;
    const uint64_t mark = Mark();
    QCOMPARE(DetectChip(Probes(), 1, 3), uint8_t(2)); // not the first slot: the plain path
    // The plain path stops at the first good answer, so a chip that responds costs a single read.
    QCOMPARE(Since(mark).size(), size_t(1));
}

void ChipAccessTest::detectChipWithoutChip() {
    LogListener listener;
    listener.StartReader();
    session->Emulator().RemoveChip();
    const uint64_t mark = Mark();
    QCOMPARE(DetectChip(Probes(), 1, 0), uint8_t(0));
    // Without an answer the plain path gives up after ten reads, and writes one log line for each
    // try. TesterDetectEnabled is not set here, so there is no id scan despite the allowed board
    // and slot 0.
    QCOMPARE(session->Emulator().Log().Count(CommandFamily::RegRead8, mark), 10);
    // The lines come through the reader started above, so the count is polled rather than checked
    // once.
    QTRY_COMPARE(listener.Take().count("iDetectChip--"), 10);
}

void ChipAccessTest::detectChipScansIds() {
    QSignalSpy production(&DeviceNotifier(), &DeviceEvents::ProductionLog);
    // The chip answers on id 5 only. Detection tries id 0 first, then goes down from 7 and stops
    // at the first id that answers, so 4, 3, 2 and 1 are never selected.
    session->Emulator().Faults().ChipOnId(5);
    Config().ProductionMode = 1;
    Chip().TesterDetectEnabled = 1;
    QCOMPARE(DetectChip(Probes(), 1, 0), uint8_t(2));
    QCOMPARE(session->Emulator().SelectedId(), uint8_t(5));
    // These three leading bytes pick out the id select command, and cdb[9] carries the id.
    const auto selects = session->Emulator().Log().Find({0xF8, 0x0A, 0x21});
    QCOMPARE(selects.size(), size_t(4)); // 0, then 7, 6, 5
    QCOMPARE(selects[0].cdb[9], uint8_t(0));
    QCOMPARE(selects[1].cdb[9], uint8_t(7));
    QCOMPARE(selects[3].cdb[9], uint8_t(5));
    QCOMPARE(production.size(), 2);
    QCOMPARE(production[0][0].toString(), QString("I2C ID Number..."));
    QCOMPARE(production[0][1].value<LogMeaning>(), LogMeaning::Info);
    QCOMPARE(production[0][2].toBool(), true);
    QCOMPARE(production[1][0].toString(), QString("5"));
    QCOMPARE(production[1][1].value<LogMeaning>(), LogMeaning::Value);
    QCOMPARE(production[1][2].toBool(), false);

    // No chip on any id: id 0 is selected again and the result is 0.
    production.clear();
    session->Emulator().RemoveChip();
    QCOMPARE(DetectChip(Probes(), 1, 0), uint8_t(0));
    // The earlier scan had left id 5 selected. Going back to 0 keeps a failed scan from leaving
    // the bus on the last id it tried.
    QCOMPARE(session->Emulator().SelectedId(), uint8_t(0));
    QCOMPARE(production.size(), 2);
    QCOMPARE(production[1][0].toString(), QString("Not Found, Reset Motor ID To 0"));
}

void ChipAccessTest::detectChipWithoutTesterBoard() {
    session->Emulator().SetTesterPresent(false);
    session->Emulator().Faults().ChipOnId(5);
    Config().ProductionMode = 1;
    Chip().TesterDetectEnabled = 1;
    const uint64_t mark = Mark();
    // The settings are those that lead to a scan in detectChipScansIds; only the board is gone. A
    // single id select is sent and the scan does not start, so the chip on id 5 stays unfound.
    QCOMPARE(DetectChip(Probes(), 1, 0), uint8_t(0));
    QCOMPARE(session->Emulator().Log().Count(CommandFamily::ForceI2c, mark), 0);
    QCOMPARE(session->Emulator().Log().Count(CommandFamily::RegRead8, mark), 2);
    QCOMPARE(session->Emulator().Log().Find({0xF8, 0x0A, 0x21}).size(), size_t(1));
}

void ChipAccessTest::detectChipAsksBeforeScan_data() {
    QTest::addColumn<int>("apBufferCheck");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("version");
    QTest::newRow("no question without AP_BUFFER_CHECK") << 0 << 0 << 0;
    QTest::newRow("question, No") << 1 << DialogButton::No << 0;
    QTest::newRow("question, Yes") << 1 << DialogButton::Yes << 2;
}

void ChipAccessTest::detectChipAsksBeforeScan() {
    QFETCH(int, apBufferCheck);
    QFETCH(int, answer);
    QFETCH(int, version);
    session->Emulator().Faults().ChipOnId(3);
    Config().ApBufferCheck = static_cast<uint8_t>(apBufferCheck);
    Chip().TesterDetectEnabled = 1;
    // The answer has to be in place before DetectChip runs, because the question comes up inside
    // that call. In the rows, 0 stands for no question.
    if (answer != 0)
        session->Dialogs().AnswerButton(answer);
    QCOMPARE(int(DetectChip(Probes(), 1, 0)), version);
    if (answer != 0) {
        QCOMPARE(session->Dialogs().calls.size(), 1);
        QCOMPARE(session->Dialogs().calls[0].text, QString("No Motor ID Found, Scan All IDs?"));
        // No is the default, so the scan needs a deliberate Yes.
        QCOMPARE(session->Dialogs().calls[0].defaultButton, DialogButton::No);
    }
    // A scan that was refused or never offered leaves id 0 selected, while a successful one leaves
    // the id where the chip was found.
    QCOMPARE(session->Emulator().SelectedId(), uint8_t(version == 0 ? 0 : 3));
}

void ChipAccessTest::detectChipFollowsItsSettings_data() {
    // The rows fix the order of the decisions. AP Buffer Mode comes before everything else. The
    // tester board path needs tester detect on, the board allowed and slot 0; otherwise plain
    // reads follow. On the board path id 0 is tried first, and a scan then needs production mode
    // or a Yes to the AP buffer question.
    QTest::addColumn<bool>("apBufferMode");
    QTest::addColumn<bool>("testerDetect");
    QTest::addColumn<bool>("production");
    QTest::addColumn<bool>("apBufferCheck");
    QTest::addColumn<int>("allowTester");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("answer"); // 0: no question may be asked
    QTest::addColumn<int>("version");
    QTest::addColumn<QList<int>>("selectedIds");
    QTest::addColumn<int>("productionLines");
    // The chip answers on id 3 only.
    QTest::newRow("tester detect off: plain reads")
        << false << false << true << true << 1 << 0 << 0 << 0 << QList<int>{} << 0;
    QTest::newRow("tester not allowed: plain reads")
        << false << true << true << true << 0 << 0 << 0 << 0 << QList<int>{} << 0;
    QTest::newRow("second slot: plain reads")
        << false << true << true << true << 1 << 1 << 0 << 0 << QList<int>{} << 0;
    QTest::newRow("engineering mode: id 0 only")
        << false << true << false << false << 1 << 0 << 0 << 0 << QList<int>{0} << 0;
    QTest::newRow("AP buffer check, scan refused")
        << false << true << false << true << 1 << 0 << int(DialogButton::No) << 0 << QList<int>{0} << 0;
    // A scan the user agreed to reports its two production lines even though production mode is
    // off.
    QTest::newRow("AP buffer check, scan taken")
        << false << true << false << true << 1 << 0 << int(DialogButton::Yes) << 2
        << QList<int>{0, 7, 6, 5, 4, 3} << 2;
    QTest::newRow("production mode scans unasked")
        << false << true << true << false << 1 << 0 << 0 << 2 << QList<int>{0, 7, 6, 5, 4, 3} << 2;
    // Answer 0 matters here: production mode scans straight away, so the AP buffer question must
    // not appear although its option is on.
    QTest::newRow("production mode wins over the AP buffer check")
        << false << true << true << true << 1 << 0 << 0 << 2 << QList<int>{0, 7, 6, 5, 4, 3} << 2;
    QTest::newRow("AP Buffer Mode reads the grid, sends nothing")
        << true << true << true << true << 1 << 0 << 0 << 2 << QList<int>{} << 0;
}

// The settings come with the call: the program's own options and flags stay at their start values.
void ChipAccessTest::detectChipFollowsItsSettings() {
    QFETCH(bool, apBufferMode);
    QFETCH(bool, testerDetect);
    QFETCH(bool, production);
    QFETCH(bool, apBufferCheck);
    QFETCH(int, allowTester);
    QFETCH(int, slot);
    QFETCH(int, answer);
    QFETCH(int, version);
    QFETCH(QList<int>, selectedIds);
    QFETCH(int, productionLines);
    QSignalSpy lines(&DeviceNotifier(), &DeviceEvents::ProductionLog);
    session->Emulator().Faults().ChipOnId(3);
    if (answer != 0)
        session->Dialogs().AnswerButton(answer);
    // In AP Buffer Mode the element's name is the caption searched for in column 0, and the value
    // is taken from column 1 of the same row. "2h" gives version 2.
    Element("aChipVersion").name = "Chip Version";
    StringGridModel grid(2, 2); // the last row is never looked up
    grid.SetCell(0, 0, "Chip Version");
    grid.SetCell(1, 0, "2h");
    const uint8_t apMode = apBufferMode ? 1 : 0;
    // Tester detect, production mode and the AP buffer check are on only in this object and not in
    // Config() or Chip(). A probe that read the program state instead would take the wrong path in
    // several rows.
    const ChipProbeSettings settings{.apBufferMode = apMode,
                                     .icInfo = grid,
                                     .testerDetect = testerDetect,
                                     .productionMode = production,
                                     .apBufferCheck = apBufferCheck};
    const uint64_t mark = Mark();
    QCOMPARE(int(DetectChip(settings, uint8_t(allowTester), slot)), version);

    QList<int> selected;
    // Collects the ids in the order they were selected, so both the scan order and its stopping
    // point are compared.
    for (const CommandRecord& record : Since(mark)) {
        if (record.cdb[0] == 0xF8 && record.cdb[1] == 0x0A && record.cdb[2] == 0x21)
            selected.append(record.cdb[9]);
    }
    QCOMPARE(selected, selectedIds);
    // No selected id outside AP Buffer Mode means the plain path. The chip sits on id 3 and id 0
    // is selected, so all ten tries are used up.
    const bool plain = !apBufferMode && selectedIds.isEmpty();
    if (plain) // ten tries on the id selected, without a tester board command
        QCOMPARE(session->Emulator().Log().Count(CommandFamily::RegRead8, mark), 10);
    if (apBufferMode)
        QCOMPARE(Since(mark).size(), size_t(0));
    QCOMPARE(session->Dialogs().calls.size(), answer != 0 ? 1 : 0);
    QCOMPARE(int(lines.size()), productionLines);
    // The first production line is the caption and the second holds the id that was found.
    if (productionLines > 0)
        QCOMPARE(lines[1][0].toString(), QString("3"));
}

void ChipAccessTest::identityProbes() {
    QCOMPARE(ReadPartNumber(Probes()), uint16_t(0x4D21));
    QCOMPARE(ReadIcCode(Probes()), uint8_t(6));
    session->Emulator().Faults().FailNth(1, 2, true);
    // A failed read gives all ones, 0xFFFF for the part number and 255 for the IC code, so callers
    // must treat these values as no result.
    QCOMPARE(ReadPartNumber(Probes()), uint16_t(0xFFFF));
    // Armed again because the fault above was spent on the part number read.
    session->Emulator().Faults().FailNth(1, 2, true);
    QCOMPARE(ReadIcCode(Probes()), uint8_t(255));
}

void ChipAccessTest::apBufferModeProbes() {
    // From here on Probes() passes the mode and the shared grid along, and the three probes take
    // their values from the grid instead of the chip.
    Device().ApBufferMode = 1;
    Element("aChipVersion").name = "Chip Version";
    Element("aChipPartNum").name = "Part Number";
    Element("aICCode").name = "IC Code";
    StringGridModel& grid = *Chip().ic_info_grid;
    grid.SetRowCount(4); // the last row is never looked up
    const QStringList captions{"Chip Version", "Part Number", "IC Code"};
    // The values are texts to be parsed. "KT1A2B-X" gives 0x1A2B, without the letters before and
    // the suffix after, and "0C" is read as hexadecimal, so the IC code is 12.
    const QStringList values{"2h", "KT1A2B-X", "0C"};
    for (int row = 0; row < 3; ++row) {
        grid.SetCell(0, row, captions[row]);
        grid.SetCell(1, row, values[row]);
    }
    const uint64_t mark = Mark();
    QCOMPARE(DetectChip(Probes(), 1, 0), uint8_t(2));
    QCOMPARE(ReadPartNumber(Probes()), uint16_t(0x1A2B));
    QCOMPARE(ReadIcCode(Probes()), uint8_t(0x0C));
    QCOMPARE(Since(mark).size(), size_t(0));
    // An empty grid must be handled without touching a row. The probes then return the same values
    // as when the chip cannot be read: 0, 0xFFFF and 255.
    grid.SetRowCount(0);
    QCOMPARE(DetectChip(Probes(), 1, 0), uint8_t(0));
    QCOMPARE(ReadPartNumber(Probes()), uint16_t(0xFFFF));
    QCOMPARE(ReadIcCode(Probes()), uint8_t(255));
}

void ChipAccessTest::disableWriteOnly_data() {
    QTest::addColumn<int>("bypass");
    QTest::addColumn<int>("attrClass");
    QTest::addColumn<bool>("always");
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("commands");
    QTest::addColumn<int>("firstByte");
    // A skipped call sends nothing and still counts as done. Either the bypass option or an
    // attribute class of 0 leads to the skip, while DisableWriteOnlyAlways goes ahead with the
    // bypass set.
    QTest::newRow("bypassed") << 1 << 3 << false << 1.0f << 0 << 0;
    QTest::newRow("skipped when the DEF lacks it") << 0 << 0 << false << 1.0f << 0 << 0;
    QTest::newRow("always, bypass set") << 1 << 3 << true << 1.0f << 9 << 0xFF;
    QTest::newRow("value 1") << 0 << 3 << false << 1.0f << 9 << 0xFF;
    // The value ends up in bit 7 of the first byte written: 1 gives 0xFF and 0 gives 0x7F.
    QTest::newRow("value 0") << 0 << 3 << false << 0.0f << 9 << 0x7F;
}

void ChipAccessTest::disableWriteOnly() {
    QFETCH(int, bypass);
    QFETCH(int, attrClass);
    QFETCH(bool, always);
    QFETCH(float, value);
    QFETCH(int, commands);
    QFETCH(int, firstByte);
    LogListener listener;
    Config().BypassDisableWriteOnly = static_cast<uint8_t>(bypass);
    Element("cOTPWriteOnly").attrClass = static_cast<uint8_t>(attrClass);
    Element("cOTPDisableWriteOnly").value = value;
    const uint64_t mark = Mark();
    QCOMPARE(always ? DisableWriteOnlyAlways() : DisableWriteOnly(Config().BypassDisableWriteOnly == 1),
             Success::Done);
    const auto sent = Since(mark);
    QCOMPARE(int(sent.size()), commands);
    // The skip line must be in the log exactly when no command went out, since the result is Done
    // in both cases.
    QCOMPARE(listener.Take().contains("Skip bStdDisWrOnly"), commands == 0);
    if (commands == 0)
        return;
    // The nine commands in order: a write to 0x05 at index 1, the OTP address at 3, the control
    // register at 5, the data read at 6 and the write to 0x04 at 8. Unlike in ReadOtpByte, the
    // address is set before the read command.
    QCOMPARE(sent[1].cdb[6], uint8_t(0x05));
    QCOMPARE(uint8_t(sent[1].out[0]), uint8_t(firstByte));
    QCOMPARE(sent[3].cdb[6], uint8_t(0x01)); // the OTP byte of the protection fields
    QCOMPARE(uint8_t(sent[3].out[0]), uint8_t(0x02));
    QCOMPARE(sent[5].cdb[6], uint8_t(0x00));
    QCOMPARE(sent[6].cdb[6], uint8_t(0x03));
    QCOMPARE(sent[8].cdb[6], uint8_t(0x04));
    // OTP 0x02 reads 0xF1: bit 7 replaced by the value.
    QCOMPARE(uint8_t(sent[8].out[0]), uint8_t(value == 1.0f ? 0xF1 : 0x71));
}

void ChipAccessTest::disableWriteOnlyUnlocksProtectedChip() {
    ChipSetup setup;
    setup.readProtected = true;
    session->Emulator().InsertChip(setup);
    // A protected chip still answers, but with 0 as its part number. That differs from 0xFFFF,
    // which stands for a failed read.
    QCOMPARE(ReadPartNumber(Probes()), uint16_t(0));
    // The bit is sent as 0 and then as 1. After this pair the IC code and the OTP bytes can be
    // read again.
    Element("cOTPDisableWriteOnly").value = 0;
    QCOMPARE(DisableWriteOnlyAlways(), Success::Done);
    Element("cOTPDisableWriteOnly").value = 1;
    QCOMPARE(DisableWriteOnlyAlways(), Success::Done);
    uint8_t byte = 0;
    QCOMPARE(ReadIcCode(Probes()), uint8_t(6));
    QCOMPARE(ReadOtpByte(OtpByte(0x02), &byte), ScsiStatus::Good);
    // Bit 7 still reads 0 although the last call sent 1, so the unlock did not turn the OTP bit
    // back.
    QCOMPARE(byte, uint8_t(0x71));
}

void ChipAccessTest::commandFields() {
    uint64_t mark = Mark();
    QCOMPARE(EnableDutyTestMode(), Success::Done);
    std::vector<uint8_t> writtenOffsets;
    // Byte and word writes are both collected, because the fields written here may go out in
    // either width. Register 0x10 is written more than once, so the sequence is compared and not
    // just the set of offsets.
    for (const CommandRecord& record : Since(mark)) {
        if (record.family == CommandFamily::RegWrite8 || record.family == CommandFamily::RegWrite16)
            writtenOffsets.push_back(record.cdb[6]);
    }
    QCOMPARE(writtenOffsets, (std::vector<uint8_t>{0x10, 0x10, 0x10, 0x12, 0x10}));
    // Only the lower four bits are compared; they hold 1 after enabling and 0 after
    // DisableAllTestModes.
    QCOMPARE(uint8_t(session->Emulator().Window()[0x10]) & 0x0F, 0x01);

    mark = Mark();
    QCOMPARE(DisableAllTestModes(), Success::Done);
    QCOMPARE(Since(mark).size(), size_t(8));
    QCOMPARE(uint8_t(session->Emulator().Window()[0x10]) & 0x0F, 0x00);

    // The second command fails on each send, so the call ends after one good command and
    // kLinkSends tries, instead of the eight commands of a full run.
    session->Emulator().Faults().FailNth(2, 2, true);
    mark = Mark();
    QCOMPARE(DisableAllTestModes(), Success::Failed);
    QCOMPARE(Since(mark).size(), size_t(1 + kLinkSends));

    // This has to stay the last step of the test: once bit 7 is set the chip stops answering on
    // the bus, and later probes find nothing.
    mark = Mark();
    QCOMPARE(DisableI2cInterface(), Success::Done);
    QCOMPARE(uint8_t(Since(mark)[1].out[0]) & 0x80, 0x80);
    QCOMPARE(DetectChip(Probes(), 0, 0), uint8_t(0)); // the chip no longer answers
}

void ChipAccessTest::testModeSwitchingReachesTheChip() {
    uint64_t mark = Mark();
    QVERIFY(IsGood(EnableDutyTestMode()));
    // Checks the register as the emulated chip stores it, so a call that reported success without
    // reaching the chip would fail here.
    QCOMPARE(session->Emulator().Chip().Stored(0x10) & 0x01, 0x01);
    QList<int> offsets;
    // Register commands start with 0xF7, and the lowest bit of the next byte marks a write. The
    // last write must go to 0x10, the register whose lowest bit is checked above.
    for (const CommandRecord& r : Since(mark))
        if (r.cdb[0] == 0xF7 && (r.cdb[1] & 0x01))
            offsets.append(r.cdb[6]);
    QVERIFY(!offsets.isEmpty());
    QCOMPARE(offsets.last(), 0x10);

    mark = Mark();
    QVERIFY(IsGood(DisableAllTestModes()));
    QCOMPARE(session->Emulator().Chip().Stored(0x10) & 0x0F, 0);
    // The stored bits alone could be 0 for another reason, so the log must also show a write to
    // 0x10 by this call.
    bool wroteTestModes = false;
    for (const CommandRecord& r : Since(mark))
        wroteTestModes |= r.cdb[0] == 0xF7 && (r.cdb[1] & 0x01) && r.cdb[6] == 0x10;
    QVERIFY(wroteTestModes);

    // Fails byte writes to 0x10 by what they are rather than by their position, so the check holds
    // even if the number of commands before them changes.
    session->Emulator().Faults().FailWhere(RegAt(CommandFamily::RegWrite8, 0x10));
    QVERIFY(!IsGood(EnableDutyTestMode()));
}

QTEST_GUILESS_MAIN(ChipAccessTest)
#include "tst_chip_access.moc"
