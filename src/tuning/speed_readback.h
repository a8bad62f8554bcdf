#pragma once

#include "chip/chip_state.h"
#include "tuning/job_adapter.h"
#include "tuning/speed_curve_calc.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// A number in the short form the displays use: up to 15 significant digits, no trailing zeros.
QString GeneralFloatText(double value);

// The relative error of a speed against its target, |c - t| / t, kept in single precision as the
// displays round it.
float RelativeSpeedError(double current, double target);
// The error ratio edit's text: percent with at most one decimal (0.0234 shows "2.3").
QString ErrorRatioText(float ratio);

// The running average of the "Average Speed" job: 20 readings per shown value.
struct AverageSpeedState {
    uint32_t Stopwatch = 0;
    uint32_t Count = 0;
    uint32_t Sum = 0;
    double Target = 0.0;       // fixed when the job starts; 0 for none
    double FirstReading = 0.0; // PWM mode only; 0 until the first reading
    JobAdapter Adapter;        // the adapter the job started on: another one's readings count as failed
};

struct AverageReadingOutcome {
    enum Kind : uint8_t {
        Counted,      // taken toward the average
        Unreasonable, // at least twice the first reading in PWM mode: dropped, the tick ends
        Failed,       // the reading failed: counted, and the job ends after this step
    } kind = Counted;
    std::optional<uint32_t> average; // set when this reading completed 20
};

// Takes one reading (-1 for a failed one) into the average.
AverageReadingOutcome TakeAverageReading(AverageSpeedState& state, bool pwmMode, double reading);

// What the speed entry of the Speed Curve page needs of the page and the computed curve.
struct SpeedEntryContext {
    SpeedCurveConstants k;
    int loopIndex = 0;      // item index of the feedback-mode combo
    int curveModeIndex = 0; // item index of cb_speed_curve_mode
    uint32_t pole = 0;      // the pole-number combo's text
    double ld = 0, ldOff = 0, hd = 0;
    bool lowDutyStop = false; // the low-duty mode's text contains "Stop"
    bool highDutyKeep = false;
    double chartMaxLeft = 0; // the speed chart's left axis maximum (open loop limit)
    ZoneTable zones{};
    std::array<uint8_t, 9> asicPoints{};
    std::array<double, 9> zoneSteps{};
};

// The target (RPM in closed loop, output percent otherwise) the curve gives for an input duty, as the
// speed edit shows it; "Keep LD" is logged where the low end holds the duty at LD.
double DutyEntryToTarget(const SpeedEntryContext& c, double duty);

struct TargetEntryResult {
    enum Kind : uint8_t {
        Duty,     // show the duty
        CapSpeed, // open loop above 100: the speed edit shows "100", the duty stays
        NoResult, // open loop of a curve method that has no inverse
    } kind = Duty;
    double duty = 0.0; // rounded to two decimals
};
TargetEntryResult TargetEntryToDuty(const SpeedEntryContext& c, double speed);
