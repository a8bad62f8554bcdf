#pragma once

#include "definitions/string_grid_model.h"
#include "tuning/duty_scan.h"
#include "tuning/duty_test_mode.h"
#include "tuning/monitor_sampling.h"
#include "tuning/speed_change_test.h"
#include "tuning/speed_chart.h"
#include "tuning/speed_curve_points.h"
#include "tuning/speed_readback.h"
#include "tuning/waveform.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class BGThread;

// Program-wide state of motor tuning and the job ticker.
struct TuningState {
    BGThread* Thread = nullptr; // owned by the main window
    uint8_t JobMask = 0;
    uint32_t CaptionStopwatch = 0;
    uint8_t FeedbackModeBusy = 0;
    uint8_t WritingSpeedCurve = 0;
    uint8_t SpeedCurveUnsent = 0;
    uint8_t WaveformUnsent = 0;
    uint8_t WaveformRefreshed = 0; // Refresh ran since the last Write To Buffer: a write may follow
    // The type and points the last Write To Buffer sent; nothing once another writer may have changed them.
    std::optional<std::array<uint8_t, kWaveformPoints + 1>> WaveformSent;
    uint8_t PwmModeFlag = 0;
    // The test duty the motor took last, from whichever control or job sent it (the Motion Control page's
    // edit or track bar, the monitor's duty A, the speed-change test, the duty scan): what every test-duty
    // control shows. One object for the program's life, so that the controls stay attached to it.
    std::shared_ptr<TestDutyOwner> TestDuty = std::make_shared<TestDutyOwner>();
    uint8_t MonitorLogFlag = 0;
    uint8_t Close2OpenRunning = 0; // set while Close2Open runs the feedback-mode change
    // The Speed Curve page's points and duty limits as its edits show them, kept as the user types.
    SpeedCurvePoints SpeedPoints;
    std::array<uint8_t, 9> AsicPoints{};
    // The Speed Curve page's hidden parameter grid (label, value); the page's grid shows it.
    std::shared_ptr<StringGridModel> grid_speed_params = std::make_shared<StringGridModel>(2, 8);
    std::array<double, 9> ZoneStepTable{}; // entry k: unrounded step of zone k (1..8)
    AverageSpeedState AverageSpeed;
    SpeedChartModel SpeedChart; // what chart_g_speed_curve shows
    WaveformDrawing Waveform;   // what chart_waveform shows
    MonitorState Monitor;       // the real-time monitor window
    DutyScanState DutyScan;
    SpeedChangeState SpeedChange; // the monitor window's speed-change test

    // Start values, the test-duty owner kept (its value forgotten).
    void Reset();
};

TuningState& Tuning();
void ResetTuningState();
