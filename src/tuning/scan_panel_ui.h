#pragma once

#include "tuning/tuning_controls_ui.h"

// The duty scan's handlers on the Speed Curve page's scan panel, and the readers of the scan log that
// the page's Import, Close2Open and CurveFitting buttons run. Without a page given, each runs on the live
// page (the tests call so).

// "Scan(ms)": starts the duty scan from LD, or stops the running scan.
void btn_g_scanClick(const SpeedCurveControls& page = SpeedCurvePage());
// Leaving the interval edit: an interval below 1000 ms (or no number) becomes "1000" after a warning.
void edit_g_interval_timeExit(const SpeedCurveControls& page = SpeedCurvePage());
// "...": chooses the scan log file.
void btn_scan_select_fileClick(const SpeedCurveControls& page = SpeedCurvePage());
// "Save Scan Log": checking it needs a chosen file, and an existing one may be overwritten.
void cbox_g_save_scan_logClick(const SpeedCurveControls& page = SpeedCurvePage());
// "Clear": clears the chosen import line and hides the right axis.
void btn_g_clearClick(const SpeedCurveControls& page = SpeedCurvePage());

// "Import": replots a scan log on the chosen import line and restores its header into the page.
void btn_g_importClick(const SpeedCurveControls& page = SpeedCurvePage());
// "Close2Open": switches to open loop and fills each point's output duty from a closed-loop scan, then
// computes and writes the new curve.
void btn_close_2_openClick(const SpeedCurveControls& page = SpeedCurvePage());
// "CurveFitting": fills each point's output duty with the duty at which the scan reached its target.
void btn_curve_fittingClick(const SpeedCurveControls& page = SpeedCurvePage());

// Connects the scan panel's buttons, check box, key filters and interval exit.
void ConnectScanPanel(const SpeedCurveControls& page);
