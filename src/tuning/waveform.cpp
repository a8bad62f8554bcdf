/*
 * Turns the waveform's type and 16 points into chart bars and into the bytes written to the chip.
 * The drawing path is lenient: texts become doubles, unreadable ones count as 0, and one of three
 * layouts spreads them over 180 degrees. The write path is strict: all 17 values are checked
 * first, and only a complete set is meant to reach the register fields. Apart from logging and the
 * field writes, the functions work on their arguments alone and keep no state between calls.
 */
#include "tuning/waveform.h"

#include "base/device_operation.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "parameters/def_default_writers.h"

#include <cmath>

namespace {
constexpr double kPointStep = 11.25;     // 16 points over 180 degrees
constexpr double kSymmetricStep = 5.625; // 32 steps, mirrored about 90 degrees
constexpr double kExpandedStep = 2.8125; // 64 entries

std::optional<double> DecimalOf(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void LogPointText(int index, const QString& text) {
    LogLine(QString("shrink_edit=idx,%1,%2").arg(index).arg(text));
}

// Bars at (n-1) * 11.25 and P1 again at 180; between neighbours two markers at one and two thirds.
void LayoutPerPoint(const std::array<double, kWaveformPoints>& p, bool allPairs, WaveformDrawing& d) {
    for (int n = 0; n < kWaveformPoints; ++n)
        d.purple.push_back({n * kPointStep, p[size_t(n)]});
    d.purple.push_back({180.0, p[0]});
    for (int n = 0; n < kWaveformPoints; ++n) {
        const double a = p[size_t(n)];
        const double b = n + 1 < kWaveformPoints ? p[size_t(n + 1)] : p[0];
        // Without allPairs, a neighbour at 0 or below leaves the gap unmarked. With points 30 and
        // 60 at 0 and 11.25 degrees, the markers are 40 at 3.75 and 50 at 7.5.
        if (!allPairs && !(a > 0 && b > 0))
            continue;
        const double left = n * kPointStep;
        d.markers.push_back({left + kPointStep / 3, a + (b - a) / 3});
        d.markers.push_back({left + 2 * kPointStep / 3, a + 2 * (b - a) / 3});
    }
}

void LayoutSymmetric(const std::array<double, kWaveformPoints>& p, WaveformDrawing& d) {
    // Entries 0 and 32 stay 0, so the curve starts and ends on the axis, and entry 32 serves as
    // right neighbour for the last marker.
    std::array<double, 33> e{};
    for (int k = 1; k <= kWaveformPoints; ++k)
        e[size_t(k)] = p[size_t(k - 1)];
    // The peak, entry 16 at 90 degrees, is not copied: entry 15 goes to 17, and entry 1 to 31.
    for (int k = 1; k <= 15; ++k)
        e[size_t(32 - k)] = e[size_t(k)];
    for (int k = 0; k <= 31; ++k) {
        const WaveformBar bar{k * kSymmetricStep, e[size_t(k)]};
        (k <= 16 ? d.purple : d.grey).push_back(bar);
        d.markers.push_back({k * kSymmetricStep + kSymmetricStep / 2, (e[size_t(k)] + e[size_t(k + 1)]) / 2});
    }
}

// Spreads the points unevenly over 64 entries: P1 and P2 at 0 and 2, P3 held from 4 to 38, then P4
// to P16 on the odd entries 39 to 63. Entries between two points take their average. Purple marks
// one entry for each of the 16 points, grey the filled-in ones.
void LayoutExpanded(const std::array<double, kWaveformPoints>& p, WaveformDrawing& d) {
    std::array<double, 64> g{};
    g[0] = p[0];
    g[1] = (p[0] + p[1]) / 2;
    g[2] = p[1];
    g[3] = (p[1] + p[2]) / 2;
    for (int k = 4; k <= 38; ++k)
        g[size_t(k)] = p[2];
    for (int n = 4; n <= kWaveformPoints; ++n)
        g[size_t(39 + 2 * (n - 4))] = p[size_t(n - 1)];
    for (int k = 40; k <= 62; k += 2)
        g[size_t(k)] = (g[size_t(k - 1)] + g[size_t(k + 1)]) / 2;
    for (int k = 0; k < 64; ++k) {
        const bool purple = k == 0 || k == 2 || k == 4 || (k >= 39 && k % 2 == 1);
        (purple ? d.purple : d.grey).push_back({k * kExpandedStep, g[size_t(k)]});
    }
}
} // namespace

// Index 255 at factor 0.5 gives 127.5 and so 128. Clipping first keeps a large product within the
// range of the int conversion.
int ScaledWaveformPoint(int itemIndex, double shrink) {
    double v = std::max(itemIndex, 0) * shrink;
    if (v > 255)
        v = 255;
    return static_cast<int>(std::trunc(v + 0.5));
}

double ShrinkFactor(const QString& percentText) {
    const std::optional<double> percent = DecimalOf(percentText);
    if (!percent)
        throw ConversionError(percentText, NumberKind::Real);
    return *percent * 0.01;
}

std::array<double, kWaveformPoints> ReadWaveformPoints(const std::array<QString, kWaveformPoints>& texts,
                                                       bool block) {
    std::array<double, kWaveformPoints> points{};
    for (int i = 0; i < kWaveformPoints; ++i) {
        const std::optional<double> value = DecimalOf(texts[size_t(i)]);
        if (value) {
            points[size_t(i)] = *value;
            continue;
        }
        if (!block) {
            LogPointText(i, texts[size_t(i)]);
            continue;
        }
        // Points before the unreadable text keep their values.
        for (int j = i; j < kWaveformPoints; ++j)
            points[size_t(j)] = 0;
        for (int j = 0; j < kWaveformPoints; ++j)
            LogPointText(j, texts[size_t(j)]);
        break;
    }
    return points;
}

WaveformDrawing LayoutWaveform(int typeIndex, double method,
                               const std::array<double, kWaveformPoints>& points) {
    WaveformDrawing d;
    const bool sine = typeIndex == 1;
    // Method 1 takes precedence over the type, which then only decides whether gaps next to a zero
    // point get markers too.
    if (method == 1)
        LayoutPerPoint(points, sine, d);
    else if (sine)
        LayoutSymmetric(points, d);
    else
        LayoutExpanded(points, d);
    return d;
}

std::optional<std::array<uint8_t, kWaveformPoints + 1>>
WaveformWriteValues(int typeIndex, const std::array<QString, kWaveformPoints>& pointTexts) {
    std::array<uint8_t, kWaveformPoints + 1> values{};
    if (typeIndex < 0 || typeIndex > 255)
        return std::nullopt;
    values[0] = static_cast<uint8_t>(typeIndex);
    for (int i = 0; i < kWaveformPoints; ++i) {
        bool ok = false;
        // Stricter than the drawing: "12.5" can be drawn but makes the whole set unwritable here.
        const int v = pointTexts[size_t(i)].trimmed().toInt(&ok);
        if (!ok || v < 0 || v > 255)
            return std::nullopt;
        values[size_t(i + 1)] = static_cast<uint8_t>(v);
    }
    return values;
}

Success WriteWaveform(const ControlPool& pool, const std::array<uint8_t, kWaveformPoints + 1>& values) {
    // Checked before the first write, so a pool that is too short sends nothing.
    if (pool.Size() < kWaveformPoints + 1)
        return Success::Failed;
    // An adapter removed or arriving between two fields ends the write failed, as the later fields would
    // reach another adapter's chip.
    const DeviceOperation writing;
    for (int i = 0; i <= kWaveformPoints; ++i) {
        if (!IsGood(WriteFieldByte(pool.Attrs[size_t(i)], values[size_t(i)])))
            return Success::Failed;
    }
    return Success::Done;
}
