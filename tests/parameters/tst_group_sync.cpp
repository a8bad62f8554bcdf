/*
 * Moves parameter values between the control pools and an emulated chip, and checks the commands
 * sent, the items shown and the reference kept for each field. A test opens a session, describes
 * fields by offset, bit range and class, sets chip bytes or faults, and calls a group function. It
 * then looks at the commands logged since a mark. The pools and definitions are reached through
 * global accessors, so the functions under test work on the same state that the test fills. The
 * reference in a field's record decides whether its control is marked as differing, and most
 * transfers then move the reference on.
 */
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/device_state.h"
#include "device/quadrel_transport.h"
#include "emulated_session.h"
#include "parameters/group_sync.h"
#include "sync_test_util.h"

#include <QTest>

// The parameter groups against the emulated chip: reads, loads, writes and the reference flags.
class GroupSyncTest : public QObject {
    Q_OBJECT
private slots:
    void readPaintsRedThenBlack();
    void failedReadKeepsTheRestAsItWas();
    void readKeepsTheLowByteOfAWideField();
    void waveformPointScaling_data();
    void waveformPointScaling();
    void writeTakesVisibleAndNormalOnly();
    void lockControlWritesEveryClassButSkip();
    void writeColoursAgainstTheReference();
    void failedWriteKeepsTheUsersPick();
    void leadAngleUsesTheSelectionAsReference();
    void leadAngleWriteRemembersItems();
    void liteRefreshIsOneBlockRead();
    void liteRefreshWithAFailedReadLoadsNothing();
    void fullRefreshGoesOnAfterAFailedGroup();
    void snapshotTakesWhatIsShown();
};

namespace {
SessionOptions Connected(Persona persona = Persona::Full) {
    SessionOptions options;
    options.persona = persona;
    options.connect = true;
    return options;
}

// Lays out n whole-byte fields in a row, entry i at firstOffset + i: four entries from 0x90 take
// 0x90 to 0x93. Each combo also gets items, so that a value can be selected in it.
void SetPiEntries(int n, uint8_t firstOffset, uint8_t attr = kAttrNormal) {
    ControlPool& pool = Pool(kPoolPi);
    for (int i = 0; i < n; ++i) {
        SetField(pool.Attrs[size_t(i)], uint8_t(firstOffset + i), 0, 7, attr);
        GiveItems(pool.Combos[size_t(i)]);
    }
}

ControlState& FixedCombo(const char* name) {
    return FixedControl(name);
}
} // namespace

// The first read finds 3 against a reference of 0, marks the combo and moves the reference to 3.
// The second finds the same value and clears the mark.
void GroupSyncTest::readPaintsRedThenBlack() {
    EmulatedSession session(Connected());
    SetPiEntries(1, 0x90);
    session.Emulator().Chip().SetStored(0x90, 3);

    const uint64_t mark = session.Mark();
    QCOMPARE(ReadGroupFromChip(SyncGroup::Pi, 1.0), Success::Done);
    const auto records = session.Since(mark);
    QCOMPARE(records.size(), size_t(1));
    // Byte 6 carries the register offset. Byte 1 is 0 in this read and 1 in the write block that
    // writeTakesVisibleAndNormalOnly checks.
    QCOMPARE(records[0].cdb,
             (std::array<uint8_t, 12>{0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, 0x90, 0, 0, 4, 0, 0}));
    ControlPool& pool = Pool(kPoolPi);
    QCOMPARE(pool.Combos[0].ItemIndex, 3);
    QVERIFY(pool.Combos[0].Differs);
    QCOMPARE(int(pool.Attrs[0].ItemIndex), 3);

    QCOMPARE(ReadGroupFromChip(SyncGroup::Pi, 1.0), Success::Done);
    QCOMPARE(pool.Combos[0].ItemIndex, 3);
    QVERIFY(!pool.Combos[0].Differs);
}

// The four registers hold 1 to 4 and the third cannot be read. The group ends there, without
// undoing the entries already read.
void GroupSyncTest::failedReadKeepsTheRestAsItWas() {
    EmulatedSession session(Connected());
    SetPiEntries(4, 0x90);
    Pool(kPoolPi).Attrs[1].attrClass = kAttrHidden; // hidden fields are read too
    for (uint8_t i = 0; i < 4; ++i)
        session.Emulator().Chip().SetStored(uint8_t(0x90 + i), uint8_t(i + 1));
    session.Emulator().Faults().FailWhere(RegAt(CommandFamily::RegRead8, 0x92));

    const uint64_t mark = session.Mark();
    QCOMPARE(ReadGroupFromChip(SyncGroup::Pi, 1.0), Success::Failed);
    // The failed read on every send, and nothing after it.
    QCOMPARE(OffsetsOf(session.Since(mark), CommandFamily::RegRead8),
             (QList<int>{0x90, 0x91, 0x92, 0x92, 0x92}));
    ControlPool& pool = Pool(kPoolPi);
    for (int i : {0, 1}) {
        QCOMPARE(pool.Combos[size_t(i)].ItemIndex, i + 1);
        QVERIFY(pool.Combos[size_t(i)].Differs);
        QCOMPARE(int(pool.Attrs[size_t(i)].ItemIndex), i + 1);
    }
    // Entry 3 has a readable 4 on the chip, yet stays at 0, because the group never gets to 0x93.
    for (int i : {2, 3}) {
        QCOMPARE(pool.Combos[size_t(i)].ItemIndex, 0);
        QVERIFY(!pool.Combos[size_t(i)].Differs);
        QCOMPARE(int(pool.Attrs[size_t(i)].ItemIndex), 0);
    }
}

// A field wider than its first byte is cut to what that byte holds, on a read from the chip and on
// a load from an image alike.
void GroupSyncTest::readKeepsTheLowByteOfAWideField() {
    EmulatedSession session(Connected(Persona::Lite));
    ControlPool& pool = Pool(kPoolTools);
    SetField(pool.Attrs[0], 0xA0, 4, 11, kAttrNormal, 0, 2); // bits 11..4 of a 16-bit register
    SetField(pool.Attrs[1], 0xA2, 0, 7, kAttrSkip);
    GiveItems(pool.Combos[0]);
    GiveItems(pool.Combos[1]);
    session.Emulator().Chip().SetStored(0xA0, 0x5A);
    session.Emulator().Chip().SetStored(0xA1, 0x0F);
    session.Emulator().Chip().SetStored(0xA2, 9);

    QCOMPARE(ReadGroupFromChip(SyncGroup::Tools, 1.0), Success::Done);
    // 0x5A shifted right by 4 gives 5. Had the bits in 0xA1 counted, the 0x0F there would have
    // made it 0xF5.
    QCOMPARE(pool.Combos[0].ItemIndex, 0x5);
    std::array<uint8_t, 256> image{};
    image[0xA0] = 0x7A;
    image[0xA1] = 0xFF;
    image[0xA2] = 9;
    // Takes the values from the array and not from the chip: 0x7A gives 7, and the 0xFF beside it
    // is left out again.
    LoadGroupFromImage(SyncGroup::Tools, image, 1.0);
    QCOMPARE(pool.Combos[0].ItemIndex, 0x7);
    QCOMPARE(pool.Combos[1].ItemIndex, 0); // SKIP is neither read nor loaded
}

// The item is the value times 100 divided by the ratio, held to 255: 200 at 50 % would be 400 and
// shows 255, and 3 at 80 % is 3.75 and shows 4. A ratio of 0 cannot divide, so it leaves the value
// as it is, just like text that is no number.
void GroupSyncTest::waveformPointScaling_data() {
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("item");
    QTest::newRow("100 %, 200") << "100.0" << 200 << 200;
    QTest::newRow("50 %, 200 capped") << "50" << 200 << 255;
    QTest::newRow("80 %, 3 rounds up") << "80" << 3 << 4;
    QTest::newRow("0 % shows unscaled") << "0" << 7 << 7;
    QTest::newRow("no number shows unscaled") << "1.2.3" << 7 << 7;
}

// One point is held in three places: the edit and the reference take the raw chip value, the combo
// takes the scaled one. The write then starts from the edit.
void GroupSyncTest::waveformPointScaling() {
    QFETCH(QString, ratio);
    QFETCH(int, value);
    QFETCH(int, item);
    EmulatedSession session(Connected());
    ControlPool& pool = Pool(kPoolWaveform);
    // Entry 0 of this pool is the mode and the points start at entry 1, so both kinds are set up
    // here.
    SetField(pool.Attrs[0], 0x40, 0, 1, kAttrNormal);
    SetField(pool.Attrs[1], 0x41, 0, 7, kAttrNormal);
    GiveItems(pool.Combos[0], 4);
    GiveItems(pool.Combos[1]);
    session.Emulator().Chip().SetStored(0x40, 2);
    session.Emulator().Chip().SetStored(0x41, uint8_t(value));

    QCOMPARE(ReadGroupFromChip(SyncGroup::Waveform, WaveformRatio(ratio)), Success::Done);
    QCOMPARE(pool.Combos[0].ItemIndex, 2);
    QVERIFY(!pool.Combos[0].Enabled); // the mode combo stays disabled
    QVERIFY(pool.Combos[0].Differs);
    // The edits are shifted by one against the pool: PointEdits[0] belongs to entry 1.
    ControlState& edit = Definitions().PointEdits[0];
    QCOMPARE(edit.Caption, QString::number(value));
    QVERIFY(edit.Differs); // the point's colour goes to its edit
    QVERIFY(!pool.Combos[1].Differs);
    QCOMPARE(pool.Combos[1].ItemIndex, item);
    // The reference stays unscaled, so at 50 % the combo shows 255 while the reference holds 200.
    // Comparing against the scaled item would mark points that have not changed.
    QCOMPARE(int(pool.Attrs[1].ItemIndex), value);

    // The write sends the edit's value, and the combo shows that value itself.
    edit.Caption = "9";
    const uint64_t mark = session.Mark();
    QCOMPARE(WriteGroupToBuffer(SyncGroup::Waveform), Success::Done);
    QCOMPARE(OffsetsOf(session.Since(mark), CommandFamily::RegWrite8), (QList<int>{0x40, 0x41}));
    QCOMPARE(session.Emulator().Chip().Stored(0x41), uint8_t(9));
    QCOMPARE(pool.Combos[1].ItemIndex, 9);
    // After a write the mark is on the combo, while the read put it on the edit. 9 is the value of
    // none of the rows, so it differs from the reference in each of them.
    QVERIFY(pool.Combos[1].Differs);
}

// Gives five neighbouring fields different classes, with 5 selected in the first four. Hidden and
// skipped fields are passed over, and so is a normal one without a selection.
void GroupSyncTest::writeTakesVisibleAndNormalOnly() {
    EmulatedSession session(Connected());
    SetPiEntries(5, 0x90);
    ControlPool& pool = Pool(kPoolPi);
    pool.Attrs[0].attrClass = kAttrHidden;
    pool.Attrs[1].attrClass = kAttrVisible;
    pool.Attrs[2].attrClass = kAttrSkip;
    pool.Attrs[3].attrClass = kAttrNormal;
    pool.Attrs[4].attrClass = kAttrNormal;
    pool.Combos[4].ClearItems(); // no selection: no value to write
    for (int i = 0; i < 4; ++i)
        pool.Combos[size_t(i)].Select(5);

    const uint64_t mark = session.Mark();
    QCOMPARE(WriteGroupToBuffer(SyncGroup::Pi), Success::Done);
    const auto records = session.Since(mark);
    // 0x91 is the visible field and 0x93 the normal one with a selection; 0x90, 0x92 and 0x94 must
    // not appear.
    QCOMPARE(OffsetsOf(records, CommandFamily::RegWrite8), (QList<int>{0x91, 0x93}));
    // The last command of the group is the write itself, so nothing is read back after it.
    const CommandRecord& write = records.back();
    QCOMPARE(write.cdb, (std::array<uint8_t, 12>{0xF7, 0x01, 0x00, 0x80, 0x08, 0x00, 0x93, 0, 0, 4, 0, 0}));
    QCOMPARE(uint8_t(write.out[0]), uint8_t(5));
    QCOMPARE(session.Emulator().Chip().Stored(0x94), uint8_t(0));
}

// This group also sends hidden and OTP-hidden fields, which the PI group would hold back in the
// hidden case. Of the offsets 0x98 to 0x9B only 0x99, the skipped one, is missing.
void GroupSyncTest::lockControlWritesEveryClassButSkip() {
    EmulatedSession session(Connected());
    ControlPool& pool = Pool(kPoolLockControl);
    const uint8_t classes[] = {kAttrHidden, kAttrSkip, kAttrOtpHidden, kAttrNormal};
    for (int i = 0; i < 4; ++i) {
        SetField(pool.Attrs[size_t(i)], uint8_t(0x98 + i), 0, 7, classes[i]);
        GiveItems(pool.Combos[size_t(i)]);
        pool.Combos[size_t(i)].Select(1);
    }
    const uint64_t mark = session.Mark();
    QCOMPARE(WriteGroupToBuffer(SyncGroup::LockControl), Success::Done);
    QCOMPARE(OffsetsOf(session.Since(mark), CommandFamily::RegWrite8), (QList<int>{0x98, 0x9A, 0x9B}));
}

// A write changes the field's own bits and leaves its neighbours in the register alone, then marks
// the combo against the old reference before replacing it.
void GroupSyncTest::writeColoursAgainstTheReference() {
    EmulatedSession session(Connected());
    SetPiEntries(1, 0x90);
    ControlPool& pool = Pool(kPoolPi);
    SetField(pool.Attrs[0], 0x90, 2, 3, kAttrNormal);
    session.Emulator().Chip().SetStored(0x90, 0xF3);
    pool.Combos[0].Select(2);
    QCOMPARE(WriteGroupToBuffer(SyncGroup::Pi), Success::Done);
    // 0xF3 is 1111 0011 with bits 3 and 2 clear; putting binary 10 there gives 1111 1011, which is
    // 0xFB.
    QCOMPARE(session.Emulator().Chip().Stored(0x90), uint8_t(0xFB)); // bits 3..2 := 2, the rest kept
    QVERIFY(pool.Combos[0].Differs);
    QCOMPARE(int(pool.Attrs[0].ItemIndex), 2);
    // The first write moved the reference from 0 to 2, so sending the same item again finds no
    // difference.
    QCOMPARE(WriteGroupToBuffer(SyncGroup::Pi), Success::Done);
    QVERIFY(!pool.Combos[0].Differs);
}

// The second of three fields refuses its write. The group ends there, and the user's choice stays
// on screen with no sign that it was taken over.
void GroupSyncTest::failedWriteKeepsTheUsersPick() {
    EmulatedSession session(Connected());
    SetPiEntries(3, 0x90);
    ControlPool& pool = Pool(kPoolPi);
    for (int i = 0; i < 3; ++i)
        pool.Combos[size_t(i)].Select(4);
    session.Emulator().Faults().FailWhere(RegAt(CommandFamily::RegWrite8, 0x91));
    const uint64_t mark = session.Mark();
    QCOMPARE(WriteGroupToBuffer(SyncGroup::Pi), Success::Failed);
    const auto records = session.Since(mark);
    // 0x90 goes through at once, 0x91 is sent three times, and 0x92 is not reached.
    QCOMPARE(OffsetsOf(records, CommandFamily::RegWrite8), (QList<int>{0x90, 0x91, 0x91, 0x91}));
    // Each register is read once before its write, to keep the bits outside the field. The
    // repeated sends repeat the write and not this read.
    QCOMPARE(OffsetsOf(records, CommandFamily::RegRead8), (QList<int>{0x90, 0x91}));
    QCOMPARE(pool.Combos[1].ItemIndex, 4);
    // The reference stays at 0, so the next comparison still runs against the value from before
    // the failed write.
    QCOMPARE(int(pool.Attrs[1].ItemIndex), 0);
    QVERIFY(!pool.Combos[1].Differs);
}

// Here a new value is compared with what the combo showed before, not with a reference in the
// record. The record of the mode combo is left without an address on purpose, to show how a read
// and a load treat it differently.
void GroupSyncTest::leadAngleUsesTheSelectionAsReference() {
    EmulatedSession session(Connected());
    SetField(Element("aEnableAutoLeadAngle"), 0xB0, 0, 0, kAttrNormal);
    SetField(Element("aLeadAnglePolarity"), 0xB0, 4, 5, kAttrHidden);
    GiveItems(FixedCombo("cb_aEnableAutoLeadAngle"), 2);
    GiveItems(FixedCombo("cb_aAutoLeadAngleModeSelect"), 4); // address 0: reads as item 0
    FixedCombo("cb_aAutoLeadAngleModeSelect").Select(3);
    GiveItems(FixedCombo("cb_aLeadAnglePolarity"), 4);
    // 0x21 is 0010 0001: bit 0 gives item 1 and bits 5 and 4 give item 2.
    session.Emulator().Chip().SetStored(0xB0, 0x21);

    const uint64_t mark = session.Mark();
    QCOMPARE(ReadGroupFromChip(SyncGroup::LeadAngle, 1.0), Success::Done);
    // Both fields sit in register 0xB0, but each reads it for itself. The hidden one is read too,
    // and the record without an address sends nothing.
    QCOMPARE(CountOf(session.Since(mark), CommandFamily::RegRead8), 2);
    QCOMPARE(FixedCombo("cb_aEnableAutoLeadAngle").ItemIndex, 1);
    QVERIFY(FixedCombo("cb_aEnableAutoLeadAngle").Differs);
    QCOMPARE(FixedCombo("cb_aLeadAnglePolarity").ItemIndex, 2);
    QCOMPARE(FixedCombo("cb_aAutoLeadAngleModeSelect").ItemIndex, 0);
    // The combo showed 3 and the read turned it into 0, so it is marked although no register
    // stands behind it.
    QVERIFY(FixedCombo("cb_aAutoLeadAngleModeSelect").Differs);

    // The load skips the record without an address.
    FixedCombo("cb_aAutoLeadAngleModeSelect").Select(3);
    std::array<uint8_t, 256> image{};
    image[0xB0] = 0x21;
    LoadGroupFromImage(SyncGroup::LeadAngle, image, 1.0);
    QCOMPARE(FixedCombo("cb_aAutoLeadAngleModeSelect").ItemIndex, 3);
    // The read already left item 1 here and the image gives 1 again, so the load takes the mark
    // away.
    QVERIFY(!FixedCombo("cb_aEnableAutoLeadAngle").Differs);
}

// Unlike the PI group, this one goes on after a failed field and reports the failure at the end.
void GroupSyncTest::leadAngleWriteRemembersItems() {
    EmulatedSession session(Connected());
    SetField(Element("aEnableAutoLeadAngle"), 0xB0, 0, 0, kAttrHidden);
    SetField(Element("aAutoLeadAngleModeSelect"), 0xB1, 0, 1, kAttrVisible);
    SetField(Element("aLeadAnglePolarity"), 0xB2, 0, 1, kAttrNormal);
    GiveItems(FixedCombo("cb_aEnableAutoLeadAngle"), 2);
    FixedCombo("cb_aEnableAutoLeadAngle").Select(1);
    GiveItems(FixedCombo("cb_aAutoLeadAngleModeSelect"), 4);
    FixedCombo("cb_aAutoLeadAngleModeSelect").Select(2);
    GiveItems(FixedCombo("cb_aLeadAnglePolarity"), 4);
    FixedCombo("cb_aLeadAnglePolarity").Select(3);
    session.Emulator().Faults().FailWhere(RegAt(CommandFamily::RegWrite8, 0xB1));

    const uint64_t mark = session.Mark();
    // A failed field fails the group, every field written and remembered all the same.
    QCOMPARE(WriteGroupToBuffer(SyncGroup::LeadAngle), Success::Failed);
    // The hidden field at 0xB0 is not sent, 0xB1 is tried three times, and 0xB2 still gets its
    // turn.
    QCOMPARE(OffsetsOf(session.Since(mark), CommandFamily::RegWrite8), (QList<int>{0xB1, 0xB1, 0xB1, 0xB2}));
    const auto& prev = Definitions().MotionComboPrevIndex;
    // The remembered items include the hidden field's 1 and the failed field's 2, so this array
    // tells what was selected and not what the chip holds.
    QCOMPARE(int(prev[0]), 1);
    QCOMPARE(int(prev[1]), 2);
    QCOMPARE(int(prev[2]), 3);
}

// On the Lite adapter a refresh fetches the registers in one block and fills the groups from it,
// so fields of two pools cost a single command.
void GroupSyncTest::liteRefreshIsOneBlockRead() {
    EmulatedSession session(Connected(Persona::Lite));
    SetPiEntries(2, 0x90);
    SetField(Pool(kPoolComm3Trim).Attrs[0], 0x9F, 0, 3, kAttrVisible);
    GiveItems(Pool(kPoolComm3Trim).Combos[0]);
    session.Emulator().Chip().SetStored(0x90, 6);
    session.Emulator().Chip().SetStored(0x91, 7);
    session.Emulator().Chip().SetStored(0x9F, 0xA5);

    const uint64_t mark = session.Mark();
    RefreshAllGroups(Device(), 1.0);
    const auto records = session.Since(mark);
    QCOMPARE(records.size(), size_t(1));
    QCOMPARE(records[0].family, CommandFamily::BufRead);
    QCOMPARE(records[0].cdb, (std::array<uint8_t, 12>{0xF7, 0x00, 0x09, 0, 0, 0, 0, 0, 0x01, 0x00, 0, 0}));
    QCOMPARE(Pool(kPoolPi).Combos[0].ItemIndex, 6);
    QCOMPARE(Pool(kPoolPi).Combos[1].ItemIndex, 7);
    // The field covers bits 3 to 0, so 0xA5 gives 5 and the upper half is dropped.
    QCOMPARE(Pool(kPoolComm3Trim).Combos[0].ItemIndex, 5);
}

// Without the block there is nothing to fill from, so controls, marks and references all keep what
// they had.
void GroupSyncTest::liteRefreshWithAFailedReadLoadsNothing() {
    EmulatedSession session(Connected(Persona::Lite));
    SetPiEntries(2, 0x90);
    // Entry 1 gets a mark and a reference that are not the defaults, because a refresh that
    // wrongly reset them could not be told apart otherwise.
    Pool(kPoolPi).Combos[1].Differs = true;
    Pool(kPoolPi).Attrs[1].ItemIndex = 4;
    session.Emulator().Chip().SetStored(0x90, 6);
    session.Emulator().Faults().FailWhere(FamilyOnly(CommandFamily::BufRead));

    const uint64_t mark = session.Mark();
    RefreshAllGroups(Device(), 1.0);
    QCOMPARE(session.Since(mark).size(), size_t(kLinkSends)); // the block read on every send
    ControlPool& pool = Pool(kPoolPi);
    QCOMPARE(pool.Combos[0].ItemIndex, 0);
    QVERIFY(!pool.Combos[0].Differs);
    QCOMPARE(int(pool.Attrs[0].ItemIndex), 0);
    QVERIFY(pool.Combos[1].Differs);
    QCOMPARE(int(pool.Attrs[1].ItemIndex), 4);
}

// On the Full adapter each group is read field by field, and a failure ends its own group without
// ending the refresh.
void GroupSyncTest::fullRefreshGoesOnAfterAFailedGroup() {
    EmulatedSession session(Connected());
    SetPiEntries(2, 0x90);
    SetField(Pool(kPoolHall).Attrs[0], 0x95, 0, 7, kAttrNormal);
    GiveItems(Pool(kPoolHall).Combos[0]);
    session.Emulator().Chip().SetStored(0x90, 1);
    session.Emulator().Chip().SetStored(0x91, 2);
    session.Emulator().Chip().SetStored(0x95, 3);
    session.Emulator().Faults().FailWhere(RegAt(CommandFamily::RegRead8, 0x91));

    const uint64_t mark = session.Mark();
    RefreshAllGroups(Device(), 1.0);
    // The three sends of 0x91 are followed directly by 0x95, the Hall field.
    QCOMPARE(OffsetsOf(session.Since(mark), CommandFamily::RegRead8),
             (QList<int>{0x90, 0x91, 0x91, 0x91, 0x95}));
    QCOMPARE(Pool(kPoolPi).Combos[0].ItemIndex, 1);
    // The chip holds 2 for this entry, but its read failed, so the combo stays at 0.
    QCOMPARE(Pool(kPoolPi).Combos[1].ItemIndex, 0);
    QCOMPARE(Pool(kPoolHall).Combos[0].ItemIndex, 3);
}

// Makes the values now on screen the new references and clears the marks, without a command to the
// chip.
void GroupSyncTest::snapshotTakesWhatIsShown() {
    EmulatedSession session(Connected());
    ControlPool& pi = Pool(kPoolPi);
    GiveItems(pi.Combos[0]);
    pi.Combos[0].Select(6);
    pi.Combos[0].Differs = true;
    ControlPool& wave = Pool(kPoolWaveform);
    // The references start at 17 and 18, so the outcome shows which were replaced: entry 1 takes
    // 40 from PointEdits[0], and entry 2 keeps 18 because its edit is empty.
    wave.Attrs[1].ItemIndex = 17;
    wave.Attrs[2].ItemIndex = 18;
    Definitions().PointEdits[0].Caption = "40";
    Definitions().PointEdits[0].Differs = true;
    Definitions().PointEdits[1].Caption = ""; // shown nothing yet: its reference stays
    GiveItems(FixedCombo("cb_aTSDAlamFlag"), 2);
    FixedCombo("cb_aTSDAlamFlag").Differs = true;
    Pool(kPoolComm1Trim).Combos[0].Differs = true;

    const uint64_t mark = session.Mark();
    SnapshotGroupValues();
    QCOMPARE(session.Since(mark).size(), size_t(0));
    QCOMPARE(int(pi.Attrs[0].ItemIndex), 6);
    QVERIFY(!pi.Combos[0].Differs);
    QCOMPARE(int(pi.Attrs[1].ItemIndex), 255); // no selection
    QCOMPARE(int(wave.Attrs[1].ItemIndex), 40);
    QCOMPARE(int(wave.Attrs[2].ItemIndex), 18);
    QVERIFY(!Definitions().PointEdits[0].Differs);
    QVERIFY(!FixedCombo("cb_aTSDAlamFlag").Differs);
    // This combo was given no items, and its mark is cleared all the same.
    QVERIFY(!Pool(kPoolComm1Trim).Combos[0].Differs);
}

// Runs without a GUI application, which suffices because the controls in this test are plain state
// and no widgets are created.
QTEST_GUILESS_MAIN(GroupSyncTest)
#include "tst_group_sync.moc"
