#include "chip/otp_access.h"
#include "chip/otp_expected_image.h"
#include "chip/otp_whole_chip.h"
#include "definitions/element_records.h"
#include "device/register_access.h"
#include "emulated_session.h"
#include "emulator/quadrel_emulator.h"

#include <QTest>

#include <optional>

// The whole-chip image an OTP operation must leave, the whole-chip reads that take and check it, and the
// bit-field write's checks against a chip whose reads or address writes go wrong.
class OtpWholeChipTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void expectedImage_data();
    void expectedImage();
    void firstDifference_data();
    void firstDifference();
    void continuousReadCostsOneCommandPerByte();
    void chipThatDoesNotMoveTheAddressIsReadByteByByte();
    void snapshotRereadsUntilTwoReadsAgree();
    void snapshotOfAnUnstableChipFails();
    void differenceAtTheWholeChipVerifyIsReadAgain_data();
    void differenceAtTheWholeChipVerifyIsReadAgain();
    void misreadsOfOtherBytesAtTheWholeReadAfterAClearedOne_data();
    void misreadsOfOtherBytesAtTheWholeReadAfterAClearedOne();
    void mergeAndReadBackOfABitFieldWrite_data();
    void mergeAndReadBackOfABitFieldWrite();
    void threeEqualMisreadsAtTheMergeProgramNothing();
    void droppedAddressWritesAtTheMergeProgramNothing_data();
    void droppedAddressWritesAtTheMergeProgramNothing();
    void neighbourBitReadWrongEveryTimeIsNeverProgrammed_data();
    void neighbourBitReadWrongEveryTimeIsNeverProgrammed();

private:
    QuadrelEmulator& Emulator() { return session->Emulator(); }
    std::vector<uint8_t> ChipOtp() {
        const QByteArray otp = Emulator().Otp();
        return std::vector<uint8_t>(otp.begin(), otp.end());
    }
    std::optional<EmulatedSession> session;
};

void OtpWholeChipTest::init() {
    session.emplace(SessionOptions{.connect = true, .demoElements = true});
}

void OtpWholeChipTest::cleanup() {
    session.reset();
}

namespace {
REG_STRU Field(uint8_t address, uint8_t lsb, uint8_t msb) {
    return RegisterField(0x80080000u + address, 1, lsb, msb);
}

// Reads of one OTP byte gone wrong: from its nth read after arming, count reads XOR the mask.
struct Misread {
    int nth;
    int mask;
    int count = 1;
};

// The commands of a log that read the OTP read-data register, and the OTP addresses written.
int DataReads(const std::vector<CommandRecord>& records) {
    int n = 0;
    for (const CommandRecord& r : records)
        n += r.family == CommandFamily::RegRead8 && r.cdb[6] == 0x03 ? 1 : 0;
    return n;
}

QList<int> AddressesWritten(const std::vector<CommandRecord>& records) {
    QList<int> addresses;
    for (const Write8& w : RegisterWrites8(records)) {
        if (w.offset == 0x01)
            addresses << w.value;
    }
    return addresses;
}

// One write an operation means: a whole byte (msb < 0) or a field.
struct Meant {
    uint8_t address;
    int lsb;
    int msb; // -1: the whole byte
    uint8_t value;
};
} // namespace

// The snapshot of a fresh demo chip's first bytes with the writes a burn, Write IC Info or a comm-trim
// write means, in order: fields of one byte merge one after the other, a whole byte replaces it, a
// released byte stays as the snapshot said but is no longer judged.
void OtpWholeChipTest::expectedImage_data() {
    QTest::addColumn<QList<Meant>>("writes");
    QTest::addColumn<QList<int>>("released");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray fresh = QByteArray::fromHex("FF16F11234EEE9FF");
    QTest::newRow("nothing meant") << QList<Meant>{} << QList<int>{} << fresh;
    QTest::newRow("reload default, I2C and map version in byte 0")
        << QList<Meant>{{0, 0, 0, 0}, {0, 3, 3, 0}, {0, 4, 7, 0xA}} << QList<int>{}
        << QByteArray::fromHex("A616F11234EEE9FF");
    QTest::newRow("used bank 2 and read protect in byte 2")
        << QList<Meant>{{2, 4, 4, 0}, {2, 7, 7, 0}} << QList<int>{}
        << QByteArray::fromHex("FF16611234EEE9FF");
    QTest::newRow("value wider than its field is kept to it")
        << QList<Meant>{{2, 4, 4, 0xFE}} << QList<int>{} << QByteArray::fromHex("FF16E11234EEE9FF");
    QTest::newRow("whole bytes: bank bytes and checksum")
        << QList<Meant>{{7, 0, -1, 0x5A}, {6, 0, -1, 0x00}} << QList<int>{}
        << QByteArray::fromHex("FF16F11234EE005A");
    QTest::newRow("a field after a whole byte merges into it")
        << QList<Meant>{{7, 0, -1, 0x5A}, {7, 0, 0, 0}} << QList<int>{}
        << QByteArray::fromHex("FF16F11234EEE95A");
    QTest::newRow("released bytes keep their value, unjudged")
        << QList<Meant>{{7, 0, -1, 0x5A}} << QList<int>{7} << QByteArray::fromHex("FF16F11234EEE95A");
    QTest::newRow("outside the snapshot nothing happens")
        << QList<Meant>{{0x40, 0, -1, 0x00}} << QList<int>{} << fresh;
}

void OtpWholeChipTest::expectedImage() {
    QFETCH(QList<Meant>, writes);
    QFETCH(QList<int>, released);
    QFETCH(QByteArray, expected);
    const QByteArray fresh = QByteArray::fromHex("FF16F11234EEE9FF");
    ExpectedOtpImage image(std::vector<uint8_t>(fresh.begin(), fresh.end()));
    for (const Meant& w : writes) {
        if (w.msb < 0)
            image.ProgramByte(0x80080000u + w.address, w.value);
        else
            image.ProgramField(Field(w.address, uint8_t(w.lsb), uint8_t(w.msb)), w.value);
    }
    for (int a : released)
        image.Release(uint32_t(a));
    QCOMPARE(image.Size(), 8);
    for (int a = 0; a < 8; ++a) {
        QCOMPARE(image.At(uint32_t(a)), uint8_t(expected.at(a)));
        QCOMPARE(image.Judged(uint32_t(a)), !released.contains(a));
    }
    QCOMPARE(image.Snapshot(), std::vector<uint8_t>(fresh.begin(), fresh.end()));
    QCOMPARE(image.At(0x40), uint8_t(0xFF));
    QVERIFY(!image.Holds(0x40));
}

void OtpWholeChipTest::firstDifference_data() {
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<int>("address"); // -1: none
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("found");
    QTest::newRow("same") << QByteArray::fromHex("FE16E1FF") << -1 << 0 << 0;
    QTest::newRow("byte 0 left 0xFF") << QByteArray::fromHex("FF16E1FF") << 0 << 0xFE << 0xFF;
    QTest::newRow("neighbour bit of byte 2 programmed")
        << QByteArray::fromHex("FE1661FF") << 2 << 0xE1 << 0x61;
    QTest::newRow("a released byte may hold anything") << QByteArray::fromHex("FE16E100") << -1 << 0 << 0;
    QTest::newRow("read shorter than the image") << QByteArray::fromHex("FE16") << 2 << 0xE1 << 0x00;
}

void OtpWholeChipTest::firstDifference() {
    QFETCH(QByteArray, read);
    QFETCH(int, address);
    QFETCH(int, expected);
    QFETCH(int, found);
    ExpectedOtpImage image(std::vector<uint8_t>{0xFF, 0x16, 0xF1, 0xFF});
    image.ProgramField(Field(0, 0, 0), 0);
    image.ProgramField(Field(2, 4, 4), 0);
    image.ProgramByte(3, 0x77);
    image.Release(3);
    const std::optional<OtpByteDifference> d =
        image.FirstDifference(std::vector<uint8_t>(read.begin(), read.end()));
    QCOMPARE(d.has_value(), address >= 0);
    if (d) {
        QCOMPARE(int(d->address), address);
        QCOMPARE(int(d->expected), expected);
        QCOMPARE(int(d->found), found);
        QCOMPARE(OtpDifferenceText(*d),
                 QString::asprintf("Verify OTP Fail, Address=0x%02X, Expected=0x%02X, Found=0x%02X", address,
                                   expected, found));
    }
}

// The demo DEF's continuous mode (bit 7 of the control register): on, read command, address 0 read back,
// one data read per byte, the address read back at the end, off again. No write follows in the mode.
void OtpWholeChipTest::continuousReadCostsOneCommandPerByte() {
    QCOMPARE(OtpTotalSize(), 128);
    const uint64_t mark = session->Mark();
    std::vector<uint8_t> bytes;
    QCOMPARE(ReadWholeOtp(128, bytes), ScsiStatus::Good);
    QCOMPARE(bytes, ChipOtp());
    const auto sent = session->Since(mark);
    QCOMPARE(sent.size(), size_t(2 + 2 + 2 + 1 + 128 + 1 + 2));
    QCOMPARE(sent[1].cdb[6], uint8_t(0x00)); // the mode on
    QCOMPARE(uint8_t(sent[1].out.at(0)) & 0x80, 0x80);
    QCOMPARE(sent[5].cdb[6], uint8_t(0x01)); // the address
    QCOMPARE(sent[5].out.at(0), char(0x00));
    QCOMPARE(sent[6].family, CommandFamily::RegRead8);
    QCOMPARE(sent[6].cdb[6], uint8_t(0x01)); // read back
    for (size_t i = 7; i < 7 + 128; ++i)
        QCOMPARE(sent[i].cdb[6], uint8_t(0x03));
    QCOMPARE(sent[135].cdb[6], uint8_t(0x01));
    QCOMPARE(sent[135].in.at(0), char(0x80)); // moved on by 128
    QCOMPARE(sent.back().family, CommandFamily::RegWrite8);
    QCOMPARE(uint8_t(sent.back().out.at(0)) & 0x80, 0);
    QCOMPARE(Emulator().Window().at(0) & 0x80, 0);
}

// A chip whose continuous mode does not move the address on (here: a chip that has none at that bit):
// the end address gives it away and the chip is read byte by byte, five commands each.
void OtpWholeChipTest::chipThatDoesNotMoveTheAddressIsReadByteByByte() {
    ChipSetup setup;
    setup.profile.otpContinuous = FieldSpec{0x00, 6, 6};
    Emulator().InsertChip(setup);
    const uint64_t mark = session->Mark();
    std::vector<uint8_t> bytes;
    QCOMPARE(ReadWholeOtp(128, bytes), ScsiStatus::Good);
    QCOMPARE(bytes, ChipOtp());
    QCOMPARE(session->Since(mark).size(), size_t(2 + 2 + 2 + 1 + 128 + 1 + 2 + 128 * 5));
}

// One misread of the used-bank byte: the two whole reads disagree on it, and that byte alone is read
// again until two reads in a row agree; no third whole read.
void OtpWholeChipTest::snapshotRereadsUntilTwoReadsAgree() {
    Emulator().Faults().FlipNthOtpRead(0x02, 0x10, 1);
    int reads = 0;
    std::vector<uint8_t> snapshot;
    QCOMPARE(ReadOtpSnapshot(
                 [&reads](std::vector<uint8_t>& bytes) {
                     ++reads;
                     return ReadWholeOtp(128, bytes);
                 },
                 snapshot),
             OtpSnapshotState::Taken);
    QCOMPARE(reads, 2);
    QCOMPARE(snapshot, ChipOtp());
}

// A link that misreads now and then, never twice in a row at one byte: each byte the whole reads
// disagree on is read again by itself, and the snapshot is the chip's, where two whole reads that agree
// seldom came. Reads of one byte that never agree fail it after their bounded reads, and a read that
// fails ends it at once.
void OtpWholeChipTest::snapshotOfAnUnstableChipFails() {
    int reads = 0;
    std::vector<uint8_t> snapshot;
    const WholeOtpReader read = [&reads](std::vector<uint8_t>& bytes) {
        ++reads;
        return ReadWholeOtp(128, bytes);
    };
    // Different bytes misread in each whole read: five misreads in all, none twice at one byte.
    Emulator().Faults().FlipNthOtpRead(0x05, 0x01, 1);
    Emulator().Faults().FlipNthOtpRead(0x30, 0x80, 1);
    Emulator().Faults().FlipNthOtpRead(0x07, 0x04, 2);
    Emulator().Faults().FlipNthOtpRead(0x41, 0x02, 2);
    Emulator().Faults().FlipNthOtpRead(0x7F, 0x10, 2);
    QCOMPARE(ReadOtpSnapshot(read, snapshot), OtpSnapshotState::Taken);
    QCOMPARE(reads, 2);
    QCOMPARE(snapshot, ChipOtp());

    // Byte 5 read differently every time: its reads never agree.
    Emulator().Faults().Clear();
    snapshot.clear();
    reads = 0;
    for (int nth = 1; nth <= 2 + kOtpSettlingReads; ++nth)
        Emulator().Faults().FlipNthOtpRead(0x05, uint8_t(1u << (nth % 8)), uint64_t(nth));
    QCOMPARE(ReadOtpSnapshot(read, snapshot), OtpSnapshotState::Unstable);
    QCOMPARE(reads, 2);
    QVERIFY(snapshot.empty());
    Emulator().Faults().Clear();
    Emulator().Faults().FailNth(1, 2, true);
    reads = 0;
    QCOMPARE(ReadOtpSnapshot(read, snapshot), OtpSnapshotState::ReadFailed);
    QCOMPARE(reads, 1);
}

// The whole chip read after an operation, byte 5 (0xEE on a fresh chip) read wrong or really wrong. Each
// byte is looked at in two whole reads (reads 1 and 2 of byte 5); a byte that differs in both stands; one
// that differs in one is read again by itself, each read at an address read back from the address
// register, and is cleared only when the next four reads all hold; a cleared difference counts only when
// one more whole read (read 7) holds everywhere. One misread fails nothing; a real difference stands
// however often it reads right, unless it reads right at every one of the six reads after the first.
void OtpWholeChipTest::differenceAtTheWholeChipVerifyIsReadAgain_data() {
    QTest::addColumn<QList<Misread>>("misreads");
    QTest::addColumn<bool>("reallyWrong"); // the operation meant 0xEC, the chip holds 0xEE
    QTest::addColumn<int>("found");        // -1: the verify passes
    QTest::addColumn<int>("rereads");      // byte reads between the second whole read and any third
    QTest::addColumn<int>("wholeReads");
    QTest::addColumn<int>("confirmed");
    QTest::addColumn<int>("cleared");
    QTest::addColumn<int>("unsettled");
    QTest::newRow("no misread: two whole reads") << QList<Misread>{} << false << -1 << 0 << 2 << 0 << 0 << 0;
    QTest::newRow("one misread at the first whole read, cleared")
        << QList<Misread>{{1, 0x80}} << false << -1 << 4 << 3 << 0 << 1 << 0;
    QTest::newRow("one misread at the second whole read, cleared")
        << QList<Misread>{{2, 0x01}} << false << -1 << 4 << 3 << 0 << 1 << 0;
    QTest::newRow("two equal misreads at the two whole reads stand")
        << QList<Misread>{{1, 0x80, 2}} << false << 0x6E << 0 << 2 << 1 << 0 << 0;
    QTest::newRow("a misread among the reads after one stands")
        << QList<Misread>{{1, 0x80}, {5, 0x01}} << false << 0xEF << 3 << 2 << 0 << 0 << 1;
    QTest::newRow("a real difference reads the same at both whole reads")
        << QList<Misread>{} << true << 0xEE << 0 << 2 << 1 << 0 << 0;
    QTest::newRow("a real difference read right once still stands")
        << QList<Misread>{{2, 0x02}} << true << 0xEE << 1 << 2 << 1 << 0 << 0;
    QTest::newRow("a real difference read right three times after a wrong one still stands")
        << QList<Misread>{{2, 0x02, 4}} << true << 0xEE << 4 << 2 << 1 << 0 << 0;
    QTest::newRow("a real difference read right at every re-read stands at the whole read after")
        << QList<Misread>{{2, 0x02, 5}} << true << 0xEE << 4 << 3 << 1 << 1 << 0;
}

void OtpWholeChipTest::differenceAtTheWholeChipVerifyIsReadAgain() {
    QFETCH(QList<Misread>, misreads);
    QFETCH(bool, reallyWrong);
    QFETCH(int, found);
    QFETCH(int, rereads);
    QFETCH(int, wholeReads);
    QFETCH(int, confirmed);
    QFETCH(int, cleared);
    QFETCH(int, unsettled);
    ExpectedOtpImage expected(ChipOtp());
    if (reallyWrong)
        expected.ProgramByte(0x05, 0xEC);
    for (const Misread& m : misreads)
        Emulator().Faults().FlipNthOtpRead(0x05, uint8_t(m.mask), uint64_t(m.nth), uint64_t(m.count));
    int reads = 0;
    uint64_t afterSecond = 0;
    uint64_t beforeThird = 0;
    const WholeOtpReader read = [&](std::vector<uint8_t>& bytes) {
        if (++reads == 3)
            beforeThird = session->Mark();
        const ScsiStatus status = ReadWholeOtp(128, bytes);
        if (reads == 2)
            afterSecond = session->Mark();
        return status;
    };
    OtpByteDifference d;
    OtpVerifyTally tally;
    const WholeOtpVerify verify = VerifyWholeOtp(read, expected, &d, &tally);
    QCOMPARE(verify, found < 0 ? WholeOtpVerify::Same : WholeOtpVerify::Different);
    if (found >= 0) {
        QCOMPARE(OtpDifferenceText(d), QString::asprintf("Verify OTP Fail, Address=0x05, Expected=0x%02X, "
                                                         "Found=0x%02X",
                                                         reallyWrong ? 0xEC : 0xEE, found));
    }
    QCOMPARE(reads, wholeReads);
    std::vector<CommandRecord> between;
    for (const CommandRecord& r : session->Since(afterSecond)) {
        if (reads < 3 || r.seq < beforeThird)
            between.push_back(r);
    }
    QCOMPARE(DataReads(between), rereads);
    QCOMPARE(AddressesWritten(between), QList<int>(rereads, 0x05));
    QCOMPARE(between.size(), size_t(6 * rereads)); // read command, address, its read-back, data
    QCOMPARE(tally.differencesConfirmed, confirmed);
    QCOMPARE(tally.differencesCleared, cleared);
    QCOMPARE(tally.differencesUnsettled, unsettled);
    QCOMPARE(tally.pulsesSkipped, 0);
}

// Byte 5 misread once at the first whole read and cleared, so the chip is read whole a third time; there
// byte 9 (never in doubt) is misread once, or byte 5 again. On a link that misreads one read in a hundred
// the third read of 128 bytes seldom comes out clean: a first misread of another byte there is judged by
// the same rule and cleared, and a cleared byte read wrong again stands.
void OtpWholeChipTest::misreadsOfOtherBytesAtTheWholeReadAfterAClearedOne_data() {
    QTest::addColumn<int>("thirdReadWrong"); // the byte misread at the third whole read
    QTest::addColumn<int>("found");          // -1: the verify passes
    QTest::addColumn<int>("cleared");
    QTest::newRow("another byte, cleared") << 0x09 << -1 << 2;
    QTest::newRow("the cleared byte again, stands") << 0x05 << 0x6E << 1;
}

void OtpWholeChipTest::misreadsOfOtherBytesAtTheWholeReadAfterAClearedOne() {
    QFETCH(int, thirdReadWrong);
    QFETCH(int, found);
    QFETCH(int, cleared);
    const ExpectedOtpImage expected(ChipOtp());
    Emulator().Faults().FlipNthOtpRead(0x05, 0x80, 1);
    // Byte 5's third whole read is its seventh read (two whole reads, four re-reads); byte 9's is its third.
    Emulator().Faults().FlipNthOtpRead(uint8_t(thirdReadWrong), 0x80, thirdReadWrong == 0x05 ? 7 : 3);
    int reads = 0;
    const WholeOtpReader read = [&](std::vector<uint8_t>& bytes) {
        ++reads;
        return ReadWholeOtp(128, bytes);
    };
    OtpByteDifference d;
    OtpVerifyTally tally;
    QCOMPARE(VerifyWholeOtp(read, expected, &d, &tally),
             found < 0 ? WholeOtpVerify::Same : WholeOtpVerify::Different);
    QCOMPARE(reads, 3);
    QCOMPARE(Emulator().FaultsFired().size(), size_t(2));
    QCOMPARE(tally.differencesCleared, cleared);
    if (found >= 0)
        QCOMPARE(OtpDifferenceText(d),
                 QString::asprintf("Verify OTP Fail, Address=0x05, Expected=0xEE, Found=0x%02X", found));
}

// A bit-field write into byte 2 (the used-bank bit 4 to 0, fresh chip 0xF1, 0xE1 after) with reads of the
// byte gone wrong. The merge read stands once three reads in a row agree: one read gone wrong among them
// costs reads, not the write; reads that never settle program nothing. A read-back that differs is cleared
// only by the four reads after it all holding.
void OtpWholeChipTest::mergeAndReadBackOfABitFieldWrite_data() {
    QTest::addColumn<QList<Misread>>("misreads");
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("readsBeforeWrite");
    QTest::addColumn<int>("readsAfterWrite");
    QTest::addColumn<int>("cleared");
    QTest::newRow("no misread") << QList<Misread>{} << true << 3 << 1 << 0;
    QTest::newRow("merge read wrong") << QList<Misread>{{1, 0x80}} << true << 4 << 1 << 1;
    QTest::newRow("second read wrong") << QList<Misread>{{2, 0x08}} << true << 5 << 1 << 1;
    QTest::newRow("third read wrong") << QList<Misread>{{3, 0x01}} << true << 6 << 1 << 1;
    QTest::newRow("read-back wrong") << QList<Misread>{{4, 0x80}} << true << 3 << 5 << 1;
    QTest::newRow("reads that never settle") << QList<Misread>{{2, 0x80}, {4, 0x80}} << false << 6 << 0 << 0;
    QTest::newRow("two equal misreads at the read-back")
        << QList<Misread>{{4, 0x80, 2}} << true << 3 << 2 << 0;
}

void OtpWholeChipTest::mergeAndReadBackOfABitFieldWrite() {
    QFETCH(QList<Misread>, misreads);
    QFETCH(bool, written);
    QFETCH(int, readsBeforeWrite);
    QFETCH(int, readsAfterWrite);
    QFETCH(int, cleared);
    for (const Misread& m : misreads)
        Emulator().Faults().FlipNthOtpRead(0x02, uint8_t(m.mask), uint64_t(m.nth), uint64_t(m.count));
    const uint64_t mark = session->Mark();
    OtpVerifyTally tally;
    OtpByteDifference d;
    const Success result = WriteOtpBitField(Field(2, 4, 4), 0, &d, uint8_t(0xF1), &tally);
    const std::vector<CommandRecord> sent = session->Since(mark);
    int before = 0;
    int after = 0;
    bool pulsed = false;
    for (const CommandRecord& r : sent) {
        if (r.family == CommandFamily::RegWrite8 && r.cdb[6] == 0x02) {
            QVERIFY(!pulsed);
            QCOMPARE(uint8_t(r.out.at(0)), uint8_t(0xEF)); // the field alone
            pulsed = true;
        }
        if (r.family == CommandFamily::RegRead8 && r.cdb[6] == 0x03)
            ++(pulsed ? after : before);
    }
    QCOMPARE(pulsed, written);
    QCOMPARE(before, readsBeforeWrite);
    QCOMPARE(after, readsAfterWrite);
    QCOMPARE(uint8_t(Emulator().Otp().at(2)), uint8_t(written ? 0xE1 : 0xF1));
    QCOMPARE(tally.differencesCleared, cleared);
    const bool twoEqual = misreads.size() == 1 && misreads.front().count == 2;
    QCOMPARE(result, written && !twoEqual ? Success::Done : Success::Failed);
    if (twoEqual) {
        QCOMPARE(tally.differencesConfirmed, 1);
        QCOMPARE(d.expected, uint8_t(0xE1));
        QCOMPARE(d.found, uint8_t(0x61));
    }
}

// Three equal misreads of byte 2 at a bit-field merge (bit 7, read protection, read as 0): the merge read
// and both confirming reads agree, but not with what the snapshot says the chip held, so nothing is
// programmed and the difference is handed back.
void OtpWholeChipTest::threeEqualMisreadsAtTheMergeProgramNothing() {
    Emulator().Faults().FlipNthOtpRead(0x02, 0x80, 1, 3);
    OtpByteDifference d;
    QCOMPARE(WriteOtpBitField(Field(2, 4, 4), 1, &d, uint8_t(0xF1)), Success::Failed);
    QVERIFY(Emulator().OtpEvents().empty());
    QCOMPARE(d.address, 2u);
    QCOMPARE(d.expected, uint8_t(0xF1));
    QCOMPARE(d.found, uint8_t(0x71));
    QCOMPARE(uint8_t(Emulator().Otp().at(2)), uint8_t(0xF1));
}

// Writes of the OTP address register that the chip acknowledges and drops, from the merge's first on
// (the checksum byte latched before, as in a burn): the read-back of the address register finds the byte
// latched before, and nothing is programmed anywhere. A dropped write of the address already latched
// changes nothing and the field is written.
void OtpWholeChipTest::droppedAddressWritesAtTheMergeProgramNothing_data() {
    QTest::addColumn<int>("skip");
    QTest::addColumn<int>("drops");
    QTest::addColumn<bool>("written");
    for (int drops : {1, 3, 6})
        QTest::addRow("%d dropped at the merge read", drops) << 0 << drops << false;
    QTest::newRow("3 dropped once the address is latched") << 1 << 3 << true;
}

void OtpWholeChipTest::droppedAddressWritesAtTheMergeProgramNothing() {
    QFETCH(int, skip);
    QFETCH(int, drops);
    QFETCH(bool, written);
    uint8_t checksum = 0x5A;
    QCOMPARE(WriteOtpByte(RegisterField(0x8008000E, 1, 0, 7), &checksum), ScsiStatus::Good);
    const size_t before = Emulator().OtpEvents().size();
    Emulator().Faults().DropRegisterWrites(0x01, 0x00, skip, drops);
    QCOMPARE(WriteOtpBitField(Field(0, 0, 0), 0, nullptr, uint8_t(0xFF)),
             written ? Success::Done : Success::Failed);
    QVERIFY(!Emulator().FaultsFired().empty());
    QCOMPARE(Emulator().OtpEvents().size(), before + (written ? 1 : 0));
    QCOMPARE(uint8_t(Emulator().Otp().at(0x0E)), uint8_t(0x5A));
    QCOMPARE(uint8_t(Emulator().Otp().at(0)), uint8_t(written ? 0xFE : 0xFF));
}

// A read path that gets one bit of the byte wrong every time: the snapshot, the merge read and the
// read-back all agree, so no read can tell. Only the field's bits go out as 0, so the chip ends as it
// must; a bit the chip holds at 1 and reads as 0 would otherwise be programmed for good.
void OtpWholeChipTest::neighbourBitReadWrongEveryTimeIsNeverProgrammed_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("lsb");
    QTest::addColumn<int>("msb");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("flip");
    QTest::addColumn<int>("chipAfter");
    QTest::addColumn<int>("dataSent");
    // A fresh demo chip: byte 0 0xFF, byte 2 0xF1.
    QTest::newRow("used bank, read protect read as on") << 2 << 4 << 4 << 0 << 0x80 << 0xE1 << 0xEF;
    QTest::newRow("used bank, bit 6 read as 0") << 2 << 4 << 4 << 0 << 0x40 << 0xE1 << 0xEF;
    QTest::newRow("used bank, version bit read as 1") << 2 << 4 << 4 << 0 << 0x02 << 0xE1 << 0xEF;
    QTest::newRow("reload default, map version bit read as 0") << 0 << 0 << 0 << 0 << 0x10 << 0xFE << 0xFE;
    QTest::newRow("I2C time-out mode, bit 0 read as 0") << 0 << 1 << 2 << 0 << 0x01 << 0xF9 << 0xF9;
}

void OtpWholeChipTest::neighbourBitReadWrongEveryTimeIsNeverProgrammed() {
    QFETCH(int, address);
    QFETCH(int, lsb);
    QFETCH(int, msb);
    QFETCH(int, value);
    QFETCH(int, flip);
    QFETCH(int, chipAfter);
    QFETCH(int, dataSent);
    const uint8_t fresh = uint8_t(Emulator().Otp().at(address));
    Emulator().Faults().FlipOtpReadBits(uint32_t(address), uint8_t(flip), 1.0);
    const REG_STRU field = Field(uint8_t(address), uint8_t(lsb), uint8_t(msb));
    const uint8_t seen = uint8_t(fresh ^ flip); // what the confirmed snapshot holds
    const Success written = WriteOtpBitField(field, uint8_t(value), nullptr, seen);
    QCOMPARE(Emulator().OtpEvents().size(), size_t(1));
    QCOMPARE(Emulator().OtpEvents().front().data, uint8_t(dataSent));
    QCOMPARE(Emulator().Otp().at(address), char(chipAfter));
    QCOMPARE(written, Success::Done);
}

QTEST_GUILESS_MAIN(OtpWholeChipTest)
#include "tst_otp_whole_chip.moc"
