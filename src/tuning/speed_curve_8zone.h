#pragma once

#include "chip/chip_state.h"

#include <QString>

#include <array>
#include <cstdint>

// Input-duty bounds of the eight zones, in counts of a 10-bit input.
constexpr std::array<double, 9> kIntpolZoneBounds = {0, 127, 255, 383, 511, 639, 767, 895, 1023};

// The eight-zone layout's output duties of points 1..9, percent.
constexpr std::array<int, 9> kIntpolDefaultOutputs = {10, 20, 40, 42, 50, 55, 70, 55, 100};

// The fixed input-duty text of point n (1..9) in the eight-zone layout: "0", "12.4", ... "100".
QString IntpolPointDutyText(int n);

// The nine output duties (percent) into the ASIC points (start value and eight step codes) and the
// unrounded zone steps. 0 on success, else the first zone 1..8 whose step or start value the chip
// cannot hold; the points and steps of later zones keep their old values.
uint8_t ComputeZoneTable(double outbits, const std::array<double, 9>& outputPercent,
                         std::array<uint8_t, 9>& points, std::array<double, 9>& steps);

// The stored curve's output, as a fraction of full scale, for an input duty fraction, as the chip
// interpolates it.
double IntpolCurveOutput(double inbits, double outbits, const std::array<uint8_t, 9>& points,
                         const std::array<double, 9>& steps, double x);

// Whether a curve was computed: a non-zero ASIC point; logs each point it looks at.
bool HasAsicPoints(const std::array<uint8_t, 9>& points);
