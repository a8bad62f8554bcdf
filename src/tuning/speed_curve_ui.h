#pragma once

// Speed Curve "Refresh": computes the curve from the page's points into the zone result table (or the
// eight-zone points) and marks it ready for one write.
void btn_spd_curve_refreshClick();
// Speed Curve "Wr Param To Buffer".
void btn_spd_curve_wr2bufClick();
// Whether a computed curve exists; warns on the Speed Curve page when none does.
bool HasSpeedCurvePoints();
