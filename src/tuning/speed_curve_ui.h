#pragma once

#include "tuning/tuning_controls_ui.h"

// Speed Curve "Refresh": computes the curve from the page's points into the zone result table (or the
// eight-zone points) and marks it ready for one write.
void btn_spd_curve_refreshClick(const SpeedCurveControls& page = SpeedCurvePage());
// Speed Curve "Wr Param To Buffer". False when the write ran and a step of it failed: a guarded write (its
// box) or one the write goes on after (logged, no box). True when it went through, or when there was
// nothing to write (no curve, no Refresh since the last write; the checks warn on their own).
bool btn_spd_curve_wr2bufClick(const SpeedCurveControls& page = SpeedCurvePage());
// Whether a computed curve exists; warns on the Speed Curve page when none does.
bool HasSpeedCurvePoints();
