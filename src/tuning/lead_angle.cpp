/*
 * Turns two operating points, each a speed and a lead angle, into the values of the chip's lead
 * angle fields and writes them. Calculation fills a set of edit texts and marks a failing one red;
 * sending first refuses empty or red edits, then reads the same texts back and writes them field
 * by field. The texts are thus the only link between the two stages. Motion combos are written
 * singly, with a reference index to fall back on.
 */
#include "tuning/lead_angle.h"

#include "base/device_operation.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "definitions/control_pools.h"
#include "definitions/def_field_names.h"
#include "definitions/element_records.h"
#include "device/register_access.h"
#include "tuning/speed_curve_points.h"
#include "tuning/speed_readback.h"

#include <cmath>

namespace {
int RangeValue(double v) {
    return v >= 0 ? static_cast<int>(std::trunc(RoundToDecimals(v, 0)))
                  : std::abs(static_cast<int>(std::trunc(v)));
}

// A failed range check marks the edit red and names the value and the combo's maximum.
bool RangeFails(LeadAngleEdits& edits, LeadAngleEdit edit, int items, LeadAngleOutcome& outcome) {
    const int n = LeadAngleFieldValue(edits.text[edit]);
    // A combo of 256 items accepts 0 to 255. With no items the maximum is -1 and every value
    // fails.
    if (n <= items - 1)
        return false;
    edits.red[edit] = true;
    outcome.value = n;
    outcome.maximum = items - 1;
    return true;
}

struct SendStep {
    LeadAngleEdit edit;
    const char* field;
    bool rounded; // rounded as the start speed, else as the range check
    const char* failKey;
    const char* failText;
};
// The table order is the write order. The maximum and minimum angle have no row, as they only mark
// input errors.
constexpr SendStep kSendSteps[] = {
    {kLeadStartSpeed, "aAutoLeadAngleStartSpeed", true, "btn_angle_send_write_reg_start_speed_fail",
     "Auto Lead Angle - Write Start Speed Fail!"},
    {kLeadStartAngle, "aAutoLeadAngleStartAngle", false, "btn_angle_send_write_reg_start_angled_fail",
     "Auto Lead Angle - Write Start Angle Fail!"},
    {kLeadSpeedInterval, "aAutoLeadAngleSpeedInterval", false, "btn_angle_send_write_reg_speed_interval_fail",
     "Auto Lead Angle - Write Speed Interval Fail!"},
    {kLeadPolarity, "aLeadAnglePolarity", true, "btn_angle_send_write_polarity_fail",
     "Auto Lead Angle - Write Polarity Fail!"},
    {kLeadChangeMode, "aAutoLeadAngleChangeMode", true, "btn_angle_send_write_change_mode_fail",
     "Auto Lead Angle - Write Change Mode Fail!"},
};

ScsiStatus WriteFieldByte(const ElementRecord& record, uint8_t value) {
    // A 16-bit field gets 0 as its high byte.
    const uint8_t buffer[4] = {value, 0, 0, 0};
    return WriteRegister(record, buffer);
}
} // namespace

// The speeds are compared as text, so "0" is missing but "0.0" passes. An angle of "0" is a valid
// entry.
bool LeadAnglePointsPresent(const LeadAnglePoints& p) {
    const QString maxSpeed = p.maxSpeed.trimmed();
    const QString minSpeed = p.minSpeed.trimmed();
    return !(maxSpeed.isEmpty() || maxSpeed == "0" || p.maxAngle.trimmed().isEmpty() || minSpeed == "0" ||
             minSpeed.isEmpty() || p.minAngle.trimmed().isEmpty());
}

int LeadAngleFieldValue(const QString& text) {
    return RangeValue(StrToFloat(text));
}

// Unlike the range check's value this keeps the sign: -2.6 gives -3 here and 2 there.
int LeadAngleRoundedValue(const QString& text) {
    return static_cast<int>(std::trunc(RoundToDecimals(StrToFloat(text), 0)));
}

// Each result is written to its edit before its check, so a refused value stays visible. Red marks
// are only set here, never cleared; marks from an earlier run remain unless the caller resets
// them.
LeadAngleOutcome CalculateLeadAngle(const LeadAnglePoints& p, const LeadAngleConstants& k,
                                    LeadAngleEdits& edits) {
    LeadAngleOutcome outcome;
    auto stop = [&outcome](LeadAngleStop s) {
        outcome.stop = s;
        return outcome;
    };
    const double sMax = StrToFloat(p.maxSpeed);
    const double sMin = StrToFloat(p.minSpeed);
    // Equal speeds go on; only a maximum below the minimum stops here.
    if (sMax < sMin)
        return stop(LeadAngleStop::SpeedInvalid);

    const double pole = StrToFloat(k.poleText);
    // Cut to a whole byte before the zero test, so a default of 0.5 is refused as well.
    const auto p0 = static_cast<uint8_t>(static_cast<int>(std::trunc(k.defaultPole)));
    // A model without a default pole number gives no speed scale; refuse instead of dividing by zero.
    if (p0 == 0)
        return stop(LeadAngleStop::FormatIncorrect);
    // With 8 poles against a default of 4, a unit of 4 and 3000 RPM this is 2 * (3000 * 4 / 60) =
    // 400; 600 RPM gives 80.
    const double vMax = (pole / p0) * (sMax * k.rpsc / 60.0);
    const double vMin = (pole / p0) * (sMin * k.rpsc / 60.0);

    const bool unit4 = k.rpsc == 4.0;
    const double gs = unit4 ? k.startGain4 : k.startGain16;
    const double gi = unit4 ? k.intervalGain4 : k.intervalGain16;
    // The duty form applies only when the method is not 0 and the mode index is 0. It reads the
    // speed edits as percentages of the full duty scale, 2 to the power of the output bits.
    const bool speedForm = k.method == 0 || k.modeIndex != 0;
    const double dutyScale = std::pow(2.0, std::trunc(static_cast<uint8_t>(std::trunc(k.outputBits))));

    double startSpeed = 0.0;
    if (speedForm) {
        startSpeed = vMin * gs;
    } else {
        // The duty form takes this gain, cut to a byte, whatever the speed unit. A minimum of 20
        // with 9 bits and a gain of 1 gives 20 * 0.01 * 512 = 102.4.
        const auto gb = static_cast<uint8_t>(static_cast<int>(std::trunc(k.startGain4)));
        startSpeed = StrToInt(p.minSpeed) * 0.01 * dutyScale * gb;
    }
    edits.text[kLeadStartSpeed] = GeneralFloatText(RoundToDecimals(startSpeed, 3));
    if (RangeFails(edits, kLeadStartSpeed, k.startSpeedItems, outcome))
        return stop(LeadAngleStop::StartSpeedLarge);

    // A malformed angle ends with a stop instead of a conversion error. The start speed edit is
    // already filled by then.
    const std::optional<double> aMax = ParseReal(p.maxAngle);
    const std::optional<double> aMin = ParseReal(p.minAngle);
    if (!aMax || !aMin)
        return stop(LeadAngleStop::FormatIncorrect);
    // Equal angles would make the division below divide by zero.
    if (*aMax == *aMin) {
        edits.red[kLeadMaxAngle] = true;
        edits.red[kLeadMinAngle] = true;
        return stop(LeadAngleStop::AngleInvalid);
    }

    // Speed units per degree: from 80 to 400 over 4 to 20 degrees gives 320 / 16 = 20. Under
    // method 0 it must stay below half the minimum speed: 20 against 40 passes, while a minimum of
    // 32 gives 23 against 16 and stops.
    const double d = (vMax - vMin) / (*aMax - *aMin);
    if (k.method == 0 && RoundToDecimals(d, 0) >= 0.5 * RoundToDecimals(vMin, 0)) {
        edits.text[kLeadSpeedInterval] = GeneralFloatText(d);
        edits.red[kLeadSpeedInterval] = true;
        outcome.logLine = CFormat("dSpeedInterval=%f, minNrps=%f", d, vMin);
        return stop(LeadAngleStop::MinSpeedTooSmall);
    }

    double interval = 0.0;
    if (speedForm) {
        interval = RoundToDecimals(d * gi, 3);
    } else {
        // Speeds of 20 and 100 with angles 16 degrees apart and 9 bits give 80 * 0.01 / 16 * 512 =
        // 25.6. The angle span is absolute here, whereas the speed form's interval turns negative
        // when the angle falls with speed.
        const int speedSpan = StrToInt(p.maxSpeed) - StrToInt(p.minSpeed);
        const int angleSpan = std::abs(StrToInt(p.minAngle) - StrToInt(p.maxAngle));
        // Angles that differ only below one degree leave the duty form nothing to divide by.
        if (angleSpan == 0) {
            edits.red[kLeadMaxAngle] = true;
            edits.red[kLeadMinAngle] = true;
            return stop(LeadAngleStop::AngleInvalid);
        }
        interval = RoundToDecimals(speedSpan * 0.01 / angleSpan * dutyScale, 3);
    }
    edits.text[kLeadSpeedInterval] = GeneralFloatText(interval);
    if (RangeFails(edits, kLeadSpeedInterval, k.intervalItems, outcome))
        return stop(LeadAngleStop::IntervalLarge);

    edits.text[kLeadStartAngle] = p.minAngle;
    // The angle field gets only a magnitude, so its sign goes into the polarity: -5 is sent as 5
    // with polarity 0. Change mode is 0 when the angle grows with speed, 1 when it falls. Method 0
    // leaves both edits as they were.
    if (k.method >= 1) {
        edits.text[kLeadPolarity] = StrToFloat(edits.text[kLeadStartAngle]) >= 0 ? "1" : "0";
        edits.text[kLeadChangeMode] = *aMax > *aMin ? "0" : "1";
    }
    if (RangeFails(edits, kLeadStartAngle, k.startAngleItems, outcome))
        return stop(LeadAngleStop::StartAngleLarge);
    return outcome;
}

QString LeadAngleStopMessage(const LeadAngleOutcome& o) {
    auto range = [&o](const char* key, const char* head) {
        const QString format =
            MessageText(key, QString(head) + "\nCalculate Value(%d) Large Than Max Value(%d)!");
        // The format takes the calculated value first and the maximum second, so a text from a
        // language slot must hold its two %d in that order.
        return QString::asprintf(format.toUtf8().constData(), o.value, o.maximum);
    };
    switch (o.stop) {
    case LeadAngleStop::Done:
        return {};
    case LeadAngleStop::NeedValues:
        return MessageText("btn_lead_angle_need_value_ng", "Min & Max's Speed & Angle Need Values!");
    case LeadAngleStop::SpeedInvalid:
        return MessageText("btn_lead_angle_min_max_value_ng", "Min & Max's Speed Invalid!");
    case LeadAngleStop::StartSpeedLarge:
        return range("btn_lead_angle_start_large_max_ng", "Lead Angle Start Speed Not Correct!");
    case LeadAngleStop::FormatIncorrect:
        return MessageText("btn_lead_angle_speed_angle_format_ng",
                           "Min & Max's Speed & Angle Values Format Incorrect!");
    case LeadAngleStop::AngleInvalid:
        return MessageText("btn_lead_angle_min_max_angle_value_ng", "Min & Max's Lead Angle Invalid!");
    case LeadAngleStop::MinSpeedTooSmall:
        return MessageText("btn_lead_angle_min_speed_too_small",
                           "Min Speed RPM Too Small! Please Increase It.");
    case LeadAngleStop::IntervalLarge:
        return range("btn_lead_angle_interval_large_max_ng", "Lead Angle Speed Interval Not Correct!");
    case LeadAngleStop::StartAngleLarge:
        return range("btn_lead_angle_start_angle_large_max_ng", "Lead Angle Start Angle Not Correct!");
    }
    return {};
}

// Polarity and change mode may be empty, since method 0 does not fill them. A red mark on any edit
// refuses, the two angle inputs included.
QString LeadAngleSendRefusal(const LeadAngleEdits& edits) {
    if (edits.text[kLeadStartSpeed].isEmpty() || edits.text[kLeadStartAngle].isEmpty() ||
        edits.text[kLeadSpeedInterval].isEmpty())
        return MessageText("btn_angle_send_ng_01", "Press [Calculate] First!");
    for (bool red : edits.red)
        if (red)
            return MessageText("btn_angle_send_ng_02", "Calculated Result Is Invalid!");
    return {};
}

LeadAngleSendResult SendLeadAngle(const LeadAngleEdits& edits, bool polarityShown, bool changeModeShown) {
    LeadAngleSendResult result;
    // An adapter removed or arriving between two steps fails the next step: the later fields would
    // reach another adapter's chip and Send would report them sent.
    const DeviceOperation sending;
    for (const SendStep& step : kSendSteps) {
        if (step.edit == kLeadPolarity && !polarityShown)
            continue;
        if (step.edit == kLeadChangeMode &&
            (!changeModeShown || edits.text[kLeadChangeMode].trimmed().isEmpty()))
            continue;
        const QString& text = edits.text[step.edit];
        const int value = step.rounded ? LeadAngleRoundedValue(text) : LeadAngleFieldValue(text);
        const auto byte = static_cast<uint8_t>(value & 0xFF);
        // Fields written before a failing step keep their new values in the chip; nothing is
        // rolled back.
        if (!IsGood(WriteFieldByte(Element(step.field), byte))) {
            result.failMessage = MessageText(step.failKey, step.failText);
            return result;
        }
        const QString comboName = QString("cb_") + step.field;
        ControlState& combo = FixedControl(comboName);
        // Compared before Select moves the combo to the written value; afterwards the difference
        // would be lost.
        combo.Differs = combo.ItemIndex != byte;
        combo.Select(byte);
        TouchFixedControl(comboName);
    }
    result.done = true;
    return result;
}

ScsiStatus WriteMotionCombo(int position, int itemIndex, MotionComboReferences& references) {
    const QString field = DefFieldName(kSliceLeadAngleMonitorCombo, position);
    const QString comboName = "cb_" + field;
    ControlState& combo = FixedControl(comboName);
    // The checked access throws for a position outside the array, before anything is written.
    uint8_t& reference = references.at(static_cast<size_t>(position));
    ScsiStatus status = ScsiStatus::Good;
    {
        // The field is read, merged and written: an adapter removed or arriving between the read and the
        // write fails the write rather than put this chip's neighbouring bits into another chip.
        const DeviceOperation picking;
        status = WriteFieldByte(Element(field), static_cast<uint8_t>(itemIndex & 0xFF));
    }
    if (IsGood(status)) {
        combo.Differs = false;
        combo.Select(itemIndex);
        reference = static_cast<uint8_t>(itemIndex);
    } else {
        // The combo already shows the user's pick, so a failed write moves it back to the last
        // index the chip accepted.
        combo.Select(reference);
    }
    TouchFixedControl(comboName);
    return status;
}
