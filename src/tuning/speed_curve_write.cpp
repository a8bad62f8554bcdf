/*
 * Turns the last computed curve and the page's selections into an ordered list of register fields,
 * then writes the list to the chip. The list is complete before the first field is written, so a
 * conversion error cannot interrupt the writes halfway. Eight-zone mode sends just the nine curve
 * points; otherwise the duty limits, four zones, speed unit and duty modes go out. A failed
 * guarded field ends the run, while a failed unguarded one is logged and passed over.
 */
#include "tuning/speed_curve_write.h"

#include "base/device_operation.h"
#include "base/message_pump.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "chip/chip_probes.h"
#include "definitions/control_pools.h"
#include "definitions/element_record.h"
#include "definitions/element_records.h"
#include "device/register_access.h"
#include "tuning/speed_curve_points.h"
#include "tuning/speed_curve_refresh.h"

#include <cmath>
#include <vector>

namespace {
// One pending register write; guarded decides whether its failure ends the whole run.
struct FieldWrite {
    QString field;
    uint32_t value = 0;
    bool guarded = true;
};

// A register value from a real: a value that is no number or does not fit 32 bits writes 0 rather than
// an undefined conversion.
uint32_t RegisterValue(double value) {
    // Negative values wrap: -1 becomes 0xFFFFFFFF, of which Write sends the low one or two bytes.
    return uint32_t(CheckedToInt32(value).value_or(0));
}

ScsiStatus Write(const FieldWrite& w) {
    const ElementRecord& record = Element(w.field);
    // The low byte goes first: 0x0123 with width 2 is sent as 0x23, 0x01. With any other width
    // just the low byte is filled and the rest stay 0.
    std::array<uint8_t, 4> buffer{};
    buffer[0] = uint8_t(w.value & 0xFF);
    if (record.width == 2)
        buffer[1] = uint8_t((w.value >> 8) & 0xFF);
    return WriteRegister(record, buffer.data());
}
} // namespace

// The comparisons are exact, so a candidate such as 64.5 falls through to 0.
uint8_t CurveOffsetCode(double offset) {
    if (offset == 4.0)
        return 3;
    if (offset == 64.0)
        return 2;
    if (offset == 256.0)
        return 1;
    return 0;
}

uint32_t PercentCount(double percent, double bits) {
    // With 8 bits the full scale is 255: 50 percent gives 127.5 + 0.5 = 128, and 100 percent gives
    // 255.5, cut to 255.
    return RegisterValue(std::trunc(percent * 0.01 * (std::pow(2.0, bits) - 1.0) + 0.5));
}

SpeedCurveWriteInputs SpeedCurveWriteInputsFromControls(const SpeedCurveConstants& k,
                                                        const QHash<QString, ControlState>& controls,
                                                        const SpeedCurvePoints& points,
                                                        const std::array<uint8_t, 9>& asicPoints,
                                                        const ZoneTable& table) {
    SpeedCurveWriteInputs in;
    in.eightZone = EightZoneMode(k.method, controls.value("cb_speed_curve_mode").ItemIndex);
    in.asicPoints = asicPoints;
    in.table = table;
    in.feedbackIndex = controls.value("cb_cOpenLoopSpeedControl").ItemIndex;
    in.ld = points.ld;
    in.ldOff = points.ldOff;
    in.hd = points.hd;
    const ControlState zeroOutput = controls.value("edit_aZeroDutyOutputValue");
    in.zeroDutyOutput = zeroOutput.Caption;
    in.zeroDutyOutputEnabled = zeroOutput.Enabled;
    in.lowDutyMode = controls.value("cb_aLowDutyMode").ItemIndex;
    in.highDutyMode = controls.value("cb_aHighDutyMode").ItemIndex;
    in.lowDutyOffMode = controls.value("cb_aLowDutyOffMode1").ItemIndex;
    in.zeroDutyMode = controls.value("cb_aZeroDutyMode").ItemIndex;
    in.fullDutyMode = controls.value("cb_aFullDutyMode").ItemIndex;
    // Point row n is stored at rows[n - 1] and closes zone n - 1. Row 3 therefore goes from
    // rows[2] to pointShown[0], which the write looks up for zone 2.
    for (int n = 3; n <= 5; ++n)
        in.pointShown[size_t(n - 3)] = points.rows[size_t(n - 1)].named;
    return in;
}

ScsiStatus WriteSpeedCurveToBuffer(const SpeedCurveConstants& k, const SpeedCurveWriteInputs& in) {
    // An adapter removed or arriving between two writes ends the write failed: the later fields would
    // reach another adapter's chip and the curve would be reported written.
    const DeviceOperation writing;
    // The curve's registers take writes whether or not the write-only exit went through.
    LogIfFailed(DisableWriteOnly(in.bypassDisableWriteOnly), Step::DisableWriteOnly);
    std::vector<FieldWrite> writes;
    if (in.eightZone) {
        for (int point = 0; point < 9; ++point)
            writes.push_back(
                {QString("aIntpolSpeedCurveDuty%1").arg(point), in.asicPoints[size_t(point)], true});
    } else {
        if (Element("aMotorSpeedModeControl").attrClass == kAttrNormal) {
            const double closed = std::trunc(k.closeCode);
            // Any selection other than closed loop, no selection (-1) included, writes the
            // open-loop code.
            const double mode = in.feedbackIndex == closed ? closed : std::trunc(k.openCode);
            writes.push_back({"aMotorSpeedModeControl", RegisterValue(mode)});
        }
        writes.push_back({"aLowSpeedDutyIndex", PercentCount(in.ld.Value(), k.ldBits)});
        writes.push_back({"aLowSpeedOffDutyIndex", PercentCount(in.ldOff.Value(), k.ldOffBits)});
        writes.push_back({"aHighSpeedDutyIndex", PercentCount(in.hd.Value(), k.hdBits)});
        const double zones = k.slopeCount;
        for (int n = 1; n <= 4; ++n) {
            const ZoneResult& row = in.table[size_t(n - 1)];
            // Zone 1 is in use whatever the count; testing it first also keeps n - 2 from going
            // below index 0. With a slope count of 2, zones 3 and 4 are out of use even if their
            // points are shown.
            const bool inUse = n == 1 || (zones >= n && in.pointShown[size_t(n - 2)]);
            // A zone in use gets the code derived from its offset, an unused one the CurveOfs held
            // in the table. Unused zones are written too, but unguarded.
            const uint32_t code =
                inUse ? CurveOffsetCode(row.Offset) : RegisterValue(std::trunc(row.CurveOfs));
            writes.push_back({QString("aSpeedSlope%1").arg(n), RegisterValue(row.AsicA2), inUse});
            writes.push_back({QString("aSpeedGain%1").arg(n), RegisterValue(row.AsicA3), inUse});
            writes.push_back({QString("aSpeedZoneOffset%1").arg(n), RegisterValue(row.ZoneOffset), inUse});
            writes.push_back({QString("aSpeedCurveOffset%1").arg(n), code, inUse});
        }
        // The speed unit is one register for the whole curve, so zone 1 decides it: 16 picks the
        // one code, anything else the other.
        const double unit = in.table[0].nRPSC == 16.0 ? k.speedUnit16Code : k.speedUnit4Code;
        writes.push_back({"aSpeedUnit", RegisterValue(std::trunc(unit))});
        // A combo box without a selection has index -1, which would wrap to a huge unsigned value;
        // it is written as 0 instead.
        writes.push_back({"aLowDutyMode", uint32_t(std::max(in.lowDutyMode, 0))});
        writes.push_back({"aHighDutyMode", uint32_t(std::max(in.highDutyMode, 0))});
        writes.push_back({"aLowDutyOffMode1", uint32_t(std::max(in.lowDutyOffMode, 0))});
        if (Element("aZeroDutyMode").attrClass != kAttrSkip)
            writes.push_back({"aZeroDutyMode", uint32_t(std::max(in.zeroDutyMode, 0))});
        if (Element("aFullDutyMode").attrClass != kAttrSkip)
            writes.push_back({"aFullDutyMode", uint32_t(std::max(in.fullDutyMode, 0))});
        // The text is converted only when its edit is enabled, so a leftover text in a disabled
        // edit cannot raise a conversion error.
        if (Element("aZeroDutyOutputValue").attrClass != kAttrSkip && in.zeroDutyOutputEnabled)
            writes.push_back(
                {"aZeroDutyOutputValue", PercentCount(StrToFloat(in.zeroDutyOutput), k.zeroDutyOutputBits)});
    }
    ProcessMessages();
    for (size_t i = 0; i < writes.size(); ++i) {
        const ScsiStatus status = Write(writes[i]);
        // Fields written before the failing one keep their new values; nothing is rolled back.
        if (writes[i].guarded && !IsGood(status))
            return status;
        if (!writes[i].guarded)
            LogIfFailed(status,
                        FailedStep(Step::WriteCurveField, writes[i].field, Element(writes[i].field).name));
        // Pumps messages after the third, sixth, ninth write and so on, so the window stays
        // responsive during a long list.
        if (i % 3 == 2)
            ProcessMessages();
    }
    // Good also covers a run in which unguarded fields failed; those show up in the log alone.
    return ScsiStatus::Good;
}
