/*
 * Finds the tuning pages' widgets by object name and gathers the pointers in one struct per page,
 * so that other code reaches them as typed fields. The Bind functions return a fresh struct and do
 * not touch the live instances; a page becomes live when its struct is stored through the matching
 * accessor, such as SpeedCurvePage. The widgets must exist under the given root before binding.
 * The structs own nothing, so ResetTuningPages has to empty them when the window goes.
 */
#include "tuning/tuning_controls_ui.h"

#include "base/design_table_ui.h"

#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>

namespace {
// Fills a field from the control of its name; a missing control is reported.
template <class T> void Bind(const QWidget* root, T*& field, const char* name) {
    // T follows from the field's declaration, so changing a field's type also changes the widget
    // class that is looked for.
    field = Ctl<T>(root, name);
}

// Binds one point row. n counts from 1, as the object names do, not from 0 as the array that
// stores the rows.
SpeedPointRowControls BindPointRow(QWidget* root, int n) {
    SpeedPointRowControls row;
    // Puts the row number into the pattern: for n = 3, "edit_point%d_val0" becomes
    // "edit_point3_val0". Each pattern needs exactly one %d, since asprintf gets a single int.
    const auto name = [n](const char* pattern) { return QString::asprintf(pattern, n); };
    row.lbl_name = Ctl<QLabel>(root, name("lbl_point%d_name"));
    row.edit_val0 = Ctl<QLineEdit>(root, name("edit_point%d_val0"));
    row.lbl_unit0 = Ctl<QLabel>(root, name("lbl_point%d_unit0"));
    row.edit_val1 = Ctl<QLineEdit>(root, name("edit_point%d_val1"));
    row.lbl_unit1 = Ctl<QLabel>(root, name("lbl_point%d_unit1"));
    // Rows 6 to 9 have no target controls. They are not looked up, which would report them as
    // missing, and their two fields stay null, so code that walks all rows must check them.
    if (n <= kSpeedTargetRows) {
        row.lbl_target_rpm = Ctl<QLabel>(root, name("lbl_point%d_target_rpm"));
        row.edit_target_rpm = Ctl<QLineEdit>(root, name("edit_target_rpm%d"));
    }
    return row;
}

// Holds the live instances together, so that one assignment empties them. A page added here is
// covered by ResetTuningPages without further code.
struct TuningPages {
    SpeedCurveControls speedCurve;
    SpeedReadbackControls speedReadback;
    PwmPageControls pwm;
    MotionControls motion;
};

// Created at the first call and kept until the program ends, so a reference from an accessor stays
// valid when the pages are emptied or bound again; what changes is the pointers inside.
TuningPages& Pages() {
    static TuningPages pages;
    return pages;
}
} // namespace

// Called for the panel by BindSpeedCurveControls, with the same root as the rest of the page.
ScanPanelControls BindScanPanelControls(QWidget* root) {
    ScanPanelControls c;
    Bind(root, c.panel_spd_curve, "panel_spd_curve");
    Bind(root, c.tntedit_g_save_log, "tntedit_g_save_log");
    Bind(root, c.btn_scan_select_file, "btn_scan_select_file");
    Bind(root, c.btn_g_import, "btn_g_import");
    // This edit and the next are also bound by BindSpeedReadbackControls. Both structs then point
    // to the same widgets, so a rename has to be made in both places.
    Bind(root, c.edit_g_input_pwm_duty, "edit_g_input_pwm_duty");
    Bind(root, c.edit_g_control_speed_rpm, "edit_g_control_speed_rpm");
    // Looked up with FindCtl instead of Bind because some layouts lack the label and its absence
    // is no error. Users must allow for null.
    c.lbl_g_control_rpm = FindCtl<QLabel>(root, "lbl_g_control_rpm");
    Bind(root, c.btn_g_clear, "btn_g_clear");
    Bind(root, c.btn_g_scan, "btn_g_scan");
    Bind(root, c.edit_g_interval_time, "edit_g_interval_time");
    Bind(root, c.cb_g_line_select, "cb_g_line_select");
    Bind(root, c.cbox_g_save_scan_log, "cbox_g_save_scan_log");
    Bind(root, c.chart_g_speed_curve, "chart_g_speed_curve");
    return c;
}

// Binds the page with its point rows and its scan panel. The root has to contain more than the
// page itself, as the checksum label sits on another one.
SpeedCurveControls BindSpeedCurveControls(QWidget* root) {
    SpeedCurveControls c;
    c.root = root;
    Bind(root, c.cb_cOpenLoopSpeedControl, "cb_cOpenLoopSpeedControl");
    Bind(root, c.btn_close_2_open, "btn_close_2_open");
    Bind(root, c.btn_curve_fitting, "btn_curve_fitting");
    Bind(root, c.cb_vDefaultMotorPoleNum, "cb_vDefaultMotorPoleNum");
    Bind(root, c.cb_speed_curve_mode, "cb_speed_curve_mode");
    Bind(root, c.gb_spd_params, "gb_spd_params");
    Bind(root, c.btn_rpm_add, "btn_rpm_add");
    Bind(root, c.btn_rpm_sub, "btn_rpm_sub");
    Bind(root, c.edit_aLowSpeedDutyIndex, "edit_aLowSpeedDutyIndex");
    Bind(root, c.edit_aLowSpeedOffDutyIndex, "edit_aLowSpeedOffDutyIndex");
    Bind(root, c.edit_aHighSpeedDutyIndex, "edit_aHighSpeedDutyIndex");
    Bind(root, c.cb_aLowDutyMode, "cb_aLowDutyMode");
    Bind(root, c.cb_aHighDutyMode, "cb_aHighDutyMode");
    Bind(root, c.cb_aLowDutyOffMode1, "cb_aLowDutyOffMode1");
    Bind(root, c.cb_aZeroDutyMode, "cb_aZeroDutyMode");
    Bind(root, c.cb_aFullDutyMode, "cb_aFullDutyMode");
    Bind(root, c.edit_aZeroDutyOutputValue, "edit_aZeroDutyOutputValue");
    Bind(root, c.btn_spd_curve_refresh, "btn_spd_curve_refresh");
    Bind(root, c.btn_spd_curve_wr2buf, "btn_spd_curve_wr2buf");
    Bind(root, c.grid_speed_params, "grid_speed_params");
    // Row n goes to index n - 1: rows 1 to 9 fill points[0] to points[8].
    for (int n = 1; n <= kSpeedPointRows; ++n)
        c.points[size_t(n - 1)] = BindPointRow(root, n);
    c.panel = BindScanPanelControls(root);
    Bind(root, c.lbl_checksum, "lbl_checksum");
    return c;
}

// Gathers controls of two pages, the monitor group of Motion Control and the speed entry of the
// Speed Curve page, so the root must be an ancestor of both.
SpeedReadbackControls BindSpeedReadbackControls(QWidget* root) {
    SpeedReadbackControls c;
    c.root = root;
    Bind(root, c.btn_read_back_speed, "btn_read_back_speed");
    Bind(root, c.btn_read_back_speed_avg, "btn_read_back_speed_avg");
    Bind(root, c.edit_current_target_speed, "edit_current_target_speed");
    Bind(root, c.edit_error_ratio, "edit_error_ratio");
    Bind(root, c.gb_monitor, "gb_monitor");
    Bind(root, c.edit_g_input_pwm_duty, "edit_g_input_pwm_duty");
    Bind(root, c.edit_g_control_speed_rpm, "edit_g_control_speed_rpm");
    return c;
}

// Binds the waveform page, including its popup menu, which is found by object name like the other
// widgets and so has to be a descendant of the root.
PwmPageControls BindPwmPageControls(QWidget* root) {
    PwmPageControls c;
    c.root = root;
    Bind(root, c.gb_waveform, "gb_waveform");
    Bind(root, c.edit_shrink, "edit_shrink");
    Bind(root, c.chart_waveform, "chart_waveform");
    Bind(root, c.btn_pwm_refresh, "btn_pwm_refresh");
    Bind(root, c.btn_pwm_write_2_buffer, "btn_pwm_write_2_buffer");
    Bind(root, c.waveform_popup, "waveform_popup");
    return c;
}

// Binds the Motion Control page. Several lead-angle settings have both a combo and an edit, told
// apart by the cb_ and edit_ prefixes of otherwise equal names, so a mixed-up prefix asks for the
// wrong widget class.
MotionControls BindMotionControls(QWidget* root) {
    MotionControls c;
    c.root = root;
    Bind(root, c.btn_disable_all_test_mode, "btn_disable_all_test_mode");
    Bind(root, c.btn_enable_duty_test_mode, "btn_enable_duty_test_mode");
    Bind(root, c.btn_duty_mode, "btn_duty_mode");
    Bind(root, c.btn_real_time_monitor, "btn_real_time_monitor");
    Bind(root, c.edit_test_mode_duty, "edit_test_mode_duty");
    Bind(root, c.trackbar_duty, "trackbar_duty");
    Bind(root, c.gb_lead_angle, "gb_lead_angle");
    Bind(root, c.cb_aEnableAutoLeadAngle, "cb_aEnableAutoLeadAngle");
    Bind(root, c.cb_aAutoLeadAngleModeSelect, "cb_aAutoLeadAngleModeSelect");
    Bind(root, c.cb_aLeadAnglePolarity, "cb_aLeadAnglePolarity");
    Bind(root, c.cb_aAutoLeadAngleChangeMode, "cb_aAutoLeadAngleChangeMode");
    Bind(root, c.cb_aAutoLeadAngleStartSpeed, "cb_aAutoLeadAngleStartSpeed");
    Bind(root, c.cb_aAutoLeadAngleStartAngle, "cb_aAutoLeadAngleStartAngle");
    Bind(root, c.cb_aAutoLeadAngleSpeedInterval, "cb_aAutoLeadAngleSpeedInterval");
    Bind(root, c.cb_aEQMonitorSelect, "cb_aEQMonitorSelect");
    Bind(root, c.edit_aAutoLeadAngleStartSpeed, "edit_aAutoLeadAngleStartSpeed");
    Bind(root, c.edit_aAutoLeadAngleStartAngle, "edit_aAutoLeadAngleStartAngle");
    Bind(root, c.edit_aAutoLeadAngleSpeedInterval, "edit_aAutoLeadAngleSpeedInterval");
    Bind(root, c.edit_aLeadAnglePolarity, "edit_aLeadAnglePolarity");
    Bind(root, c.edit_aAutoLeadAngleChangeMode, "edit_aAutoLeadAngleChangeMode");
    Bind(root, c.lbl_aAutoLeadAngleChangeMode, "lbl_aAutoLeadAngleChangeMode");
    Bind(root, c.edit_lead_angle_max_speed, "edit_lead_angle_max_speed");
    Bind(root, c.edit_lead_angle_max_angle, "edit_lead_angle_max_angle");
    Bind(root, c.edit_lead_angle_min_speed, "edit_lead_angle_min_speed");
    Bind(root, c.edit_lead_angle_min_angle, "edit_lead_angle_min_angle");
    Bind(root, c.btn_lead_angle_calculate, "btn_lead_angle_calculate");
    Bind(root, c.btn_lead_angle_send, "btn_lead_angle_send");
    // The monitor group, the speed edit and the ratio edit are in SpeedReadbackControls as well.
    // The two buttons that read the speed are bound there and not here.
    Bind(root, c.gb_monitor, "gb_monitor");
    Bind(root, c.btn_read_back_flag, "btn_read_back_flag");
    Bind(root, c.btn_clear_error_flag, "btn_clear_error_flag");
    Bind(root, c.btn_read_back_eq, "btn_read_back_eq");
    Bind(root, c.edit_aEQMonitorValue, "edit_aEQMonitorValue");
    Bind(root, c.chkbox_eq_sign, "chkbox_eq_sign");
    Bind(root, c.btn_read_back_angle, "btn_read_back_angle");
    Bind(root, c.edit_aCurrentLeadAngleValue, "edit_aCurrentLeadAngleValue");
    Bind(root, c.edit_current_target_speed, "edit_current_target_speed");
    Bind(root, c.edit_error_ratio, "edit_error_ratio");
    return c;
}

// The position in the array is what callers go by: index 0 is the auto lead angle switch and index
// 7 the EQ select, so entries must not be reordered. The size is fixed at 8, and a dropped entry
// would compile and leave a null at the end. Before the page is bound, the pointers are null.
std::array<QComboBox*, 8> MotionControls::LeadAngleMonitorCombos() const {
    return {cb_aEnableAutoLeadAngle,        cb_aAutoLeadAngleModeSelect, cb_aLeadAnglePolarity,
            cb_aAutoLeadAngleChangeMode,    cb_aAutoLeadAngleStartSpeed, cb_aAutoLeadAngleStartAngle,
            cb_aAutoLeadAngleSpeedInterval, cb_aEQMonitorSelect};
}

// Returns the live instance itself, not a copy, so a caller can store a newly bound struct through
// it. The same goes for the three accessors below.
SpeedCurveControls& SpeedCurvePage() {
    return Pages().speedCurve;
}

// Also the default argument of the read-back handlers, evaluated at each call, so they get
// whatever is bound at that moment.
SpeedReadbackControls& SpeedReadbackPage() {
    return Pages().speedReadback;
}

PwmPageControls& PwmPage() {
    return Pages().pwm;
}

MotionControls& MotionPage() {
    return Pages().motion;
}

// Replaces the four live structs by ones with null pointers; the widgets are not deleted here.
// Copies made earlier, such as those held by the lambdas of ConnectSpeedReadback, keep their old
// pointers.
void ResetTuningPages() {
    Pages() = TuningPages{};
}
