/*
 * Checks the OTP blank check and its report against an emulated chip. Apart from the report test,
 * each test opens a session through Connected, runs CheckOtpBlank and looks at the result, the
 * commands sent or the progress calls. The check goes through the offsets upwards from 0, collects
 * each byte, reports it to the optional callback and ends at the first read that fails.
 */
#include "device/quadrel_transport.h"
#include "emulated_session.h"
#include "parameters/init_sw_tools.h"

#include <QTest>

// The OTP blank check against the emulated demo chip, and its report text and bytes.
class InitSwBlankCheckTest : public QObject {
    Q_OBJECT
private slots:
    void reportBytes();
    void demoChipIsNotBlank();
    void blankChipIsBlank();
    void sizeZeroReadsNothing();
    void offsetsPast255WrapToByte0();
    void failedReadEndsTheCheckIncomplete();
    void gaugePositionsRound();
};

namespace {
// The default gives an empty function, so a test content with the demo chip passes nothing.
SessionOptions Connected(const std::function<void(QuadrelEmulator&)>& prepare = nullptr) {
    SessionOptions options;
    options.connect = true;
    options.demoElements = true;
    options.prepare = prepare;
    return options;
}

// Compared as a whole to pick out address writes. The OTP address is not in this block but in the
// first byte of the data sent with it.
const std::array<uint8_t, 12> kAddressBlock{0xF7, 0x01, 0x00, 0x80, 0x08, 0x00,
                                            0x01, 0x00, 0x00, 0x04, 0x00, 0x00};

// The OTP addresses written into the address register, in order.
QList<int> LatchedAddresses(const std::vector<CommandRecord>& records) {
    QList<int> addresses;
    for (const CommandRecord& r : records) {
        if (r.cdb == kAddressBlock)
            addresses << uint8_t(r.out.at(0));
    }
    return addresses;
}
} // namespace

void InitSwBlankCheckTest::reportBytes() {
    // Hour, minute and second have one digit each, so the expected 09:05:03 also checks the zero
    // padding.
    const QDateTime when(QDate(2026, 12, 4), QTime(9, 5, 3));
    const QString text = OtpBlankReportText(when, {0xFF, 0x16, 0x00});
    QCOMPARE(text, QString("ITEM: OTP Check Report, Date:2026/12/04,09:05:03\r\n"
                           "Data[00]=FFh\r\nData[01]=16h\r\nData[02]=00h\r\n"));
    const QByteArray bytes = OtpBlankReportBytes(text);
    // A byte-order mark, then UTF-16LE: 'I' 00 'T' 00 ...
    QCOMPARE(bytes.left(6), QByteArray("\xFF\xFE\x49\x00\x54\x00", 6));
    // Two bytes for the mark and two for each UTF-16 unit of the text.
    QCOMPARE(bytes.size(), 2 + 2 * text.size());
    // The text's own CR LF must be the end, with no terminator after it. The length 4 is needed
    // because the literal contains zero bytes.
    QCOMPARE(bytes.right(4), QByteArray("\x0D\x00\x0A\x00", 4));
}

void InitSwBlankCheckTest::demoChipIsNotBlank() {
    EmulatedSession session(Connected());
    const uint64_t mark = session.Mark();
    const OtpBlankCheck check = CheckOtpBlank(128);
    QVERIFY(check.completed);
    QVERIFY(!check.blank);
    QCOMPARE(int(check.bytes.size()), 128);
    // The factory bytes 0x01..0x06 and blank bytes around them.
    const std::vector<uint8_t> head(check.bytes.begin(), check.bytes.begin() + 8);
    // 0x16 at offset 1 already settles that the chip is not blank, yet all 128 bytes are
    // collected.
    QCOMPARE(head, (std::vector<uint8_t>{0xFF, 0x16, 0xF1, 0x12, 0x34, 0xEE, 0xE9, 0xFF}));
    const std::vector<CommandRecord> sent = session.Since(mark);
    // Five commands for each byte, 640 in all, leave no room for extra commands before or after
    // the loop.
    QCOMPARE(int(sent.size()), 5 * 128);
    QList<int> expected;
    for (int i = 0; i < 128; ++i)
        expected << i;
    QCOMPARE(LatchedAddresses(sent), expected);
}

void InitSwBlankCheckTest::blankChipIsBlank() {
    EmulatedSession session(Connected([](QuadrelEmulator& emulator) {
        ChipSetup blank;
        // 0xFF is the blank value, and 128 bytes cover the whole range checked below.
        blank.otp = QByteArray(128, char(0xFF));
        emulator.InsertChip(blank);
    }));
    const OtpBlankCheck check = CheckOtpBlank(128);
    QVERIFY(check.completed);
    QVERIFY(check.blank);
    QCOMPARE(int(check.bytes.size()), 128);
}

void InitSwBlankCheckTest::sizeZeroReadsNothing() {
    EmulatedSession session(Connected());
    const uint64_t mark = session.Mark();
    const OtpBlankCheck check = CheckOtpBlank(0);
    QVERIFY(check.completed);
    // With no byte to contradict it, blank stays true; a caller cannot take it as proof that
    // anything was read.
    QVERIFY(check.blank);
    QVERIFY(session.Since(mark).empty());
}

void InitSwBlankCheckTest::offsetsPast255WrapToByte0() {
    EmulatedSession session(Connected());
    const uint64_t mark = session.Mark();
    const OtpBlankCheck check = CheckOtpBlank(258);
    QVERIFY(check.completed);
    const QList<int> addresses = LatchedAddresses(session.Since(mark));
    QCOMPARE(addresses.size(), 258);
    // The address is one byte wide: offset 255 is sent as 0xFF, 256 as 0x00 and 257 as 0x01.
    // Offset 257 therefore returns the 0x16 of byte 1.
    QCOMPARE(addresses.mid(255), (QList<int>{0xFF, 0x00, 0x01}));
    QCOMPARE(check.bytes[256], check.bytes[0]);
    QCOMPARE(check.bytes[257], uint8_t(0x16));
}

void InitSwBlankCheckTest::failedReadEndsTheCheckIncomplete() {
    EmulatedSession session(Connected());
    FaultMatch read;
    // Offsets 0 to 4 still succeed, hence five bytes and five calls: the byte that failed is
    // neither stored nor reported.
    read.otpAddress = 5;
    session.Emulator().Faults().FailWhere(read, kLinkSends);
    int calls = 0;
    const OtpBlankCheck check = CheckOtpBlank(128, [&calls](int, uint8_t, bool, int) { ++calls; });
    QVERIFY(!check.completed);
    QCOMPARE(int(check.bytes.size()), 5);
    QCOMPARE(calls, 5);
}

void InitSwBlankCheckTest::gaugePositionsRound() {
    EmulatedSession session(Connected());
    QList<int> percents;
    QList<bool> blank;
    // The callback runs after its byte has been counted: blankSoFar is true for the 0xFF at offset
    // 0 and already false for the 0x16 at offset 1.
    const OtpBlankCheck check = CheckOtpBlank(3, [&](int, uint8_t, bool blankSoFar, int percent) {
        percents << percent;
        blank << blankSoFar;
    });
    QVERIFY(check.completed);
    // One third is 33.3 and two thirds 66.7, so rounding gives 33 and 67 where cutting off would
    // give 66.
    QCOMPARE(percents, (QList<int>{33, 67, 100}));
    // Byte 1 is the first that is not blank.
    QCOMPARE(blank, (QList<bool>{true, false, false}));
}

QTEST_GUILESS_MAIN(InitSwBlankCheckTest)
#include "tst_init_sw_blank_check.moc"
