/*
 * Reads chip registers through element records found by name and turns the bytes into display
 * texts or combo states. A failed read is passed on as an empty optional or a short count, so it
 * cannot be taken for a value of 0.
 */
#include "tuning/chip_readback.h"

#include "base/device_operation.h"
#include "definitions/control_pools.h"
#include "definitions/def_field_names.h"
#include "definitions/element_records.h"
#include "device/register_access.h"

#include <cmath>

namespace {
std::optional<uint8_t> ReadFirstByte(const char* field) {
    uint8_t bytes[255] = {};
    if (!IsGood(ReadRegister(Element(field), bytes)))
        return std::nullopt;
    return bytes[0];
}
} // namespace

// The byte 200 gives "200" unsigned and "-56" signed; on the percent scale it gives "157%" and
// "-44%", cut toward zero.
QString EqMonitorText(uint8_t value, bool sign, bool percentScale) {
    const int v = sign ? static_cast<int8_t>(value) : value;
    if (!percentScale)
        return QString::number(v);
    return QString::number(static_cast<int>(std::trunc(v * 100.0 / 127.0))) + "%";
}

std::optional<uint8_t> ReadEqMonitorByte() {
    return ReadFirstByte("aEQMonitorValue");
}

int ReadBackFlags(MotionComboReferences& references) {
    // An adapter removed or arriving between two flags stops the reads there: the later flags would be
    // another chip's, shown as read from this one.
    const DeviceOperation reading;
    for (int i = 0; i < kFlagCount; ++i) {
        const int position = kFirstFlagCombo + i;
        const QString field = DefFieldName(kSliceLeadAngleMonitorCombo, position);
        const ElementRecord& record = Element(field);
        uint8_t bytes[255] = {};
        // Flags read before the failure keep their new state: if the third read fails, the result
        // is 2 and the later combos are untouched.
        if (!IsGood(ReadRegister(record, bytes)))
            return i;
        const uint8_t value = GetBitField8(record, bytes);
        uint8_t& reference = references.at(static_cast<size_t>(position));
        ControlState& combo = FixedControl("cb_" + field);
        if (value == reference) {
            combo.Differs = false;
        } else {
            combo.Differs = true;
            combo.Select(value);
            // With the reference moved along, a changed flag stays marked just until a later pass
            // reads the same value again.
            reference = value;
        }
        TouchFixedControl("cb_" + field);
    }
    return kFlagCount;
}

ScsiStatus ClearErrorFlags() {
    const ElementRecord& record = Element("cClearErrorFlag");
    // The DEF value is a float; its fraction is dropped and it fills the first byte, with the
    // other three zero.
    const uint8_t buffer[4] = {static_cast<uint8_t>(static_cast<int>(std::trunc(record.value))), 0, 0, 0};
    // Read, merged and written as one operation, as a combo pick is.
    const DeviceOperation clearing;
    return WriteRegister(record, buffer);
}

std::optional<QString> ReadCurrentLeadAngleText() {
    const std::optional<uint8_t> byte = ReadFirstByte("aCurrentLeadAngleValue");
    if (!byte)
        return std::nullopt;
    // The method decides how the byte is read: 0xF6 shows as -10 when it is nonzero and as 246
    // when it is 0.
    const bool sign = Element("vAutoLeadAngleMethod").value != 0.0f;
    return QString::number(sign ? static_cast<int>(static_cast<int8_t>(*byte)) : static_cast<int>(*byte));
}
