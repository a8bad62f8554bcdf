#pragma once

#include "chip/chip_probes.h"
#include "tuning/speed_curve_calc.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The register values of one zone of the chip's four-zone speed curve.
struct ZONE_ASIC_VALUES {
    uint16_t PartNum;
    uint16_t A2Asic; // slope register; 4095 or more ends the zone list
    uint16_t A3Asic; // gain register
    double ZoneOfs;
    int32_t CurveOfs; // index into the zone base table
    uint8_t iRPSGain; // speed-unit factor, 4 or 16
};

// The real values of one zone, as the page's points need them.
struct ZONE_REVERSE_RESULT {
    double a2 = 0;
    double a3 = 0;
    int32_t b2 = 0;
    uint32_t Xmin = 0;     // first input-duty count of the zone
    double LDOffMin = 0;   // zone start as a fraction of full duty
    double LowDuty = 0;    // the same
    int32_t LowSpeed = 0;  // output at Xmin: RPM, or hundredths of a duty percent in open loop
    double HighDuty = 0;   // last zone: duty at HD in hundredths of a percent
    int32_t HighSpeed = 0; // last zone: output at HD
};

using ZoneAsicTable = std::array<ZONE_ASIC_VALUES, 4>;
using ZoneReverseTable = std::array<ZONE_REVERSE_RESULT, 4>;

// Where the curve is read from: 1 the chip registers, 0 the used OTP bank.
struct CurveSource {
    uint8_t source = 1;
    uint32_t bankOffset = 0; // OTP source: the used bank's tuning offset
};
// The source with its bank offset looked up from the OTP's used-bank field.
CurveSource CurveSourceOf(uint8_t source);

// A field of the curve from the source, extracted with its element record's bit range; a failed read
// yields 0 (it is logged).
uint32_t ReadCurveField(const CurveSource& src, const QString& name, bool wide);

// The slope value that ends the zone list: all ones of the slope field (4095 for a 12-bit field), so
// that a wider field's real slopes are not taken for the end.
uint16_t SlopeEndMark();
// Zones from 0 up to the first whose slope is the end mark or more, at most four.
int ZoneListLength(const ZoneAsicTable& zones, uint16_t endMark = 4095);

struct ChipCurve {
    ZoneAsicTable zones;
    uint16_t partNumber = 0;
    int loopMode = 0; // aMotorSpeedModeControl
    uint16_t endMark = 4095;
};
// The zone registers (every byte 0xFF before the reads), with the first log.
ChipCurve ReadZoneRegisters(const CurveSource& src, const SpeedCurveConstants& c,
                            const ChipProbeSettings& probes);

// The inverse zone maths: real slope, gain, base, start and the outputs at the zone ends.
void ReadSpeedGainRegisters(const SpeedCurveConstants& c, const ZoneAsicTable& zones,
                            ZoneReverseTable& results, int pole, int loopMode, const CurveSource& src,
                            uint16_t endMark = 4095);

// One zone's output at an input duty percent: RPM in closed loop, output duty percent otherwise.
double ReverseZoneOutput(const SpeedCurveConstants& c, const ZoneAsicTable& zones,
                         const ZoneReverseTable& results, uint32_t pole, int loopIndex, double duty,
                         int zone);

// The page's duty and mode fields as the chip holds them.
struct CurvePageRegisters {
    uint32_t ld = 0, ldOff = 0, hd = 0;
    int lowDutyMode = 0, highDutyMode = 0, lowDutyOffMode = 0, zeroDutyMode = 0, fullDutyMode = 0;
    uint32_t zeroDutyOutput = 0;
};
CurvePageRegisters ReadCurvePageRegisters(const CurveSource& src);

// What the page shows after the rebuild.
struct ReversedPage {
    QString ld, ldOff, hd;
    int lowDutyMode = 0, highDutyMode = 0, lowDutyOffMode = 0;
    std::optional<int> zeroDutyMode, fullDutyMode;
    std::optional<QString> zeroDutyOutput;
    struct Row {
        QString val0, val1;
    };
    std::array<std::optional<Row>, 5> rows; // points 1..5 that get values
    std::array<bool, 5> show{};             // points whose controls are made visible
};
ReversedPage ComputeReversedPage(const SpeedCurveConstants& c, const CurvePageRegisters& regs,
                                 const ChipCurve& chip, const ZoneReverseTable& results, int loopIndex,
                                 const CurveSource& src, bool zeroOutputEditEnabled);

// The HD percent's index from the HD register: a resolution above 8 bits keeps only the low 8 bits, whose
// missing 256 is added back.
double HdIndex(double hdBits, uint32_t reg);

// The second log: one line per zone of the list.
void LogReverseResults(const ZoneAsicTable& zones, const ZoneReverseTable& results, uint16_t endMark = 4095);
