#pragma once

#include "chip/speed_command.h"
#include "tuning/duty_test_mode.h"
#include "tuning/job_adapter.h"
#include "tuning/scan_log.h"
#include "tuning/speed_chart.h"

#include <QString>

#include <cstdint>

// The duty scan: from LD upward in 1 % steps, 20 speed readings per step, each step's average drawn on
// the speed chart and, when asked, written to the scan log.
struct DutyScanState {
    uint32_t Stopwatch = 0;
    int32_t SubInterval = 50; // ms between readings: the interval / 20
    uint32_t Count = 0;       // readings of the current step
    uint32_t Sum = 0;
    bool Started = false;     // set by a start; a job bit without one takes no readings
    double PrevReading = 0.0; // 0 = none yet
    uint8_t Discarded = 0;    // readings the spike filter discarded in a row
    uint8_t Line = 0;         // 0 draws on Series8, else Series9
    double Duty = 0.0;        // the current step's own duty, which the scan button's caption blinks
    // The scan's own log, apart from the monitor's, so that sampling started meanwhile cannot redirect it.
    uint8_t LogFlag = 0;
    QString LogFile;
    JobAdapter Adapter; // the adapter the scan started on
};

// The reading interval of an interval in ms.
int32_t ScanSubInterval(int32_t intervalMs);
// The duty sent for a step: the chip's input duty and the adapter's PWM hold at most 100 %.
double CommandedScanDuty(double duty);
// Commands one input duty: the adapter's PWM output in PWM mode, else the chip's input-duty register. A
// duty sent is the test duty the motor took: testDuty records it, so that the test-duty controls follow.
bool SendSpeedStep(double duty, bool pwmMode, TestDutyOwner& testDuty);

// The right axis maximum after a step's average: raised to the hundred above it (plus 100) when the
// average with a tenth of headroom no longer fits, else unchanged.
double ScanAxisMax(uint32_t average, double rightMax);

struct ScanStart {
    double ld = 0;
    bool pwmMode = false;
    int32_t intervalMs = 1000;
    uint8_t line = 0;
    bool log = false;
    QString logFile;
    ScanLogHeader header;
};

// The device part of the start: test modes off, duty test mode on, LD sent, as one device operation. The
// warning key of the failing step, or empty when the scan may run; on success the state is set and the
// header written. LD, once sent, is recorded in testDuty.
QString StartDutyScan(const ScanStart& start, DutyScanState& state, TestDutyOwner& testDuty);

struct ScanStepOutcome {
    bool continueTick = true; // false ends the whole tick
    bool stepDone = false;    // a point was added: the chart is to be repainted
    bool jobEnds = false;     // the scan is over: the caller clears the job mask
    QString warningKey;       // a warning to show
};

// One tick of the scan job: reads the speed the way pwmMode says, and adds each step's average to
// chart. Once the adapter is another than the scan started on, the reading counts as failed and the
// scan ends: nothing of another chip is drawn, logged or commanded as the scan's next step. Each duty
// sent (the next step's, the stop at the end) is recorded in testDuty.
ScanStepOutcome RunDutyScanStep(DutyScanState& state, bool pwmMode, SpeedChartModel& chart,
                                const SpeedScale& scale, TestDutyOwner& testDuty);
