#pragma once

#include "chip/chip_state.h"

#include <array>
#include <cstdint>

// The chip constants of the speed curve (the DEF "speed param" group), each the DEF default of its element
// record: one reading for the calculators, the Refresh, the write and the rebuild from the chip.
struct SpeedCurveConstants {
    double method = 0;             // vSpeedCurveMethod, 0..3
    double slopeCount = 0;         // vSupportSpeedSlopeNumber: zones the curve may use
    double defaultPole = 0;        // vDefaultMotorPoleNum
    double inBits = 0;             // vInputPWMDutyResolutionBit
    double outBits = 0;            // vOutputPWMDutyResolutionBit
    double zoneOffsetBits = 0;     // vZoneOffsetResolutionBit
    double speedBits = 0;          // vSpeedResolutionBit
    double slopeBits = 0;          // vSpeedSlopeResolutionBit
    double gainBits = 0;           // vSpeedGainResolutionBit
    double ldBits = 0;             // vLDResolutionBit
    double ldOffBits = 0;          // vLDoffResolutionBit
    double hdBits = 0;             // vHDResolutionBit
    double zeroDutyOutputBits = 0; // vZeroDutyOutputResolutionBit
    double slopeGain = 0;          // vSlopeGain
    double openCode = 0;           // cOpenLoopSpeedControl
    double closeCode = 0;          // cCloseLoopSpeedControl
    double speedUnit4Code = 0;     // cSpeedUnit4RPS
    double speedUnit16Code = 0;    // cSpeedUnit16RPS
};

SpeedCurveConstants SpeedCurveConstantsFromDef();

using ZoneTable = std::array<ZoneResult, 4>;

enum ZoneCalcResult : uint8_t {
    kZoneOk = 0,
    kZoneAsicMinus = 1,
    kZoneAsicOver = 2,
    // Two points that give no line, no offset candidate or a value that is no number: the zone has no
    // parameters and its row is left as it was.
    kZoneFailed = 3,
};

struct ZoneCalcOutcome {
    uint8_t result = kZoneFailed;
    double realSlope = 0.0; // the line through the two points, in the page's units
    double realOffset = 0.0;
};

// One zone of the four-zone curve from two points: y in RPM (closed loop) or output percent (open
// loop), x as input-duty fractions. Writes row `zone` of the table unless the zone fails before.
ZoneCalcOutcome ComputeZoneParameters(const SpeedCurveConstants& k, uint32_t pole, int mode,
                                      double ldOffPercent, const std::array<double, 2>& y,
                                      const std::array<double, 2>& x, int zone, double nRPSC,
                                      ZoneTable& table);

// The target (RPM in closed loop, output percent otherwise) that a zone row gives for an input duty.
double DutyToTargetSpeed(const SpeedCurveConstants& k, uint32_t pole, int mode, double dutyPercent,
                         const ZoneResult& row);
// The inverse: a fraction of full duty in closed loop, a percent otherwise.
double SpeedToInputDuty(const SpeedCurveConstants& k, uint32_t pole, int mode, double target,
                        const ZoneResult& row);

struct RealLine {
    double slope = 0.0;
    double offset = 0.0;
};
// The straight line through two points in the units that the chart draws.
RealLine ComputeRealSlopeOffset(const SpeedCurveConstants& k, uint32_t pole, int mode,
                                const std::array<double, 2>& y, const std::array<double, 2>& x);

// The first of zones 3, 2, 1 that is valid and starts at or below the duty; else 0.
int ZoneForDuty(const ZoneTable& table, double dutyPercent);
// The first of zones 3, 2, 1 that is valid; else 0.
int HighestValidZone(const ZoneTable& table);
// Marks every row after zone n as unused: all values 65535, not valid.
void InvalidateZonesAfter(ZoneTable& table, unsigned n);

// The real line's value at an input duty percent, as the chart draws it (output percent capped at 100
// in open loop).
double RealLineValue(const SpeedCurveConstants& k, int mode, const RealLine& line, int dutyPercent);
