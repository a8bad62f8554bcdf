#pragma once

#include <cstdint>

// One motor command or speed reading: 0 adapter PWM output (tenths of a percent), 1 adapter speed count
// (RPM), 2 chip real speed (RPM), 3 chip target speed (RPM), 4 EQ monitor (output duty %), 5 chip
// input duty (value in %). A reading, 0 for a command, -1 when a command fails.
double SpeedCommand(uint32_t type, double value);
// The highest of zones 3, 2, 1 whose result row is valid, else 0.
uint8_t SpeedSourceMode();
