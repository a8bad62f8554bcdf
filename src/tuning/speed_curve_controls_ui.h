#pragma once

class TiStart;

// The Speed Curve page's own controls: point rows, mode combos, key filters, the zero-duty output.

// Enables or disables "+" and "-" and hides the buttons, rows and target entries the model does not use.
void UpdateSpeedPointButtons();
// The default values of points 1 and 2 for the feedback mode.
void SetDefaultSpeedPoints();
// Captions, units and chart axis for a feedback mode; ends with SetDefaultCurvePoints.
void SetSpeedCurveAxisMode(int mode);
// The eight-zone layout of the nine point rows when the model and modes ask for it, else two
// editable rows.
void SetDefaultCurvePoints();
// Back to two point rows with editable input duties.
void UnlockSpeedPointEdits();

void btn_rpm_addClick();
void btn_rpm_subClick();
// The curve mode: lays the rows out for it and writes aSpeedCurveMode at once.
void cb_speed_curve_modeChange();
// Leaving the zero-duty output edit: a value above 100 or no number becomes "0" after a warning.
void edit_aZeroDutyOutputValueExit();

// Connects the page's buttons, combos, edits and key filters to their handlers.
void ConnectSpeedCurvePage(TiStart* window);
