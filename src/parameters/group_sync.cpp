/*
 * Moves parameter values between the chip, a 256-byte buffer image and the control models that
 * show them. Reading cuts each field out of its register byte and selects the matching item;
 * writing takes the selected item, or the text of a waveform point, back to the field. Each pool
 * entry keeps a reference value beside its control, and showing a value marks the control when the
 * two differ. Snapshot and accept turn the present values into references, while revert selects
 * the reference again. Lead angle and EQ select have no pool and go through fixed controls found
 * by name.
 */
#include "parameters/group_sync.h"

#include "base/action_steps.h"
#include "base/message_pump.h"
#include "base/program_log.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/device_state.h"
#include "device/register_access.h"
#include "device/vendor_commands.h"
#include "parameters/def_default_writers.h"

#include <cmath>
#include <optional>

namespace {
// The position of a name is also its slot in MotionComboPrevIndex, so reordering this list would
// move the remembered items to other controls.
const char* const kLeadAngleNames[] = {"aEnableAutoLeadAngle",       "aAutoLeadAngleModeSelect",
                                       "aLeadAnglePolarity",         "aAutoLeadAngleChangeMode",
                                       "aAutoLeadAngleStartSpeed",   "aAutoLeadAngleStartAngle",
                                       "aAutoLeadAngleSpeedInterval"};
const char* const kMonitorComboNames[] = {"cb_aChipTempValue",    "cb_aOverCurrentFlag",
                                          "cb_aUnderVoltageFlag", "cb_aOverVoltageFlag",
                                          "cb_aTSDErrorFlag",     "cb_aTSDAlamFlag"};

// Indexed by the numeric value of SyncGroup, so the order here has to follow that enumeration. The
// two -1 entries stand for the groups without a pool, which the switches below handle before any
// lookup.
constexpr int kPoolOf[kSyncGroupCount] = {kPoolPwm,
                                          kPoolWaveform,
                                          kPoolPi,
                                          kPoolHall,
                                          kPoolFgPwmPin,
                                          kPoolSoftStart,
                                          -1,
                                          -1,
                                          kPoolCurrentProtect,
                                          kPoolTsdProtect,
                                          kPoolLockControl,
                                          kPoolVoltageProtect,
                                          kPoolOthersMode,
                                          kPoolTools,
                                          kPoolComm0Trim,
                                          kPoolComm1Trim,
                                          kPoolComm2Trim,
                                          kPoolComm3Trim};

uint8_t AsByte(int itemIndex) {
    return static_cast<uint8_t>(itemIndex); // no selection (-1) gives 255
}

// Step 4 of every read: the control shows v, red and taking v as the reference when it differs.
void ShowAgainstReference(ControlState& control, uint8_t& reference, uint8_t v) {
    // The comparison has to come before the assignment, or nothing would ever be marked. With
    // reference 3, showing 5 sets the mark and makes 5 the reference; showing 5 once more clears
    // the mark.
    control.Differs = v != reference;
    reference = v;
}

// The waveform point a combo shows for a register value: value / ratio, at most 255, halves up.
int ScaledPointItem(uint8_t v, double ratio) {
    // The ratio must be above zero. At ratio 0.8, value 100 gives 125; at 0.5, value 200 gives 400
    // and is cut to 255; at 2.0, value 5 gives 2.5 and rounds to 3.
    double t = static_cast<double>(v) / ratio;
    if (t > 255.0)
        t = 255.0;
    return static_cast<int>(t + 0.5);
}

// Accepts a whole decimal number with blanks around it; empty text or "12a" yields no value.
// Numbers outside a byte keep their low 8 bits, so 300 becomes 44 and -1 becomes 255.
std::optional<uint8_t> PointEditValue(const ControlState& edit) {
    bool ok = false;
    const int value = edit.Caption.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return static_cast<uint8_t>(value & 0xFF);
}

// One entry of a pooled group, the waveform's special entries included. The point edits, the fixed
// controls and the remembered lead-angle items are the definitions layer's control models, which Pool and
// FixedControl reach too: the groups work on those models in place, not on copies passed in.
void ShowEntryValue(int poolIndex, int i, uint8_t v, double ratio) {
    ControlPool& pool = Pool(poolIndex);
    COMBO_ATTR& entry = pool.Attrs[static_cast<size_t>(i)];
    ControlState& combo = pool.Combos[static_cast<size_t>(i)];
    if (poolIndex == kPoolWaveform && i == 0) {
        // The mode combo stays disabled; it is enabled only for the moment its selection is set.
        combo.Enabled = true;
        combo.Select(v);
        combo.Enabled = false;
        ShowAgainstReference(combo, entry.ItemIndex, v);
    } else if (poolIndex == kPoolWaveform) {
        // Entry 0 of the waveform pool is the mode, so the points begin at entry 1 and entry i
        // belongs to edit i - 1.
        ControlState& edit = Definitions().PointEdits[static_cast<size_t>(i - 1)];
        edit.Caption = QString::number(v);
        // The mark goes on the edit because the reference is the raw register value, which the
        // edit shows; the combo shows the scaled item instead.
        ShowAgainstReference(edit, entry.ItemIndex, v);
        combo.Select(ScaledPointItem(v, ratio));
        TouchPointEdit(i - 1);
    } else {
        combo.Select(v);
        ShowAgainstReference(combo, entry.ItemIndex, v);
    }
    TouchPoolRow(poolIndex, i);
}

// Stops at the first failed read. Entries before it already show their new values, and those after
// it keep their old value and reference.
Success ReadPool(int poolIndex, double ratio) {
    ControlPool& pool = Pool(poolIndex);
    for (int i = 0; i < pool.Size(); ++i) {
        const COMBO_ATTR& entry = pool.Attrs[static_cast<size_t>(i)];
        if (entry.attrClass == kAttrSkip)
            continue;
        uint8_t bytes[4] = {};
        if (!IsGood(ReadRegister(entry, bytes)))
            return Success::Failed;
        ShowEntryValue(poolIndex, i, GetBitField8(entry, bytes), ratio);
    }
    return Success::Done;
}

// Takes everything from the image without touching the chip, so unlike ReadPool it cannot stop
// half way through a pool.
void LoadPool(int poolIndex, std::span<const uint8_t, 256> image, double ratio) {
    ControlPool& pool = Pool(poolIndex);
    for (int i = 0; i < pool.Size(); ++i) {
        const COMBO_ATTR& entry = pool.Attrs[static_cast<size_t>(i)];
        if (entry.attrClass == kAttrSkip)
            continue;
        ShowEntryValue(poolIndex, i, ExtractComboField(entry, image[entry.address & 0xFF]), ratio);
    }
}

// The lock control pool writes every class but the skipped one, while the other pools write only
// visible and normal entries.
bool WrittenByGroup(int poolIndex, uint8_t attr) {
    if (poolIndex == kPoolLockControl)
        return attr != kAttrSkip;
    return attr == kAttrVisible || attr == kAttrNormal;
}

// Rows are written in order and the first failure ends the run, so rows before it stay written in
// the chip.
Success WritePool(int poolIndex) {
    ControlPool& pool = Pool(poolIndex);
    for (int i = 0; i < pool.Size(); ++i) {
        COMBO_ATTR& entry = pool.Attrs[static_cast<size_t>(i)];
        if (!WrittenByGroup(poolIndex, entry.attrClass))
            continue;
        ControlState& combo = pool.Combos[static_cast<size_t>(i)];
        uint8_t value = 0;
        // A point is taken from its edit text, because the combo item has been divided by the
        // ratio, rounded and capped at 255, and the register value cannot be recovered from it
        // reliably.
        if (poolIndex == kPoolWaveform && i > 0) {
            const std::optional<uint8_t> point =
                PointEditValue(Definitions().PointEdits[static_cast<size_t>(i - 1)]);
            if (!point) {
                LogLine(QString("Waveform point %1 is no number").arg(i));
                return Success::Failed;
            }
            value = *point;
        } else {
            // Without a selection there is no value to write; 255 would spill into the neighbours.
            if (combo.ItemIndex < 0)
                continue;
            value = AsByte(combo.ItemIndex);
        }
        if (!IsGood(WriteFieldByte(entry, value)))
            return Success::Failed;
        if (poolIndex == kPoolWaveform && i == 0) {
            combo.Enabled = true;
            combo.Select(value);
            combo.Enabled = false;
        } else {
            combo.Select(value);
        }
        // Reached only after a good write, so a failed row keeps its old reference. A row written
        // with a value other than its reference ends up marked, until a snapshot, an accept or the
        // same value shown again clears it.
        ShowAgainstReference(combo, entry.ItemIndex, value);
        TouchPoolRow(poolIndex, i);
    }
    return Success::Done;
}

// A fixed combo of the Motion Control page: its own selection before the update is the reference.
void ShowFixedComboValue(const QString& comboName, uint8_t v) {
    ControlState& combo = FixedControl(comboName);
    // Compared before Select puts the new value in place. An empty selection is -1, which differs
    // from every byte, so the first value shown is marked.
    combo.Differs = combo.ItemIndex != v;
    combo.Select(v);
    TouchFixedControl(comboName);
}

Success ReadFixedRecord(const char* name) {
    const ElementRecord& record = Element(name);
    uint8_t bytes[4] = {};
    if (!IsGood(ReadRegister(record, bytes)))
        return Success::Failed;
    // The control's name is the record's name with "cb_" in front, so the two have to be kept in
    // step.
    ShowFixedComboValue(QString("cb_") + name, GetBitField8(record, bytes));
    return Success::Done;
}

void LoadFixedRecord(const char* name, std::span<const uint8_t, 256> image) {
    const ElementRecord& record = Element(name);
    // A record with address 0 leaves its control as it is instead of showing byte 0 of the image.
    if (record.address == 0)
        return;
    ShowFixedComboValue(QString("cb_") + name, ExtractComboField(record, image[record.address & 0xFF]));
}

Success WriteLeadAngle() {
    // Cleared by any failed write and never set again, so one failure makes the whole result
    // Failed although the remaining records are still tried.
    bool written = true;
    for (size_t k = 0; k < std::size(kLeadAngleNames); ++k) {
        const ElementRecord& record = Element(kLeadAngleNames[k]);
        const int item = FixedControl(QString("cb_") + kLeadAngleNames[k]).ItemIndex;
        if (item < 0)
            continue; // nothing selected: nothing to write or to remember
        const uint8_t value = AsByte(item);
        if (record.attrClass == kAttrVisible || record.attrClass == kAttrNormal) {
            const ScsiStatus status = WriteFieldByte(record, value);
            LogIfFailed(status, FailedStep(Step::WriteLeadAngle, kLeadAngleNames[k], record.name));
            written = written && IsGood(status);
        }
        // Stands outside the class test, so the item is remembered for records that are not
        // written here as well.
        Definitions().MotionComboPrevIndex[k] = value;
    }
    return written ? Success::Done : Success::Failed;
}

// Covers every row, the skipped class included, since only the models are touched and no register
// is accessed. Point references are taken from the edits, which hold the raw values.
void SnapshotPool(int poolIndex) {
    ControlPool& pool = Pool(poolIndex);
    for (int i = 0; i < pool.Size(); ++i) {
        ControlState& combo = pool.Combos[static_cast<size_t>(i)];
        COMBO_ATTR& entry = pool.Attrs[static_cast<size_t>(i)];
        if (poolIndex == kPoolWaveform && i > 0) {
            ControlState& edit = Definitions().PointEdits[static_cast<size_t>(i - 1)];
            // An empty point edit has shown no value yet: its reference stays.
            if (const std::optional<uint8_t> point = PointEditValue(edit))
                entry.ItemIndex = *point;
            edit.Differs = false;
            TouchPointEdit(i - 1);
        } else {
            entry.ItemIndex = AsByte(combo.ItemIndex);
        }
        combo.Differs = false;
        TouchPoolRow(poolIndex, i);
    }
}

void PaintFixedBlack(const QString& name) {
    // Names without a control are passed over here, before FixedControl is asked for them.
    if (!Definitions().FixedControls.contains(name))
        return;
    FixedControl(name).Differs = false;
    TouchFixedControl(name);
}
} // namespace

// Gives -1 for lead angle and EQ select; a caller must not hand that on to Pool.
int PoolOfSyncGroup(SyncGroup group) {
    return kPoolOf[static_cast<int>(group)];
}

// Turns a percentage into the divisor for the point combos: "80" gives 0.8. Text that is no
// number, zero, negative or infinite gives 1.0, which leaves the points unscaled and keeps the
// later division away from zero.
double WaveformRatio(const QString& percentText) {
    bool ok = false;
    const double percent = percentText.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(percent) || percent <= 0.0)
        return 1.0;
    return percent * 0.01;
}

// The ratio matters only for the waveform group. Lead angle, like a pool, stops at its first
// failed read, with the names before it already updated.
Success ReadGroupFromChip(SyncGroup group, double waveformRatio) {
    switch (group) {
    case SyncGroup::LeadAngle:
        for (const char* name : kLeadAngleNames) {
            if (!IsGood(ReadFixedRecord(name)))
                return Success::Failed;
        }
        return Success::Done;
    case SyncGroup::EqSelect:
        return ReadFixedRecord("aEQMonitorSelect");
    default:
        return ReadPool(PoolOfSyncGroup(group), waveformRatio);
    }
}

void LoadGroupFromImage(SyncGroup group, std::span<const uint8_t, 256> image, double waveformRatio) {
    // The cases match those of ReadGroupFromChip; a group that gets a road of its own in one
    // switch needs it in the other, or the two adapter routes would show different things.
    switch (group) {
    case SyncGroup::LeadAngle:
        for (const char* name : kLeadAngleNames)
            LoadFixedRecord(name, image);
        return;
    case SyncGroup::EqSelect:
        LoadFixedRecord("aEQMonitorSelect", image);
        return;
    default:
        LoadPool(PoolOfSyncGroup(group), image, waveformRatio);
    }
}

Success WriteGroupToBuffer(SyncGroup group) {
    switch (group) {
    case SyncGroup::LeadAngle:
        return WriteLeadAngle();
    // These groups are not written from here and report Done, so a chain that contains them
    // carries on.
    case SyncGroup::EqSelect:
    case SyncGroup::Tools:
    case SyncGroup::Comm0Trim:
    case SyncGroup::Comm1Trim:
    case SyncGroup::Comm2Trim:
    case SyncGroup::Comm3Trim:
        return Success::Done;
    default:
        return WritePool(PoolOfSyncGroup(group));
    }
}

Success WritePiGroupToBuffer() {
    return WriteGroupToBuffer(SyncGroup::Pi);
}

Success WriteCurrentProtectGroupToBuffer() {
    return WriteGroupToBuffer(SyncGroup::CurrentProtect);
}

void RefreshAllGroups(const DeviceState& device, double waveformRatio) {
    // Adapter kind 1 fetches all registers in one block and gives up as a whole when that fails.
    // The other kinds read field by field, where a failed group is logged and the next group is
    // still read.
    if (device.AdapterKind == 1) {
        std::array<uint8_t, 256> image{};
        // A failed read leaves nothing worth showing: every control keeps its value, colour and reference.
        if (!IsGood(AccessChipBuffer(kAccessRead, 0, image.data(), 256))) {
            LogLine("Read Buffer NG!");
            NoteFailedStep(Step::ReadBuffer);
            return;
        }
        for (int g = 0; g < kSyncGroupCount; ++g) {
            LoadGroupFromImage(static_cast<SyncGroup>(g), image, waveformRatio);
            // The window is served between the batches of groups.
            const auto loaded = static_cast<SyncGroup>(g);
            if (loaded == SyncGroup::Hall || loaded == SyncGroup::EqSelect ||
                loaded == SyncGroup::VoltageProtect || loaded == SyncGroup::Comm3Trim)
                ProcessMessages();
        }
        return;
    }
    for (int g = 0; g < kSyncGroupCount; ++g) {
        const auto group = static_cast<SyncGroup>(g);
        LogIfFailed(ReadGroupFromChip(group, waveformRatio), FailedStep(Step::ReadGroup, g));
    }
}

// Makes the values now on the pool controls the new references and clears the marks, so a later
// read marks only what has changed since this call.
void SnapshotGroupValues() {
    for (SyncGroup g :
         {SyncGroup::Pwm, SyncGroup::Waveform, SyncGroup::Pi, SyncGroup::Hall, SyncGroup::FgPwmPin,
          SyncGroup::SoftStart, SyncGroup::CurrentProtect, SyncGroup::TsdProtect, SyncGroup::LockControl,
          SyncGroup::VoltageProtect, SyncGroup::OthersMode, SyncGroup::Tools})
        SnapshotPool(PoolOfSyncGroup(g));
    // A fixed combo is compared with its own selection, so there is no stored reference to update
    // and clearing the mark is enough.
    for (const char* name : kLeadAngleNames)
        PaintFixedBlack(QString("cb_") + name);
    PaintFixedBlack("cb_aEQMonitorSelect");
    for (const char* name : kMonitorComboNames)
        PaintFixedBlack(name);
    for (SyncGroup g :
         {SyncGroup::Comm0Trim, SyncGroup::Comm1Trim, SyncGroup::Comm2Trim, SyncGroup::Comm3Trim})
        SnapshotPool(PoolOfSyncGroup(g));
}

// Writes one row and leaves its reference and mark alone; AcceptPoolRow or RevertPoolRow settles
// those. The entry's class is not looked at.
Success WritePoolRow(int poolIndex, int row) {
    ControlPool& pool = Pool(poolIndex);
    // Checked before the casts below, which would turn a negative row into a huge index.
    if (row < 0 || row >= pool.Size())
        return Success::Failed;
    const int item = pool.Combos[static_cast<size_t>(row)].ItemIndex;
    // With a single row a missing selection is a failure, whereas WritePool skips such a row and
    // goes on.
    if (item < 0)
        return Success::Failed;
    return SuccessIf(IsGood(WriteFieldByte(pool.Attrs[static_cast<size_t>(row)], AsByte(item))));
}

// Changes the model only; nothing is sent to the chip. With reference 3 and item 5 selected, this
// selects 3 again, while AcceptPoolRow would make 5 the reference.
void RevertPoolRow(int poolIndex, int row) {
    ControlPool& pool = Pool(poolIndex);
    if (row < 0 || row >= pool.Size())
        return;
    pool.Combos[static_cast<size_t>(row)].Select(pool.Attrs[static_cast<size_t>(row)].ItemIndex);
    TouchPoolRow(poolIndex, row);
}

void AcceptPoolRow(int poolIndex, int row) {
    ControlPool& pool = Pool(poolIndex);
    if (row < 0 || row >= pool.Size())
        return;
    ControlState& combo = pool.Combos[static_cast<size_t>(row)];
    pool.Attrs[static_cast<size_t>(row)].ItemIndex = AsByte(combo.ItemIndex);
    combo.Differs = false;
    TouchPoolRow(poolIndex, row);
}

// Returns the position of the first group that failed, or -1 when none did; groups before that
// position stay written. If lead angle at position 1 and Hall at position 2 both fail, the result
// is 2.
int WriteGroupChain(std::span<const SyncGroup> groups) {
    // The write has to stay the first operand of the condition: with the lead-angle test in front,
    // short-circuiting would skip writing that group altogether.
    for (size_t i = 0; i < groups.size(); ++i) {
        // The lead angle's failures are logged and noted where they happen, and stop nothing.
        if (IsGood(WriteGroupToBuffer(groups[i])) || groups[i] == SyncGroup::LeadAngle)
            continue;
        return static_cast<int>(i);
    }
    return -1;
}
