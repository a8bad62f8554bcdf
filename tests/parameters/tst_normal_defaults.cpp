/*
 * Checks how default values kept in control pools and named elements reach an emulated chip. On
 * the Full persona they go field by field with register commands; on Lite the 256-byte window is
 * read as a block, merged with the defaults and written back. A test opens a session, describes
 * fields with SetField, runs a writer or the merge, and then looks at the commands sent since a
 * mark, the stored bytes, the controls and the page handlers called. Pools, fixed controls,
 * Parameters() and Device() are shared program state, so a flag raised for one call is lowered
 * again afterwards.
 */
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/device_state.h"
#include "emulated_session.h"
#include "log_listener.h"
#include "parameters/def_default_writers.h"
#include "parameters/default_roads.h"
#include "parameters/parameters_state.h"
#include "sync_test_util.h"

#include <QTest>

// The NORMAL default writers and the roads by which every caller reaches the chip.
class NormalDefaultsTest : public QObject {
    Q_OBJECT
private slots:
    void failedLowDutyModeStillFinishesThePage();
    void allGroupsNeverTouchTheCommTrims();
    void poolWalkEndsAtAnEmptyEntry();
    void speedModeControlOnlyDuringReadIcInfo();
    void speedPageFollowsTheHooksGiven_data();
    void speedPageFollowsTheHooksGiven();
    void valuesAreClippedToTheField();
    void hiddenAndNormalShareAByteOnTheMergeRoad();
    void fieldBeyondTheWindowIsWrittenAfterTheBlock();
    void mergeSetsTheWaveform();
    void failedBlockReadWritesNothing_data();
    void failedBlockReadWritesNothing();
    void apBufferModeWritesTheImageAllTheSame();
    void fullAdapterUsesTheFieldWriters();

private:
    // Names of the page handlers in the order they ran. The lambdas made by Hooks() append to it
    // through this.
    QStringList calls_;
    NormalDefaultsHooks Hooks();
};

namespace {
// Full is the default, so a test that names no persona takes the field writers' road, and the
// block road has to be asked for with Lite.
SessionOptions Connected(Persona persona = Persona::Full) {
    SessionOptions options;
    options.persona = persona;
    options.connect = true;
    return options;
}
} // namespace

// Starts a new handler record and copies the two parameter values as they are at this moment. A
// test must therefore set Parameters() before calling it, or overwrite the fields of the result,
// as a later change to the flags does not reach the hooks.
NormalDefaultsHooks NormalDefaultsTest::Hooks() {
    calls_.clear();
    NormalDefaultsHooks hooks;
    hooks.readingIcInfo = Parameters().ReadingIcInfo == 1;
    hooks.maxOtpAddress = Parameters().MaxOtpAddress;
    hooks.setDefaultSpeedPoints = [this] { calls_ << "points"; };
    hooks.setSpeedEditDefaults = [this] { calls_ << "edits"; };
    hooks.speedCurveRefresh = [this] { calls_ << "curve refresh"; };
    hooks.speedCurveWrite = [this] { calls_ << "curve write"; };
    hooks.pwmRefresh = [this] { calls_ << "pwm refresh"; };
    hooks.pwmWrite = [this] { calls_ << "pwm write"; };
    return hooks;
}

void NormalDefaultsTest::failedLowDutyModeStillFinishesThePage() {
    EmulatedSession session(Connected());
    SetField(Element("aLowDutyMode"), 0xA0, 0, 1, kAttrNormal, 2);
    SetField(Element("aHighDutyMode"), 0xA1, 0, 1, kAttrNormal, 1);
    SetField(Element("aZeroDutyMode"), 0xA2, 0, 1, kAttrNormal, 3);
    SetField(Element("aFullDutyMode"), 0xA3, 0, 1, kAttrHidden, 3); // not NORMAL
    Element("cOpenLoopSpeedControl").value = 1;
    for (const char* name : {"cb_aLowDutyMode", "cb_aHighDutyMode", "cb_aZeroDutyMode", "cb_aFullDutyMode",
                             "cb_cOpenLoopSpeedControl", "cb_vDefaultMotorPoleNum"})
        GiveItems(FixedControl(name), 4);
    // Every write to 0xA0 fails, not just the first, so repeating the command cannot rescue it.
    session.Emulator().Faults().FailWhere(RegAt(CommandFamily::RegWrite8, 0xA0));

    const NormalDefaultsHooks hooks = Hooks();
    const uint64_t mark = session.Mark();
    QCOMPARE(SendNormalDefaults(1, hooks), Success::Failed);
    // The failing write is sent three times before the page moves on to 0xA1 and 0xA2. 0xA3 is
    // missing because its field is Hidden, and the overall result stays Failed although the later
    // writes succeed.
    QCOMPARE(OffsetsOf(session.Since(mark), CommandFamily::RegWrite8),
             (QList<int>{0xA0, 0xA0, 0xA0, 0xA1, 0xA2}));
    QCOMPARE(session.Emulator().Chip().Stored(0xA1), uint8_t(1));
    QCOMPARE(session.Emulator().Chip().Stored(0xA2), uint8_t(3));
    QCOMPARE(FixedControl("cb_aLowDutyMode").ItemIndex, 0); // keeps its item
    QCOMPARE(FixedControl("cb_aHighDutyMode").ItemIndex, 1);
    QCOMPARE(FixedControl("cb_aZeroDutyMode").ItemIndex, 3);
    QCOMPARE(FixedControl("cb_aFullDutyMode").ItemIndex, 0);
    QCOMPARE(FixedControl("cb_cOpenLoopSpeedControl").ItemIndex, 1); // max OTP address 0
    QCOMPARE(FixedControl("cb_vDefaultMotorPoleNum").ItemIndex, 1);
    // The speed page's handlers run in this order even after a failed field, and the PWM handlers
    // are not part of this page.
    QCOMPARE(calls_, (QStringList{"points", "edits", "curve refresh", "curve write"}));
}

void NormalDefaultsTest::allGroupsNeverTouchTheCommTrims() {
    EmulatedSession session(Connected());
    SetField(Pool(kPoolTools).Attrs[0], 0xB2, 0, 7, kAttrNormal, 5);
    SetField(Pool(kPoolComm0Trim).Attrs[0], 0xB0, 0, 7, kAttrNormal, 6);
    SetField(Pool(kPoolComm0Trim).Attrs[1], 0xB3, 0, 7, kAttrHidden, 6);
    // This pool's NORMAL field must not be written by the all-groups call, nor by any other call
    // in this test.
    SetField(SpaceTestRegisterPool().Attrs[0], 0xB1, 0, 7, kAttrNormal, 7);
    GiveItems(Pool(kPoolTools).Combos[0]);
    GiveItems(Pool(kPoolComm0Trim).Combos[0]);

    const NormalDefaultsHooks hooks = Hooks();
    uint64_t mark = session.Mark();
    QCOMPARE(SendNormalDefaults(kAllFixedValueGroups, hooks), Success::Done);
    auto records = session.Since(mark);
    // Of the NORMAL fields at 0xB0, 0xB1 and 0xB2, only the tools pool's is sent. One read goes
    // with the write even though the field fills the whole byte.
    QCOMPARE(OffsetsOf(records, CommandFamily::RegWrite8), (QList<int>{0xB2}));
    QCOMPARE(OffsetsOf(records, CommandFamily::RegRead8), (QList<int>{0xB2}));
    QCOMPARE(Pool(kPoolTools).Combos[0].ItemIndex, 5);
    QCOMPARE(int(Pool(kPoolTools).Attrs[0].ItemIndex), 5);

    mark = session.Mark();
    QCOMPARE(SendNormalDefaults(14, hooks), Success::Done);
    // Asked for by its own number, the comm-trim group does write, but only its NORMAL field at
    // 0xB0; the Hidden one at 0xB3 is left alone.
    QCOMPARE(OffsetsOf(session.Since(mark), CommandFamily::RegWrite8), (QList<int>{0xB0}));
    QCOMPARE(Pool(kPoolComm0Trim).Combos[0].ItemIndex, 6);

    mark = session.Mark();
    QCOMPARE(SendNormalDefaults(19, hooks), Success::Done);
    // Group 19 sends no command at all, neither read nor write, and still reports Done.
    QCOMPARE(session.Since(mark).size(), size_t(0));
}

void NormalDefaultsTest::poolWalkEndsAtAnEmptyEntry() {
    EmulatedSession session(Connected());
    auto& pool = Pool(kPoolCurrentProtect).Attrs;
    SetField(pool[0], 0x90, 0, 7, kAttrNormal, 1);
    SetField(pool[1], 0x91, 0, 7, kAttrVisible, 1);
    // Entry 2 is left empty, so the walk stops there and never reaches this NORMAL field. Entry 1
    // is of another class and is only passed over, which does not end the walk.
    SetField(pool[3], 0x93, 0, 7, kAttrNormal, 1);
    const uint64_t mark = session.Mark();
    QCOMPARE(SendNormalDefaults(8, Hooks()), Success::Done);
    QCOMPARE(OffsetsOf(session.Since(mark), CommandFamily::RegWrite8), (QList<int>{0x90}));
}

void NormalDefaultsTest::speedModeControlOnlyDuringReadIcInfo() {
    EmulatedSession session(Connected());
    SetField(Element("aMotorSpeedModeControl"), 0xA4, 0, 0, kAttrNormal, 1);
    GiveItems(FixedControl("cb_speed_curve_mode"), 2);
    uint64_t mark = session.Mark();
    QCOMPARE(SendNormalDefaults(1, Hooks()), Success::Done);
    QCOMPARE(OffsetsOf(session.Since(mark), CommandFamily::RegWrite8), QList<int>{});

    // Raised before Hooks() is called, because the hooks carry a copy of the flag and the writer
    // is given that copy.
    Parameters().ReadingIcInfo = 1;
    mark = session.Mark();
    QCOMPARE(SendNormalDefaults(1, Hooks()), Success::Done);
    Parameters().ReadingIcInfo = 0;
    QCOMPARE(OffsetsOf(session.Since(mark), CommandFamily::RegWrite8), (QList<int>{0xA4}));
    QCOMPARE(FixedControl("cb_speed_curve_mode").ItemIndex, 1);
}

// The four rows combine both values of each input, so the effect of one is seen to be independent
// of the other.
void NormalDefaultsTest::speedPageFollowsTheHooksGiven_data() {
    QTest::addColumn<bool>("readingIcInfo");
    QTest::addColumn<uint32_t>("maxOtpAddress");
    QTest::newRow("plain write") << false << 0x70u;
    QTest::newRow("Read IC Info") << true << 0x70u;
    QTest::newRow("no OTP banks known") << false << 0u;
    QTest::newRow("Read IC Info, no OTP banks known") << true << 0u;
}

// The speed-mode write and the open-loop and pole-number reset follow the hooks given, whatever the
// program's flags say.
void NormalDefaultsTest::speedPageFollowsTheHooksGiven() {
    QFETCH(bool, readingIcInfo);
    QFETCH(uint32_t, maxOtpAddress);
    EmulatedSession session(Connected());
    SetField(Element("aMotorSpeedModeControl"), 0xA4, 0, 0, kAttrNormal, 1);
    Element("cOpenLoopSpeedControl").value = 2;
    for (const char* name : {"cb_speed_curve_mode", "cb_cOpenLoopSpeedControl", "cb_vDefaultMotorPoleNum"})
        GiveItems(FixedControl(name), 4);
    // The program's own values are set to the opposite of what the hooks will say. A writer that
    // looked at Parameters() instead of its hooks would fail in every row.
    Parameters().ReadingIcInfo = readingIcInfo ? 0 : 1;
    Parameters().MaxOtpAddress = maxOtpAddress == 0 ? 0x70 : 0;
    NormalDefaultsHooks hooks = Hooks();
    // These assignments must follow Hooks(), which has just filled both fields from the inverted
    // program values.
    hooks.readingIcInfo = readingIcInfo;
    hooks.maxOtpAddress = maxOtpAddress;
    const uint64_t mark = session.Mark();
    QCOMPARE(SendNormalDefaults(1, hooks), Success::Done);
    Parameters().ReadingIcInfo = 0;
    QCOMPARE(OffsetsOf(session.Since(mark), CommandFamily::RegWrite8),
             readingIcInfo ? QList<int>{0xA4} : QList<int>{});
    QCOMPARE(FixedControl("cb_speed_curve_mode").ItemIndex, readingIcInfo ? 1 : 0);
    // With a maximum address of 0 the open-loop combo takes its element's value, 2, and the
    // pole-number combo goes to item 1. With 0x70 neither is touched and both stay at 0.
    QCOMPARE(FixedControl("cb_cOpenLoopSpeedControl").ItemIndex, maxOtpAddress == 0 ? 2 : 0);
    QCOMPARE(FixedControl("cb_vDefaultMotorPoleNum").ItemIndex, maxOtpAddress == 0 ? 1 : 0);
}

// 300 in an eight-bit field wraps to 300 - 256 = 44. For bits 2 to 3, 7 is cut to 3, which sets
// 0x0C in the stored 0xF1 and gives 0xFD, the other bits being kept. Of 291, which is 0x123, only
// the low byte 0x23 (35) arrives, and 0x93 keeps its 0xF0.
void NormalDefaultsTest::valuesAreClippedToTheField() {
    EmulatedSession session(Connected());
    auto& pool = Pool(kPoolHall).Attrs;
    SetField(pool[0], 0x90, 0, 7, kAttrNormal, 300); // 44
    SetField(pool[1], 0x91, 2, 3, kAttrNormal, 7);   // wider than two bits: 3
    SetField(pool[2], 0x92, 0, 11, kAttrNormal, 291, 2);
    session.Emulator().Chip().SetStored(0x91, 0xF1);
    session.Emulator().Chip().SetStored(0x93, 0xF0);
    QCOMPARE(SendNormalDefaults(4, Hooks()), Success::Done);
    QCOMPARE(session.Emulator().Chip().Stored(0x90), uint8_t(44));
    QCOMPARE(session.Emulator().Chip().Stored(0x91), uint8_t(0xFD));
    QCOMPARE(session.Emulator().Chip().Stored(0x92), uint8_t(35));
    QCOMPARE(session.Emulator().Chip().Stored(0x93), uint8_t(0xF0));
    // The pool entry records the clipped value that was written, not the 7 it was given.
    QCOMPARE(int(Pool(kPoolHall).Attrs[1].ItemIndex), 3);
}

// Starting from 0xCD, the Hidden value 2 in bits 0 to 1 gives 0xCE, and the NORMAL value 1 in bits
// 4 to 5 then gives 0xDE. Both must be merged into the same image before the single block write,
// or one would undo the other.
void NormalDefaultsTest::hiddenAndNormalShareAByteOnTheMergeRoad() {
    EmulatedSession session(Connected(Persona::Lite));
    auto& pool = Pool(kPoolPi);
    SetField(pool.Attrs[0], 0xC0, 0, 1, kAttrHidden, 2);
    SetField(pool.Attrs[1], 0xC0, 4, 5, kAttrNormal, 1);
    GiveItems(pool.Combos[1], 4);
    session.Emulator().Chip().SetStored(0xC0, 0xCD);
    session.Emulator().Chip().SetStored(0x10, 0x5A); // covered by no default

    Parameters().ReadingIcInfo = 1;
    const uint64_t mark = session.Mark();
    QCOMPARE(WriteReadIcInfoDefaults(Device(), Hooks()), Success::Done);
    Parameters().ReadingIcInfo = 0;
    const auto records = session.Since(mark);
    QCOMPARE(CountOf(records, CommandFamily::BufRead), 1);
    QCOMPARE(CountOf(records, CommandFamily::BufWrite), 1);
    QCOMPARE(CountOf(records, CommandFamily::RegWrite8), 0);
    QCOMPARE(session.Emulator().Chip().Stored(0xC0), uint8_t(0xDE));
    // The block write covers this byte too, so it survives only because the image began as what
    // the chip held.
    QCOMPARE(session.Emulator().Chip().Stored(0x10), uint8_t(0x5A));
    QCOMPARE(pool.Combos[1].ItemIndex, 1);
    QCOMPARE(calls_,
             (QStringList{"points", "edits", "curve refresh", "curve write", "pwm refresh", "pwm write"}));
}

void NormalDefaultsTest::fieldBeyondTheWindowIsWrittenAfterTheBlock() {
    EmulatedSession session(Connected(Persona::Lite));
    auto& pool = Pool(kPoolSoftStart).Attrs;
    // The entry is filled by hand because it needs a full 32-bit address. Its low byte, 0x31, is
    // also a valid window offset, so a writer that kept only that byte would change the wrong
    // register.
    pool[0].address = 0x80090031;
    pool[0].width = 1;
    pool[0].lsb = 0;
    pool[0].msb = 3;
    pool[0].attrClass = kAttrHidden;
    pool[0].value = 0x17; // clipped to 7
    session.Emulator().Chip().SetStored(0x31, 0x66);

    const uint64_t mark = session.Mark();
    QCOMPARE(WriteSetFileDefaults(Device(), Hooks()), Success::Done);
    const auto records = session.Since(mark);
    QCOMPARE(session.Emulator().Chip().Stored(0x31), uint8_t(0x66)); // not the window's byte
    std::vector<CommandFamily> families;
    for (const CommandRecord& r : records)
        families.push_back(r.family);
    // The block goes out first, then the outside field gets its own read and write. This
    // comparison also guards the records[3] accesses below, since a mismatch leaves the test here.
    QCOMPARE(families, (std::vector<CommandFamily>{CommandFamily::BufRead, CommandFamily::BufWrite,
                                                   CommandFamily::RegRead8, CommandFamily::RegWrite8}));
    // Bytes 3 to 6 of the command carry the whole address 0x80090031, most significant byte first.
    QCOMPARE(records[3].cdb,
             (std::array<uint8_t, 12>{0xF7, 0x01, 0x00, 0x80, 0x09, 0x00, 0x31, 0, 0, 4, 0, 0}));
    QCOMPARE(uint8_t(records[3].out[0]), uint8_t(0x07));
}

void NormalDefaultsTest::mergeSetsTheWaveform() {
    EmulatedSession session(Connected());
    ControlPool& wave = Pool(kPoolWaveform);
    SetField(wave.Attrs[0], 0x40, 0, 1, kAttrNormal, 2);
    SetField(wave.Attrs[1], 0x41, 0, 7, kAttrSkip, 120); // every entry, whatever its class
    GiveItems(wave.Combos[0], 4);
    // Both the combo and its pool entry start at 3, so that the reset to item 0 shows. Item 0 is
    // not the merged value, which is 2.
    wave.Combos[0].Select(3);
    wave.Attrs[0].ItemIndex = 3;
    GiveItems(wave.Combos[1]);
    std::array<uint8_t, 256> image{};
    image[0x40] = 0xF0;
    image[0x41] = 0x11;
    const NormalDefaultsHooks hooks = Hooks();
    // The merge works on the image passed in: 0xF0 with 2 in bits 0 to 1 becomes 0xF2, while the
    // eight-bit field replaces 0x11 completely.
    MergeNormalDefaults(image, hooks);
    QCOMPARE(image[0x40], uint8_t(0xF2));
    QCOMPARE(image[0x41], uint8_t(120));
    QCOMPARE(wave.Combos[0].ItemIndex, 0);
    QCOMPARE(int(wave.Attrs[0].ItemIndex), 0);
    QVERIFY(!wave.Combos[0].Enabled);
    QCOMPARE(wave.Combos[1].ItemIndex, 120);
    QCOMPARE(int(wave.Attrs[1].ItemIndex), 120);
    QCOMPARE(calls_, (QStringList{"points", "edits"})); // the page handlers are the caller's
}

// The expected handlers leave out "points" and "edits", which accompany a merge, and the merge
// does not happen when the block read fails. The refresh and write handlers still run on the roads
// that have them.
void NormalDefaultsTest::failedBlockReadWritesNothing_data() {
    QTest::addColumn<int>("road");
    QTest::addColumn<QStringList>("handlers");
    QTest::newRow("Read IC Info") << 0
                                  << QStringList{"curve refresh", "curve write", "pwm refresh", "pwm write"};
    QTest::newRow("setting file") << 1
                                  << QStringList{"curve refresh", "curve write", "pwm refresh", "pwm write"};
    QTest::newRow("speed-control mode") << 2 << QStringList{"curve refresh", "curve write"};
    QTest::newRow("page change") << 3 << QStringList{};
}

void NormalDefaultsTest::failedBlockReadWritesNothing() {
    QFETCH(int, road);
    QFETCH(QStringList, handlers);
    EmulatedSession session(Connected(Persona::Lite));
    LogListener log;
    QVERIFY(log.Bound());
    SetField(Pool(kPoolPi).Attrs[0], 0xC0, 0, 1, kAttrHidden, 2);
    SetField(Pool(kPoolPi).Attrs[1], 0xC1, 0, 7, kAttrNormal, 9);
    SetField(Pool(kPoolPi).Attrs[2], 0xC2, 0, 7, kAttrVisible, 9);
    SetField(Element("aLowDutyMode"), 0xC3, 0, 1, kAttrNormal, 2);
    // XOR with the index gives each of the 256 registers a different value, so a stray write or a
    // shifted block would show against the snapshot taken next.
    for (int i = 0; i < 256; ++i)
        session.Emulator().Chip().SetStored(uint8_t(i), uint8_t(0xA5 ^ i));
    const std::array<uint8_t, 256> before = session.Emulator().Chip().Window();
    session.Emulator().Faults().FailWhere(FamilyOnly(CommandFamily::BufRead));

    const NormalDefaultsHooks hooks = Hooks();
    const uint64_t mark = session.Mark();
    Success result = Success::Done;
    switch (road) {
    case 0:
        result = WriteReadIcInfoDefaults(Device(), hooks);
        break;
    case 1:
        result = WriteSetFileDefaults(Device(), hooks);
        break;
    case 2:
        result = WriteSpeedModeChangeDefaults(Device(), hooks);
        break;
    default:
        // This road is given no hooks, which is why its row expects no handler calls.
        result = WritePageDefaults(Device(), {3}, false);
        break;
    }
    QCOMPARE(result, Success::Failed);
    const auto records = session.Since(mark);
    QCOMPARE(CountOf(records, CommandFamily::BufWrite), 0);
    QCOMPARE(CountOf(records, CommandFamily::RegWrite8), 0);
    QCOMPARE(CountOf(records, CommandFamily::RegWrite16), 0);
    QVERIFY(session.Emulator().Chip().Window() == before);
    QVERIFY(log.Take().contains("Read Buffer NG!"));
    QCOMPARE(calls_, handlers); // the caller goes on; the controls were not set
    // The combo still has no selection, so the screen does not claim a value the chip never
    // received.
    QCOMPARE(Pool(kPoolPi).Combos[1].ItemIndex, -1);
}

// The block read is set to fail, yet in this mode the road still reports Done and sends the image.
// The field spans all eight bits, so the byte checked does not depend on what the image held
// before.
void NormalDefaultsTest::apBufferModeWritesTheImageAllTheSame() {
    EmulatedSession session(Connected(Persona::Lite));
    SetField(Pool(kPoolPi).Attrs[0], 0xC0, 0, 7, kAttrHidden, 2);
    session.Emulator().Faults().FailWhere(FamilyOnly(CommandFamily::BufRead));
    Device().ApBufferMode = 1;
    const uint64_t mark = session.Mark();
    const Success result = WritePageDefaults(Device(), {3}, false);
    Device().ApBufferMode = 0;
    QCOMPARE(result, Success::Done);
    const auto records = session.Since(mark);
    QCOMPARE(CountOf(records, CommandFamily::BufWrite), 1);
    // The image is indexed by register offset, so the field for 0xC0 is found at out[0xC0]. Group
    // 3 in the call above is the one that covers this pool.
    QCOMPARE(uint8_t(records.back().out[0xC0]), uint8_t(2));
}

void NormalDefaultsTest::fullAdapterUsesTheFieldWriters() {
    EmulatedSession session(Connected());
    SetField(Pool(kPoolPi).Attrs[0], 0xC0, 0, 7, kAttrNormal, 4);
    SetField(Pool(kPoolPi).Attrs[1], 0xC1, 0, 7, kAttrHidden, 5);
    uint64_t mark = session.Mark();
    QCOMPARE(WriteReadIcInfoDefaults(Device(), Hooks()), Success::Done);
    auto records = session.Since(mark);
    QCOMPARE(CountOf(records, CommandFamily::BufRead), 0);
    // The two classes are written in separate passes, so the order on the wire shows which pass
    // ran first. A change of speed mode runs them the other way round, Hidden before NORMAL.
    QCOMPARE(OffsetsOf(records, CommandFamily::RegWrite8), (QList<int>{0xC0, 0xC1})); // NORMAL first

    mark = session.Mark();
    QCOMPARE(WriteSpeedModeChangeDefaults(Device(), Hooks()), Success::Done);
    QCOMPARE(OffsetsOf(session.Since(mark), CommandFamily::RegWrite8),
             (QList<int>{0xC1, 0xC0})); // the other order
}

// The combos here are the program's own control records rather than widgets, so a core application
// without a GUI is enough.
QTEST_GUILESS_MAIN(NormalDefaultsTest)
#include "tst_normal_defaults.moc"
