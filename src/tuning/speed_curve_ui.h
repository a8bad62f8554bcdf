#pragma once

#include "tuning/tuning_controls_ui.h"

// Speed Curve "Refresh": computes the curve from the page's points into the zone result table (or the
// eight-zone points) and marks it ready for one write.
void btn_spd_curve_refreshClick(const SpeedCurveControls& page = SpeedCurvePage());
// Speed Curve "Wr Param To Buffer". True when the curve was written and every step of the write went
// through, those whose failure the write goes on after included (they are logged, with no box).
bool btn_spd_curve_wr2bufClick(const SpeedCurveControls& page = SpeedCurvePage());
// Whether a computed curve exists; warns on the Speed Curve page when none does.
bool HasSpeedCurvePoints();
