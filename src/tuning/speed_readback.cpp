#include "tuning/speed_readback.h"

#include "base/program_log.h"
#include "base/text_utils.h"
#include "tuning/speed_curve_8zone.h"

#include <algorithm>
#include <cmath>

QString GeneralFloatText(double value) {
    return QString::number(value, 'g', 15);
}

float RelativeSpeedError(double current, double target) {
    return static_cast<float>(current > target ? (current - target) / target : (target - current) / target);
}

QString ErrorRatioText(float ratio) {
    const double scaled = std::trunc(static_cast<double>(ratio) * 1000.0 + 0.5);
    return GeneralFloatText(scaled * 0.1);
}

namespace {
uint32_t RoundedReading(double reading) {
    return static_cast<uint32_t>(std::trunc(reading + 0.5));
}
} // namespace

AverageReadingOutcome TakeAverageReading(AverageSpeedState& state, bool pwmMode, double reading) {
    AverageReadingOutcome outcome;
    if (reading == -1) {
        // Counting a failed reading would show an average with a zero in it: the job ends without one.
        outcome.kind = AverageReadingOutcome::Failed;
        return outcome;
    }
    if (pwmMode && state.FirstReading == 0) {
        state.FirstReading = reading;
        state.Sum += RoundedReading(reading);
    } else if (pwmMode && !(2 * state.FirstReading > reading)) {
        // A PWM-mode count at twice the first one is a double count of the tach signal, not a speed.
        LogLine("AVG RPM UnReasonable!");
        outcome.kind = AverageReadingOutcome::Unreasonable;
        return outcome;
    } else {
        state.Sum += RoundedReading(reading);
    }
    if (++state.Count >= 20) {
        outcome.average = state.Sum / 20;
        state.Count = 0;
        state.Sum = 0;
    }
    return outcome;
}

namespace {
bool ClosedLoop(const SpeedEntryContext& c) {
    return c.loopIndex == c.k.closeCode;
}
bool OpenLoop(const SpeedEntryContext& c) {
    return c.loopIndex == c.k.openCode;
}

// The duty the curve is read at once LD, LD Off and HD have had their say.
double ClampEntryDuty(const SpeedEntryContext& c, double d) {
    if (d < c.ldOff)
        d = 0;
    else if (!c.lowDutyStop && d <= c.ld)
        d = c.ld;
    if (d >= c.hd)
        d = c.highDutyKeep ? c.hd : 100;
    return d;
}

double IntpolEntryOutput(const SpeedEntryContext& c, double d) {
    double x = 0;
    if (d <= c.ld) {
        if (!c.lowDutyStop) {
            if (d < c.ldOff)
                return 0;
            LogLine("Keep LD");
            x = c.ld / 100;
        } else {
            if (d <= c.ldOff)
                return 0;
            x = d / 100;
        }
    } else if (d >= c.hd) {
        x = c.highDutyKeep ? c.hd / 100 : 1.0;
    } else {
        x = d / 100;
    }
    return IntpolCurveOutput(c.k.inBits, c.k.outBits, c.asicPoints, c.zoneSteps, x);
}
} // namespace

double DutyEntryToTarget(const SpeedEntryContext& c, double duty) {
    if (!ClosedLoop(c) && c.k.method == 3 && c.curveModeIndex == 0) {
        const double output = RoundToDecimals(IntpolEntryOutput(c, duty) * 100, 2);
        return std::isfinite(output) ? std::clamp(output, 0.0, 100.0) : 0.0;
    }
    const double d = ClampEntryDuty(c, duty);
    const int zone = ZoneForDuty(c.zones, d);
    double value = DutyToTargetSpeed(c.k, c.pole, c.loopIndex, d, c.zones[size_t(zone)]);
    if (OpenLoop(c))
        value = std::min(std::min(value, c.chartMaxLeft), 100.0);
    else
        value = RoundToDecimals(value, 0);
    value = RoundToDecimals(value, 2);
    // A curve that gives no number shows 0 rather than a text the edit cannot convert back.
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

TargetEntryResult TargetEntryToDuty(const SpeedEntryContext& c, double speed) {
    TargetEntryResult result;
    double duty = 0;
    if (ClosedLoop(c)) {
        const int mode = static_cast<int>(std::trunc(c.k.closeCode));
        int zone = 0;
        for (int z = 3; z >= 0; --z) {
            const ZoneResult& row = c.zones[size_t(z)];
            if (row.valid && DutyToTargetSpeed(c.k, c.pole, mode, row.StartPosX, row) <= speed) {
                zone = z;
                break;
            }
        }
        duty = std::min(SpeedToInputDuty(c.k, c.pole, mode, speed, c.zones[size_t(zone)]) * 100, 100.0);
    } else {
        if (speed > 100) {
            result.kind = TargetEntryResult::CapSpeed;
            return result;
        }
        // The eight-zone curve is interpolated from its ASIC points, not from the zone table: the zones'
        // inverse would belong to another curve.
        if (c.k.method != 3 || c.curveModeIndex == 0) {
            result.kind = TargetEntryResult::NoResult;
            return result;
        }
        int zone = 0;
        for (int z = 3; z >= 0; --z) {
            const ZoneResult& row = c.zones[size_t(z)];
            if (row.valid && row.StartPosX <= speed) {
                zone = z;
                break;
            }
        }
        const int mode = static_cast<int>(std::trunc(c.k.openCode));
        duty = std::min(SpeedToInputDuty(c.k, c.pole, mode, speed, c.zones[size_t(zone)]), 100.0);
    }
    // A zone without a slope or gain has no inverse: show nothing rather than a text that is no number.
    if (!std::isfinite(duty)) {
        result.kind = TargetEntryResult::NoResult;
        return result;
    }
    result.duty = RoundToDecimals(duty, 2);
    return result;
}
