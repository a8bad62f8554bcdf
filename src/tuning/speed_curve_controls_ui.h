#pragma once

#include "parameters/def_default_writers.h"
#include "tuning/tuning_controls_ui.h"

// The Speed Curve page's own controls: point rows, mode combos, key filters, the zero-duty output.
// Without a page given, each runs on the live page (the hooks of lower folders and the tests call so).

// Enables or disables "+" and "-" and hides the buttons, rows and target entries the model does not use.
void UpdateSpeedPointButtons(const SpeedCurveControls& page = SpeedCurvePage());
// The default values of points 1 and 2 for the feedback mode.
void SetDefaultSpeedPoints(const SpeedCurveControls& page = SpeedCurvePage());
// Captions, units and chart axis for a feedback mode; ends with SetDefaultCurvePoints.
void SetSpeedCurveAxisMode(int mode, const SpeedCurveControls& page = SpeedCurvePage());
// The eight-zone layout of the nine point rows when the model and modes ask for it, else two
// editable rows.
void SetDefaultCurvePoints(const SpeedCurveControls& page = SpeedCurvePage());
// Back to two point rows with editable input duties.
void UnlockSpeedPointEdits(const SpeedCurveControls& page = SpeedCurvePage());

void btn_rpm_addClick(const SpeedCurveControls& page = SpeedCurvePage());
void btn_rpm_subClick(const SpeedCurveControls& page = SpeedCurvePage());
// The curve mode: lays the rows out for it and writes aSpeedCurveMode at once.
void cb_speed_curve_modeChange(const SpeedCurveControls& page = SpeedCurvePage());
// The zero-duty mode: a "Max" mode enables the zero-duty output edit.
void cb_aZeroDutyModeChange(const SpeedCurveControls& page = SpeedCurvePage());
// Leaving the zero-duty output edit: a value above 100 or no number becomes "0" after a warning.
void edit_aZeroDutyOutputValueExit(const SpeedCurveControls& page = SpeedCurvePage());

// Connects the page's buttons, combos, edits and key filters to their handlers.
void ConnectSpeedCurvePage(const SpeedCurveControls& page);

// The Speed Curve and Output PWM page handlers that the NORMAL default writers run.
NormalDefaultsHooks SpeedPageDefaultsHooks(const SpeedCurveControls& page = SpeedCurvePage());
