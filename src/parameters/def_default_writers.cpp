/*
 * Puts the default values of the definition records into the chip, either by single register
 * writes or by merging them into a 256-byte register image. HIDDEN and VISIBLE fields go through
 * SendGroup or MergeGroup and touch no controls. NORMAL fields go through NormalGroup, where a
 * NormalTarget hides whether a field is written or merged, and the page's combo boxes then follow
 * the value. Both paths select fields by group number, and a group is either a list of named
 * records or a control pool. Address 0 marks an empty record in both.
 */
#include "parameters/def_default_writers.h"

#include "base/message_pump.h"
#include "base/text_utils.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "parameters/parameters_state.h"

#include <QString>

#include <cmath>
#include <optional>
#include <vector>

namespace {
// Fixed-value groups made of named element records; the others are one control pool each.
const char* const kTestModeRecords[] = {"aEnableDutyTestMode", "aEnablePWMTestMode", "aEnableTSDTestMode",
                                        "aEnableHBTestMode", "aDisableI2CMode"};
const char* const kSpeedPageRecords[] = {
    "aZeroDutyMode",          "aFullDutyMode",        "aFixModeDutyValue",    "aEnableKeepSpeed",
    "aKeepSpeedDutyIndex1",   "aKeepSpeedDutyIndex2", "aKeepSpeedDutyIndex3", "aKeepSpeedDutyIndex4",
    "aMotorSpeedModeControl", "aSpeedCurveMode"};
const char* const kLeadAngleRecords[] = {"aAutoLeadAngleModeSelect"};
// The position in this list is also the index into MotionComboPrevIndex, so reordering the names
// would mix up the remembered items.
const char* const kNormalLeadAngleRecords[] = {"aEnableAutoLeadAngle",       "aAutoLeadAngleModeSelect",
                                               "aLeadAnglePolarity",         "aAutoLeadAngleChangeMode",
                                               "aAutoLeadAngleStartSpeed",   "aAutoLeadAngleStartAngle",
                                               "aAutoLeadAngleSpeedInterval"};

// Only these two classes take part in the fixed-value runs; NORMAL entries are left to the
// NormalGroup functions, so the two runs do not handle the same entry.
bool IsFixedValueClass(uint8_t attr) {
    return attr == kAttrHidden || attr == kAttrVisible;
}

// The record list of a group, or nothing for a pool group.
std::vector<const ElementRecord*> RecordsOf(int group) {
    // The pointers lead to the shared element records, not to copies, so a value changed in the
    // definitions is seen by the next run.
    std::vector<const ElementRecord*> records;
    auto add = [&records](auto const& names) {
        for (const char* name : names)
            records.push_back(&Element(name));
    };
    if (group == 0)
        add(kTestModeRecords);
    else if (group == 1)
        add(kSpeedPageRecords);
    else if (group == 7)
        add(kLeadAngleRecords);
    return records;
}

// The pool index of a pool group: 2 PWM is pool 0, 3-6 are pools 2-5, 8-17 the pools of the same index;
// 18 is the space-setting pool, which has no controls (-2); -1 for the record groups.
int PoolIndexOf(int group) {
    if (group == 2)
        return kPoolPwm;
    if (group >= 3 && group <= 6)
        return group - 1;
    if (group >= 8 && group <= 17)
        return group;
    if (group == 18)
        return -2;
    return -1;
}

// A null result is how SendGroup and MergeGroup learn that a group is a record list and must be
// looked up with RecordsOf.
std::vector<COMBO_ATTR>* PoolEntriesOf(int group) {
    const int pool = PoolIndexOf(group);
    if (pool == -2)
        return &SpaceTestRegisterPool().Attrs;
    if (pool >= 0)
        return &Pool(pool).Attrs;
    return nullptr;
}

// The byte as the chip field can hold it: merges and combo boxes both use it, so the page shows
// the value that really fits the field.
uint8_t FieldByte(const ElementRecord& record) {
    return ClipToField(record, DefaultValueByte(record.value));
}

ScsiStatus WriteField(const ElementRecord& record) {
    return WriteFieldByte(record, DefaultValueByte(record.value));
}

// Everything above the low address byte must equal the register base: base + 0x3F is inside, base
// + 0x100 is not. Without this test such a field would land on the byte of an unrelated register,
// as the image index uses the low byte alone.
bool InsideWindow(const REG_STRU& field) {
    return (field.address & ~0xFFu) == kChipRegisterBase;
}

// Only the field's own bits of the byte at the address's low byte change. A field outside the chip's
// register window has no byte of its own in the image: it is handed to outside, or left out.
void MergeField(std::span<uint8_t, 256> image, const ElementRecord& record, OutsideWindowWrites* outside) {
    const uint8_t value = FieldByte(record);
    if (!InsideWindow(record)) {
        if (outside)
            outside->push_back({record, value});
        return;
    }
    // The merge helper takes the new value from the field itself, so a copy carries it and the
    // shared record keeps its default. The value is cut to the field's mask moved down to bit 0,
    // with the shift held at 7 at most.
    REG_STRU field = record;
    field.value = static_cast<float>(value & (ComboFieldMask(field) >> std::min<int>(field.lsb, 7)));
    uint8_t& byte = image[record.address & 0xFF];
    byte = MergeComboField(field, byte);
}

// Done when every write of the group succeeded.
Success SendGroup(int group) {
    // The two kinds of group differ on purpose-relevant points: in a pool, address 0 ends the list
    // and the first failed write ends the group, while in a record list an empty record is just
    // passed over and the remaining records are still written after a failure.
    if (const auto* entries = PoolEntriesOf(group)) {
        for (const COMBO_ATTR& entry : *entries) {
            if (entry.address == 0)
                break;
            if (!IsFixedValueClass(entry.attrClass))
                continue;
            if (!IsGood(WriteField(entry)))
                return Success::Failed;
        }
        return Success::Done;
    }
    Success ok = Success::Done;
    for (const ElementRecord* record : RecordsOf(group)) {
        if (record->address == 0 || !IsFixedValueClass(record->attrClass))
            continue;
        if (!IsGood(WriteField(*record)))
            ok = Success::Failed;
    }
    return ok;
}

// Picks its fields by the same rules as SendGroup; if the two drift apart, a merged image and
// single writes would leave the chip with different defaults.
void MergeGroup(std::span<uint8_t, 256> image, int group, OutsideWindowWrites* outside) {
    if (const auto* entries = PoolEntriesOf(group)) {
        for (const COMBO_ATTR& entry : *entries) {
            if (entry.address == 0)
                break;
            if (IsFixedValueClass(entry.attrClass))
                MergeField(image, entry, outside);
        }
        return;
    }
    for (const ElementRecord* record : RecordsOf(group)) {
        if (record->address != 0 && IsFixedValueClass(record->attrClass))
            MergeField(image, *record, outside);
    }
}

// One NORMAL run writes into the chip (image empty) or merges into an image.
struct NormalTarget {
    std::optional<std::span<uint8_t, 256>> image;
    OutsideWindowWrites* outside = nullptr;

    bool Merging() const { return image.has_value(); }
    // Done when the field reached its target.
    Success Put(const ElementRecord& record) const {
        if (image) {
            MergeField(*image, record, outside);
            return Success::Done;
        }
        return SuccessIf(IsGood(WriteField(record)));
    }
};

void SelectFixedCombo(const QString& name, uint8_t value) {
    ControlState& combo = FixedControl(name);
    combo.Select(value);
    TouchFixedControl(name);
}

void SetPoolCombo(int poolIndex, size_t i, uint8_t value) {
    ControlPool& pool = Pool(poolIndex);
    ControlState& combo = pool.Combos[i];
    uint8_t& reference = pool.Attrs[i].ItemIndex;
    combo.Select(value);
    // Compared before the reference is overwritten. With a reference of 3 and a value of 5,
    // Differs becomes true and the reference 5; a second run with the same value sets Differs back
    // to false.
    combo.Differs = value != reference;
    reference = value;
    TouchPoolRow(poolIndex, static_cast<int>(i));
}

// Calling an empty std::function throws, so a hook the caller did not set is passed over here.
void Call(const std::function<void()>& hook) {
    if (hook)
        hook();
}

bool IsNormal(const ElementRecord& record) {
    return record.address != 0 && record.attrClass == kAttrNormal;
}

// A failed record does not stop the others, and no combo box is changed by this group.
Success NormalTestMode(const NormalTarget& target) {
    Success ok = Success::Done;
    for (const char* name : kTestModeRecords) {
        const ElementRecord& record = Element(name);
        if (IsNormal(record) && !IsGood(target.Put(record)))
            ok = Success::Failed;
    }
    return ok;
}

Success NormalSpeedPage(const NormalTarget& target, const NormalDefaultsHooks& hooks) {
    struct SpeedRecord {
        const char* name;
        const char* combo; // set to the value after the write or merge; none when empty
    };
    // A method that does not convert to an integer counts as 0, so neither of the method-dependent
    // fields below is written.
    const int method = CheckedToInt32(Element("vSpeedCurveMethod").value).value_or(0);
    Success ok = Success::Done;
    // The combo follows only after the field was written or merged: a failed write leaves the old
    // selection, and a record that is not NORMAL changes neither chip nor combo.
    auto put = [&](const char* name, const char* combo) {
        const ElementRecord& record = Element(name);
        if (!IsNormal(record))
            return;
        if (!IsGood(target.Put(record))) {
            ok = Success::Failed;
            return;
        }
        if (combo)
            SelectFixedCombo(combo, FieldByte(record));
    };
    // This field is included only while IC info is being read, and a merge leaves its combo box
    // alone.
    if (hooks.readingIcInfo)
        put("aMotorSpeedModeControl", target.Merging() ? nullptr : "cb_speed_curve_mode");
    const SpeedRecord modes[] = {{"aLowDutyMode", "cb_aLowDutyMode"},
                                 {"aHighDutyMode", "cb_aHighDutyMode"},
                                 {"aLowDutyOffMode1", "cb_aLowDutyOffMode1"},
                                 {"aZeroDutyMode", "cb_aZeroDutyMode"},
                                 {"aFullDutyMode", "cb_aFullDutyMode"}};
    for (const SpeedRecord& r : modes)
        put(r.name, r.combo);
    // Method 2 sends the output value alone when its edit is enabled; method 3 can send it and
    // also sends aSpeedCurveMode. Neither has a combo to follow.
    if (method >= 2 && hooks.zeroDutyOutputEditEnabled)
        put("aZeroDutyOutputValue", nullptr);
    if (method == 3)
        put("aSpeedCurveMode", nullptr);

    // The page finish runs whatever the writes did.
    if (hooks.maxOtpAddress == 0) {
        const int openLoop = CheckedToInt32(Element("cOpenLoopSpeedControl").value).value_or(0);
        SelectFixedCombo("cb_cOpenLoopSpeedControl", static_cast<uint8_t>(openLoop));
        SelectFixedCombo("cb_vDefaultMotorPoleNum", 1);
    }
    Call(hooks.setDefaultSpeedPoints);
    Call(hooks.setSpeedEditDefaults);
    // The curve hooks belong to a run on the chip; a merge must not set off writes of its own.
    // They come after the default points and edits are set, so they meet the new values.
    if (!target.Merging()) {
        Call(hooks.speedCurveRefresh);
        Call(hooks.speedCurveWrite);
    }
    return ok;
}

// A pool's NORMAL entries, up to the first empty entry; a failed write ends the pool.
Success NormalPool(int group, const NormalTarget& target) {
    // Used without a null check: NormalGroup sends only pool groups here, having handled 0, 1 and
    // 7 elsewhere.
    std::vector<COMBO_ATTR>* entries = PoolEntriesOf(group);
    const int poolIndex = PoolIndexOf(group);
    for (size_t i = 0; i < entries->size(); ++i) {
        const COMBO_ATTR& entry = (*entries)[i];
        if (entry.address == 0)
            break;
        if (entry.attrClass != kAttrNormal)
            continue;
        // The entries before the failed one have already been written and their combos moved; the
        // failed one and those after it keep their old state.
        if (!IsGood(target.Put(entry)))
            return Success::Failed;
        // The space-setting group has pool index -2 and no combo boxes, so its entries are written
        // or merged without this step.
        if (poolIndex >= 0)
            SetPoolCombo(poolIndex, i, FieldByte(entry));
    }
    return Success::Done;
}

// Every waveform entry takes its default: the mode combo item 0, the points their value bytes.
void WaveformFinish(const NormalTarget& target) {
    ControlPool& pool = Pool(kPoolWaveform);
    // Goes by position through the whole pool, whatever the class of an entry, and relies on a
    // combo box for each attribute.
    for (size_t i = 0; i < pool.Attrs.size(); ++i) {
        const COMBO_ATTR& entry = pool.Attrs[i];
        ControlState& combo = pool.Combos[i];
        if (i == 0) {
            // The mode combo is enabled just for the selection and always ends up disabled,
            // whatever it was before.
            combo.Enabled = true;
            combo.Select(0);
            combo.Enabled = false;
            combo.Differs = pool.Attrs[i].ItemIndex != 0;
            pool.Attrs[i].ItemIndex = 0;
            TouchPoolRow(kPoolWaveform, 0);
        } else {
            SetPoolCombo(kPoolWaveform, i, FieldByte(entry));
        }
        // In a chip run this loop changes the controls alone; sending the waveform is left to the
        // pwmWrite hook that NormalPwm calls afterwards.
        if (target.Merging() && entry.address != 0)
            (void)target.Put(entry); // a merge cannot fail
    }
}

Success NormalPwm(const NormalTarget& target, const NormalDefaultsHooks& hooks) {
    const Success ok = NormalPool(2, target);
    // A merge always finishes the waveform. On the chip, a failed PWM write leaves the waveform
    // controls as they were and calls neither hook.
    if (target.Merging()) {
        WaveformFinish(target);
    } else if (IsGood(ok)) {
        WaveformFinish(target);
        Call(hooks.pwmRefresh);
        Call(hooks.pwmWrite);
    }
    return ok;
}

// The seven lead-angle records; a failure leaves its combo and remembered item, the others go on.
Success NormalLeadAngle(const NormalTarget& target) {
    Success ok = Success::Done;
    for (size_t k = 0; k < std::size(kNormalLeadAngleRecords); ++k) {
        const char* name = kNormalLeadAngleRecords[k];
        const ElementRecord& record = Element(name);
        if (!IsNormal(record))
            continue;
        if (!IsGood(target.Put(record))) {
            ok = Success::Failed;
            continue;
        }
        const uint8_t value = FieldByte(record);
        SelectFixedCombo(QString("cb_") + name, value);
        // The remembered items belong to the definitions layer's combo models, which SelectFixedCombo
        // and Pool reach the same way; the writers take no part of those models as an argument.
        Definitions().MotionComboPrevIndex[k] = value;
    }
    return ok;
}

Success NormalGroup(int group, const NormalTarget& target, const NormalDefaultsHooks& hooks) {
    switch (group) {
    case 0:
        return NormalTestMode(target);
    case 1:
        return NormalSpeedPage(target, hooks);
    case 2:
        return NormalPwm(target, hooks);
    case 7:
        return NormalLeadAngle(target);
    // Groups 3 to 6 and 8 to 18 need no steps of their own beyond the pool walk.
    default:
        return NormalPool(group, target);
    }
}
} // namespace

// Gives the low byte of the truncated value: 300.7 becomes 300 and then 0x2C, and -1 becomes 0xFF.
// Infinity and NaN give 0. The remainder by 2 to the power of 32 keeps the low byte and brings a
// huge value into range, since converting a floating value that does not fit an integer type is
// undefined.
uint8_t DefaultValueByte(float value) {
    const double truncated = std::trunc(static_cast<double>(value));
    if (!std::isfinite(truncated))
        return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(std::fmod(truncated, 4294967296.0)) & 0xFF);
}

uint8_t ClipToField(const REG_STRU& field, uint8_t value) {
    if (field.msb < field.lsb)
        return 0;
    // The width comes from the bit positions, but the value is cut without being shifted: for bits
    // 6..4 the mask is 7, and 0x0D becomes 5. A reversed range has no bits and gives 0 above. The
    // cap of 16 keeps the shift within the 32-bit operand.
    const int bits = std::min(field.msb - field.lsb + 1, 16);
    return static_cast<uint8_t>(value & ((1u << bits) - 1u));
}

ScsiStatus WriteFieldByte(const REG_STRU& field, uint8_t value) {
    // The clipped value stays at bit 0 of the first byte, and the other three bytes are zero, so a
    // field wider than 8 bits gets a zero upper part.
    const uint8_t buffer[4] = {ClipToField(field, value), 0, 0, 0};
    return WriteRegister(field, buffer);
}

Success SendHiddenVisibleDefaults(int32_t group) {
    // The full run stops at the first group that reports a failure, leaving later groups unsent. A
    // group number out of range, by contrast, writes nothing and counts as Done.
    if (group == kAllFixedValueGroups) {
        for (int g = 0; g <= kLastFixedValueGroup; ++g) {
            if (!IsGood(SendGroup(g)))
                return Success::Failed;
        }
        return Success::Done;
    }
    if (group < 0 || group > kLastFixedValueGroup)
        return Success::Done;
    return SendGroup(group);
}

void MergeHiddenVisibleDefaults(std::span<uint8_t, 256> image, int32_t firstGroup, uint8_t onlyOne,
                                OutsideWindowWrites* outside) {
    if (firstGroup < 0 || firstGroup > kLastFixedValueGroup)
        return;
    // Any onlyOne value other than 1 merges from firstGroup through to the last group, so a run
    // over the whole set starts at 0.
    const int last = onlyOne == 1 ? firstGroup : kLastFixedValueGroup;
    for (int g = firstGroup; g <= last; ++g) {
        // Pending messages are handled between groups, so other handlers can run while the image
        // is only partly merged.
        PumpMessages();
        MergeGroup(image, g, outside);
    }
}

Success SendNormalDefaults(int32_t group, const NormalDefaultsHooks& hooks) {
    const NormalTarget chip;
    if (group == kAllFixedValueGroups) {
        // The full run ends at kLastNormalRunGroup, whereas a single group may be asked for up to
        // kLastFixedValueGroup.
        for (int g = 0; g <= kLastNormalRunGroup; ++g) {
            if (!IsGood(NormalGroup(g, chip, hooks)))
                return Success::Failed;
        }
        return Success::Done;
    }
    if (group < 0 || group > kLastFixedValueGroup)
        return Success::Done;
    return NormalGroup(group, chip, hooks);
}

// Changes more than the image: combo boxes, remembered items and the default hooks of the speed
// page are run as well, so calling it has visible effects even if the image is then thrown away.
void MergeNormalDefaults(std::span<uint8_t, 256> image, const NormalDefaultsHooks& hooks,
                         OutsideWindowWrites* outside) {
    const NormalTarget merge{image, outside};
    for (int g = 0; g <= kLastNormalRunGroup; ++g)
        (void)NormalGroup(g, merge, hooks); // merges cannot fail
}
