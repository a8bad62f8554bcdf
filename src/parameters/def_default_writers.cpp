#include "parameters/def_default_writers.h"

#include "base/message_pump.h"
#include "definitions/control_pools.h"
#include "definitions/element_records.h"
#include "device/register_access.h"

#include <cmath>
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

bool IsFixedValueClass(uint8_t attr) {
    return attr == kAttrHidden || attr == kAttrVisible;
}

// The record list of a group, or nothing for a pool group.
std::vector<const ElementRecord*> RecordsOf(int group) {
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

// The pool of a pool group: 2 PWM is pool 0, 3-6 are pools 2-5, 8-17 the pools of the same index.
const std::vector<COMBO_ATTR>* PoolEntriesOf(int group) {
    if (group == 2)
        return &Pool(kPoolPwm).Attrs;
    if (group >= 3 && group <= 6)
        return &Pool(group - 1).Attrs;
    if (group >= 8 && group <= 17)
        return &Pool(group).Attrs;
    if (group == 18)
        return &SpaceTestRegisterPool().Attrs;
    return nullptr;
}

ScsiStatus WriteField(const ElementRecord& record) {
    const uint8_t value[2] = {DefaultValueByte(record.value), 0};
    return WriteRegister(record, value);
}

// Done when every write of the group succeeded.
Success SendGroup(int group) {
    Success ok = Success::Done;
    if (const auto* entries = PoolEntriesOf(group)) {
        for (const COMBO_ATTR& entry : *entries) {
            if (entry.address == 0)
                break;
            if (!IsFixedValueClass(entry.attrClass))
                continue;
            if (!IsGood(WriteField(entry)))
                return Success::Failed;
        }
        return ok;
    }
    for (const ElementRecord* record : RecordsOf(group)) {
        if (record->address == 0 || !IsFixedValueClass(record->attrClass))
            continue;
        if (!IsGood(WriteField(*record)))
            ok = Success::Failed;
    }
    return ok;
}

// Only the field's own bits of the byte at the address's low byte change. A field outside the chip's
// register window has no byte of its own in the image and is left out.
void MergeField(std::span<uint8_t, 256> image, const ElementRecord& record) {
    if ((record.address & ~0xFFu) != kChipRegisterBase)
        return;
    REG_STRU field = record;
    const uint8_t fieldBits = static_cast<uint8_t>(ComboFieldMask(field) >> std::min<int>(field.lsb, 7));
    field.value = static_cast<float>(DefaultValueByte(record.value) & fieldBits);
    uint8_t& byte = image[record.address & 0xFF];
    byte = MergeComboField(field, byte);
}

void MergeGroup(std::span<uint8_t, 256> image, int group) {
    if (const auto* entries = PoolEntriesOf(group)) {
        for (const COMBO_ATTR& entry : *entries) {
            if (entry.address == 0)
                break;
            if (IsFixedValueClass(entry.attrClass))
                MergeField(image, entry);
        }
        return;
    }
    for (const ElementRecord* record : RecordsOf(group)) {
        if (record->address != 0 && IsFixedValueClass(record->attrClass))
            MergeField(image, *record);
    }
}
} // namespace

uint8_t DefaultValueByte(float value) {
    const double truncated = std::trunc(static_cast<double>(value));
    if (!std::isfinite(truncated))
        return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(std::fmod(truncated, 4294967296.0)) & 0xFF);
}

Success SendHiddenVisibleDefaults(int32_t group) {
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

void MergeHiddenVisibleDefaults(std::span<uint8_t, 256> image, int32_t firstGroup, uint8_t onlyOne) {
    if (firstGroup < 0 || firstGroup > kLastFixedValueGroup)
        return;
    const int last = onlyOne == 1 ? firstGroup : kLastFixedValueGroup;
    for (int g = firstGroup; g <= last; ++g) {
        PumpMessages();
        MergeGroup(image, g);
    }
}
