#pragma once

#include "base/status.h"

#include <cstdint>
#include <span>

// Writers of the DEF defaults of the HIDDEN and VISIBLE fields (the fixed values) of the parameter
// groups, numbered 0 to 18 by fixed-value group number: 0 test mode, 1 Speed Curve page, 2 PWM mode,
// 3 PI, 4 Hall interface, 5 FG and PWM pin, 6 soft start, 7 lead angle, 8 current, 9 TSD, 10 lock,
// 11 voltage, 12 other modes, 13 tools, 14-17 comm0-comm3 trim, 18 space setting.

constexpr int kAllFixedValueGroups = 255;
constexpr int kLastFixedValueGroup = 18;

// Writes the group's fixed values into the chip field by field (255: groups 0 to 18 in turn). Any other
// number writes nothing. Failed when a write failed; a failed write ends a pool group at once and an
// all-groups run after the failing group.
Success SendHiddenVisibleDefaults(int32_t group);

// Merges the fixed values of the first group (onlyOne 1) or of the groups from it to 18 (onlyOne 0)
// into a 256-byte IC Buffer image that the caller read and writes back; cannot fail.
void MergeHiddenVisibleDefaults(std::span<uint8_t, 256> image, int32_t firstGroup, uint8_t onlyOne);

// The byte a DEF default writes: truncated toward zero, low 8 bits (2.9 -> 2, 300 -> 44, -1 -> 255).
uint8_t DefaultValueByte(float value);
