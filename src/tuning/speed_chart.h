#pragma once

#include "tuning/speed_curve_calc.h"
#include "tuning/speed_curve_refresh.h"

#include <QPointF>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// Colours as the page's colour numbers, 0x00BBGGRR.
constexpr uint32_t kChartGrey = 0x808080;
constexpr uint32_t kChartLowDuty = 0x4080FF;
constexpr uint32_t kChartLowDutyOff = 0x8607F8;
constexpr uint32_t kChartBlue = 0xFF0000;
constexpr uint32_t kChartRed = 0x0000FF;
constexpr uint32_t kChartGreen = 0x008000;
constexpr uint32_t kChartBrown = 0x2A2AA5;

// The series of the speed chart, numbered as the page names them (Series1 .. Series12).
enum SpeedSeries : uint8_t {
    kRealSpeedCurve = 1,
    kLdArrow = 2,
    kLdOffArrow = 3,
    kAsicSpeedCurve = 4,
    kOthers = 5,
    kScanImport0 = 8,
    kScanImport1 = 9,
    kHysteresisRiseArrow = 10,
    kHysteresisKeep = 11,
    kHysteresisDropArrow = 12,
};
constexpr std::array<uint8_t, 8> kSpeedSeries = {1, 2, 3, 4, 5, 10, 11, 12};
// The scan and import lines, drawn against the right axis.
constexpr std::array<uint8_t, 2> kScanImportSeries = {kScanImport0, kScanImport1};
// The import line of a line choice: Series8 for the first choice, Series9 for any other.
uint8_t ScanImportSeries(int lineIndex);
// Series drawn as arrows, one per pair of points, rather than as one line.
bool IsArrowSeries(uint8_t series);

struct ChartArrow {
    QPointF from;
    QPointF to;
    uint32_t colour = 0;
    bool operator==(const ChartArrow&) const = default;
};

struct ChartAxis {
    double min = 0;
    double max = 100;
    QString title;
};

// What the speed chart shows; the chart widget follows it.
struct SpeedChartModel {
    std::array<std::vector<QPointF>, 13> points; // line series by number
    std::array<std::vector<ChartArrow>, 13> arrows;
    std::array<uint32_t, 13> colours{}; // colour of each line series' last added point
    ChartAxis bottom{0, 100, "Input Duty(%)"};
    ChartAxis left{0, 3000, QString()};
    ChartAxis right{0, 3400, "Speed(RPM)"}; // the scan and import lines (Series8, Series9)
    bool rightShown = false;

    void Clear(std::initializer_list<uint8_t> series);
    void Add(uint8_t series, double x, double y, uint32_t colour);
    void Arrow(uint8_t series, double x0, double y0, double x1, double y1, uint32_t colour);
};

// The page's values the chart reads besides the Refresh inputs.
struct SpeedChartInputs {
    int mode = -1; // feedback index
    uint32_t pole = 0;
    SpeedCurveInputs page;
    QString zeroDutyOutput;
    int highDutyModeIndex = 0;
};

// The chart inputs from the page's models.
SpeedChartInputs SpeedChartInputsFromControls(const QHash<QString, ControlState>& controls,
                                              const SpeedCurveInputs& page);

// The real line through the first and last point on Series1 (negative values drawn as 0); closed loop
// raises the left axis to the hundred above the line's end.
void PlotCurveEquation(const SpeedCurveConstants& k, int mode, const RealLine& line, SpeedChartModel& chart);
// The whole four-zone chart: the zone table's curve between LD and HD, the real line and the LD, LD Off
// and HD markers.
void PlotSpeedCurve(const SpeedCurveConstants& k, const SpeedChartInputs& in, const RealLine& line,
                    const ZoneTable& table, SpeedChartModel& chart);
// The eight-zone chart from the stored points, with its markers.
void PlotIntpolSpeedCurve(const SpeedCurveConstants& k, const SpeedChartInputs& in,
                          const std::array<uint8_t, 9>& points, const std::array<double, 9>& steps,
                          SpeedChartModel& chart);
// The chart after a Refresh: the curve when it was computed, the real line alone after a failed
// four-zone calculation, unchanged when the Refresh stopped at its checks.
void PlotRefreshResult(const SpeedCurveConstants& k, const SpeedChartInputs& in, const RefreshResult& r,
                       const ZoneTable& table, const std::array<uint8_t, 9>& points,
                       const std::array<double, 9>& steps, SpeedChartModel& chart);
// The left axis for a feedback mode: "Speed(RPM)" 0..3000 in closed loop, "Speed(Duty%)" 0..100 else.
void SetSpeedChartAxisMode(double closeCode, int mode, SpeedChartModel& chart);
