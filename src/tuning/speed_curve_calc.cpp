/*
 * Fits a line through two duty points to the chip's slope, offset and gain, and converts between
 * duty and speed with the result. ComputeZoneParameters writes one row of the caller's ZoneTable;
 * DutyToTargetSpeed and SpeedToInputDuty evaluate such a row forwards and backwards as ((X - Xmin)
 * * Slope + Offset) * Gain. The remaining functions pick or invalidate rows and handle the
 * unquantised line. Resolutions and mode codes come from the definition table through
 * SpeedCurveConstants, and the table and line belong to the caller.
 */
#include "tuning/speed_curve_calc.h"

#include "base/message_pump.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "definitions/element_records.h"

#include <cmath>
#include <optional>

namespace {
// Kept in falling order, because OffsetCandidate takes the first that fits and so the largest. The
// index, not the value, is stored as CurveOfs.
constexpr std::array<double, 4> kOffsetCandidates = {2047.0, 256.0, 64.0, 4.0};
// Fills the rows that InvalidateZonesAfter clears. Readers go by the valid flag, not by this
// value.
constexpr double kUnused = 65535.0;

double Def(const char* name) {
    return double(Element(name).value);
}

bool Finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The feedback-mode tests differ by operation: some compare with the float default, some with it
// truncated.
bool ClosedLoopTruncated(const SpeedCurveConstants& k, int mode) {
    // A code of 1.5 would match mode 1 here but not in an exact comparison; for whole codes the
    // two agree.
    return mode == std::trunc(k.closeCode);
}

double InputFullScale(const SpeedCurveConstants& k) {
    return std::trunc(std::pow(2.0, k.inBits) - 1.0);
}

// The outcome comes in by value with its real slope and offset already set, so the caller still
// gets the real line after a failure.
ZoneCalcOutcome Failed(ZoneCalcOutcome outcome, int zone, const char* why) {
    LogLine(QString::asprintf("Zone%d calculate fail: %s", zone, why));
    outcome.result = kZoneFailed;
    return outcome;
}
// The resolutions of one calculation: R the input full scale, Nout, Nslope and Ngain the output,
// slope and gain scales, s one zone-start step in input counts and Z the largest zone start.
struct ZoneScales {
    double R = 0;
    double Nout = 0;
    double Nslope = 0;
    double Ngain = 0;
    double s = 0;
    double Z = 0;
};

ZoneScales ZoneScalesOf(const SpeedCurveConstants& k) {
    ZoneScales n;
    n.R = InputFullScale(k);
    n.Nout = std::trunc(std::pow(2.0, k.outBits));
    n.Nslope = std::trunc(std::pow(2.0, k.slopeBits));
    n.Ngain = std::trunc(std::pow(2.0, k.gainBits));
    // With 10 input bits and 8 zone-offset bits a step is 4 counts and the largest zone start is
    // 255.
    n.s = std::pow(2.0, k.inBits - k.zoneOffsetBits);
    n.Z = std::pow(2.0, k.zoneOffsetBits) - 1.0;
    return n;
}

struct ChipPoints {
    double X0 = 0;
    double X1 = 0;
    double Y0 = 0;
    double Y1 = 0;
};

// The two points in chip units: input counts, and output counts (open loop) or speed units (closed).
ChipPoints PointsInChipUnits(const SpeedCurveConstants& k, uint32_t pole, bool open,
                             const std::array<double, 2>& y, const std::array<double, 2>& x, double nRPSC,
                             const ZoneScales& n) {
    ChipPoints p;
    if (open) {
        // The x values are fractions of full duty, while y is in percent here and in RPM in the
        // closed-loop branch.
        p.X0 = n.R * x[0];
        p.X1 = n.R * x[1];
        p.Y0 = y[0] * 0.01 * n.Nout;
        p.Y1 = y[1] * 0.01 * n.Nout;
        LogLine(CFormat("x0 = %0.4f, y0 = %0.4f, x1 = %0.4f, y1 = %0.4f", p.X0, p.Y0, p.X1, p.Y1));
    } else {
        const double poleRatio = double(pole) / k.defaultPole;
        p.X0 = RoundToDecimals(n.R * x[0], 2);
        p.X1 = RoundToDecimals(n.R * x[1], 2);
        // RPM to turns per second, times the units per turn, scaled by the pole count: 3000 RPM
        // with nRPSC 16 and the default poles gives 800.
        p.Y0 = RoundToDecimals(y[0] / 60.0 * nRPSC * poleRatio, 5);
        p.Y1 = RoundToDecimals(y[1] / 60.0 * nRPSC * poleRatio, 5);
        LogLine(CFormat("x0 = %f, y0 = %f, x1 = %f, y1 = %f", p.X0, p.Y0, p.X1, p.Y1));
    }
    return p;
}

// The line through the two points in the page's units (output fraction or RPM per input fraction).
RealLine RealLineThrough(bool open, const std::array<double, 2>& y, const std::array<double, 2>& x) {
    RealLine line;
    if (open) {
        line.slope = (y[1] - y[0]) * 0.01 / (x[1] - x[0]);
        line.offset = y[1] * 0.01 - line.slope * x[1];
    } else {
        line.slope = (y[1] - y[0]) / (x[1] - x[0]);
        line.offset = y[1] - line.slope * x[1];
    }
    return line;
}

// The zone start as a fraction of full duty: the zone's first point, the LD Off duty for zone 0 under
// method 0, else where the line crosses zero (not below 0).
double ZoneStart(const SpeedCurveConstants& k, int zone, double x0, double ldOffPercent, double a0, double b0,
                 double X0, double R) {
    double xmin;
    if (zone > 0) {
        xmin = x0;
    } else if (k.method == 0) {
        xmin = ldOffPercent * 0.01;
    } else {
        // In counts the crossing is at -b0 / a0; dividing by R makes it a fraction like the other
        // two cases.
        xmin = -b0 / a0 / R;
        // The negated test also catches NaN, which a flat line at zero gives (0 / 0).
        if (!(xmin >= 0))
            xmin = 0;
        LogLine(CFormat("%0.2f(Xmin)->%0.2f(Xmax)", X0, R));
    }
    LogLine(CFormat("LDOffMin= %0.1f%%", xmin * 100));
    return xmin;
}

// The zone start in input counts, rounded up to a whole zone-start step; 3 counts later under methods
// 1 to 3.
double QuantisedZoneStart(const SpeedCurveConstants& k, double xmin, const ZoneScales& n) {
    double Xq = 0;
    // A start below one whole step is taken as 0.
    if (!(n.s / n.R > xmin)) {
        // With 10 input bits and 8 zone-offset bits, 0.1 gives 25.5, rounded up to 26 steps or 104
        // counts; methods 1 to 3 then make it 107.
        double u = n.Z * xmin;
        if (std::trunc(u) < u)
            u = std::trunc(u) + 1;
        Xq = n.s * u;
    }
    if (k.method >= 1 && k.method <= 3)
        Xq += 3;
    return Xq;
}

// The first offset candidate whose ratio is at most 4 (from candidate 2 on under method 0, which falls
// back on candidate 2); nothing under another method.
std::optional<int> OffsetCandidate(const SpeedCurveConstants& k, double a1, double b1, double Xq, double R) {
    const bool laterMethod = k.method >= 1 && k.method <= 3;
    if (k.method != 0 && !laterMethod)
        return std::nullopt;
    const double Xmax = R;
    int index = -1;
    double q = 0;
    for (int c = laterMethod ? 0 : 2; c < 4; ++c) {
        // Xmax equals R, so the spans cancel and the ratio is candidate * a1 / b1, the slope
        // needed once the offset is scaled to the candidate. For a1 = 0.8 and b1 = 160, 2047 gives
        // 10.235 and is passed over, while 256 gives 1.28 and is taken.
        q = RoundToDecimals(kOffsetCandidates[size_t(c)] * a1 * (Xmax - Xq) / ((R - Xq) * b1), 5);
        LogLine(CFormat("dTempArrayVal[%d]= %0.4f", c, q));
        if (q <= 4.0) {
            index = c;
            break;
        }
    }
    if (index < 0 && k.method == 0)
        index = 2;
    if (index < 0)
        return std::nullopt;
    LogLine(CFormat("dMinRange=%0.4f,idx=%d", q, index));
    LogLine(CFormat("b2 select result=>%d,value=>%0.4f", int(kOffsetCandidates[size_t(index)]), q));
    return index;
}

// Writes the row's computed fields; its spare fields keep what they held.
void StoreZoneRow(ZoneTable& table, int zone, const ZoneResult& row, const ZoneScales& n) {
    // The mask keeps the index within rows 0 to 3, so a zone of 5 would land in row 1.
    ZoneResult& stored = table[size_t(zone & 3)];
    const auto spare = stored.Spare;
    stored = row;
    stored.Spare = spare;
    LogLine(CFormat("idx=%d, Xmin= %0.4f, Slope= %0.4f, Offset= %0.4f, Gain= %0.4f, nRPSC= %0.4f", zone,
                    row.Xmin, row.Slope, row.Offset, row.Gain, row.nRPSC));
    LogLine(CFormat("iZone = %d, StartPosX= %0.4f, CurveOfs = %0.4f", zone, row.StartPosX, row.CurveOfs));
    LogLine(QString::asprintf("Resolution,iSpeedSlopeResolution(%d),iSpeedGainResolution(%d)",
                              CheckedToInt32(n.Nslope).value_or(0), CheckedToInt32(n.Ngain).value_or(0)));
    ProcessMessages();
}

// The register values' range, checked on the written row: a negative slope passes under method 3 only.
uint8_t RangeCheck(const SpeedCurveConstants& k, const ZoneResult& row, const ZoneScales& n) {
    // Called after the row is stored, so a row that fails here is already in the table with valid
    // set; callers have to look at the result as well.
    if (row.AsicA2 < 0 || row.AsicA3 < 0) {
        if (k.method == 3 && row.AsicA2 < 0 && row.AsicA3 >= 0) {
            LogLine("Method 3 skip SPEED_CAL_FAIL_ASIC_MINUS");
            return kZoneOk;
        }
        LogLine("SPEED_CAL_FAIL_ASIC_MINUS");
        return kZoneAsicMinus;
    }
    if (row.AsicA2 <= n.Nslope && row.AsicA3 <= n.Ngain)
        return kZoneOk;
    LogLine("SPEED_CAL_FAIL_ASIC_OVER");
    return kZoneAsicOver;
}
} // namespace

SpeedCurveConstants SpeedCurveConstantsFromDef() {
    SpeedCurveConstants k;
    k.method = Def("vSpeedCurveMethod");
    k.slopeCount = Def("vSupportSpeedSlopeNumber");
    k.defaultPole = Def("vDefaultMotorPoleNum");
    k.inBits = Def("vInputPWMDutyResolutionBit");
    k.outBits = Def("vOutputPWMDutyResolutionBit");
    k.zoneOffsetBits = Def("vZoneOffsetResolutionBit");
    k.speedBits = Def("vSpeedResolutionBit");
    k.slopeBits = Def("vSpeedSlopeResolutionBit");
    k.gainBits = Def("vSpeedGainResolutionBit");
    k.ldBits = Def("vLDResolutionBit");
    k.ldOffBits = Def("vLDoffResolutionBit");
    k.hdBits = Def("vHDResolutionBit");
    k.zeroDutyOutputBits = Def("vZeroDutyOutputResolutionBit");
    k.slopeGain = Def("vSlopeGain");
    k.openCode = Def("cOpenLoopSpeedControl");
    k.closeCode = Def("cCloseLoopSpeedControl");
    k.speedUnit4Code = Def("cSpeedUnit4RPS");
    k.speedUnit16Code = Def("cSpeedUnit16RPS");
    return k;
}

// Works in chip units on the line a0 * X + b0, whose value at the zone start is b1. It picks an
// offset b2 and then finds a slope a2 and a gain a3 so that a2 * a3 is close to a0 and b2 * a3
// close to b1. The early returns leave the table untouched; the range check alone comes after the
// row is written.
ZoneCalcOutcome ComputeZoneParameters(const SpeedCurveConstants& k, uint32_t pole, int mode,
                                      double ldOffPercent, const std::array<double, 2>& y,
                                      const std::array<double, 2>& x, int zone, double nRPSC,
                                      ZoneTable& table) {
    ZoneCalcOutcome outcome;
    LogLine(CFormat("dRpm[0]= %0.4f, dPcent[0]= %0.4f", y[0], x[0]));
    LogLine(CFormat("dRpm[1]= %0.4f, dPcent[1]= %0.4f", y[1], x[1]));
    const ZoneScales n = ZoneScalesOf(k);
    LogLine(QString::asprintf("For zone%d parameters calculate!", zone));

    const bool open = double(mode) == k.openCode;
    // Open loop ignores the caller's value, and 4 is what the row then stores as nRPSC.
    if (open)
        nRPSC = 4.0;
    const ChipPoints p = PointsInChipUnits(k, pole, open, y, x, nRPSC, n);
    const RealLine line = RealLineThrough(open, y, x);
    // Set before the first failure exit, so a failed calculation still hands back the line it was
    // given.
    outcome.realSlope = line.slope;
    outcome.realOffset = line.offset;
    LogLine(CFormat("Feedback Moe= %d, dRealSlope = %0.4f, dRealOffset = %0.4f", mode, outcome.realSlope,
                    outcome.realOffset));
    ProcessMessages();

    // Equal input points would make the slope below divide by zero.
    if (p.X1 == p.X0 || !Finite({p.X0, p.X1, p.Y0, p.Y1}))
        return Failed(outcome, zone, "the two points give no line");
    const double a0 = RoundToDecimals((p.Y1 - p.Y0) / (p.X1 - p.X0), 5);
    // Taken from the rounded a0, which keeps the line on the second point; the rounding error
    // shows at the first.
    const double b0 = RoundToDecimals(p.Y1 - a0 * p.X1, 5);
    LogLine(CFormat("a0= %0.5f, b0= %0.5f", a0, b0));

    const double Xq = QuantisedZoneStart(k, ZoneStart(k, zone, x[0], ldOffPercent, a0, b0, p.X0, n.R), n);
    const double Xmax = n.R;
    LogLine(CFormat("Xmax= %0.4f, Xmin= %0.4f", Xmax, Xq));
    ProcessMessages();

    const double a1 = a0;
    const double b1 = RoundToDecimals(a0 * Xq + b0, 5);
    LogLine(CFormat("a1= %0.5f, b1= %0.5f", a1, b1));
    // Both b1 and the span R - Xq are divisors further down.
    if (b1 == 0 || n.R == Xq || !Finite({a0, b0, Xq, b1}))
        return Failed(outcome, zone, "the zone start gives no offset");

    const std::optional<int> index = OffsetCandidate(k, a1, b1, Xq, n.R);
    if (!index)
        return Failed(outcome, zone, "no offset candidate fits");
    const double b2 = kOffsetCandidates[size_t(*index)];

    // The slope after scaling the line so that its value at the zone start is b2. The rise over
    // the whole span is rounded to a whole number first: with a0 = 0.8, b1 = 160, b2 = 256 and a
    // span of 1000 this is 204800 / 160000 = 1.28.
    const double A = RoundToDecimals(b2 * a0 * (Xmax - Xq), 0) / ((Xmax - Xq) * b1);
    const double slopeStep = 4.0 / n.Nslope;
    // Cut towards zero to a whole slope step. With 14 slope bits a step is 1/4096, so 1.28 becomes
    // 5242 steps or 1.27979.
    const double a2 = slopeStep * std::trunc(A / slopeStep);
    LogLine(CFormat("a2= %0.4f,b2= %0.4f", a2, b2));
    // A flat line, or one flatter than a single slope step, ends here, since a2 is the next
    // divisor.
    if (a2 == 0 || !Finite({A, a2}))
        return Failed(outcome, zone, "the slope is zero");

    const double pre = a1 / a2;
    LogLine(CFormat("Pre_a3= %0.4f", pre));
    const double gainStep = 4.0 / n.Ngain;
    // The gain undoes the scaling. Continuing the example with 14 gain bits, 0.8 / 1.27979 =
    // 0.6251 is cut to 2560 / 4096 = 0.625, and 256 * 0.625 gives back b1 = 160.
    const double a3 = gainStep * std::trunc(pre / gainStep);
    LogLine(CFormat("a3= %0.4f", a3));
    if (!Finite({pre, a3}))
        return Failed(outcome, zone, "the gain is no number");
    // Too large a gain ends before the row is stored, unlike the same result from RangeCheck.
    if (a3 > 4.0) {
        LogLine("SPEED_CAL_FAIL_ASIC_OVER");
        outcome.result = kZoneAsicOver;
        return outcome;
    }

    ZoneResult row;
    row.Xmin = Xq;
    row.Xmax = Xmax;
    row.Slope = a2;
    row.Offset = b2;
    row.Gain = a3;
    row.nRPSC = nRPSC;
    // With a slope gain of 1, a slope of 2 becomes 32767 * 2 / 8, rounded to 8192.
    row.AsicA2 = RoundToDecimals(32767.0 * (a2 * k.slopeGain) * 0.125, 0);
    row.AsicA3 = RoundToDecimals(32767.0 * (a3 * k.slopeGain) * 0.125, 0);
    // Method 0 counts in half steps, the others in whole ones. With a step of 4 counts, 104 gives
    // 52 under method 0, while 107 under methods 1 to 3 gives 26, the cut dropping the 3 added
    // counts.
    row.ZoneOffset = k.method == 0 ? std::trunc(2 * Xq / n.s) : std::trunc(Xq / n.s);
    row.CurveOfs = *index;
    row.valid = 1;
    // The first point's duty in percent, before quantising; ZoneForDuty compares against this and
    // not against Xmin.
    row.StartPosX = x[0] * 100;
    LogLine(
        CFormat("ASIC-A2= %0.0f,ASIC-A3= %0.0f,ZoneOffset= %0.0f", row.AsicA2, row.AsicA3, row.ZoneOffset));
    // Tested before storing, so that no infinite or NaN register value reaches the table.
    if (!Finite({row.AsicA2, row.AsicA3, row.ZoneOffset}))
        return Failed(outcome, zone, "a register value is no number");
    StoreZoneRow(table, zone, row, n);

    outcome.result = RangeCheck(k, row, n);
    return outcome;
}

double DutyToTargetSpeed(const SpeedCurveConstants& k, uint32_t pole, int mode, double dutyPercent,
                         const ZoneResult& row) {
    const double R = InputFullScale(k);
    double X = dutyPercent * 0.01 * R;
    if (ClosedLoopTruncated(k, mode)) {
        // Closed loop works on whole input counts. With 10 bits, 50% is 511.5, cut to 511; a row
        // with Xmin 23, slope 1.27979, offset 256 and gain 0.625 gives 550.33, which at nRPSC 16
        // and the default poles is about 2063.7 RPM.
        X = std::trunc(X);
        const double v = RoundToDecimals(((X - row.Xmin) * row.Slope + row.Offset) * row.Gain, 2);
        return v / row.nRPSC * 60.0 * (k.defaultPole / double(pole));
    }
    return RoundToDecimals(((X - row.Xmin) * row.Slope + row.Offset) * row.Gain * 0.1953125, 2);
}

// The inverse of DutyToTargetSpeed without its cutting and rounding, so a round trip is only
// approximate. Slope and gain must not be zero.
double SpeedToInputDuty(const SpeedCurveConstants& k, uint32_t pole, int mode, double target,
                        const ZoneResult& row) {
    LogLine(CFormat("dRpm = %f, nRPSC= %f, Offset= %f, Slope= %f", target, row.nRPSC, row.Offset, row.Slope));
    const double R = std::trunc(std::pow(2.0, std::trunc(k.inBits)) - 1.0);
    // The two modes return different units: closed loop a fraction of full duty, open loop a
    // percentage.
    if (ClosedLoopTruncated(k, mode)) {
        const double v = target / (k.defaultPole / double(pole)) / 60.0 * row.nRPSC;
        return ((v / row.Gain - row.Offset) / row.Slope + row.Xmin) / R;
    }
    return ((target / 0.1953125 / row.Gain - row.Offset) / row.Slope + row.Xmin) / R * 100.0;
}

// The two duties must differ, as nothing here guards the division. In open loop the line is in
// output counts per input count, unlike the duty fractions that ComputeZoneParameters returns; in
// closed loop both are in RPM per duty fraction.
RealLine ComputeRealSlopeOffset(const SpeedCurveConstants& k, uint32_t pole, int mode,
                                const std::array<double, 2>& y, const std::array<double, 2>& x) {
    const double R = InputFullScale(k);
    const double X0 = R * x[0];
    const double X1 = R * x[1];
    RealLine line;
    if (mode == std::trunc(k.openCode)) {
        const double Nout = std::trunc(std::pow(2.0, k.outBits));
        const double Y0 = y[0] * 0.01 * Nout;
        const double Y1 = y[1] * 0.01 * Nout;
        LogLine(
            CFormat("Get RealSlop/Offset, x0 = %0.4f, y0 = %0.4f, x1 = %0.4f, y1 = %0.4f", X0, Y0, X1, Y1));
        line.slope = (Y1 - Y0) / (X1 - X0);
        line.offset = Y0 - line.slope * X0;
    } else {
        const double ratio = double(pole) / k.defaultPole;
        // The conversion to speed units serves the log line only; the slope and offset below stay
        // in RPM.
        LogLine(CFormat("x0 = %0.4f, y0 = %0.4f, x1 = %0.4f, y1 = %0.4f", X0, y[0] / 60.0 * 16.0 * ratio, X1,
                        y[1] / 60.0 * 16.0 * ratio));
        line.slope = (y[1] - y[0]) / (x[1] - x[0]);
        line.offset = y[1] - line.slope * x[1];
    }
    LogLine(
        CFormat("Feedback Mode= %d, dRealSlope = %0.4f, dRealOffset = %0.4f", mode, line.slope, line.offset));
    ProcessMessages();
    return line;
}

int ZoneForDuty(const ZoneTable& table, double dutyPercent) {
    // Searched from the top so that the latest zone already reached wins: with starts at 20, 50
    // and 80, a duty of 60 gives zone 2. Zone 0 is the fallback and its valid flag is not looked
    // at.
    for (int zone = 3; zone >= 1; --zone) {
        const ZoneResult& row = table[size_t(zone)];
        if (row.valid == 1 && !(row.StartPosX > dutyPercent))
            return zone;
    }
    return 0;
}

int HighestValidZone(const ZoneTable& table) {
    for (int zone = 3; zone >= 1; --zone)
        if (table[size_t(zone)].valid == 1)
            return zone;
    // 0 also comes back when no row is valid, so it does not prove that row 0 holds a result.
    return 0;
}

// Row n itself is kept, and n = 3 clears nothing. StartPosX keeps its old value, which ZoneForDuty
// does not use because it tests valid first.
void InvalidateZonesAfter(ZoneTable& table, unsigned n) {
    for (unsigned r = n + 1; r <= 3; ++r) {
        ZoneResult& row = table[r];
        row.Xmin = row.Xmax = row.Slope = row.Offset = row.Gain = row.nRPSC = kUnused;
        row.AsicA2 = row.AsicA3 = row.ZoneOffset = row.CurveOfs = kUnused;
        row.Spare = {kUnused, kUnused};
        row.valid = 0;
    }
}

double RealLineValue(const SpeedCurveConstants& k, int mode, const RealLine& line, int dutyPercent) {
    // Closed loop gives RPM with no limit at either end.
    if (ClosedLoopTruncated(k, mode))
        return line.offset + line.slope * dutyPercent * 0.01;
    const double R = InputFullScale(k);
    const double Nout = std::trunc(std::pow(2.0, k.outBits));
    // The open-loop line must be in counts, as ComputeRealSlopeOffset gives it. With 10 input and
    // 9 output bits, slope 0.5 and offset 0, a duty of 50 gives 255.75 / 512, or 49.95%. Only the
    // upper end is capped, so a negative value passes through.
    const double v = (line.offset + line.slope * (dutyPercent * 0.01 * R)) / Nout * 100.0;
    return v > 100.0 ? 100.0 : v;
}
