#pragma once

#include "chip/speed_command.h"
#include "tuning/job_adapter.h"

#include <QPointF>
#include <QString>

#include <cstdint>
#include <deque>
#include <optional>

// A chart's fixed axis ranges; the sampling moves them, the monitor window draws them.
struct MonitorAxes {
    double xMin = 0, xMax = 600;
    double yMin = 0, yMax = 0;
};

// The two measuring cursors: the X of each vertical line, when drawn.
struct MonitorCursors {
    std::optional<int> a, b;
};

// The real-time monitor's sampling state and the samples its charts show. The point stores hold only
// the visible window (the first point goes as the X axis scrolls), so they never grow past 601.
struct MonitorState {
    // Set by the window's start: the job bit alone (set by another path) samples nothing.
    uint8_t Running = 0;
    uint32_t Stopwatch = 0;    // restarted at the end of every sample
    uint32_t Period = 50;      // ms, at least 50
    uint32_t XCounter = 0;     // X of the next plotted sample
    uint32_t LogTicks = 0;     // sampling ticks since the logged start
    uint32_t LastWorkTime = 0; // ms the previous sample's work took, kept between runs
    // The monitor's own log switch and files: the duty scan keeps its own, so neither stops the other's.
    uint8_t LogFlag = 0;
    QString SpeedLogName;
    QString EqLogName;
    // The EQ display mode, taken from the main window when sampling starts.
    bool EqSigned = false;
    bool EqPercent = false;
    std::deque<QPointF> Speed;
    std::deque<QPointF> Eq;
    MonitorAxes SpeedAxes{0, 600, 0, 2400};
    MonitorAxes EqAxes{0, 600, 0, 100};
    MonitorCursors Cursors;
    uint64_t Revision = 0; // changes whenever what the charts show changes
    JobAdapter Adapter;    // the adapter sampling started on: another one's samples are none of this run's
};

// Empties both charts and sets their start ranges (the EQ axis by the signed display).
void ResetMonitorCharts(MonitorState& m, bool eqSigned);

// A sample is due when the stopwatch shows at least the period less the previous sample's work.
bool MonitorSampleDue(const MonitorState& m, uint32_t elapsed);
// The ticker's wait while sampling is its only job: until the next sample is due, 1 to 500 ms. No
// caption blinks then, so nothing else needs an earlier tick.
int SamplingTickGap(const MonitorState& m, uint32_t elapsed);

enum class MonitorSampleResult : uint8_t {
    Sampled,
    Skipped,     // PWM reading of ten times the axis maximum or more: retried at the next pass
    SpeedFailed, // the speed reading failed
    EqFailed,    // the EQ register read failed
};

// One sample: the speed (adapter in PWM mode, else chip) and, outside PWM mode, the EQ monitor value,
// plotted, rescaled and logged. The caller checks the tick rule first.
MonitorSampleResult TakeMonitorSample(MonitorState& m, bool pwmMode, const SpeedScale& scale);

// The plotted EQ value of the monitor register's low byte and the axis change it makes.
int EqPlotValue(uint8_t raw, bool eqSigned, bool percent);
void RescaleEqAxis(MonitorAxes& axes, int value, bool eqSigned, bool percent);
// The speed axis after a reading.
void RescaleSpeedAxis(MonitorAxes& axes, double rpm);

// A log data line: time and value, ten characters each, five tabs apart.
QString MonitorDataLine(uint32_t ms, int value);

// Cursor moves by the arrow buttons on the speed chart's bottom axis.
int CursorLeftOf(int x, const MonitorAxes& axes);
int CursorRightOf(int x, bool cursorA, const MonitorAxes& axes);
// The time between the cursors in ms, when both are drawn.
std::optional<int64_t> MeasuredTime(const MonitorCursors& cursors, int periodMs);
