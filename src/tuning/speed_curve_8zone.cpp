/*
 * Turns nine output duties into the bytes of an eight-zone curve and works out the curve's output
 * for a given input. ComputeZoneTable fills a start byte, eight step codes and the unrounded
 * steps. IntpolCurveOutput takes the start from the bytes but the slopes from the unrounded steps,
 * so both arrays must come from the same successful run.
 */
#include "tuning/speed_curve_8zone.h"

#include "base/program_log.h"
#include "base/text_utils.h"

#include <cmath>

namespace {
constexpr double kStepCondition = 2.0;
const QString kStars(25, QChar('*'));

double OutputFullScale(double outbits) {
    return std::trunc(std::pow(2.0, outbits)) - 1.0;
}

void LogZone(int zone, double low, double high, double realStep, double step) {
    if (zone <= 5) {
        LogLine(QString::asprintf("Zone%d Info:", zone));
        LogLine(CFormat("real_low:%0.4f,real_high:%0.4f,real_stp:%0.4f,step0:%0.4f,step:%0.4f", low, high,
                        realStep, 0.0, step));
    } else {
        LogLine(QString::asprintf("Zone%d:real_low, real_high, real_stp, step0, step", zone));
        LogLine(CFormat("%0.4f,%0.4f,%0.4f,%0.4f,%0.4f", low, high, realStep, 0.0, step));
    }
}
} // namespace

// n must be at least 1; 10 wraps round to point 1. Point 2 gives 127 / 1023 * 100 = 12.41, shown
// as "12.4", and point 9 gives "100" because the format drops trailing zeros.
QString IntpolPointDutyText(int n) {
    const double percent = RoundToDecimals(kIntpolZoneBounds[size_t((n - 1) % 9)] / 1023.0 * 100.0, 1);
    return QString::number(percent, 'g', 15);
}

uint8_t ComputeZoneTable(double outbits, const std::array<double, 9>& outputPercent,
                         std::array<uint8_t, 9>& points, std::array<double, 9>& steps) {
    const double R = OutputFullScale(outbits);
    std::array<double, 9> p{};
    for (size_t i = 0; i < 9; ++i)
        p[i] = outputPercent[i] * 0.01;
    for (int zone = 1; zone <= 8; ++zone) {
        const auto z = size_t(zone);
        const double low = R * p[z - 1];
        const double high = R * p[z];
        const double realStep = (high - low) / (kIntpolZoneBounds[z] - kIntpolZoneBounds[z - 1]);
        // Stored before the checks, so a zone that fails has its new step here but still its old
        // code in points.
        steps[z] = realStep;
        // Rounded to whole 64ths, the unit of the step code: 0.8 becomes 51/64 = 0.796875.
        const double step = RoundToDecimals(64.0 * realStep, 0) / 64.0;
        LogZone(zone, low, high, realStep, step);
        if (zone == 1) {
            // The start is stored halved and IntpolCurveOutput doubles it again: 102.3 is stored
            // as 51 and read back as 102.
            const double start = RoundToDecimals(0.5 * low, 0);
            // The start value is one byte in the chip: a larger one would be stored cut.
            if (!std::isfinite(start) || start < 0 || start > 255) {
                LogLine(CFormat("Zone1 Start:%0.4f,Condition:255", start));
                return 1;
            }
            points[0] = uint8_t(start);
        }
        // A step code holds a sign bit and seven bits of magnitude: +2.0 would read as the zero step's
        // code and -2.0 or less would not fit the byte.
        if (!std::isfinite(step) || step >= kStepCondition || step <= -kStepCondition) {
            LogLine(CFormat("Zone%d Step:%0.4f,Condition:%0.4f", zone, step, kStepCondition));
            return uint8_t(zone);
        }
        // Steps up are coded 0.5 -> 32, steps down -0.5 -> 32 + 128 = 160. A zero step takes the
        // second branch and gives 128.
        points[z] = step > 0 ? uint8_t(std::trunc(64.0 * step)) : uint8_t(std::trunc(64.0 * -step + 128.0));
    }
    LogLine(kStars);
    for (int i = 0; i < 9; ++i)
        LogLine(QString::asprintf("*  ASIC POINT[%d] = %d", i, points[size_t(i)]));
    LogLine(kStars);
    return 0;
}

double IntpolCurveOutput(double inbits, double outbits, const std::array<uint8_t, 9>& points,
                         const std::array<double, 9>& steps, double x) {
    const double R = OutputFullScale(outbits);
    const double Rin = std::trunc(std::pow(2.0, inbits)) - 1.0;
    double xi = RoundToDecimals(Rin * x, 0);
    // The curve ends at the last bound: a wider input holds the full-scale value.
    if (xi > kIntpolZoneBounds[8])
        xi = kIntpolZoneBounds[8];
    // Adds up whole zones until the one that holds xi, then only part of that one: xi = 200 gives
    // 2 * points[0] + 127 * steps[1] + 73 * steps[2].
    double acc = 2.0 * points[0];
    for (size_t k = 1; k <= 8; ++k) {
        if (xi <= kIntpolZoneBounds[k]) {
            acc += (xi - kIntpolZoneBounds[k - 1]) * steps[k];
            break;
        }
        acc += (kIntpolZoneBounds[k] - kIntpolZoneBounds[k - 1]) * steps[k];
    }
    return acc / R;
}

bool HasAsicPoints(const std::array<uint8_t, 9>& points) {
    for (int i = 0; i < 9; ++i) {
        LogLine(QString::asprintf("*v  ASIC POINT[%d] = %d", i, points[size_t(i)]));
        // Stops at the first non-zero point, so the later ones are not logged.
        if (points[size_t(i)] != 0)
            return true;
    }
    return false;
}
