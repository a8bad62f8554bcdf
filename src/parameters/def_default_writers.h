#pragma once

#include "base/status.h"
#include "device/register_access.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Writers of the DEF defaults of the parameter groups, numbered 0 to 18 by fixed-value group number:
// 0 test mode, 1 Speed Curve page, 2 PWM mode, 3 PI, 4 Hall interface, 5 FG and PWM pin, 6 soft start,
// 7 lead angle, 8 current, 9 TSD, 10 lock, 11 voltage, 12 other modes, 13 tools, 14-17 comm0-comm3 trim,
// 18 space setting. The HIDDEN and VISIBLE fields hold fixed values; the NORMAL fields are the editable
// parameters, whose controls are set to the defaults written.

constexpr int kAllFixedValueGroups = 255;
constexpr int kLastFixedValueGroup = 18;
constexpr int kLastNormalRunGroup = 13; // an all-groups NORMAL run ends with the tools group

// A field beyond the 256-byte register window has no byte of its own in an IC Buffer image (its low byte
// would land on another register): the merge leaves it for a register write after the block write.
struct OutsideWindowWrite {
    REG_STRU field;
    uint8_t value = 0;
};
using OutsideWindowWrites = std::vector<OutsideWindowWrite>;

// What the NORMAL writers need of the Speed Curve and Output PWM pages, which live above this layer, and
// of the program state, which none of the writers changes.
struct NormalDefaultsHooks {
    bool zeroDutyOutputEditEnabled = false; // edit_aZeroDutyOutputValue may take a value
    bool readingIcInfo = false;             // Read IC Info runs: aMotorSpeedModeControl is written too
    uint32_t maxOtpAddress = 0; // 0 before a model's OTP banks are known: two Speed Curve combos reset
    std::function<void()> setDefaultSpeedPoints;
    std::function<void()> setSpeedEditDefaults; // the low, low-off, high and zero-duty edits: 20, 15, 100, 0
    std::function<void()> speedCurveRefresh;    // Speed Curve "Refresh"
    std::function<void()> speedCurveWrite;      // Speed Curve "Wr Param To Buffer"
    std::function<void()> pwmRefresh;           // Output PWM "Refresh"
    std::function<void()> pwmWrite;             // Output PWM "Write To Buffer"
};

// Writes the group's fixed values into the chip field by field (255: groups 0 to 18 in turn). Any other
// number writes nothing. Failed when a write failed; a failed write ends a pool group at once and an
// all-groups run after the failing group.
Success SendHiddenVisibleDefaults(int32_t group);

// Merges the fixed values of the first group (onlyOne 1) or of the groups from it to 18 (onlyOne 0)
// into a 256-byte IC Buffer image that the caller read and writes back; cannot fail. Fields beyond the
// register window go to outside when given, else they are left out.
void MergeHiddenVisibleDefaults(std::span<uint8_t, 256> image, int32_t firstGroup, uint8_t onlyOne,
                                OutsideWindowWrites* outside = nullptr);

// Writes the NORMAL defaults into the chip (255: groups 0 to 13) and sets the controls that show them;
// the Speed Curve page finish and, after a good PWM group, the waveform finish run with their page
// handlers. Any other number writes nothing. Failed when a write failed.
Success SendNormalDefaults(int32_t group, const NormalDefaultsHooks& hooks);

// Merges the NORMAL defaults of groups 0 to 13 into an IC Buffer image and sets the controls; runs the
// page finishes without the page handlers, which are the caller's. Cannot fail.
void MergeNormalDefaults(std::span<uint8_t, 256> image, const NormalDefaultsHooks& hooks,
                         OutsideWindowWrites* outside = nullptr);

// The byte a DEF default writes: truncated toward zero, low 8 bits (2.9 -> 2, 300 -> 44, -1 -> 255).
uint8_t DefaultValueByte(float value);
// The value cut to the field's own bits, so that it never reaches a neighbouring field.
uint8_t ClipToField(const REG_STRU& field, uint8_t value);
// WriteRegister of the value cut to the field (a 16-bit register gets 0 above the value's byte).
ScsiStatus WriteFieldByte(const REG_STRU& field, uint8_t value);
