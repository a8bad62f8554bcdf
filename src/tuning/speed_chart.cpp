/*
 * Turns the speed curve page's values into the points, arrows and axis ranges of a
 * SpeedChartModel. PlotRefreshResult picks the plot from the refresh result: the interpolated
 * nine-point curve, the zone-table curve with its real line, or the real line alone after a failed
 * calculation. The two full plots first clear their series and set the axes, then append the
 * low-duty part, the curve and the high-duty part in that order. Since points are only appended,
 * that order is also the order of the points within a series. The chart passed in is the shared
 * state, and the left axis maximum set early is read again later.
 */
#include "tuning/speed_chart.h"

#include "base/message_pump.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "definitions/control_pools.h"
#include "tuning/speed_curve_8zone.h"
#include "tuning/speed_curve_points.h"

#include <cmath>

namespace {
// In percent of duty. It is the gap between a switching point and its return point: with HD at 90
// the output falls back at 88.44.
constexpr double kHysteresisStep = 1.56;

// The highest input count, for example 255 for 8 bits.
double InputFullScale(const SpeedCurveConstants& k) {
    return std::trunc(std::pow(2.0, k.inBits) - 1.0);
}

// The real line's value at a duty, as PlotCurveEquation draws it (before the zero floor).
double RealLineAt(const SpeedCurveConstants& k, bool closed, const RealLine& line, int i) {
    // Here the slope is the rise over the whole duty range, so i = 100 gives offset + slope in
    // rpm.
    if (closed)
        return line.offset + line.slope * i * 0.01;
    // Open loop, the line runs in counts and is turned into percent. With 8 bits both ways, slope
    // 1 and offset 0, duty 50 gives 127.5 counts, and 127.5 / 256 is 49.8 percent. The result is
    // capped at 100 but may be negative, so callers apply the floor.
    const double v = line.offset + line.slope * (i * 0.01 * InputFullScale(k));
    const double percent = v / std::trunc(std::pow(2.0, k.outBits)) * 100.0;
    return percent > 100.0 ? 100.0 : percent;
}

// Only ever widens the axis, to the next full hundred above v: 3040 gives 3100. A value equal to
// the present maximum changes nothing.
void RaiseLeftAxis(double v, SpeedChartModel& chart) {
    if (v > chart.left.max)
        chart.left.max = (std::trunc(v * 0.01) + 1.0) * 100.0;
}

void AddRealLine(const SpeedCurveConstants& k, bool closed, const RealLine& line, int i,
                 SpeedChartModel& chart) {
    const double v = RealLineAt(k, closed, line, i);
    chart.Add(kRealSpeedCurve, i, v < 0 ? 0.0 : v, kChartGrey);
}
} // namespace

// These are the series the plots fill through Arrow; the others get their points through Add.
bool IsArrowSeries(uint8_t series) {
    return series == kLdArrow || series == kLdOffArrow || series == kHysteresisRiseArrow ||
           series == kHysteresisDropArrow;
}

uint8_t ScanImportSeries(int lineIndex) {
    return lineIndex == 0 ? kScanImport0 : kScanImport1;
}

// Empties points and arrows but leaves the colour, which the next Add sets again.
void SpeedChartModel::Clear(std::initializer_list<uint8_t> series) {
    for (uint8_t s : series) {
        points[s].clear();
        arrows[s].clear();
    }
}

// A series holds one colour, that of its latest point, so a call with another colour replaces it
// for the whole series. Parts that must differ in colour need their own series or arrows.
void SpeedChartModel::Add(uint8_t series, double x, double y, uint32_t colour) {
    points[series].emplace_back(x, y);
    colours[series] = colour;
}

// Unlike points, each arrow carries its own colour, so one series can mix several.
void SpeedChartModel::Arrow(uint8_t series, double x0, double y0, double x1, double y1, uint32_t colour) {
    arrows[series].push_back({QPointF(x0, y0), QPointF(x1, y1), colour});
}

// A control missing from the hash gives a default ControlState, not an error. The zero-duty output
// stays text here and is converted only when PlotSpeedCurve draws the hysteresis, so a text that
// is no number shows up there, after the chart was cleared.
SpeedChartInputs SpeedChartInputsFromControls(const QHash<QString, ControlState>& controls,
                                              const SpeedCurveInputs& page) {
    SpeedChartInputs in;
    in.mode = page.feedbackIndex;
    in.pole = static_cast<uint32_t>(StrToInt(page.poleText));
    in.page = page;
    in.zeroDutyOutput = controls.value("edit_aZeroDutyOutputValue").Caption;
    in.highDutyModeIndex = controls.value("cb_aHighDutyMode").ItemIndex;
    return in;
}

void SetSpeedChartAxisMode(double closeCode, int mode, SpeedChartModel& chart) {
    if (mode == int(std::trunc(closeCode)))
        chart.left = {0, 3000, "Speed(RPM)"};
    else
        chart.left = {0, 100, "Speed(Duty%)"};
}

// Appends without clearing, so the caller must empty the series first or the new line joins the
// old one.
void PlotCurveEquation(const SpeedCurveConstants& k, int mode, const RealLine& line, SpeedChartModel& chart) {
    LogLine("Slope=" + QString::number(line.slope, 'g', 15));
    LogLine("Offset=" + QString::number(line.offset, 'g', 15));
    const bool closed = mode == k.closeCode;
    double v = 0;
    for (int i = 0; i <= 100; ++i) {
        if (!closed)
            LogLine(
                CFormat("i=%d,Equation=%f", i, line.offset + line.slope * (i * 0.01 * InputFullScale(k))));
        v = RealLineAt(k, closed, line, i);
        chart.Add(kRealSpeedCurve, i, v < 0 ? 0.0 : v, kChartGrey);
    }
    // After the loop v is the line's value at duty 100. Open loop values are capped at 100 percent
    // and need no wider axis.
    if (closed)
        RaiseLeftAxis(v, chart);
}

// The mode decides the limit: with openCode, values are capped at 100 percent, otherwise at the
// real line's value at full duty.
void PlotSpeedCurve(const SpeedCurveConstants& k, const SpeedChartInputs& in, const RealLine& line,
                    const ZoneTable& table, SpeedChartModel& chart) {
    const SpeedCurveInputs& page = in.page;
    const bool hysteresis = page.lowDutyModeText.contains("Stop") &&
                            page.lowDutyOffModeText.contains("Enable") && page.zeroDutyLabelVisible &&
                            page.zeroDutyModeText.contains("Max") && k.method == 2;
    chart.Clear({1, 2, 3, 4, 5, 10, 11, 12});
    const bool closed = in.mode == k.closeCode;
    const bool openCap = in.mode == k.openCode;
    chart.bottom = {0, 100, chart.bottom.title};
    if (closed)
        chart.left = {0, 2600, chart.left.title};
    else
        chart.left = {-1, 101, "Speed Duty(%)"};

    const double ld = page.points.ld.Value();
    const double hd = page.points.hd.Value();
    // With hysteresis the off point follows from LD, for example 10 gives 8.44, and the page's own
    // off value marks the rising edge instead.
    const double ldOff = hysteresis ? ld - kHysteresisStep : page.points.ldOff.Value();
    const auto at = [&](double duty, int zone) {
        return DutyToTargetSpeed(k, in.pole, in.mode, duty, table[size_t(zone)]);
    };
    const int top = HighestValidZone(table);
    // The real line's closed-loop value at duty 100, used below as the ceiling of the curve.
    const double lim = line.slope + line.offset;
    const double yLD = at(ld, ZoneForDuty(table, ld));
    // The off point is computed with zone 0 whatever its duty, while LD uses the zone it falls in.
    const double yLDoff = at(ldOff, 0);
    double yHD = at(hd, top);
    double y100 = at(100, top);
    if (openCap) {
        yHD = std::min(yHD, 100.0);
        y100 = std::min(y100, chart.left.max);
    } else {
        yHD = std::min(yHD, lim);
    }

    if (page.lowDutyModeText.contains("Stop")) {
        if (ld > 0) {
            if (hysteresis) {
                const double zd = StrToFloat(in.zeroDutyOutput);
                const double yZ = at(zd, ZoneForDuty(table, zd));
                const double l = page.points.ldOff.Value();
                // The loop around the zero-duty output: with l = 10 the output rises at 10, keeps
                // its level from 0 to 11.56 and drops to zero at 11.56.
                chart.Arrow(kHysteresisRiseArrow, l, 0, l, yZ, kChartBlue);
                chart.Add(kHysteresisKeep, 0, yZ, kChartLowDuty);
                chart.Add(kHysteresisKeep, l + kHysteresisStep, yZ, kChartLowDuty);
                chart.Arrow(kHysteresisDropArrow, l + kHysteresisStep, yZ, l + kHysteresisStep, 0,
                            kChartLowDuty);
                chart.Arrow(kLdArrow, l, 0, ld, 0, kChartBlue);
            } else {
                chart.Arrow(kLdArrow, 0, 0, ld, 0, kChartLowDuty);
            }
            // Up to the curve at LD, back along it to the off point, then down to zero: the motor
            // starts at a higher duty than it stops at.
            chart.Arrow(kLdArrow, ld, 0, ld, yLD, kChartLowDuty);
            chart.Arrow(kLdArrow, ld, yLD, ldOff, yLDoff, kChartLowDuty);
            chart.Arrow(kLdArrow, ldOff, yLDoff, ldOff, 0, kChartLowDuty);
        }
    } else if (page.lowDutyOffModeIndex != 0) {
        // The level at LD is held down to duty 0. These points must be added before the curve's
        // loop so that the series runs from left to right.
        chart.Add(kAsicSpeedCurve, 0, yLD, kChartLowDutyOff);
        chart.Add(kAsicSpeedCurve, ld, yLD, kChartLowDutyOff);
    } else {
        // The return step depends on the method: LD 10 gives 8.44 from method 2 on and 6.88 below
        // it. An LD too small to leave a positive duty draws no arrows.
        const double d = k.method >= 2 ? ld - kHysteresisStep : ld - 3.12;
        if (d > 0) {
            chart.Arrow(kLdOffArrow, 0, 0, d, 0, kChartLowDutyOff);
            chart.Arrow(kLdOffArrow, d, 0, d, yLD, kChartLowDutyOff);
            chart.Arrow(kLdOffArrow, ld, yLD, ldOff, yLD, kChartLowDutyOff);
            chart.Arrow(kLdOffArrow, ldOff, yLD, ldOff, 0, kChartLowDutyOff);
        }
    }
    ProcessMessages();

    // Whole duties only: LD 10.4 and HD 90.7 give curve points from 10 to 90, while the real line
    // covers 0 to 100.
    const int first = int(std::trunc(ld));
    const int last = int(std::trunc(hd));
    for (int i = 0; i <= 100; ++i) {
        AddRealLine(k, closed, line, i, chart);
        if (i < first || i > last)
            continue;
        double y = at(i, ZoneForDuty(table, i));
        if (y > 0)
            y = openCap ? std::min(y, 100.0) : std::min(y, lim);
        // The floor comes after the cap, so a negative limit also ends at 0.
        chart.Add(kAsicSpeedCurve, i, y > 0 ? y : 0.0, 0);
    }

    if (in.highDutyModeIndex == 0) {
        const double y = at(hd, top);
        chart.Add(kAsicSpeedCurve, hd, y, kChartRed);
        chart.Add(kAsicSpeedCurve, 100, y, kChartRed);
    } else if (hd < 100) {
        // The output jumps to full duty at HD and falls back to the curve a step below it.
        const double back = k.method >= 2 ? hd - kHysteresisStep : hd - 3.12;
        const double yH = k.method >= 2 ? at(hd, top) : yHD;
        const double w = at(k.method >= 2 ? hd - kHysteresisStep : hd - 3, top);
        // With HD 90 and method 2 the output rises at 90, stays level from 88.44 to 100 and falls
        // at 88.44.
        chart.Arrow(kLdArrow, hd, yH, hd, y100, kChartBlue);
        chart.Add(kOthers, 100, y100, kChartBlue);
        chart.Add(kOthers, back, y100, kChartBlue);
        chart.Arrow(kLdArrow, back, y100, back, w, kChartBlue);
    }

    if (closed) {
        // A full-duty speed of 3040 widens the 2600 axis to 3100 and puts its lower end at -32;
        // below 3000 the lower end is -30. The strip under zero keeps the lines drawn at zero off
        // the chart's edge.
        RaiseLeftAxis(RealLineAt(k, true, line, 100), chart);
        chart.left.min = chart.left.max >= 3000 ? -(chart.left.max * 0.01 + 1.0) : -30.0;
    }
}

void PlotIntpolSpeedCurve(const SpeedCurveConstants& k, const SpeedChartInputs& in,
                          const std::array<uint8_t, 9>& points, const std::array<double, 9>& steps,
                          SpeedChartModel& chart) {
    const SpeedCurveInputs& page = in.page;
    chart.Clear({1, 2, 3, 4, 5, 10, 11, 12});
    chart.bottom = {0, 100, chart.bottom.title};
    chart.left = {-1, 101, "Speed Duty(%)"};
    std::array<double, 9> x{};
    std::array<double, 9> y{};
    for (size_t n = 0; n < 9; ++n) {
        // In each row val1 is the duty and val0 the output, both in percent.
        x[n] = page.points.rows[n].val1.Value();
        y[n] = page.points.rows[n].val0.Value();
    }
    // Takes and gives fractions of 1, so duties are multiplied by 0.01 going in and results by 100
    // when drawn.
    const auto out = [&](double fraction) {
        return IntpolCurveOutput(k.inBits, k.outBits, points, steps, fraction);
    };
    const double xLD = page.points.ld.Value() * 0.01;
    const double xOff = page.points.ldOff.Value() * 0.01;
    const double xHD = page.points.hd.Value() * 0.01;
    // Two decimals of a fraction are whole percents: 0.4567 becomes 0.46 and is drawn at 46.
    const double vLD = RoundToDecimals(out(xLD), 2);
    const double vOff = RoundToDecimals(out(xOff), 2);
    const double vHD = RoundToDecimals(out(xHD), 2);
    // The curve one return step below HD, 1.56 percent written as a fraction, for the falling
    // arrow.
    const double vHD2 = out(xHD - 0.0156);
    const double vFull = out(1.0);
    LogLine(CFormat("dXLD=%f,dValLD=%f,dXLD_Off=%f,dValLDOff=%f,dXHD=%f,dValHD=%f", xLD, vLD, xOff, vOff, xHD,
                    vHD));

    bool started = false;
    for (size_t n = 0; n < 9; ++n) {
        ProcessMessages();
        if (!started) {
            // Rows must rise in duty. With rows every 12.5 percent, LD 10 and HD 90, row 0 is
            // skipped, the curve starts at 10, takes 12.5 to 87.5 and closes at 90.
            if (x[n] < 100 * xLD)
                continue;
            started = true;
            chart.Add(kAsicSpeedCurve, 100 * xLD, 100 * vLD, 0);
            chart.Add(kAsicSpeedCurve, x[n], y[n], 0);
            continue;
        }
        if (100 * xHD > x[n]) {
            chart.Add(kAsicSpeedCurve, x[n], y[n], 0);
            continue;
        }
        // The first later row at or beyond HD is replaced by the HD point itself, and the
        // remaining rows are left out.
        chart.Add(kAsicSpeedCurve, 100 * xHD, 100 * vHD, 0);
        break;
    }

    if (page.lowDutyModeText.contains("Stop") && xLD > 0) {
        chart.Arrow(kLdArrow, 0, 0, 100 * xLD, 0, kChartLowDuty);
        chart.Arrow(kLdArrow, 100 * xLD, 0, 100 * xLD, 100 * vLD, kChartLowDuty);
        chart.Arrow(kLdArrow, 100 * xLD, 100 * vLD, 100 * xOff, 100 * vOff, kChartLowDuty);
        chart.Arrow(kLdArrow, 100 * xOff, 100 * vOff, 100 * xOff, 0, kChartLowDuty);
    } else if (!page.lowDutyModeText.contains("Stop") && page.lowDutyOffModeIndex != 0) {
        chart.Add(kAsicSpeedCurve, 0, 100 * vLD, kChartLowDutyOff);
        chart.Add(kAsicSpeedCurve, 100 * xLD, 100 * vLD, kChartLowDutyOff);
    } else if (!page.lowDutyModeText.contains("Stop")) {
        // The return point lies 3 percent below LD here, so LD 10 gives 7; at LD 3 or less nothing
        // is drawn.
        const double t = 100 * xLD - 3;
        if (t > 0) {
            chart.Arrow(kLdOffArrow, 0, 0, t, 0, kChartLowDutyOff);
            chart.Arrow(kLdOffArrow, t, 0, t, 100 * vLD, kChartLowDutyOff);
            chart.Arrow(kLdOffArrow, 100 * xLD, 100 * vLD, 100 * xOff, 100 * vLD, kChartLowDutyOff);
            chart.Arrow(kLdOffArrow, 100 * xOff, 100 * vLD, 100 * xOff, 0, kChartLowDutyOff);
        }
    }

    if (in.highDutyModeIndex == 0) {
        chart.Add(kAsicSpeedCurve, 100 * xHD, 100 * vHD, kChartRed);
        chart.Add(kAsicSpeedCurve, 100, 100 * vHD, kChartRed);
    } else if (100 * xHD < 100) {
        const double back = 100 * xHD - kHysteresisStep;
        chart.Arrow(kLdArrow, 100 * xHD, 100 * vHD, 100 * xHD, 100, kChartBlue);
        chart.Add(kOthers, 100, 100 * vFull, kChartBlue);
        chart.Add(kOthers, back, 100 * vFull, kChartBlue);
        chart.Arrow(kLdArrow, back, 100 * vFull, back, 100 * vHD2, kChartBlue);
    }

    // No line equation is used for this curve: the grey line simply joins the first and last rows.
    chart.Add(kRealSpeedCurve, x[0], y[0], kChartGrey);
    chart.Add(kRealSpeedCurve, x[8], y[8], kChartGrey);
}

void PlotRefreshResult(const SpeedCurveConstants& k, const SpeedChartInputs& in, const RefreshResult& r,
                       const ZoneTable& table, const std::array<uint8_t, 9>& points,
                       const std::array<double, 9>& steps, SpeedChartModel& chart) {
    if (r.eightZone) {
        // An eight-zone refresh that did not complete leaves the chart as it was.
        if (r.completed)
            PlotIntpolSpeedCurve(k, in, points, steps, chart);
        return;
    }
    if (r.completed) {
        // A refresh stopped for a reason other than CalculateFail matches neither branch and keeps
        // the previous chart.
        PlotSpeedCurve(k, in, r.line, table, chart);
    } else if (r.stop == RefreshStop::CalculateFail) {
        // PlotCurveEquation only appends, so the clearing has to come first. The axes are not
        // reset here, though a closed-loop line may still raise the left one.
        chart.Clear({1, 2, 3, 4, 5});
        PlotCurveEquation(k, in.mode, r.line, chart);
    }
}
