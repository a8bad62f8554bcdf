#include "tuning/duty_scan.h"

#include "base/device_operation.h"
#include "base/program_log.h"
#include "base/stopwatch.h"
#include "base/text_utils.h"
#include "chip/chip_probes.h"
#include "chip/speed_command.h"
#include "tuning/speed_readback.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kReadingsPerStep = 20;
// The spike filter discards at most this many readings in a row.
constexpr uint8_t kSpikeReadings = 3;

uint8_t ScanSeries(const DutyScanState& state) {
    return state.Line == 0 ? 8 : 9;
}

// A speed reading of the scan; -1 when it failed, or when the adapter is not the one the scan started on,
// before the reading or after it.
double ScanReading(const DutyScanState& state, bool pwmMode, const SpeedScale& scale) {
    if (state.Adapter.Changed())
        return -1;
    const double reading = SpeedCommand(pwmMode ? 1 : 2, 0, scale);
    return state.Adapter.Changed() ? -1 : reading;
}

// A failed reading ends the scan with its warning.
ScanStepOutcome ReadingFailed(DutyScanState& state, ScanStepOutcome& out) {
    out.jobEnds = true;
    state.Started = false;
    out.continueTick = false;
    out.warningKey = "scan_read_pwm_fail";
    return out;
}

} // namespace

int32_t ScanSubInterval(int32_t intervalMs) {
    return intervalMs / int32_t(kReadingsPerStep);
}

double CommandedScanDuty(double duty) {
    return std::min(duty, 100.0);
}

bool SendSpeedStep(double duty, bool pwmMode, TestDutyOwner& testDuty) {
    const double commanded = CommandedScanDuty(duty);
    const double r = pwmMode ? SpeedCommand(0, commanded * 10, {}) : SpeedCommand(5, commanded, {});
    if (r == -1)
        return false;
    testDuty.Set(commanded, TestDutySender::DutyScan);
    return true;
}

double ScanAxisMax(uint32_t average, double rightMax) {
    if (average * 1.1 > rightMax)
        return 100 * std::trunc(average / 100.0 + 0.5) + 100;
    return rightMax;
}

namespace {
// The test modes and LD reach one chip: an adapter removed or arriving between them fails the rest.
QString StartScanOnChip(const ScanStart& start, DutyScanState& state, TestDutyOwner& testDuty) {
    const DeviceOperation starting;
    state.Adapter.Begin();
    if (!IsGood(DisableAllTestModes()))
        return "btn_disable_all_test_mode_ng";
    if (!IsGood(EnableDutyTestMode()))
        return "btn_enable_duty_test_mode_ng";
    if (!SendSpeedStep(start.ld, start.pwmMode, testDuty))
        return "cbo_change_command_fail";
    return {};
}
} // namespace

QString StartDutyScan(const ScanStart& start, DutyScanState& state, TestDutyOwner& testDuty) {
    if (const QString failed = StartScanOnChip(start, state, testDuty); !failed.isEmpty())
        return failed;
    state.Duty = start.ld;
    state.Started = true;
    state.SubInterval = ScanSubInterval(start.intervalMs);
    state.Count = 0;
    state.Sum = 0;
    state.PrevReading = 0;
    state.Discarded = 0;
    state.Line = start.line;
    state.LogFlag = start.log ? 1 : 0;
    state.LogFile = start.logFile;
    StopwatchStart(state.Stopwatch);
    if (state.LogFlag != 0)
        for (const QString& line : ScanLogHeaderLines(start.header))
            if (!IsGood(AppendToLogOrStop(state.LogFile, line)))
                state.LogFlag = 0;
    return {};
}

ScanStepOutcome RunDutyScanStep(DutyScanState& state, bool pwmMode, SpeedChartModel& chart,
                                const SpeedScale& scale, TestDutyOwner& testDuty) {
    ScanStepOutcome out;
    if (!state.Started || StopwatchElapsed(state.Stopwatch) < uint32_t(state.SubInterval))
        return out;
    ++state.Count;
    const double reading = ScanReading(state, pwmMode, scale);
    // A spike is one reading or a few; a speed that stays above twice the last kept reading is the
    // motor's own (a low reading while it spins up), and is kept, or the scan would never move on.
    if (state.PrevReading != 0 && reading > state.PrevReading * 2 && state.Discarded < kSpikeReadings) {
        ++state.Discarded;
        LogLine(CFormat("Abort RPM==>>RetRPM=%f, preRPM*2=%f", reading, state.PrevReading * 2));
        --state.Count;
        StopwatchStart(state.Stopwatch);
        out.continueTick = false;
        return out;
    }
    state.Discarded = 0;
    state.PrevReading = reading;
    if (reading == -1)
        return ReadingFailed(state, out);
    // A device reading is outside input: the sum is kept within its 32 bits.
    state.Sum = uint32_t(std::clamp(std::trunc(double(state.Sum) + reading), 0.0, 4294967295.0));
    if (state.Count >= kReadingsPerStep) {
        const uint32_t average = state.Sum / kReadingsPerStep;
        chart.right.max = ScanAxisMax(average, chart.right.max);
        const uint8_t series = ScanSeries(state);
        chart.Add(series, std::trunc(state.Duty), average, chart.colours[series]);
        LogLine("dNextSpeed=" + QString::number(std::trunc(state.Duty), 'f', 0) + "," +
                "RPM=" + GeneralFloatText(average));
        out.stepDone = true;
        if (state.LogFlag != 0) {
            const double outputDuty = SpeedCommand(4, 0, scale);
            if (state.Adapter.Changed())
                return ReadingFailed(state, out);
            if (!IsGood(AppendToLogOrStop(state.LogFile, ScanDataLineText(state.Duty, average, outputDuty))))
                state.LogFlag = 0;
        }
        state.Duty += 1;
        if (state.Adapter.Changed()) {
            return ReadingFailed(state, out);
        } else if (std::trunc(state.Duty) > 100) {
            LogLine("SendStop");
            LogIfFailed(SuccessIf(SendSpeedStep(0, pwmMode, testDuty)), Step::SendSpeedStep);
            out.jobEnds = true;
            state.Started = false;
        } else if (!SendSpeedStep(state.Duty, pwmMode, testDuty)) {
            out.jobEnds = true;
            state.Started = false;
            out.continueTick = false;
            out.warningKey = "cbo_change_command_fail";
            return out;
        } else {
            state.Sum = 0;
            state.Count = 0;
        }
    }
    StopwatchStart(state.Stopwatch);
    return out;
}
