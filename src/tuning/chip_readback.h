#pragma once

#include "base/status.h"
#include "tuning/lead_angle.h"

#include <QString>

#include <cstdint>
#include <optional>

// The EQ monitor value as its edit shows it: the byte signed or unsigned, on the percent scale
// (trunc(b * 100 / 127) followed by "%") or in decimal.
QString EqMonitorText(uint8_t value, bool sign, bool percentScale);

// Reads the EQ monitor's first byte (no bit-field extraction); nothing when the read failed.
std::optional<uint8_t> ReadEqMonitorByte();

// The six flag combos in read order: chip temperature, over-current, under-voltage, over-voltage, TSD
// error, TSD alarm; they are motion combos 8 to 13.
constexpr int kFlagCount = 6;
constexpr int kFirstFlagCombo = 8;

// Reads the flags in order into their combos: a value that differs from the combo's reference turns it
// red and becomes the new reference, an equal one turns it black. Stops at the first failed read; the
// result is how many flags were read.
int ReadBackFlags(MotionComboReferences& references);

// Writes cClearErrorFlag with its DEF value.
ScsiStatus ClearErrorFlags();

// The current lead angle's first byte in decimal, signed when the chip's lead-angle method is not 0;
// nothing when the read failed.
std::optional<QString> ReadCurrentLeadAngleText();
