#pragma once

#include "chip/chip_state.h"
#include "definitions/control_state.h"

#include <QHash>
#include <QString>

#include <array>
#include <cstdint>

struct DefinitionsState;

// What the speed readings scale by; the caller reads it from the pages at the call.
struct SpeedScale {
    QString poleText;                  // the Speed Curve page's pole-number choice, as its combo box shows it
    std::array<ZoneResult, 4> zones{}; // the speed-curve calculator's zone results (nRPSC, valid)
};
SpeedScale SpeedScaleOf(const QHash<QString, ControlState>& fixedControls, const ChipState& chip);

// One motor command or speed reading: 0 adapter PWM output (tenths of a percent), 1 adapter speed count
// (RPM), 2 chip real speed (RPM), 3 chip target speed (RPM), 4 EQ monitor (output duty %), 5 chip
// input duty (value in %). A reading, 0 for a command, -1 when a command fails. The readings 1 to 3
// scale by the pole-number text, which throws ConversionError when it is no number.
double SpeedCommand(uint32_t type, double value, const SpeedScale& scale);
// The highest of zones 3, 2, 1 whose result row is valid, else 0.
uint8_t SpeedSourceMode(const std::array<ZoneResult, 4>& zones);
