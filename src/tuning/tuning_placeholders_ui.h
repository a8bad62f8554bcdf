#pragma once

#include "tuning/motion_ui.h"
#include "tuning/pwm_page_ui.h"
#include "tuning/speed_curve_controls_ui.h"
#include "tuning/speed_curve_ui.h"

class QAction;

class TiRealMonitor;
// Captions and lays out the monitor's speed-change controls for a loop mode.
void ApplyLoopModeToMonitor(TiRealMonitor* monitor, int loopMode);
