/*
 * Tests how fixed default values reach chip registers, either as register write commands to an
 * emulated chip or as bytes merged into a 256-byte image. A test fills in element records or pool
 * entries, each holding an address, a bit range, an attribute class and a value, then names a
 * group by number. For sent defaults it takes a mark first and afterwards compares the offsets
 * written since that mark, the returned result and the stored registers. For merged defaults it
 * compares the image. Only records of the hidden and visible classes are expected to have an
 * effect.
 */
#include "definitions/control_pools.h"
#include "definitions/element_records.h"
#include "device/device_state.h"
#include "device/register_access.h"
#include "emulated_session.h"
#include "emulator/quadrel_emulator.h"
#include "fault_matches.h"
#include "parameters/def_default_writers.h"

#include <QTest>

#include <optional>

namespace {
// Note the argument order: low bit first, then high bit. The offset is added to the chip's
// register base, so the same number later shows up as the written offset and as the image index.
// Size is the width in bytes; pass 2 for a field that reaches into the next register.
void SetField(ElementRecord& record, uint8_t offset, uint8_t lsb, uint8_t msb, uint8_t attr, float value,
              uint8_t size = 1) {
    record.address = kChipRegisterBase + offset;
    record.width = size;
    record.lsb = lsb;
    record.msb = msb;
    record.attrClass = attr;
    record.value = value;
}
} // namespace

// The fixed-value writers that page switching uses, against the emulated chip.
class DefDefaultWritersTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test function, and again for each data row, so a
    // fault or stored register set in one session does not carry over to the next.
    void init();
    void cleanup();
    void valueByte_data();
    void valueByte();
    void nothingDefinedWritesNothing();
    void numbersOutsideTheGroupsWriteNothing_data();
    void numbersOutsideTheGroupsWriteNothing();
    void allGroupsStopAfterTheFailingGroup();
    void recordGroupGoesOnAfterAFailure();
    void poolWalkEndsAtFirstEmptyEntry();
    void sixteenBitField();
    void mergeOneGroupOrFromItOn();
    void mergeKeepsOtherBitsAndClipsToTheField();

private:
    // Offsets of the register writes sent since a mark, in sending order.
    QList<uint8_t> WrittenOffsets(uint64_t since) const;
    // Optional so that it can be built and destroyed per test; it is empty outside init and
    // cleanup.
    std::optional<EmulatedSession> session_;
};

void DefDefaultWritersTest::init() {
    session_.emplace(SessionOptions{.connect = true});
}

void DefDefaultWritersTest::cleanup() {
    session_.reset();
}

// Keeps 8-bit and 16-bit writes and drops other commands, so reads do not disturb the expected
// lists. The offset is taken from byte 6 of the command block. A retried write appears once per
// attempt, and a 16-bit write appears once, under its first register.
QList<uint8_t> DefDefaultWritersTest::WrittenOffsets(uint64_t since) const {
    QList<uint8_t> offsets;
    for (const CommandRecord& r : session_->Since(since)) {
        if (r.family == CommandFamily::RegWrite8 || r.family == CommandFamily::RegWrite16)
            offsets << r.cdb[6];
    }
    return offsets;
}

// The fraction is cut off toward zero, then the low eight bits are kept: 300 - 256 = 44, -1
// becomes 255, and -2.5 becomes -2, hence 254.
void DefDefaultWritersTest::valueByte_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("byte");
    QTest::newRow("2.9") << 2.9f << 2;
    QTest::newRow("0.5") << 0.5f << 0;
    QTest::newRow("300") << 300.0f << 44;
    QTest::newRow("-1") << -1.0f << 255;
    QTest::newRow("-2.5") << -2.5f << 254;
}

void DefDefaultWritersTest::valueByte() {
    QFETCH(float, value);
    QFETCH(int, byte);
    QCOMPARE(int(DefaultValueByte(value)), byte);
}

void DefDefaultWritersTest::nothingDefinedWritesNothing() {
    const uint64_t mark = session_->Mark();
    QCOMPARE(SendHiddenVisibleDefaults(kAllFixedValueGroups), Success::Done);
    // An unchanged mark is stricter than an empty list of writes: it also rules out reads.
    QCOMPARE(session_->Mark(), mark);
}

void DefDefaultWritersTest::numbersOutsideTheGroupsWriteNothing_data() {
    QTest::addColumn<int>("group");
    QTest::newRow("19") << 19;
    QTest::newRow("254") << 254;
    QTest::newRow("-1") << -1;
}

void DefDefaultWritersTest::numbersOutsideTheGroupsWriteNothing() {
    QFETCH(int, group);
    // Gives group 3 something to write, so a number wrongly treated as a valid group or as all
    // groups could be noticed.
    SetField(Pool(kPoolPi).Attrs[0], 0x90, 0, 7, kAttrHidden, 1.0f);
    const uint64_t mark = session_->Mark();
    QCOMPARE(SendHiddenVisibleDefaults(group), Success::Done);
    QCOMPARE(session_->Mark(), mark);
}

// One offset per record, rising in group order, makes the expected list show the order in which
// groups are handled.
void DefDefaultWritersTest::allGroupsStopAfterTheFailingGroup() {
    SetField(Element("aEnableDutyTestMode"), 0x80, 0, 7, kAttrHidden, 1.0f); // group 0
    SetField(Element("aZeroDutyMode"), 0x81, 0, 7, kAttrVisible, 2.0f);      // group 1
    SetField(Pool(kPoolPwm).Attrs[0], 0x82, 0, 7, kAttrHidden, 3.0f);        // group 2
    for (int i = 0; i < 4; ++i)                                              // group 3
        SetField(Pool(kPoolPi).Attrs[size_t(i)], uint8_t(0x83 + i), 0, 7, kAttrHidden, 4.0f);
    SetField(Pool(kPoolHall).Attrs[0], 0x87, 0, 7, kAttrHidden, 5.0f);            // group 4
    SetField(Element("aAutoLeadAngleModeSelect"), 0x88, 0, 7, kAttrHidden, 6.0f); // group 7
    SetField(SpaceTestRegisterPool().Attrs[0], 0x89, 0, 7, kAttrHidden, 7.0f);    // group 18
    // Offset 0x85 is the third of the four entries in group 3. One entry is left behind it, which
    // shows that the pool stops at the failure too, not only the groups that follow.
    session_->Emulator().Faults().FailWhere(RegAt(CommandFamily::RegWrite8, 0x85));

    const uint64_t mark = session_->Mark();
    QCOMPARE(SendHiddenVisibleDefaults(kAllFixedValueGroups), Success::Failed);
    // The failed write sent three times in all, and nothing after its group.
    QCOMPARE(WrittenOffsets(mark), (QList<uint8_t>{0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x85, 0x85}));
    QCOMPARE(session_->Emulator().Chip().Stored(0x84), uint8_t(4));
    QCOMPARE(session_->Emulator().Chip().Stored(0x86), uint8_t(0));

    // Without the failure every group is written, the space-setting pool last.
    session_->Emulator().Faults().Clear();
    const uint64_t again = session_->Mark();
    QCOMPARE(SendHiddenVisibleDefaults(kAllFixedValueGroups), Success::Done);
    QCOMPARE(WrittenOffsets(again),
             (QList<uint8_t>{0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89}));
}

// Unlike a pool, a group made of named records carries on: 0x81 is tried three times, 0x82 is
// still written, and the result is nevertheless Failed.
void DefDefaultWritersTest::recordGroupGoesOnAfterAFailure() {
    SetField(Element("aZeroDutyMode"), 0x81, 0, 7, kAttrHidden, 2.0f);
    SetField(Element("aFullDutyMode"), 0x82, 0, 7, kAttrVisible, 3.0f);
    SetField(Element("aSpeedCurveMode"), 0x83, 0, 7, kAttrNormal, 3.0f); // NORMAL: not a fixed value
    session_->Emulator().Faults().FailWhere(RegAt(CommandFamily::RegWrite8, 0x81));
    const uint64_t mark = session_->Mark();
    QCOMPARE(SendHiddenVisibleDefaults(1), Success::Failed);
    QCOMPARE(WrittenOffsets(mark), (QList<uint8_t>{0x81, 0x81, 0x81, 0x82}));
    QCOMPARE(session_->Emulator().Chip().Stored(0x82), uint8_t(3));
}

// Entries 0 and 1 have other attribute classes and are skipped without ending the walk. Entry 3 is
// left undefined and does end it, so entry 4 is not reached although it is hidden.
void DefDefaultWritersTest::poolWalkEndsAtFirstEmptyEntry() {
    auto& pool = Pool(kPoolCurrentProtect).Attrs;
    SetField(pool[0], 0x90, 0, 7, kAttrNormal, 1.0f);
    SetField(pool[1], 0x91, 0, 7, kAttrOtpHidden, 1.0f);
    SetField(pool[2], 0x92, 0, 7, kAttrVisible, 1.0f);
    SetField(pool[4], 0x94, 0, 7, kAttrHidden, 1.0f);
    const uint64_t mark = session_->Mark();
    QCOMPARE(SendHiddenVisibleDefaults(8), Success::Done);
    QCOMPARE(WrittenOffsets(mark), QList<uint8_t>{0x92});
}

void DefDefaultWritersTest::sixteenBitField() {
    // 291 is 0x123, but only its low byte 0x23 = 35 is used. The field covers 0xA0 and the low
    // four bits of 0xA1.
    SetField(Pool(kPoolTools).Attrs[0], 0xA0, 0, 11, kAttrHidden, 291.0f, 2);
    session_->Emulator().Chip().SetStored(0xA1, 0xF0);
    const uint64_t mark = session_->Mark();
    QCOMPARE(SendHiddenVisibleDefaults(13), Success::Done);
    QCOMPARE(WrittenOffsets(mark), QList<uint8_t>{0xA0});
    QCOMPARE(session_->Emulator().Chip().Stored(0xA0), uint8_t(35));
    QCOMPARE(session_->Emulator().Chip().Stored(0xA1),
             uint8_t(0xF0)); // high byte 0 within the field, bits above kept

    std::array<uint8_t, 256> image{};
    // All bits set, so that any change the merge made to the second byte would show.
    image[0xA1] = 0xFF;
    MergeHiddenVisibleDefaults(image, 13, 1);
    QCOMPARE(image[0xA0], uint8_t(35));
    QCOMPARE(image[0xA1], uint8_t(0xFF)); // only the byte at the address's low byte
}

// The last argument selects the extent: 1 merges just the given group, 0 merges it and the later
// ones. Groups 0 and 2 are filled in to show that lower groups stay out of both.
void DefDefaultWritersTest::mergeOneGroupOrFromItOn() {
    SetField(Pool(kPoolPwm).Attrs[0], 0x10, 0, 7, kAttrHidden, 0x21);          // group 2
    SetField(Pool(kPoolPi).Attrs[0], 0x11, 0, 7, kAttrVisible, 0x22);          // group 3
    SetField(Pool(kPoolHall).Attrs[0], 0x12, 0, 7, kAttrHidden, 0x23);         // group 4
    SetField(SpaceTestRegisterPool().Attrs[0], 0x13, 0, 7, kAttrHidden, 0x24); // group 18
    SetField(Element("aEnableDutyTestMode"), 0x14, 0, 7, kAttrHidden, 0x25);   // group 0

    std::array<uint8_t, 256> one{};
    MergeHiddenVisibleDefaults(one, 3, 1);
    std::array<uint8_t, 256> expectOne{};
    expectOne[0x11] = 0x22;
    QCOMPARE(one, expectOne);

    std::array<uint8_t, 256> from{};
    MergeHiddenVisibleDefaults(from, 3, 0);
    std::array<uint8_t, 256> expectFrom{};
    expectFrom[0x11] = 0x22;
    expectFrom[0x12] = 0x23;
    expectFrom[0x13] = 0x24;
    QCOMPARE(from, expectFrom);

    // 19 lies past the last group, so even merging from there on leaves the image at zero.
    std::array<uint8_t, 256> none{};
    MergeHiddenVisibleDefaults(none, 19, 0);
    QCOMPARE(none, (std::array<uint8_t, 256>{}));
}

// Register 0x30: 255 is cut to two bits, 3, and shifted by 2 to 0x0C; 0x81 with those bits set is
// 0x8D. Register 0x31: 2 shifted by 4 is 0x20, and 0xC2 becomes 0xE2. Had the normal entry been
// merged as well, the result would be 0xE3.
void DefDefaultWritersTest::mergeKeepsOtherBitsAndClipsToTheField() {
    auto& pool = Pool(kPoolSoftStart).Attrs;
    SetField(pool[0], 0x30, 2, 3, kAttrHidden, 255.0f); // wider than its two bits: only bits 3..2 change
    SetField(pool[1], 0x31, 4, 5, kAttrVisible, 2.0f);
    SetField(pool[2], 0x31, 0, 1, kAttrNormal, 3.0f); // not a fixed value: its bits stay as read
    // The address is set by hand because SetField adds the register base. Its low byte is 0x31 on
    // purpose: matching on that byte alone would let 0x77 spoil the result of entry 1.
    pool[3].address = 0x80090031;                     // outside the register window: no byte of its own
    pool[3].width = 1;
    pool[3].msb = 7;
    pool[3].attrClass = kAttrHidden;
    pool[3].value = 0x77;
    std::array<uint8_t, 256> image{};
    image[0x30] = 0x81;
    image[0x31] = 0xC2;
    MergeHiddenVisibleDefaults(image, 6, 1);
    QCOMPARE(image[0x30], uint8_t(0x8D));
    QCOMPARE(image[0x31], uint8_t(0xE2));
}

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(DefDefaultWritersTest)
#include "tst_page_switching_defaults.moc"
