/*
 * Builds the child controls of the main window from rows that give a kind, an object name, the
 * name of the parent, a rectangle and a caption. BuildMainWindowDesign builds the fixed table
 * first, then lets PlaceSpeedPoints generate the repeated rows of the speed points, and last
 * adjusts single controls, groups the burn radios and adds a popup menu. The steps find each
 * other's work by object name within the window, so a row renamed in the table has to be renamed
 * in the code below too. The sheets named as parents are not rows of the table.
 */
#include "definitions/main_window_design_ui.h"

#include "base/caption_text_ui.h"
#include "base/design_table_ui.h"
#include "base/main_frame_ui.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QRadioButton>

#include <deque>
#include <vector>

namespace {
// The main window's edits and combos offer no context menu; a grid whose rows overflow it scrolls. Its
// charts sit on pages the start does not show: their axes and series wait for their first show.
constexpr DesignStyle kMainWindowStyle{.contextMenus = false, .chartsOnFirstShow = true};

// Design geometry. Positions the layout recomputes are only starting points; the ones it reads and
// never sets (sizes of the fixed buttons and boxes, a few lefts) are the design's own.
const DesignRow kDesign[] = {
    // IC OTP
    {DesignKind::Group, "gb_load_parameters", "sheet_otp", 0, 0, 180, 195, "Load Parameters"},
    {DesignKind::Check, "chkbox_use_last_dir", "gb_load_parameters", 10, 20, 165, 20,
     "Use Last Folder As Default"},
    {DesignKind::Button, "btn_from_setting_file", "gb_load_parameters", 10, 50, 160, 25, "Setting File"},
    {DesignKind::Button, "btn_from_ic_buffer", "gb_load_parameters", 10, 80, 75, 25, "IC Buffer"},
    {DesignKind::Button, "btn_ic_otp", "gb_load_parameters", 95, 80, 75, 25, "IC OTP"},
    {DesignKind::Button, "btn_quadrel", "gb_load_parameters", 10, 110, 75, 25, "Quadrel"},
    {DesignKind::Button, "btn_clear", "gb_load_parameters", 10, 160, 75, 25, "Clear All"},
    {DesignKind::Group, "gb_burn_compare", "sheet_otp", 184, 0, 345, 195, "Burn and Compare"},
    {DesignKind::Label, "lbl_src", "gb_burn_compare", 10, 18, 150, 18, "Source"},
    {DesignKind::Radio, "rdo_from_file", "gb_burn_compare", 10, 38, 150, 20, "From File"},
    {DesignKind::Radio, "rdo_from_buffer", "gb_burn_compare", 10, 60, 150, 20, "From IC Buffer"},
    {DesignKind::Radio, "rdo_from_otp", "gb_burn_compare", 10, 82, 150, 20, "From IC OTP"},
    {DesignKind::Radio, "rdo_from_quadrel", "gb_burn_compare", 10, 104, 150, 20, "From Quadrel"},
    {DesignKind::Label, "lbl_tgt", "gb_burn_compare", 180, 18, 150, 18, "Target"},
    {DesignKind::Radio, "rdo_to_file", "gb_burn_compare", 180, 38, 150, 20, "To File"},
    {DesignKind::Radio, "rdo_to_buffer", "gb_burn_compare", 180, 60, 150, 20, "To IC Buffer"},
    {DesignKind::Radio, "rdo_to_otp", "gb_burn_compare", 180, 82, 150, 20, "To IC OTP"},
    {DesignKind::Radio, "rdo_to_quadrel", "gb_burn_compare", 180, 104, 150, 20, "To Quadrel"},
    {DesignKind::Radio, "rdo_to_tester", "gb_burn_compare", 180, 126, 150, 20, "To Tester", true},
    {DesignKind::Button, "btn_burn", "gb_burn_compare", 10, 160, 100, 25, "Burn"},
    {DesignKind::Button, "btn_compare", "gb_burn_compare", 180, 160, 100, 25, "Compare"},
    {DesignKind::Group, "gb_info_window", "sheet_otp", 533, 0, 690, 121, "Info Window"},
    {DesignKind::Edit, "tntedit_setting_file_name", "gb_info_window", 10, 24, 670, 22},
    {DesignKind::Label, "lbl_checksum", "gb_info_window", 10, 56, 70, 18, "CheckSum"},
    {DesignKind::Label, "lbl_files_cs", "gb_info_window", 90, 56, 80, 18, "File"},
    {DesignKind::Edit, "edit_file_cs", "gb_info_window", 90, 76, 80, 22, "", false, false, true},
    {DesignKind::Label, "lbl_buffer_cs", "gb_info_window", 180, 56, 80, 18, "Buffer"},
    {DesignKind::Edit, "edit_buffer_cs", "gb_info_window", 180, 76, 80, 22, "", false, false, true},
    {DesignKind::Label, "lbl_otp_cs", "gb_info_window", 270, 56, 80, 18, "OTP"},
    {DesignKind::Edit, "edit_otp_cs", "gb_info_window", 270, 76, 80, 22, "", false, false, true},
    {DesignKind::Label, "lbl_quadrel_cs", "gb_info_window", 360, 56, 80, 18, "Quadrel"},
    {DesignKind::Edit, "edit_quadrel_cs", "gb_info_window", 360, 76, 80, 22, "", false, false, true},
    {DesignKind::Button, "btn_option", "sheet_otp", 533, 125, 32, 32, "...", true},
    {DesignKind::Button, "btn_buzzer_off", "sheet_otp", 566, 125, 75, 32, "Buzzer Off"},
    {DesignKind::Button, "btn_pwr_off", "sheet_otp", 566, 158, 75, 32, "Power Off"},
    {DesignKind::Edit, "edit_velmora_msg", "sheet_otp", 651, 125, 562, 32},
    {DesignKind::Button, "btn_socket_sw", "sheet_otp", 533, 125, 32, 32, "SW", true},
    {DesignKind::Grid, "otp_grid", "sheet_otp", 0, 199, 529, 400, "", false, true},
    // Right of the IC-information combos (4 right of ic_info_grid, 300 wide), which share its rows.
    {DesignKind::Label, "lbl_lcm_display", "sheet_otp", 1093, 224, 135, 18, "LCM Display", true},
    {DesignKind::Panel, "panel_lcm_display", "sheet_otp", 1093, 244, 135, 44},
    {DesignKind::Memo, "memo_lcm_display", "panel_lcm_display", 0, 0, 135, 44, "", true},
    {DesignKind::Combo, "cb_lcm_display", "sheet_otp", 1093, 292, 135, 22, "", true},
    {DesignKind::Button, "btn_read_ic_info", "sheet_otp", 533, 199, 120, 25, "Read IC Info"},
    {DesignKind::Button, "btn_write_ic_info", "sheet_otp", 653, 199, 120, 25, "Write IC Info"},
    {DesignKind::Grid, "ic_info_grid", "sheet_otp", 533, 224, 250, 355, "", false, true},
    {DesignKind::Combo, "cb_otp_map_version_sel", "sheet_otp", 787, 311, 300, 22, "", true},

    // Speed Curve
    {DesignKind::Label, "lbl_cOpenLoopSpeedControl", "sheet_speed", 8, 12, 125, 20, "Speed Feedback Mode",
     false, true},
    {DesignKind::Combo, "cb_cOpenLoopSpeedControl", "sheet_speed", 143, 10, 200, 22, "", false, true},
    {DesignKind::Button, "btn_close_2_open", "sheet_speed", 352, 9, 120, 25, "Close To Open"},
    {DesignKind::Button, "btn_curve_fitting", "sheet_speed", 352, 9, 120, 25, "Curve Fitting"},
    {DesignKind::Label, "lbl_vDefaultMotorPoleNum", "sheet_speed", 8, 44, 125, 20, "Motor Pole Number", false,
     true},
    {DesignKind::Combo, "cb_vDefaultMotorPoleNum", "sheet_speed", 143, 42, 200, 22, "", false, true},
    {DesignKind::Label, "lbl_speed_curve_mode", "sheet_speed", 202, 44, 140, 20, "Speed Curve Mode", true,
     true},
    {DesignKind::Combo, "cb_speed_curve_mode", "sheet_speed", 352, 42, 120, 22, "", true, true},
    {DesignKind::Group, "gb_spd_params", "sheet_speed", 8, 72, 480, 540, "Speed Curve Parameters"},
    {DesignKind::Button, "btn_rpm_add", "gb_spd_params", 351, 16, 40, 25, "+"},
    {DesignKind::Button, "btn_rpm_sub", "gb_spd_params", 395, 16, 40, 25, "-"},
    {DesignKind::Label, "lbl_aLowSpeedDutyIndex", "gb_spd_params", 8, 0, 170, 20, "Low Speed Duty", false,
     true},
    {DesignKind::Edit, "edit_aLowSpeedDutyIndex", "gb_spd_params", 185, 0, 60, 22, "20", false, true},
    {DesignKind::Label, "lbl_aLowSpeedDutyIndex_unit", "gb_spd_params", 247, 0, 40, 20, "%", false, true},
    {DesignKind::Label, "lbl_aLowSpeedOffDutyIndex", "gb_spd_params", 8, 0, 170, 20, "Low Speed Off Duty",
     false, true},
    {DesignKind::Edit, "edit_aLowSpeedOffDutyIndex", "gb_spd_params", 185, 0, 60, 22, "15", false, true},
    {DesignKind::Label, "lbl_aLowSpeedOffDutyIndex_unit", "gb_spd_params", 247, 0, 40, 20, "%", false, true},
    {DesignKind::Label, "lbl_aHighSpeedDutyIndex", "gb_spd_params", 8, 0, 170, 20, "High Speed Duty", false,
     true},
    {DesignKind::Edit, "edit_aHighSpeedDutyIndex", "gb_spd_params", 185, 0, 60, 22, "100", false, true},
    {DesignKind::Label, "lbl_aHighSpeedDutyIndex_unit", "gb_spd_params", 247, 0, 40, 20, "%", false, true},
    {DesignKind::Label, "lbl_aLowDutyMode", "gb_spd_params", 8, 0, 170, 20, "Low Duty Mode", false, true},
    {DesignKind::Combo, "cb_aLowDutyMode", "gb_spd_params", 185, 0, 176, 22, "", false, true},
    {DesignKind::Label, "lbl_aHighDutyMode", "gb_spd_params", 8, 0, 170, 20, "High Duty Mode", false, true},
    {DesignKind::Combo, "cb_aHighDutyMode", "gb_spd_params", 185, 0, 176, 22, "", false, true},
    {DesignKind::Label, "lbl_aLowDutyOffMode1", "gb_spd_params", 8, 0, 170, 20, "Low Duty Off Mode", false,
     true},
    {DesignKind::Combo, "cb_aLowDutyOffMode1", "gb_spd_params", 185, 0, 176, 22, "", false, true},
    {DesignKind::Label, "lbl_aZeroDutyMode", "gb_spd_params", 8, 0, 170, 20, "Zero Duty Mode", true, true},
    {DesignKind::Combo, "cb_aZeroDutyMode", "gb_spd_params", 185, 0, 176, 22, "", true, true},
    {DesignKind::Label, "lbl_aFullDutyMode", "gb_spd_params", 8, 0, 170, 20, "Full Duty Mode", true, true},
    {DesignKind::Combo, "cb_aFullDutyMode", "gb_spd_params", 185, 0, 176, 22, "", true, true},
    {DesignKind::Label, "lbl_aZeroDutyOutputValue", "gb_spd_params", 8, 0, 170, 20, "Zero Duty Output", true,
     true},
    {DesignKind::Edit, "edit_aZeroDutyOutputValue", "gb_spd_params", 185, 0, 60, 22, "0", true, true},
    {DesignKind::Label, "lbl_aZeroDutyOutputValue_unit", "gb_spd_params", 247, 0, 40, 20, "%", true, true},
    {DesignKind::Button, "btn_spd_curve_refresh", "gb_spd_params", 365, 0, 108, 25, "Refresh"},
    {DesignKind::Button, "btn_spd_curve_wr2buf", "gb_spd_params", 365, 0, 108, 25, "Wr Param To Buffer"},
    {DesignKind::Grid, "grid_speed_params", "gb_spd_params", 8, 0, 337, 173, "", true},
    {DesignKind::Panel, "panel_spd_curve", "sheet_speed", 496, 10, 739, 600},
    {DesignKind::Edit, "tntedit_g_save_log", "panel_spd_curve", 10, 8, 555, 22},
    {DesignKind::Button, "btn_scan_select_file", "panel_spd_curve", 570, 8, 25, 22, "..."},
    {DesignKind::Button, "btn_g_import", "panel_spd_curve", 600, 7, 90, 25, "Import"},
    {DesignKind::Label, "lbl_g_input_pwm_setting", "panel_spd_curve", 10, 42, 124, 20, "Input PWM Duty"},
    {DesignKind::Edit, "edit_g_input_pwm_duty", "panel_spd_curve", 144, 40, 46, 22, "0"},
    {DesignKind::Label, "lbl_g_output_pwm_setting", "panel_spd_curve", 196, 42, 122, 20,
     "Control Speed(RPM)"},
    {DesignKind::Edit, "edit_g_control_speed_rpm", "panel_spd_curve", 320, 40, 48, 22, "100"},
    {DesignKind::Button, "btn_g_clear", "panel_spd_curve", 372, 39, 50, 25, "Clear"},
    {DesignKind::Button, "btn_g_scan", "panel_spd_curve", 426, 39, 70, 25, "Scan(ms)"},
    {DesignKind::Edit, "edit_g_interval_time", "panel_spd_curve", 500, 40, 45, 22, "1000"},
    {DesignKind::Combo, "cb_g_line_select", "panel_spd_curve", 549, 40, 70, 22},
    {DesignKind::Check, "cbox_g_save_scan_log", "panel_spd_curve", 623, 41, 108, 20, "Save Scan Log"},
    {DesignKind::Chart, "chart_g_speed_curve", "panel_spd_curve", 5, 70, 729, 525},

    // Output PWM and Waveform
    {DesignKind::Group, "gb_pwm", "sheet_pwm", 0, 0, 1225, 216, "Output PWM Control"},
    {DesignKind::Group, "gb_waveform", "sheet_pwm", 0, 216, 1225, 400, "Waveform Control"},
    {DesignKind::Label, "lbl_shrink", "gb_waveform", 398, 14, 60, 20, "Shrink"},
    {DesignKind::Edit, "edit_shrink", "gb_waveform", 468, 12, 50, 22, "100"},
    {DesignKind::Label, "lbl_shrink_unit", "gb_waveform", 523, 14, 20, 20, "%"},
    {DesignKind::Chart, "chart_waveform", "gb_waveform", 563, 12, 640, 320},
    {DesignKind::Button, "btn_pwm_refresh", "gb_waveform", 563, 345, 150, 25, "Refresh"},
    {DesignKind::Button, "btn_pwm_write_2_buffer", "gb_waveform", 723, 345, 150, 25, "Write To Buffer"},

    // Motion Control
    {DesignKind::Group, "gb_pi_parameter", "sheet_motion", 0, 0, 520, 191, "PI Parameter"},
    {DesignKind::Group, "gb_hall_interface", "sheet_motion", 0, 195, 520, 241, "Hall Interface"},
    {DesignKind::Group, "gb_fg_pwm_pin_setting", "sheet_motion", 0, 440, 520, 191, "FG and PWM Pin Setting"},
    {DesignKind::Group, "gb_soft_start", "sheet_motion", 0, 635, 520, 266, "Soft-Start"},
    {DesignKind::Group, "gb_test_mode", "sheet_motion", 522, 0, 703, 80, "Test Mode"},
    {DesignKind::Button, "btn_disable_all_test_mode", "gb_test_mode", 20, 18, 150, 25,
     "Disable All Test Mode"},
    {DesignKind::Button, "btn_enable_duty_test_mode", "gb_test_mode", 190, 18, 150, 25,
     "Enable Duty Test Mode"},
    {DesignKind::Button, "btn_duty_mode", "gb_test_mode", 360, 18, 150, 25, "Duty Mode", true},
    {DesignKind::Button, "btn_real_time_monitor", "gb_test_mode", 530, 18, 150, 25, "Real Time Monitor"},
    {DesignKind::Label, "lbl_test_mode_duty", "gb_test_mode", 20, 50, 100, 20, "Set Input Duty:"},
    {DesignKind::Edit, "edit_test_mode_duty", "gb_test_mode", 190, 48, 50, 22, "0"},
    {DesignKind::Label, "lbl_test_mode_percent", "gb_test_mode", 245, 50, 15, 20, "%"},
    {DesignKind::Slider, "trackbar_duty", "gb_test_mode", 265, 45, 420, 25},
    {DesignKind::Group, "gb_lead_angle", "sheet_motion", 522, 82, 703, 245, "Lead Angle"},
    {DesignKind::Label, "lbl_aEnableAutoLeadAngle", "gb_lead_angle", 10, 18, 170, 20,
     "Enable Auto Lead Angle", true},
    {DesignKind::Combo, "cb_aEnableAutoLeadAngle", "gb_lead_angle", 190, 16, 275, 22, "", true},
    {DesignKind::Label, "lbl_aAutoLeadAngleModeSelect", "gb_lead_angle", 10, 42, 170, 20, "Lead Angle Mode",
     true},
    {DesignKind::Combo, "cb_aAutoLeadAngleModeSelect", "gb_lead_angle", 190, 40, 275, 22, "", true},
    {DesignKind::Label, "lbl_aLeadAnglePolarity", "gb_lead_angle", 10, 66, 170, 20, "Lead Angle Polarity",
     true},
    {DesignKind::Combo, "cb_aLeadAnglePolarity", "gb_lead_angle", 190, 64, 275, 22, "", true},
    {DesignKind::Edit, "edit_aLeadAnglePolarity", "gb_lead_angle", 486, 64, 100, 22, "", true, false, true},
    {DesignKind::Label, "lbl_aAutoLeadAngleChangeMode", "gb_lead_angle", 10, 90, 170, 20, "Change Mode",
     true},
    {DesignKind::Combo, "cb_aAutoLeadAngleChangeMode", "gb_lead_angle", 190, 88, 275, 22, "", true},
    {DesignKind::Edit, "edit_aAutoLeadAngleChangeMode", "gb_lead_angle", 486, 88, 100, 22, "", true, false,
     true},
    {DesignKind::Label, "lbl_aAutoLeadAngleStartSpeed", "gb_lead_angle", 10, 114, 170, 20, "Start Speed",
     true},
    {DesignKind::Combo, "cb_aAutoLeadAngleStartSpeed", "gb_lead_angle", 190, 112, 275, 22, "", true},
    {DesignKind::Edit, "edit_aAutoLeadAngleStartSpeed", "gb_lead_angle", 486, 112, 100, 22, "", true, false,
     true},
    {DesignKind::Label, "lbl_aAutoLeadAngleStartAngle", "gb_lead_angle", 10, 138, 170, 20, "Start Angle",
     true},
    {DesignKind::Combo, "cb_aAutoLeadAngleStartAngle", "gb_lead_angle", 190, 136, 275, 22, "", true},
    {DesignKind::Edit, "edit_aAutoLeadAngleStartAngle", "gb_lead_angle", 486, 136, 100, 22, "", true, false,
     true},
    {DesignKind::Label, "lbl_aAutoLeadAngleSpeedInterval", "gb_lead_angle", 10, 162, 170, 20,
     "Speed Interval", true},
    {DesignKind::Combo, "cb_aAutoLeadAngleSpeedInterval", "gb_lead_angle", 190, 160, 275, 22, "", true},
    {DesignKind::Edit, "edit_aAutoLeadAngleSpeedInterval", "gb_lead_angle", 486, 160, 100, 22, "", true,
     false, true},
    {DesignKind::Label, "lbl_lead_angle_max_speed", "gb_lead_angle", 10, 191, 170, 20, "Max Speed / Angle"},
    {DesignKind::Edit, "edit_lead_angle_max_speed", "gb_lead_angle", 190, 189, 121, 22},
    {DesignKind::Label, "lbl_lead_angle_unit_0", "gb_lead_angle", 319, 189, 30, 20, "rpm"},
    {DesignKind::Edit, "edit_lead_angle_max_angle", "gb_lead_angle", 355, 189, 115, 22},
    {DesignKind::Button, "btn_lead_angle_calculate", "gb_lead_angle", 486, 185, 100, 25, "Calculate"},
    {DesignKind::Label, "lbl_lead_angle_min_speed", "gb_lead_angle", 10, 215, 170, 20, "Min Speed / Angle"},
    {DesignKind::Edit, "edit_lead_angle_min_speed", "gb_lead_angle", 190, 211, 121, 22},
    {DesignKind::Label, "lbl_lead_angle_unit_1", "gb_lead_angle", 319, 211, 30, 20, "rpm"},
    {DesignKind::Edit, "edit_lead_angle_min_angle", "gb_lead_angle", 355, 211, 115, 22},
    {DesignKind::Button, "btn_lead_angle_send", "gb_lead_angle", 486, 211, 100, 25, "Send"},
    {DesignKind::Group, "gb_monitor", "sheet_motion", 522, 329, 703, 170, "Monitor"},
    {DesignKind::Label, "lbl_aChipTempValue", "gb_monitor", 10, 20, 170, 20, "Chip Temperature", true},
    {DesignKind::Combo, "cb_aChipTempValue", "gb_monitor", 190, 18, 150, 22, "", true},
    {DesignKind::Label, "lbl_aOverCurrentFlag", "gb_monitor", 10, 44, 170, 20, "Over Current Flag"},
    {DesignKind::Combo, "cb_aOverCurrentFlag", "gb_monitor", 190, 42, 150, 22},
    {DesignKind::Label, "lbl_aUnderVoltageFlag", "gb_monitor", 10, 68, 170, 20, "Under Voltage Flag"},
    {DesignKind::Combo, "cb_aUnderVoltageFlag", "gb_monitor", 190, 66, 150, 22},
    {DesignKind::Label, "lbl_aOverVoltageFlag", "gb_monitor", 10, 92, 170, 20, "Over Voltage Flag"},
    {DesignKind::Combo, "cb_aOverVoltageFlag", "gb_monitor", 190, 90, 150, 22},
    {DesignKind::Button, "btn_read_back_flag", "gb_monitor", 400, 18, 120, 25, "Read Back Flag"},
    {DesignKind::Button, "btn_clear_error_flag", "gb_monitor", 400, 44, 120, 25, "Clear Error Flag"},
    {DesignKind::Button, "btn_read_back_speed", "gb_monitor", 530, 18, 80, 25, "Read Speed"},
    {DesignKind::Button, "btn_read_back_speed_avg", "gb_monitor", 610, 18, 80, 25, "Average"},
    {DesignKind::Label, "lbl_current_target_speed", "gb_monitor", 530, 46, 160, 20, "Current/Target Speed:"},
    {DesignKind::Edit, "edit_current_target_speed", "gb_monitor", 530, 66, 100, 22, "", false, false, true},
    {DesignKind::Edit, "edit_error_ratio", "gb_monitor", 635, 66, 45, 22, "", false, false, true},
    {DesignKind::Label, "lbl_error_ratio_unit", "gb_monitor", 684, 68, 15, 20, "%"},
    {DesignKind::Button, "btn_read_back_eq", "gb_monitor", 590, 140, 100, 22, "Read Back EQ"},
    {DesignKind::Edit, "edit_aEQMonitorValue", "gb_monitor", 590, 114, 100, 22, "", false, false, true},
    {DesignKind::Check, "chkbox_eq_sign", "gb_monitor", 10, 142, 200, 20, "Signed EQMonitor Value"},
    {DesignKind::Button, "btn_read_back_angle", "gb_monitor", 350, 140, 120, 22, "Read Back Angle"},
    {DesignKind::Edit, "edit_aCurrentLeadAngleValue", "gb_monitor", 480, 140, 100, 22, "", false, false,
     true},

    // Protection
    {DesignKind::Group, "gb_current_protect_parameter", "sheet_protection", 0, 0, 560, 291,
     "Current Protect Parameter"},
    {DesignKind::Group, "gb_tsd_protect_parameter", "sheet_protection", 0, 295, 560, 166,
     "Temp Protect Parameter"},
    {DesignKind::Group, "gb_lock_control_parameter", "sheet_protection", 0, 465, 560, 141,
     "Lock Protect Parameter"},
    {DesignKind::Group, "gb_voltage_protect_parameter", "sheet_protection", 562, 0, 663, 241,
     "Voltage Protect Parameter"},
    {DesignKind::Group, "gb_others_mode_parameter", "sheet_protection", 562, 245, 663, 380, "Others Protect"},

    // Initial SW Setting
    {DesignKind::Group, "gb_tools", "sheet_init_param", 0, 0, 400, 500, "Tools"},
    {DesignKind::Button, "btn_disable_read_protect", "gb_tools", 20, 24, 170, 25, "Disable Read Protect"},
    {DesignKind::Button, "btn_disable_i2c_interface", "gb_tools", 210, 24, 170, 25, "Disable I2C Interface"},
    {DesignKind::Button, "btn_check_otp_blank", "gb_tools", 20, 59, 170, 25, "Check OTP Blank"},
    {DesignKind::Button, "btn_disable_all_test_mode_init_sw", "gb_tools", 20, 114, 170, 25,
     "Disable All Test Mode"},
    {DesignKind::Button, "btn_enable_duty_test_mode_init_sw", "gb_tools", 20, 149, 170, 25,
     "Enable Duty Test Mode"},
    {DesignKind::Button, "btn_enable_h_bridge_test_mode", "gb_tools", 20, 184, 170, 25,
     "Enable H-Bridge Test Mode"},
    {DesignKind::Group, "gb_comm_trim", "sheet_init_param", 404, 0, 780, 400, "Comm Trim"},
    {DesignKind::Button, "btn_comm0_trim", "gb_comm_trim", 736, 12, 75, 25, "Burn"},
    {DesignKind::Button, "btn_comm1_trim", "gb_comm_trim", 736, 112, 75, 25, "Burn"},
    {DesignKind::Button, "btn_comm2_trim", "gb_comm_trim", 736, 187, 75, 25, "Burn"},
    {DesignKind::Button, "btn_comm3_trim", "gb_comm_trim", 736, 262, 75, 25, "Burn"},
    {DesignKind::Button, "btn_comm_trim_read_back_otp", "gb_comm_trim", 8, 340, 150, 25, "Read Back OTP"},

    // Production
    {DesignKind::Edit, "tntedit_production_set_file_name", "sheet_product", 8, 10, 1100, 25},
    {DesignKind::Button, "btn_mp_load_set", "sheet_product", 1118, 10, 100, 25, "Setting File"},
    {DesignKind::Button, "btn_mp_burn", "sheet_product", 8, 45, 200, 60, "BURN"},
    {DesignKind::Button, "btn_mp_set_2_quadrel", "sheet_product", 8, 115, 200, 30, "WR To Quadrel"},
    {DesignKind::Button, "bitbtn_mp_option", "sheet_product", 8, 155, 32, 32, "...", true},
    {DesignKind::Button, "btn_mp_enable_i2c", "sheet_product", 8, 370, 95, 25, "Enable I2C", true},
    {DesignKind::Button, "btn_mp_buzzer_off", "sheet_product", 113, 370, 95, 25, "Buzzr Off", true},
    {DesignKind::Button, "btn_mp_12v_on", "sheet_product", 8, 405, 95, 25, "12V On"},
    {DesignKind::Button, "btn_mp_12v_off", "sheet_product", 113, 405, 95, 25, "12V Off"},
    {DesignKind::Memo, "redit_mp_msg", "sheet_product", 216, 45, 1000, 560},
    {DesignKind::Label, "lbl_mp_lcm_display", "sheet_product", 8, 440, 200, 18, "LCM Display"},
    {DesignKind::Memo, "memo_mp_lcm_display", "sheet_product", 8, 460, 200, 44},
    {DesignKind::Combo, "cb_mp_lcm_display", "sheet_product", 8, 508, 200, 22},

    // Flash Tool
    {DesignKind::Edit, "tntedit_bin_file_name", "sheet_flash", 8, 10, 600, 25},
    {DesignKind::Label, "lbl_fw_info_data", "sheet_flash", 8, 45, 400, 20},
    {DesignKind::Label, "lbl_fw_size_data", "sheet_flash", 8, 70, 400, 20},
    {DesignKind::Label, "lbl_fw_date_data", "sheet_flash", 8, 95, 400, 20},
    {DesignKind::Label, "lbl_fw_checksum_data", "sheet_flash", 8, 120, 400, 20},

    // Register Access
    {DesignKind::Combo, "cb_register_search", "sheet_register", 5, 5, 290, 22},
    {DesignKind::Panel, "panel_register", "sheet_register", 5, 32, 290, 580},
    {DesignKind::Tree, "treeview_register", "panel_register", 0, 0, 290, 400},
    {DesignKind::Panel, "Splitter1", "panel_register", 0, 400, 290, 4},
    {DesignKind::Memo, "memo_register_info", "panel_register", 0, 404, 290, 176},

    // Self Test
    {DesignKind::Group, "gb_selftest_cmd", "sheet_selftest", 10, 5, 1225, 110, "Command Table"},
    {DesignKind::Button, "btn_dump_table", "gb_selftest_cmd", 10, 20, 140, 25, "Dump Table"},
    {DesignKind::Button, "btn_selftest_write_cmd_table", "gb_selftest_cmd", 10, 58, 140, 25,
     "Write Cmd Table"},
    {DesignKind::Combo, "cb_dump_table", "gb_selftest_cmd", 156, 22, 120, 22},
    {DesignKind::Button, "btn_selftest_result_parse", "gb_selftest_cmd", 282, 20, 120, 25, "Result Parse"},
    {DesignKind::Memo, "memo_result_table", "gb_selftest_cmd", 410, 15, 805, 90},
    {DesignKind::Button, "btn_selftest_open", "sheet_selftest", 10, 125, 80, 25, "Open XML"},
    {DesignKind::Edit, "edit_selftest_xml_filename", "sheet_selftest", 100, 127, 250, 22},
    {DesignKind::Tree, "treeview_selftest", "sheet_selftest", 10, 160, 340, 450},
    {DesignKind::Button, "btn_selftest_right", "sheet_selftest", 355, 360, 30, 25, ">"},
    {DesignKind::Button, "btn_selftest_left", "sheet_selftest", 355, 387, 30, 25, "<"},
    {DesignKind::Button, "btn_selftest_up", "sheet_selftest", 390, 127, 30, 25, "Up"},
    {DesignKind::Button, "btn_selftest_down", "sheet_selftest", 420, 127, 40, 25, "Down"},
    {DesignKind::Button, "btn_selftest_open_cqf", "sheet_selftest", 460, 127, 80, 25, "Open CQF"},
    {DesignKind::Button, "btn_selftest_save_cqf", "sheet_selftest", 540, 127, 80, 25, "Save CQF"},
    {DesignKind::Edit, "edit_selftest_cqf_filename", "sheet_selftest", 630, 129, 595, 22},
    {DesignKind::List, "listbox_selftest_cqf", "sheet_selftest", 390, 160, 230, 450},
    {DesignKind::Grid, "memory_selftest", "sheet_selftest", 625, 160, 610, 450},
};

// The burn source and target are two choices, each a group of its own.
void GroupBurnRadios(QWidget* window) {
    // Makes one exclusive choice out of the named radios. All nine have gb_burn_compare as their
    // parent, and Qt treats the radio buttons of one parent as a single choice unless a
    // QButtonGroup separates them. Without the two groups, picking a target such as rdo_to_otp
    // would clear the chosen source rdo_from_file.
    auto group = [window](std::initializer_list<const char*> names, const char* name) {
        // The window is the QObject parent of the group and deletes it with itself. The radios
        // stay children of their box, because a QButtonGroup manages checking only, not ownership
        // or layout.
        auto* buttons = new QButtonGroup(window);
        // The FindCtl tests below look for this object name, so it has to be set here, and to the
        // same text, for a second call to recognize the group.
        buttons->setObjectName(name);
        // addButton gets no id below, so Qt numbers the buttons itself with negative ids from -2
        // downwards: rdo_from_file becomes -2, rdo_from_buffer -3. The result of checkedId is
        // therefore not a position in this list; compare the checked button or its object name
        // instead.
        for (const char* n : names) {
            // A name that yields no radio is passed over, and the group is made from the others.
            // Since a group that already exists is not touched again, a radio created after this
            // call would not join it; the design table therefore has to be built first.
            if (auto* radio = Ctl<QRadioButton>(window, n))
                buttons->addButton(radio);
        }
    };
    // Each group is tested on its own, so a call that finds one of them still makes the other.
    if (!FindCtl<QButtonGroup>(window, "burn_source_group"))
        group({"rdo_from_file", "rdo_from_buffer", "rdo_from_otp", "rdo_from_quadrel"}, "burn_source_group");
    // Five choices against the four of the source, because the tester can only be a target. The
    // row of rdo_to_tester is marked hidden in the table, yet the radio belongs to the group from
    // the start, so showing it later needs no change here.
    if (!FindCtl<QButtonGroup>(window, "burn_target_group"))
        group({"rdo_to_file", "rdo_to_buffer", "rdo_to_otp", "rdo_to_quadrel", "rdo_to_tester"},
              "burn_target_group");
}

// Makes the popup menu of the window; the window owns the menu, and the menu owns its four
// actions. The actions get a caption and an object name here but no connection, and the menu is
// not opened, so code that reacts to an entry has to find the menu and its action by these names.
void BuildSheetPopup(QWidget* window) {
    // A second call leaves the existing menu and its actions as they are. Otherwise the window
    // would hold two menus under one name, and a search by name could return the one whose actions
    // nobody connected.
    if (FindCtl<QMenu>(window, "sheet_popup"))
        return;
    auto* popup = new QMenu(window);
    popup->setObjectName("sheet_popup");
    // Object name first, visible caption second. The name is the key by which an action can be
    // found again, so it has to stay the same even when the caption is reworded. The array order
    // is the order of the entries in the menu.
    const std::pair<const char*, const char*> items[] = {{"RefreshStatus1", "Refresh Status"},
                                                         {"SendToBuffer1", "Send To Buffer"},
                                                         {"SendAllToBuffer1", "Send All To Buffer"},
                                                         {"APBufferCheck1", "AP Buffer Check"}};
    // addAction returns the new action, so the object name can be set on it at once. The caption
    // goes through MarkFreeText first, the name does not: it is an identifier and has to match the
    // text used in a search exactly.
    for (const auto& [name, caption] : items)
        popup->addAction(MarkFreeText(caption))->setObjectName(name);
}

// The nine speed points: name, the speed or output value with the loop mode's unit, the input duty in
// percent, and for the first five a target speed in the column of the +/- buttons.
void PlaceSpeedPoints(QWidget* window) {
    // The rows keep plain pointers to their texts, so the formatted names need an owner that lives
    // as long as the rows are in use. A deque leaves its existing elements in place when
    // emplace_back adds another, so pointers handed out earlier stay valid while the list grows.
    // The loop stores 64 texts: eight for each of the first five points and six for each of the
    // other four.
    std::deque<QByteArray> texts; // the rows point into these until they are built
    // Formats one text with the point number, stores it and returns a pointer to the stored
    // characters. The pattern has to hold exactly one %d, as n is the only argument:
    // edit_point%d_val0 with 4 gives edit_point4_val0. Texts without a number, such as the box
    // name, are literals and need no storage.
    const auto text = [&texts](const char* pattern, int n) {
        // emplace_back returns the stored element, so constData points into the deque's copy and
        // not into the temporary of toLatin1, which is gone at the end of the statement. Latin-1
        // loses nothing here, since the patterns and the digits are plain ASCII.
        return texts.emplace_back(QString::asprintf(pattern, n).toLatin1()).constData();
    };
    // Collects the rows for a single BuildDesign call: seven for each of the first five points and
    // five for each of the other four, 55 in all.
    std::vector<DesignRow> rows;
    // The point number starts at 1 and becomes part of the object names and of the visible
    // caption: the first point is lbl_point1_name with the text Point 1. A lookup of these
    // controls has to count from 1 as well, so an array index needs 1 added.
    for (int n = 1; n <= 9; ++n) {
        // Points 1 to 3 are visible at the start and points 4 to 9 are created hidden. As their
        // controls exist from the beginning, showing a further point takes a change of visibility
        // and no new controls.
        const bool hidden = n > 3;
        // This box is a row of the fixed table, which therefore has to be built before these rows.
        // The rows below give different lefts but the same top, 0, so the points lie on one
        // another until their tops are recomputed.
        const char* box = "gb_spd_params";
        // The columns run from left to right: the name covers 8 to 78, the first edit 80 to 140,
        // its unit 142 to 182, the second edit 185 to 245 and its unit 247 to 287. The lefts 8,
        // 185 and 247 are also those of the duty rows in the fixed table, so labels, edits and
        // units line up in the box. A wider control needs the lefts to its right moved too.
        rows.push_back(
            {DesignKind::Label, text("lbl_point%d_name", n), box, 8, 0, 70, 20, text("Point %d", n), hidden});
        // Starts with an empty text, while the duty edits of the fixed table start with a number
        // such as 20. Code that converts this text has to expect an empty one until a value has
        // been filled in.
        rows.push_back({DesignKind::Edit, text("edit_point%d_val0", n), box, 80, 0, 60, 22, "", hidden});
        // The percent sign is a starting text: the unit of the first value depends on the loop
        // mode, so this label has to follow a change of mode. The unit label of the second value
        // can keep its percent sign, as that value is the input duty.
        rows.push_back({DesignKind::Label, text("lbl_point%d_unit0", n), box, 142, 0, 40, 20, "%", hidden});
        // The last digit of the name tells which value of the point is meant, not which point: 0
        // is the speed or output value, 1 the input duty. So edit_point2_val1 is the input duty of
        // point 2.
        rows.push_back({DesignKind::Edit, text("edit_point%d_val1", n), box, 185, 0, 60, 22, "", hidden});
        rows.push_back({DesignKind::Label, text("lbl_point%d_unit1", n), box, 247, 0, 40, 20, "%", hidden});
        // Points 6 to 9 end here and get no target speed. Code that walks over all nine points
        // must not count on controls such as lbl_point6_target_rpm or edit_target_rpm6.
        if (n > 5)
            continue;
        // The target pair starts hidden for each of its five points, also for the three visible
        // ones: the value passed is the constant true and not the variable hidden. The label
        // begins at 351, the left of btn_rpm_add, and the edit ends at 468, inside the box, which
        // is 480 wide.
        rows.push_back(
            {DesignKind::Label, text("lbl_point%d_target_rpm", n), box, 351, 0, 50, 20, "Target", true});
        // Here the number stands at the end of the name, edit_target_rpm3, while the label of the
        // same point has it in the middle, lbl_point3_target_rpm. One pattern with a changed
        // prefix does not find both.
        rows.push_back({DesignKind::Edit, text("edit_target_rpm%d", n), box, 408, 0, 60, 22, "", true});
    }
    // The rows are built with the same style as the fixed table, so both sets of controls follow
    // the same rules for context menus. The call has to happen inside this function, while texts
    // is still alive, because the rows point into it.
    BuildDesign(window, rows, kMainWindowStyle);
}
} // namespace

// Creates the controls in the order their dependencies ask for: the fixed table with the
// containers, then the generated speed rows inside gb_spd_params, then the steps that look
// controls up by name. The window of the frame has to hold the sheets the table names as parents,
// such as sheet_otp and sheet_speed, before this runs. The lookups here are tested for null, so
// the setup of a control that is not found is skipped without a message.
void BuildMainWindowDesign(const MainFrame& frame) {
    QWidget* window = frame.window;
    // A container stands in the table before the rows placed in it, for example panel_register
    // before treeview_register, and a new row should keep to that order. Positions count from the
    // parent's corner: btn_burn at left 10 in gb_burn_compare, itself at 184, lies at 194 on the
    // sheet.
    BuildDesign(window, kDesign, kMainWindowStyle);
    PlaceSpeedPoints(window);
    // The box is disabled but not hidden, so the user sees the option before it can be used. This
    // has to come after the table is built, since the lookup would find nothing earlier.
    if (auto* box = Ctl<QCheckBox>(window, "chkbox_use_last_dir"))
        box->setEnabled(false); // the first successful Read IC Info enables it
    // QWidget is enough as the type, because setEnabled is the one call made on it; the lookup
    // does not depend on the button class behind the row.
    if (auto* clear = Ctl<QWidget>(window, "btn_g_clear"))
        clear->setEnabled(false); // a computed speed curve enables it
    // The null test comes first, so count is not called without a combo. Entries are added only
    // while the list is empty, which keeps a second pass from adding the two names again. Green is
    // index 0 and Brown index 1, so code that works with the index depends on this order.
    if (auto* line = Ctl<QComboBox>(window, "cb_g_line_select"); line && line->count() == 0)
        line->addItems({"Green", "Brown"});
    GroupBurnRadios(window);
    // The popup needs the window and none of the controls, so this step, unlike the grouping of
    // the radios, does not depend on the table having been built.
    BuildSheetPopup(window);
}
