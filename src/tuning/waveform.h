#pragma once

#include "base/status.h"
#include "definitions/control_pools.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The waveform has 16 points; the pool's first combo box is its type, combos 1..16 the points.
constexpr int kWaveformPoints = 16;

// A point's value after the shrink: clipped to 255 before it is rounded half up. An unselected combo
// box (negative index) counts as 0.
int ScaledWaveformPoint(int itemIndex, double shrink);

// The shrink factor of an edit_shrink text, a percentage ("100.0" gives 1.0). Throws ConversionError
// for a text that is empty or no number.
double ShrinkFactor(const QString& percentText);

// The point values that the point edits show. A text that is no number counts as 0 and is logged. With
// `block` the reading ends at the first text that is no number: it and every later point count as 0, and
// all 16 edits are logged.
std::array<double, kWaveformPoints> ReadWaveformPoints(const std::array<QString, kWaveformPoints>& texts,
                                                       bool block);

// One bar of the chart: an arrow from (angle, 0) up to (angle, value).
struct WaveformBar {
    double angle = 0.0;
    double value = 0.0;
    bool operator==(const WaveformBar&) const = default;
};

// What chart_waveform shows: Series6's bars in their two colours and Series7's thin markers.
struct WaveformDrawing {
    std::vector<WaveformBar> purple;
    std::vector<WaveformBar> grey;
    std::vector<WaveformBar> markers;

    bool Empty() const { return purple.empty() && grey.empty(); }
    void Clear() { *this = WaveformDrawing{}; }
};

// The drawing of the points for a type index (1: sine) and a format method (1 or another value).
WaveformDrawing LayoutWaveform(int typeIndex, double method,
                               const std::array<double, kWaveformPoints>& points);

// The 17 bytes Write To Buffer sends, in order: the type index, then the 16 point edits as whole numbers.
// Nothing when a value is no whole number from 0 to 255, so that a half-written waveform never reaches
// the chip.
std::optional<std::array<uint8_t, kWaveformPoints + 1>>
WaveformWriteValues(int typeIndex, const std::array<QString, kWaveformPoints>& pointTexts);

// Writes the values to the register fields of the waveform pool's entries 0..16, in order, stopping at
// the first failing write.
Success WriteWaveform(const ControlPool& pool, const std::array<uint8_t, kWaveformPoints + 1>& values);
