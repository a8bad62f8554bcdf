#include "tuning/speed_curve_refresh.h"

#include "base/message_pump.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "definitions/control_pools.h"
#include "tuning/speed_curve_8zone.h"

#include <cmath>

namespace {
constexpr double kHysteresisGap = 3.12;

QString Whole(double value) {
    return QString::number(std::trunc(value), 'f', 0);
}

// Index of a duty percent at a resolution, as the grid shows it.
double DutyIndex(double percent, double bits) {
    return std::trunc(percent * 0.01 * (std::pow(2.0, bits) - 1.0) + 0.5);
}

struct Point {
    double y = 0;
    double x = 0; // fraction
};

Point PointOf(const SpeedCurvePoints& points, int n) {
    const SpeedPointRow& row = points.rows[size_t(n - 1)];
    return {row.val0.Value(), row.val1.Value() * 0.01};
}

bool RowShown(const SpeedCurvePoints& points, int n) {
    return points.rows[size_t(n - 1)].shown;
}

// The highest shown row of 5, 4, 3, or 2.
int LastShownRow(const SpeedCurvePoints& points) {
    for (int n = 5; n >= 3; --n)
        if (RowShown(points, n))
            return n;
    return 2;
}

void SetRow(StringGridModel& grid, int row, const QString& label, const QString& value) {
    grid.SetCell(0, row, label);
    grid.SetCell(1, row, value);
}

RefreshResult RefreshEightZone(const SpeedCurveConstants& k, const SpeedCurveInputs& page,
                               std::array<uint8_t, 9>& asicPoints, std::array<double, 9>& zoneSteps) {
    RefreshResult result;
    result.eightZone = true;
    std::array<double, 9> outputs{};
    for (size_t i = 0; i < 9; ++i)
        outputs[i] = page.points.rows[i].val0.Parsed().value_or(std::nan(""));
    // A refused table must not reach the chip, so the computed one replaces the points only when whole.
    std::array<uint8_t, 9> points = asicPoints;
    std::array<double, 9> steps = zoneSteps;
    const uint8_t r = ComputeZoneTable(k.outBits, outputs, points, steps);
    LogLine(QString("BRet =") + QString::number(r));
    if (r != 0) {
        result.stop = RefreshStop::Method3;
        result.method3Zone = r;
        return result;
    }
    asicPoints = points;
    zoneSteps = steps;
    result.completed = true;
    return result;
}
struct DutyLimits {
    double ld = 0;
    double ldOff = 0;
    double hd = 0;
};

// The LD, LD Off and HD checks of each attempt, in their order; None when all pass.
RefreshStop CheckDutyLimits(const SpeedCurveConstants& k, const SpeedCurveInputs& page, const DutyLimits& d) {
    const bool ldOffFails =
        k.method == 0 ? d.ld < d.ldOff + 3 && !(page.lowDutyModeIndex == 1 && page.lowDutyOffModeIndex == 1)
                      : d.ld < d.ldOff;
    if (ldOffFails)
        return RefreshStop::LdLdOff;
    const bool hysteresis = page.lowDutyModeText.contains("Stop") &&
                            page.lowDutyOffModeText.contains("Enable") && page.zeroDutyLabelVisible &&
                            page.zeroDutyModeText.contains("Max") && k.method >= 2;
    // Rounded so that a gap of 3.12 typed as two percentages passes as written.
    if (hysteresis && RoundToDecimals(d.ld - d.ldOff, 6) < kHysteresisGap)
        return RefreshStop::LdLdOffHysteresis;
    if (d.ld > 50 || d.hd < 50)
        return RefreshStop::LdHd;
    return RefreshStop::None;
}

// One attempt at the four zones: the last zone's result, whether a zone asks for the coarser unit, and
// the points of the last zone calculated.
struct ZoneAttempt {
    uint8_t result = kZoneOk;
    bool retry = false;
    double nRPSC = 16.0;
    int highest = 0; // the highest zone calculated
    Point first;
    Point second;
    ZoneCalcOutcome outcome;
};

// Zone 0 from points 1 and 2, grid rows 0 and 1, then zones 1 to 3 while the last one passed and its
// point row is shown.
ZoneAttempt CalculateZones(const SpeedCurveConstants& k, const SpeedCurveInputs& page, uint32_t pole,
                           const DutyLimits& d, double nRPSC, ZoneTable& table, StringGridModel& grid) {
    const SpeedCurvePoints& points = page.points;
    const int mode = page.feedbackIndex;
    ZoneAttempt a;
    a.nRPSC = nRPSC;
    for (int zone = 0; zone <= 3; ++zone) {
        if (zone > 0 && (a.result != kZoneOk || !RowShown(points, zone + 2)))
            break;
        a.highest = zone;
        a.first = PointOf(points, zone + 1);
        a.second = PointOf(points, zone + 2);
        a.outcome = ComputeZoneParameters(k, pole, mode, d.ldOff, {a.first.y, a.second.y},
                                          {a.first.x, a.second.x}, zone, nRPSC, table);
        a.result = a.outcome.result;
        if (a.result == kZoneAsicOver && nRPSC == 16.0) {
            a.retry = true;
            return a;
        }
        if (a.result != kZoneOk)
            LogLine(QString::asprintf("Zone%d_Error", zone));
        if (zone == 0) {
            SetRow(grid, 0, "Zone0:nRPSC,SpdOffset", CFormat("%0.0f,%0.0f", table[0].nRPSC, table[0].Offset));
            SetRow(grid, 1, "LD_Off idx,LD idx, HD idx",
                   Whole(DutyIndex(d.ldOff, k.ldOffBits)) + "," + Whole(DutyIndex(d.ld, k.ldBits)) + "," +
                       Whole(DutyIndex(d.hd, k.hdBits) - 256));
        }
    }
    return a;
}

// A closed-loop curve whose top speed the speed register cannot hold is calculated again at unit 4;
// at unit 4 already it stands, with a log line.
bool TopSpeedRetry(const SpeedCurveConstants& k, int mode, uint32_t pole, const ZoneTable& table,
                   const ZoneAttempt& a, double nRPSC) {
    if (mode != k.closeCode)
        return false;
    const double maxSpeed = DutyToTargetSpeed(k, pole, int(k.closeCode), 100, table[size_t(a.highest)]);
    LogLine(CFormat("MaxSpeed=%0.0f", maxSpeed));
    if (std::pow(2.0, k.speedBits) >= maxSpeed)
        return false;
    if (nRPSC == 16.0)
        return true;
    LogLine("MaxOutputValur_Error");
    return false;
}

void LogCalculationFailure(const ZoneCalcOutcome& outcome, const ZoneResult& zone0) {
    LogLine(CFormat("RealSlope=%f,RealOffset=%f", outcome.realSlope, outcome.realOffset));
    LogLine(
        CFormat("dASIC_Slope=%f,dASIC_Offset=%f,ASIC_SpeedGain=%f", zone0.Slope, zone0.Offset, zone0.Gain));
    LogLine(CFormat("dASIC_nRPSC=%f,dASIC_dXmin=%0.0f", zone0.nRPSC, zone0.Xmin));
}

// Grid rows 2 to 7 of a computed curve: the first zone's duty range, the target line from the last
// zone's first point to the last shown point, and zone 0's register values.
void FillEquationRows(const SpeedCurveConstants& k, int mode, uint32_t pole, double nRPSC, const Point& first,
                      const Point& second, const ZoneResult& z0, StringGridModel& grid) {
    const double R = std::trunc(std::pow(2.0, k.inBits) - 1.0);
    const double Nout = std::pow(2.0, k.outBits);
    const double ratio = double(pole) / k.defaultPole;
    double X0 = R * first.x;
    double X1 = R * second.x;
    double Y0, Y1, O;
    if (mode == k.openCode) {
        Y0 = first.y * 0.01 * Nout;
        Y1 = second.y * 0.01 * Nout;
        O = Nout * first.x;
    } else {
        Y0 = RoundToDecimals(first.y / 60.0 * nRPSC * ratio, 5);
        Y1 = RoundToDecimals(second.y / 60.0 * nRPSC * ratio, 5);
        X0 = RoundToDecimals(X0, 2);
        X1 = RoundToDecimals(X1, 2);
        O = first.y / 60.0 * nRPSC * ratio;
    }
    const double S = (Y1 - Y0) / (X1 - X0);
    SetRow(grid, 2, "Calculated Duty Index", CFormat("%0.1f(Xmin)->%0.0f(Xmax)", z0.Xmin, z0.Xmax));
    SetRow(grid, 3, "Calculated Speed", CFormat("%0.3f(Ymin)->%0.3f(Ymax)", Y0, Y1));
    SetRow(grid, 4, "Target Equation", CFormat("%0.3f(Slope)->%0.3f(Offset)", S, O));
    SetRow(grid, 5, "Re-Commend Equation",
           CFormat("%0.3f(Slope)->%0.3f(Offset)", z0.Offset * S * (X1 - X0) / ((X1 - X0) * Y0), z0.Offset));
    SetRow(grid, 6, "Default Slope(A2) to ASIC", QString::number(z0.AsicA2, 'g', 15));
    SetRow(grid, 7, "Speed Gain To ASIC", QString::number(z0.AsicA3, 'g', 15));
    grid.SetRowCount(8);
}
} // namespace

SpeedCurveInputs SpeedCurveInputsFromControls(const QHash<QString, ControlState>& controls,
                                              const SpeedCurvePoints& points) {
    SpeedCurveInputs page;
    page.poleText = controls.value("cb_vDefaultMotorPoleNum").CurrentText();
    page.feedbackIndex = controls.value("cb_cOpenLoopSpeedControl").ItemIndex;
    page.curveModeIndex = controls.value("cb_speed_curve_mode").ItemIndex;
    page.points = points;
    const ControlState lowDuty = controls.value("cb_aLowDutyMode");
    page.lowDutyModeText = lowDuty.CurrentText();
    page.lowDutyModeIndex = lowDuty.ItemIndex;
    const ControlState lowDutyOff = controls.value("cb_aLowDutyOffMode1");
    page.lowDutyOffModeText = lowDutyOff.CurrentText();
    page.lowDutyOffModeIndex = lowDutyOff.ItemIndex;
    page.zeroDutyModeText = controls.value("cb_aZeroDutyMode").CurrentText();
    page.zeroDutyLabelVisible = controls.value("lbl_aZeroDutyMode").Visible;
    return page;
}

bool EightZoneMode(double method, int curveModeIndex) {
    return method == 3 && curveModeIndex == 0;
}

RefreshResult RefreshSpeedCurve(const SpeedCurveConstants& k, const SpeedCurveInputs& page, ZoneTable& table,
                                std::array<uint8_t, 9>& asicPoints, std::array<double, 9>& zoneSteps,
                                StringGridModel& grid) {
    RefreshResult result;
    const auto pole = static_cast<uint32_t>(StrToInt(page.poleText));
    if (std::trunc(k.defaultPole) > double(pole)) {
        result.stop = RefreshStop::PoleNumber;
        return result;
    }
    const PointCheck check = ValidateSpeedCurvePoints(page.points, k.method);
    if (!check.ok) {
        result.stop = RefreshStop::PointValues;
        result.focusPoint4Duty = check.focusPoint4Duty;
        result.offending = check.offending;
        return result;
    }
    if (EightZoneMode(k.method, page.curveModeIndex))
        return RefreshEightZone(k, page, asicPoints, zoneSteps);

    const SpeedCurvePoints& points = page.points;
    const int mode = page.feedbackIndex;
    ZoneAttempt attempt;
    // The whole curve again at the coarser speed unit when a zone or the top speed does not fit.
    for (double nRPSC = 16.0;;) {
        ProcessMessages();
        const DutyLimits limits{points.ld.Value(), points.ldOff.Value(), points.hd.Value()};
        const RefreshStop stop = CheckDutyLimits(k, page, limits);
        if (stop != RefreshStop::None) {
            result.stop = stop;
            result.focusLd = stop == RefreshStop::LdLdOff;
            return result;
        }
        table = ZoneTable{};
        attempt = CalculateZones(k, page, pole, limits, nRPSC, table, grid);
        // The top speed is looked at whatever the zones gave.
        if (attempt.retry || TopSpeedRetry(k, mode, pole, table, attempt, nRPSC)) {
            nRPSC = 4.0;
            continue;
        }
        break;
    }

    const int last = LastShownRow(points);
    if (attempt.result != kZoneOk) {
        LogCalculationFailure(attempt.outcome, table[0]);
        for (int row = 0; row < grid.RowCount(); ++row)
            grid.SetCell(1, row, QString());
        const Point p1 = PointOf(points, 1);
        const Point pn = PointOf(points, last);
        result.line = ComputeRealSlopeOffset(k, pole, mode, {p1.y, pn.y}, {p1.x, pn.x});
        result.stop = RefreshStop::CalculateFail;
        return result;
    }

    const Point second = last > 2 ? PointOf(points, last) : attempt.second;
    FillEquationRows(k, mode, pole, attempt.nRPSC, attempt.first, second, table[0], grid);
    const Point p1 = PointOf(points, 1);
    result.line = ComputeRealSlopeOffset(k, pole, mode, {p1.y, second.y}, {p1.x, second.x});
    if (!RowShown(points, 3))
        InvalidateZonesAfter(table, 0);
    else if (!RowShown(points, 4))
        InvalidateZonesAfter(table, 1);
    else if (!RowShown(points, 5))
        InvalidateZonesAfter(table, 2);
    ProcessMessages();
    result.completed = true;
    return result;
}

bool SpeedCurveComputed(bool eightZone, const std::array<uint8_t, 9>& asicPoints,
                        const StringGridModel& grid) {
    if (eightZone)
        return HasAsicPoints(asicPoints);
    // The value cell: the label cell of row 1 is filled even by a failed calculation.
    return !grid.Cell(1, 1).trimmed().isEmpty();
}
