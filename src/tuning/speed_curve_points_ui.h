#pragma once

#include "tuning/tuning_controls_ui.h"

// Makes Tuning().SpeedPoints follow the page's point and duty-limit edits: every change of their texts,
// typed or set from code, and every row shown or hidden. Refresh, Write and the burn's curve check then
// read what the user sees, whether or not a Refresh took it since.
void TrackSpeedCurvePoints(const SpeedCurveControls& page);
