#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "emulated_session.h"
#include "fake_adapter.h"
#include "parameters/comm_trim.h"

#include <QTest>

// The comm-trim byte of an area and its write into OTP, against the emulated demo chip: the byte is
// read before and after the write, and a value the OTP byte can no longer take is never pulsed.
class CommTrimTest : public QObject {
    Q_OBJECT
private slots:
    void composesTheByte_data();
    void composesTheByte();
    void writeReadsFirstAndBack();
    void wholeChipIsVerifiedAtTheEnd();
    void replugDuringTheFinalReadFails();
    void valueThatCannotBeProgrammedIsNotPulsed();
    void lyingWriteIsFoundByTheReadBack();
    void failedReadBeforeWriteWritesNothing();
    void readBackFillsTheOtpValueEdits();
    void readBackStopsAtTheFirstFailedRead();
};

namespace {
using State = CommTrimByte::State;

struct Field {
    uint8_t cls;
    uint8_t offset; // register offset from 0x80080000
    uint8_t lsb;
    uint8_t msb;
    int index; // combo item index, -1 none
};

ControlPool PoolOf(const QList<Field>& fields) {
    ControlPool pool;
    pool.Attrs.resize(static_cast<size_t>(fields.size()));
    pool.Combos.resize(static_cast<size_t>(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        COMBO_ATTR& entry = pool.Attrs[static_cast<size_t>(i)];
        entry.address = kChipRegisterBase + fields[i].offset;
        entry.width = 1;
        entry.lsb = fields[i].lsb;
        entry.msb = fields[i].msb;
        entry.attrClass = fields[i].cls;
        pool.Combos[static_cast<size_t>(i)].SetItems({"0",  "1",  "2",  "3",  "4",  "5",  "6",
                                                      "7",  "8",  "9",  "10", "11", "12", "13",
                                                      "14", "15", "16", "17", "18", "19"});
        pool.Combos[static_cast<size_t>(i)].Select(fields[i].index);
    }
    return pool;
}

// Puts fields into an area's pool of the program state.
void SetArea(int area, const QList<Field>& fields) {
    ControlPool& pool = Pool(CommTrimPoolGroup(area));
    const ControlPool built = PoolOf(fields);
    for (int i = 0; i < pool.Size(); ++i) {
        if (i < fields.size()) {
            pool.Attrs[static_cast<size_t>(i)] = built.Attrs[static_cast<size_t>(i)];
            pool.Combos[static_cast<size_t>(i)] = built.Combos[static_cast<size_t>(i)];
        } else {
            EmptyEntry(pool.Attrs[static_cast<size_t>(i)]);
        }
        pool.Edits[static_cast<size_t>(i)].Caption.clear();
    }
}

SessionOptions Connected() {
    SessionOptions options;
    options.connect = true;
    options.demoElements = true;
    return options;
}

REG_STRU OtpByteField(uint8_t offset) {
    return RegisterField(kChipRegisterBase + offset, 1, 0, 7);
}

uint8_t Otp(EmulatedSession& session, int address) {
    return static_cast<uint8_t>(session.Emulator().Otp().at(address));
}

const std::array<uint8_t, 12> kProgramBlock{0xF7, 0x01, 0x00, 0x80, 0x08, 0x00,
                                            0x02, 0x00, 0x00, 0x04, 0x00, 0x00};

int ProgramPulses(const std::vector<CommandRecord>& records) {
    int n = 0;
    for (const CommandRecord& r : records)
        n += r.cdb == kProgramBlock ? 1 : 0;
    return n;
}
} // namespace

void CommTrimTest::composesTheByte_data() {
    QTest::addColumn<QList<Field>>("fields");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("value");
    constexpr uint8_t N = kAttrNormal;
    QTest::newRow("four fields at LSB 0, 2, 4, 6")
        << QList<Field>{{N, 7, 0, 1, 1}, {N, 7, 2, 3, 2}, {N, 7, 4, 5, 3}, {N, 7, 6, 7, 0}} << 4
        << int(State::Ready) << 0xF9;
    QTest::newRow("bits past bit 7 are lost")
        << QList<Field>{{N, 8, 0, 3, 3}, {N, 8, 4, 7, 0x13}} << 3 << int(State::Ready) << 0xF3;
    QTest::newRow("overlapping fields add and carry")
        << QList<Field>{{N, 8, 0, 1, 3}, {N, 8, 0, 1, 1}} << 3 << int(State::Ready) << 0xC4;
    QTest::newRow("a field that is not NORMAL ends the scan")
        << QList<Field>{{N, 8, 0, 3, 5}, {kAttrVisible, 8, 4, 5, 2}, {N, 9, 6, 7, 1}} << 3
        << int(State::Ready) << 0xC5;
    QTest::newRow("fields past the area's count are not read")
        << QList<Field>{{N, 9, 0, 3, 2}, {N, 9, 4, 5, 1}, {N, 10, 6, 7, 1}} << 2 << int(State::Ready) << 0xD2;
    QTest::newRow("a NORMAL field at another address")
        << QList<Field>{{N, 8, 0, 3, 5}, {N, 9, 4, 5, 2}} << 3 << int(State::Inconsistent) << -1;
    QTest::newRow("no NORMAL first field")
        << QList<Field>{{kAttrOtpNormal, 7, 0, 3, 5}} << 4 << int(State::NoField) << -1;
    QTest::newRow("empty area") << QList<Field>{} << 2 << int(State::NoField) << -1;
    QTest::newRow("a field without a chosen item")
        << QList<Field>{{N, 7, 0, 3, 5}, {N, 7, 4, 7, -1}} << 4 << int(State::NoValue) << -1;
}

void CommTrimTest::composesTheByte() {
    QFETCH(QList<Field>, fields);
    QFETCH(int, limit);
    QFETCH(int, state);
    QFETCH(int, value);
    const CommTrimByte trim = ComposeCommTrimByte(PoolOf(fields), limit);
    QCOMPARE(int(trim.state), state);
    if (value < 0)
        return;
    QCOMPARE(int(trim.value), value);
    // The byte goes to the first field's register, as a whole byte.
    QCOMPARE(trim.field.address, kChipRegisterBase + fields[0].offset);
    QCOMPARE(trim.field.lsb, uint8_t(0));
    QCOMPARE(trim.field.msb, uint8_t(7));
}

// The whole chip read twice in the demo DEF's continuous mode (138 commands each) and found the same,
// the write with its address read back from the address register before the pulse (7), the byte read
// back (5) and the whole chip twice more (138 each).
void CommTrimTest::writeReadsFirstAndBack() {
    EmulatedSession session(Connected());
    QCOMPARE(Otp(session, 7), uint8_t(0xFF));
    const uint64_t mark = session.Mark();
    QCOMPARE(int(WriteCommTrimByte(OtpByteField(7), 0xF9)), int(CommTrimWrite::Written));
    QCOMPARE(Otp(session, 7), uint8_t(0xF9));
    const std::vector<CommandRecord> sent = session.Since(mark);
    constexpr size_t kWhole = 138;
    // The first pulse of the session checks the supply first: the board's status read, its 7.5 V.
    QCOMPARE(sent.size(), 2 * kWhole + 2 + 7 + 5 + 2 * kWhole);
    QCOMPARE(ProgramPulses(sent), 1);
    const std::array<uint8_t, 12> address{0xF7, 0x01, 0x00, 0x80, 0x08, 0x00,
                                          0x01, 0x00, 0x00, 0x04, 0x00, 0x00};
    QCOMPARE(CdbBytes(sent[2 * kWhole].cdb), QByteArray::fromHex("F80F00010000000000000000"));
    QCOMPARE(CdbBytes(sent[2 * kWhole + 1].cdb), QByteArray::fromHex("F80F00060100000000000000"));
    const size_t write = 2 * kWhole + 2;
    QCOMPARE(sent[write + 3].cdb, address);
    QCOMPARE(uint8_t(sent[write + 3].out.at(0)), uint8_t(0x07));
    QCOMPARE(sent[write + 4].family, CommandFamily::RegRead8);
    QCOMPARE(uint8_t(sent[write + 4].in.at(0)), uint8_t(0x07));
    const CommandRecord& pulse = sent[write + 6];
    QCOMPARE(pulse.cdb, kProgramBlock);
    QCOMPARE(uint8_t(pulse.out.at(0)), uint8_t(0xF9));
    QCOMPARE(sent[write + 7 + 3].cdb, address);
    QCOMPARE(uint8_t(sent[write + 7 + 3].out.at(0)), uint8_t(0x07));
    QCOMPARE(uint8_t(sent[write + 7 + 4].in.at(0)), uint8_t(0xF9));
}

// A byte the write never touched that reads otherwise at the end (here twice in a row, at the final read
// of the whole chip and when read again): the write does not count as done.
void CommTrimTest::wholeChipIsVerifiedAtTheEnd() {
    EmulatedSession session(Connected());
    session.Emulator().Faults().FlipNthOtpRead(0x20, 0x01, 3, 2);
    QCOMPARE(int(WriteCommTrimByte(OtpByteField(7), 0xF9)), int(CommTrimWrite::ChipDifferent));
    QCOMPARE(session.Emulator().FaultsFired().size(), size_t(2));
}

// The adapter unplugged and plugged in again with another chip in the socket after the final read of the
// whole chip has read its last byte and checked the address (the two commands left switch the continuous
// read off): the bytes read were the old chip's, but the chip in the socket is another.
void CommTrimTest::replugDuringTheFinalReadFails() {
    EmulatedSession session(Connected());
    constexpr uint64_t kWhole = 138;
    session.Emulator().Faults().ReplugAfter(2 * kWhole + 7 + 5 + kWhole - 2, true);
    QCOMPARE(int(WriteCommTrimByte(OtpByteField(7), 0xF9)), int(CommTrimWrite::ChipDifferent));
    QCOMPARE(session.Emulator().FaultsFired().size(), size_t(1));
    QCOMPARE(Otp(session, 7), uint8_t(0xFF));
}

void CommTrimTest::valueThatCannotBeProgrammedIsNotPulsed() {
    EmulatedSession session(Connected());
    QCOMPARE(int(WriteCommTrimByte(OtpByteField(7), 0xF0)), int(CommTrimWrite::Written));
    const uint64_t mark = session.Mark();
    const size_t pulses = session.Emulator().OtpEvents().size();
    // 0xF9 needs bits 0 and 3 back at 1.
    QCOMPARE(int(WriteCommTrimByte(OtpByteField(7), 0xF9)), int(CommTrimWrite::NotProgrammable));
    QCOMPARE(ProgramPulses(session.Since(mark)), 0);
    QCOMPARE(session.Emulator().OtpEvents().size(), pulses);
    QCOMPARE(Otp(session, 7), uint8_t(0xF0));
    // Clearing more bits is still possible.
    QCOMPARE(int(WriteCommTrimByte(OtpByteField(7), 0xC0)), int(CommTrimWrite::Written));
    QCOMPARE(Otp(session, 7), uint8_t(0xC0));
}

void CommTrimTest::lyingWriteIsFoundByTheReadBack() {
    EmulatedSession session(Connected());
    session.Emulator().Faults().LyingWrite(LyingTarget::Otp, 7);
    QCOMPARE(int(WriteCommTrimByte(OtpByteField(7), 0xF9)), int(CommTrimWrite::VerifyFailed));
    QCOMPARE(Otp(session, 7), uint8_t(0xFF));
}

void CommTrimTest::failedReadBeforeWriteWritesNothing() {
    EmulatedSession session(Connected());
    FaultMatch read;
    read.family = CommandFamily::RegRead8;
    read.registerOffset = 0x03; // the OTP read data register
    session.Emulator().Faults().FailWhere(read, kLinkSends);
    const uint64_t mark = session.Mark();
    QCOMPARE(int(WriteCommTrimByte(OtpByteField(7), 0xF9)), int(CommTrimWrite::ReadFailed));
    QCOMPARE(ProgramPulses(session.Since(mark)), 0);
    QCOMPARE(Otp(session, 7), uint8_t(0xFF));
}

void CommTrimTest::readBackFillsTheOtpValueEdits() {
    EmulatedSession session(Connected());
    QCOMPARE(int(WriteCommTrimByte(OtpByteField(9), 0xA5)), int(CommTrimWrite::Written));
    SetArea(2, {{kAttrNormal, 9, 0, 3, 0}, {kAttrVisible, 9, 4, 7, 0}});
    QVERIFY(IsGood(ReadCommTrimFromOtp(2)));
    QCOMPARE(Pool(kPoolComm2Trim).Edits[0].Caption, QString("5"));
    QCOMPARE(Pool(kPoolComm2Trim).Edits[1].Caption, QString("10"));

    // COMM0 passes over SKIP fields; the other areas read every field they have.
    SetArea(0, {{kAttrSkip, 9, 0, 3, 0}, {kAttrHidden, 9, 4, 7, 0}});
    SetArea(1, {{kAttrSkip, 9, 0, 3, 0}});
    const uint64_t mark = session.Mark();
    QVERIFY(IsGood(ReadCommTrimFromOtp(0)));
    QCOMPARE(int(session.Since(mark).size()), 5);
    QCOMPARE(Pool(kPoolComm0Trim).Edits[0].Caption, QString());
    QCOMPARE(Pool(kPoolComm0Trim).Edits[1].Caption, QString("10"));
    QVERIFY(IsGood(ReadCommTrimFromOtp(1)));
    QCOMPARE(Pool(kPoolComm1Trim).Edits[0].Caption, QString("5"));
    QCOMPARE(Pool(kPoolComm1Trim).Edits[1].Caption, QString()); // an empty entry is no field
}

void CommTrimTest::readBackStopsAtTheFirstFailedRead() {
    EmulatedSession session(Connected());
    SetArea(1, {{kAttrNormal, 8, 0, 3, 0}, {kAttrNormal, 8, 4, 7, 0}, {kAttrNormal, 8, 6, 7, 0}});
    Pool(kPoolComm1Trim).Edits[1].Caption = "old";
    // Five commands per OTP byte read: the tenth is the second field's data read.
    session.Emulator().Faults().FailNth(10, 2, true);
    QVERIFY(!IsGood(ReadCommTrimFromOtp(1)));
    QCOMPARE(Pool(kPoolComm1Trim).Edits[0].Caption, QString("15"));
    QCOMPARE(Pool(kPoolComm1Trim).Edits[1].Caption, QString("old"));
    QCOMPARE(Pool(kPoolComm1Trim).Edits[2].Caption, QString());
    QVERIFY(IsGood(ReadCommTrimFromOtp(1)));
    QCOMPARE(Pool(kPoolComm1Trim).Edits[1].Caption, QString("15"));
    QCOMPARE(Pool(kPoolComm1Trim).Edits[2].Caption, QString("3"));
}

QTEST_GUILESS_MAIN(CommTrimTest)
#include "tst_comm_trim.moc"
