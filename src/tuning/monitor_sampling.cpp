/*
 * Takes the real-time monitor's samples and keeps the chart axes, log lines and cursor arithmetic
 * that go with them. The caller asks whether a sample is due, then has one taken, which reads the
 * chip or adapter, rescales the axis, scrolls the full window, appends the point and logs it. All
 * of this works on one caller-owned MonitorState, whose Revision rises when points or axes change.
 */
#include "tuning/monitor_sampling.h"

#include "base/program_log.h"
#include "base/stopwatch.h"
#include "base/text_utils.h"
#include "chip/speed_command.h"
#include "definitions/element_records.h"
#include "device/register_access.h"
#include "tuning/speed_readback.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// r rounded half up to whole hundreds after the 25 % headroom.
double HeadroomMax(double value) {
    // 2000 gives 2500; 1930 gives 2412.5, which rounds to 2400.
    return std::trunc(value * 1.25 * 0.01 + 0.5) * 100;
}

void ScrollWhenFull(std::deque<QPointF>& points, MonitorAxes& axes, uint32_t xCounter) {
    // Runs before the new point is appended: X 0 to 600 fit, and at 601 the point at 0 goes and
    // the axis becomes 1 to 601.
    if (xCounter <= axes.xMax || points.empty())
        return;
    points.pop_front();
    axes.xMin = points.empty() ? xCounter : std::trunc(points.front().x());
    axes.xMax = xCounter;
}

// A failed write stops that log with its warning; the sampling goes on.
void AppendIfReadable(QString& path, const QString& line) {
    if (!path.isEmpty() && FileIsReadable(path))
        (void)AppendToLogOrStop(path, line);
}
} // namespace

// XCounter and LogTicks stay as they are, so a run that starts at the left edge needs XCounter
// zeroed too.
void ResetMonitorCharts(MonitorState& m, bool eqSigned) {
    m.Speed.clear();
    m.Eq.clear();
    m.SpeedAxes = {0, 600, 0, 2400};
    m.EqAxes = eqSigned ? MonitorAxes{0, 600, -150, 150} : MonitorAxes{0, 600, 0, 100};
    m.EqSigned = eqSigned;
    ++m.Revision;
}

bool MonitorSampleDue(const MonitorState& m, uint32_t elapsed) {
    // The subtraction is unsigned and relies on LastWorkTime not exceeding Period. With 50 and 12,
    // a sample is due at 38 ms.
    return elapsed >= m.Period - m.LastWorkTime;
}

int SamplingTickGap(const MonitorState& m, uint32_t elapsed) {
    // Signed, because an overdue sample gives a negative wait: 50 - 12 - 45 is -7, clamped to 1.
    const int64_t due = int64_t(m.Period) - m.LastWorkTime - elapsed;
    return int(std::clamp<int64_t>(due, 1, 500));
}

int EqPlotValue(uint8_t raw, bool eqSigned, bool percent) {
    // Signed display reads the byte as two's complement: 0xF6 is -10, not 246.
    const int value = eqSigned ? static_cast<int8_t>(raw) : raw;
    if (!percent)
        return value;
    // Integer division truncates toward zero: -128 and -127 both give -100.
    return value * 100 / 127;
}

void RescaleEqAxis(MonitorAxes& axes, int value, bool eqSigned, bool percent) {
    if (!eqSigned)
        axes.yMin = 0;
    if (percent) {
        axes.yMax = 105;
        return;
    }
    if (value >= axes.yMax)
        axes.yMax = HeadroomMax(value);
    if (eqSigned && value <= axes.yMin)
        axes.yMin = -128;
}

void RescaleSpeedAxis(MonitorAxes& axes, double rpm) {
    // The top moves before the curve reaches it: at 2400, a reading of 2182 raises it to 2700.
    if (std::trunc(rpm * 1.1) >= axes.yMax)
        axes.yMax = HeadroomMax(rpm);
    const auto whole = static_cast<int64_t>(std::trunc(rpm));
    if (whole <= axes.yMin)
        axes.yMin = static_cast<double>(whole / 120 * 100);
}

QString MonitorDataLine(uint32_t ms, int value) {
    return QString::asprintf("%010d\t\t\t\t\t%010d", static_cast<int>(ms), value);
}

MonitorSampleResult TakeMonitorSample(MonitorState& m, bool pwmMode, const SpeedScale& scale) {
    uint32_t work = 0;
    StopwatchStart(work);
    ++m.LogTicks;
    // Nominal time, not measured; failed and skipped attempts also advance the tick.
    const uint32_t t = m.LogTicks * m.Period;

    // A speed from another adapter than sampling started on would continue this chip's curve: it counts
    // as a failed reading, whether the adapter changed before the sample or during it.
    if (m.Adapter.Changed())
        return MonitorSampleResult::SpeedFailed;
    const double r = SpeedCommand(pwmMode ? 1 : 2, 0, scale);
    // Returning here leaves Stopwatch and XCounter untouched, so the sample stays due.
    if (r == -1 || m.Adapter.Changed())
        return MonitorSampleResult::SpeedFailed;
    if (pwmMode && r >= 10 * m.SpeedAxes.yMax) {
        LogLine("Not Reasonable, Skip");
        return MonitorSampleResult::Skipped;
    }
    RescaleSpeedAxis(m.SpeedAxes, r);
    ScrollWhenFull(m.Speed, m.SpeedAxes, m.XCounter);
    m.Speed.emplace_back(m.XCounter, r);
    LogLine("dCurrentRPM" + GeneralFloatText(r));
    if (m.LogFlag == 1 && !m.SpeedLogName.isEmpty() && FileIsReadable(m.SpeedLogName)) {
        const QString line = MonitorDataLine(t, static_cast<int>(std::trunc(r)));
        LogLine(line);
        (void)AppendToLogOrStop(m.SpeedLogName, line);
    }

    if (!pwmMode) {
        uint8_t bytes[255] = {};
        if (!IsGood(ReadRegister(Element("aEQMonitorValue"), bytes)) || m.Adapter.Changed()) {
            // The speed point is already stored, so the charts must redraw despite the failure.
            ++m.Revision;
            return MonitorSampleResult::EqFailed;
        }
        const int v = EqPlotValue(bytes[0], m.EqSigned, m.EqPercent);
        RescaleEqAxis(m.EqAxes, v, m.EqSigned, m.EqPercent);
        ScrollWhenFull(m.Eq, m.EqAxes, m.XCounter);
        m.Eq.emplace_back(m.XCounter, v);
        if (m.LogFlag == 1)
            AppendIfReadable(m.EqLogName, MonitorDataLine(t, v));
    }

    m.LastWorkTime = StopwatchElapsed(work);
    // Keeps the due check's subtraction from wrapping.
    if (m.LastWorkTime > m.Period)
        m.LastWorkTime = 0;
    ++m.XCounter;
    LogLine("iXCounter==" + QString::number(m.XCounter));
    // Restarted after the work, which is why the next wait is shortened by it.
    StopwatchStart(m.Stopwatch);
    ++m.Revision;
    return MonitorSampleResult::Sampled;
}

int CursorLeftOf(int x, const MonitorAxes& axes) {
    return std::max(static_cast<int>(std::trunc(axes.xMin)), x - 1);
}

int CursorRightOf(int x, bool cursorA, const MonitorAxes& axes) {
    // With xMax 600, 598 moves to 599; from 599, cursor A wraps to the left end and B goes to 600.
    if (x + 1 < axes.xMax)
        return x + 1;
    return static_cast<int>(std::trunc(cursorA ? axes.xMin : axes.xMax));
}

std::optional<int64_t> MeasuredTime(const MonitorCursors& cursors, int periodMs) {
    if (!cursors.a || !cursors.b)
        return std::nullopt;
    // Cursor order does not matter: 20 and 120 at 50 ms give 5000 either way.
    return std::llabs(int64_t(*cursors.b) - int64_t(*cursors.a)) * periodMs;
}
