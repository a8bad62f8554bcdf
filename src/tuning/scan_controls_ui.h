#pragma once

#include "tuning/tuning_controls_ui.h"

// Enables or disables the duty-scan controls of the Speed Curve page; enabling also ends the monitor log.
// Without a page given, it runs on the live page (the job ticker calls so).
void EnableScanControls(bool enable, const SpeedCurveControls& page = SpeedCurvePage());
