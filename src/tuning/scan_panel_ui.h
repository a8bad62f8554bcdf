#pragma once

class TiStart;

// The duty scan's handlers on the Speed Curve page's scan panel, and the readers of the scan log that
// the page's Import, Close2Open and CurveFitting buttons run.

// "Scan(ms)": starts the duty scan from LD, or stops the running scan.
void btn_g_scanClick();
// Leaving the interval edit: an interval below 1000 ms (or no number) becomes "1000" after a warning.
void edit_g_interval_timeExit();
// "...": chooses the scan log file.
void btn_scan_select_fileClick();
// "Save Scan Log": checking it needs a chosen file, and an existing one may be overwritten.
void cbox_g_save_scan_logClick();
// "Clear": clears the chosen import line and hides the right axis.
void btn_g_clearClick();

// "Import": replots a scan log on the chosen import line and restores its header into the page.
void btn_g_importClick();
// "Close2Open": switches to open loop and fills each point's output duty from a closed-loop scan, then
// computes and writes the new curve.
void btn_close_2_openClick();
// "CurveFitting": fills each point's output duty with the duty at which the scan reached its target.
void btn_curve_fittingClick();

// Connects the scan panel's buttons, check box, key filters and interval exit.
void ConnectScanPanel(TiStart* window);
