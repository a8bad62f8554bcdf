#pragma once

#include "tuning/pwm_page_ui.h"
#include "tuning/speed_curve_controls_ui.h"
#include "tuning/speed_curve_ui.h"

class QAction;

// Output PWM handlers whose real bodies are not in the program yet.

class TiRealMonitor;
// Captions and lays out the monitor's speed-change controls for a loop mode.
void ApplyLoopModeToMonitor(TiRealMonitor* monitor, int loopMode);

// Motion Control "Read Back EQ" and "Read Back Flag".
void btn_read_back_eqClick();
void btn_read_back_flagClick();
