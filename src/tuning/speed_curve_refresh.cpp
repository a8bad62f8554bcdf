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
    const bool open = mode == k.openCode;
    double nRPSC = 16.0;
    uint8_t zoneResult = kZoneOk;
    Point first;
    Point second;
    ZoneCalcOutcome outcome;
    for (;;) {
        ProcessMessages();
        int highest = 0;
        const double ld = points.ld.Value();
        const double ldOff = points.ldOff.Value();
        const double hd = points.hd.Value();
        const bool ldOffFails =
            k.method == 0 ? ld < ldOff + 3 && !(page.lowDutyModeIndex == 1 && page.lowDutyOffModeIndex == 1)
                          : ld < ldOff;
        if (ldOffFails) {
            result.stop = RefreshStop::LdLdOff;
            result.focusLd = true;
            return result;
        }
        const bool hysteresis = page.lowDutyModeText.contains("Stop") &&
                                page.lowDutyOffModeText.contains("Enable") && page.zeroDutyLabelVisible &&
                                page.zeroDutyModeText.contains("Max") && k.method >= 2;
        // Rounded so that a gap of 3.12 typed as two percentages passes as written.
        if (hysteresis && RoundToDecimals(ld - ldOff, 6) < kHysteresisGap) {
            result.stop = RefreshStop::LdLdOffHysteresis;
            return result;
        }
        if (ld > 50 || hd < 50) {
            result.stop = RefreshStop::LdHd;
            return result;
        }
        table = ZoneTable{};

        first = PointOf(points, 1);
        second = PointOf(points, 2);
        outcome = ComputeZoneParameters(k, pole, mode, ldOff, {first.y, second.y}, {first.x, second.x}, 0,
                                        nRPSC, table);
        zoneResult = outcome.result;
        if (zoneResult == kZoneAsicOver && nRPSC == 16.0) {
            nRPSC = 4.0;
            continue;
        }
        if (zoneResult != kZoneOk)
            LogLine("Zone0_Error");
        SetRow(grid, 0, "Zone0:nRPSC,SpdOffset",
               QString::asprintf("%0.0f,%0.0f", table[0].nRPSC, table[0].Offset));
        SetRow(grid, 1, "LD_Off idx,LD idx, HD idx",
               Whole(DutyIndex(ldOff, k.ldOffBits)) + "," + Whole(DutyIndex(ld, k.ldBits)) + "," +
                   Whole(DutyIndex(hd, k.hdBits) - 256));

        bool retry = false;
        for (int zone = 1; zone <= 3 && zoneResult == kZoneOk && RowShown(points, zone + 2); ++zone) {
            highest = zone;
            first = PointOf(points, zone + 1);
            second = PointOf(points, zone + 2);
            outcome = ComputeZoneParameters(k, pole, mode, ldOff, {first.y, second.y}, {first.x, second.x},
                                            zone, nRPSC, table);
            zoneResult = outcome.result;
            if (zoneResult == kZoneAsicOver && nRPSC == 16.0) {
                retry = true;
                break;
            }
            if (zoneResult != kZoneOk)
                LogLine(QString::asprintf("Zone%d_Error", zone));
        }
        if (retry) {
            nRPSC = 4.0;
            continue;
        }
        if (mode != k.closeCode)
            break;
        const double maxSpeed = DutyToTargetSpeed(k, pole, int(k.closeCode), 100, table[size_t(highest)]);
        LogLine(QString::asprintf("MaxSpeed=%0.0f", maxSpeed));
        if (std::pow(2.0, k.speedBits) >= maxSpeed)
            break;
        if (nRPSC == 16.0) {
            nRPSC = 4.0;
            continue;
        }
        LogLine("MaxOutputValur_Error");
        break;
    }

    const int last = LastShownRow(points);
    if (zoneResult != kZoneOk) {
        LogLine(QString::asprintf("RealSlope=%f,RealOffset=%f", outcome.realSlope, outcome.realOffset));
        LogLine(QString::asprintf("dASIC_Slope=%f,dASIC_Offset=%f,ASIC_SpeedGain=%f", table[0].Slope,
                                  table[0].Offset, table[0].Gain));
        LogLine(QString::asprintf("dASIC_nRPSC=%f,dASIC_dXmin=%0.0f", table[0].nRPSC, table[0].Xmin));
        for (int row = 0; row < grid.RowCount(); ++row)
            grid.SetCell(1, row, QString());
        const Point p1 = PointOf(points, 1);
        const Point pn = PointOf(points, last);
        result.line = ComputeRealSlopeOffset(k, pole, mode, {p1.y, pn.y}, {p1.x, pn.x});
        result.stop = RefreshStop::CalculateFail;
        return result;
    }

    if (last > 2)
        second = PointOf(points, last);
    const double R = std::trunc(std::pow(2.0, k.inBits) - 1.0);
    const double Nout = std::pow(2.0, k.outBits);
    const double ratio = double(pole) / k.defaultPole;
    double X0 = R * first.x;
    double X1 = R * second.x;
    double Y0, Y1, O;
    if (open) {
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
    const ZoneResult& z0 = table[0];
    SetRow(grid, 2, "Calculated Duty Index", QString::asprintf("%0.1f(Xmin)->%0.0f(Xmax)", z0.Xmin, z0.Xmax));
    SetRow(grid, 3, "Calculated Speed", QString::asprintf("%0.3f(Ymin)->%0.3f(Ymax)", Y0, Y1));
    SetRow(grid, 4, "Target Equation", QString::asprintf("%0.3f(Slope)->%0.3f(Offset)", S, O));
    SetRow(grid, 5, "Re-Commend Equation",
           QString::asprintf("%0.3f(Slope)->%0.3f(Offset)", z0.Offset * S * (X1 - X0) / ((X1 - X0) * Y0),
                             z0.Offset));
    SetRow(grid, 6, "Default Slope(A2) to ASIC", QString::number(z0.AsicA2, 'g', 15));
    SetRow(grid, 7, "Speed Gain To ASIC", QString::number(z0.AsicA3, 'g', 15));
    grid.SetRowCount(8);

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
