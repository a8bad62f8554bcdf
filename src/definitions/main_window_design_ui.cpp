#include "definitions/main_window_design_ui.h"

#include "app/main_window_form.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QValueAxis>

namespace {
enum class Kind {
    Label,
    Button,
    Edit,
    Combo,
    Check,
    Radio,
    Group,
    Grid,
    Chart,
    Panel,
    Memo,
    Tree,
    List,
    Slider
};

struct Design {
    Kind kind;
    const char* name;
    const char* parent;
    int x, y, w, h;
    const char* caption = "";
    bool hidden = false;
    bool adopt = false; // an existing control is moved into this parent and given this geometry
};

// Design geometry. Positions the layout recomputes are only starting points; the ones it reads and
// never sets (sizes of the fixed buttons and boxes, a few lefts) are the design's own.
const Design kDesign[] = {
    // IC OTP
    {Kind::Group, "gb_load_parameters", "sheet_otp", 0, 0, 180, 195, "Load Parameters"},
    {Kind::Check, "chkbox_use_last_dir", "gb_load_parameters", 10, 20, 165, 20, "Use Last Folder As Default"},
    {Kind::Button, "btn_clear", "gb_load_parameters", 10, 160, 75, 25, "Clear"},
    {Kind::Group, "gb_burn_compare", "sheet_otp", 184, 0, 345, 195, "Burn / Compare"},
    {Kind::Radio, "rdo_from_file", "gb_burn_compare", 10, 20, 150, 20, "From File"},
    {Kind::Radio, "rdo_from_buffer", "gb_burn_compare", 10, 44, 150, 20, "From IC Buffer"},
    {Kind::Radio, "rdo_to_buffer", "gb_burn_compare", 180, 20, 150, 20, "To IC Buffer"},
    {Kind::Button, "btn_from_ic_buffer", "gb_burn_compare", 10, 160, 100, 25, "IC Buffer"},
    {Kind::Group, "gb_info_window", "sheet_otp", 533, 0, 690, 121, "Information"},
    {Kind::Edit, "tntedit_setting_file_name", "gb_info_window", 10, 24, 670, 22},
    {Kind::Button, "btn_option", "sheet_otp", 533, 125, 32, 32, "...", true},
    {Kind::Button, "btn_buzzer_off", "sheet_otp", 566, 125, 75, 32, "Buzzer Off"},
    {Kind::Button, "btn_pwr_off", "sheet_otp", 566, 158, 75, 32, "Power Off"},
    {Kind::Edit, "edit_velmora_msg", "sheet_otp", 651, 125, 562, 32},
    {Kind::Button, "btn_socket_sw", "sheet_otp", 533, 125, 32, 32, "SW", true},
    {Kind::Grid, "otp_grid", "sheet_otp", 0, 199, 529, 400, "", false, true},
    {Kind::Button, "btn_read_ic_info", "sheet_otp", 533, 199, 120, 25, "Read IC Info"},
    {Kind::Button, "btn_write_ic_info", "sheet_otp", 653, 199, 120, 25, "Write IC Info"},
    {Kind::Grid, "ic_info_grid", "sheet_otp", 533, 224, 250, 355, "", false, true},
    {Kind::Combo, "cb_otp_map_version_sel", "sheet_otp", 787, 311, 300, 22, "", true},

    // Speed Curve
    {Kind::Label, "lbl_cOpenLoopSpeedControl", "sheet_speed", 8, 12, 125, 20, "Speed Feedback Mode", false,
     true},
    {Kind::Combo, "cb_cOpenLoopSpeedControl", "sheet_speed", 143, 10, 200, 22, "", false, true},
    {Kind::Button, "btn_close_2_open", "sheet_speed", 352, 9, 120, 25, "Close To Open"},
    {Kind::Button, "btn_curve_fitting", "sheet_speed", 352, 9, 120, 25, "Curve Fitting"},
    {Kind::Label, "lbl_vDefaultMotorPoleNum", "sheet_speed", 8, 44, 125, 20, "Motor Pole Number", false,
     true},
    {Kind::Combo, "cb_vDefaultMotorPoleNum", "sheet_speed", 143, 42, 200, 22, "", false, true},
    {Kind::Label, "lbl_speed_curve_mode", "sheet_speed", 202, 44, 140, 20, "Speed Curve Mode", true, true},
    {Kind::Combo, "cb_speed_curve_mode", "sheet_speed", 352, 42, 120, 22, "", true, true},
    {Kind::Group, "gb_spd_params", "sheet_speed", 8, 72, 480, 540, "Speed Curve Parameters"},
    {Kind::Button, "btn_rpm_add", "gb_spd_params", 351, 16, 40, 25, "+"},
    {Kind::Button, "btn_rpm_sub", "gb_spd_params", 395, 16, 40, 25, "-"},
    {Kind::Label, "lbl_aLowSpeedDutyIndex", "gb_spd_params", 8, 0, 170, 20, "Low Speed Duty", false, true},
    {Kind::Edit, "edit_aLowSpeedDutyIndex", "gb_spd_params", 185, 0, 60, 22, "20", false, true},
    {Kind::Label, "lbl_aLowSpeedDutyIndex_unit", "gb_spd_params", 247, 0, 40, 20, "%", false, true},
    {Kind::Label, "lbl_aLowSpeedOffDutyIndex", "gb_spd_params", 8, 0, 170, 20, "Low Speed Off Duty", false,
     true},
    {Kind::Edit, "edit_aLowSpeedOffDutyIndex", "gb_spd_params", 185, 0, 60, 22, "15", false, true},
    {Kind::Label, "lbl_aLowSpeedOffDutyIndex_unit", "gb_spd_params", 247, 0, 40, 20, "%", false, true},
    {Kind::Label, "lbl_aHighSpeedDutyIndex", "gb_spd_params", 8, 0, 170, 20, "High Speed Duty", false, true},
    {Kind::Edit, "edit_aHighSpeedDutyIndex", "gb_spd_params", 185, 0, 60, 22, "100", false, true},
    {Kind::Label, "lbl_aHighSpeedDutyIndex_unit", "gb_spd_params", 247, 0, 40, 20, "%", false, true},
    {Kind::Label, "lbl_aLowDutyMode", "gb_spd_params", 8, 0, 170, 20, "Low Duty Mode", false, true},
    {Kind::Combo, "cb_aLowDutyMode", "gb_spd_params", 185, 0, 160, 22, "", false, true},
    {Kind::Label, "lbl_aHighDutyMode", "gb_spd_params", 8, 0, 170, 20, "High Duty Mode", false, true},
    {Kind::Combo, "cb_aHighDutyMode", "gb_spd_params", 185, 0, 160, 22, "", false, true},
    {Kind::Label, "lbl_aLowDutyOffMode1", "gb_spd_params", 8, 0, 170, 20, "Low Duty Off Mode", false, true},
    {Kind::Combo, "cb_aLowDutyOffMode1", "gb_spd_params", 185, 0, 160, 22, "", false, true},
    {Kind::Label, "lbl_aZeroDutyMode", "gb_spd_params", 8, 0, 170, 20, "Zero Duty Mode", true, true},
    {Kind::Combo, "cb_aZeroDutyMode", "gb_spd_params", 185, 0, 160, 22, "", true, true},
    {Kind::Label, "lbl_aFullDutyMode", "gb_spd_params", 8, 0, 170, 20, "Full Duty Mode", true, true},
    {Kind::Combo, "cb_aFullDutyMode", "gb_spd_params", 185, 0, 160, 22, "", true, true},
    {Kind::Label, "lbl_aZeroDutyOutputValue", "gb_spd_params", 8, 0, 170, 20, "Zero Duty Output", true, true},
    {Kind::Edit, "edit_aZeroDutyOutputValue", "gb_spd_params", 185, 0, 60, 22, "0", true, true},
    {Kind::Label, "lbl_aZeroDutyOutputValue_unit", "gb_spd_params", 247, 0, 40, 20, "%", true, true},
    {Kind::Button, "btn_spd_curve_refresh", "gb_spd_params", 351, 0, 120, 25, "Refresh"},
    {Kind::Button, "btn_spd_curve_wr2buf", "gb_spd_params", 351, 0, 120, 25, "Wr Param To Buffer"},
    {Kind::Grid, "grid_speed_params", "gb_spd_params", 8, 0, 337, 173, "", true},
    {Kind::Panel, "panel_spd_curve", "sheet_speed", 496, 10, 739, 600},
    {Kind::Edit, "tntedit_g_save_log", "panel_spd_curve", 10, 8, 555, 22},
    {Kind::Button, "btn_scan_select_file", "panel_spd_curve", 570, 8, 25, 22, "..."},
    {Kind::Button, "btn_g_import", "panel_spd_curve", 600, 7, 90, 25, "Import"},
    {Kind::Label, "lbl_g_input_pwm_setting", "panel_spd_curve", 10, 42, 120, 20, "Input PWM Duty"},
    {Kind::Edit, "edit_g_input_pwm_duty", "panel_spd_curve", 140, 40, 60, 22},
    {Kind::Chart, "chart_g_speed_curve", "panel_spd_curve", 5, 70, 729, 525},

    // Output PWM and Waveform
    {Kind::Group, "gb_pwm", "sheet_pwm", 0, 0, 1225, 216, "Output PWM Control"},
    {Kind::Group, "gb_waveform", "sheet_pwm", 0, 216, 1225, 400, "Waveform Control"},
    {Kind::Label, "lbl_shrink", "gb_waveform", 398, 14, 60, 20, "Shrink"},
    {Kind::Edit, "edit_shrink", "gb_waveform", 468, 12, 50, 22, "100"},
    {Kind::Label, "lbl_shrink_unit", "gb_waveform", 523, 14, 20, 20, "%"},
    {Kind::Chart, "chart_waveform", "gb_waveform", 563, 12, 640, 320},
    {Kind::Button, "btn_pwm_refresh", "gb_waveform", 563, 345, 150, 25, "Refresh"},
    {Kind::Button, "btn_pwm_write_2_buffer", "gb_waveform", 723, 345, 150, 25, "Write To Buffer"},

    // Motion Control
    {Kind::Group, "gb_pi_parameter", "sheet_motion", 0, 0, 520, 191, "PI Parameter"},
    {Kind::Group, "gb_hall_interface", "sheet_motion", 0, 195, 520, 241, "Hall Interface"},
    {Kind::Group, "gb_fg_pwm_pin_setting", "sheet_motion", 0, 440, 520, 191, "FG and PWM Pin Setting"},
    {Kind::Group, "gb_soft_start", "sheet_motion", 0, 635, 520, 266, "Soft-Start"},
    {Kind::Group, "gb_test_mode", "sheet_motion", 522, 0, 703, 80, "Test Mode"},
    {Kind::Button, "btn_disable_all_test_mode", "gb_test_mode", 20, 18, 150, 25, "Disable All Test Mode"},
    {Kind::Button, "btn_enable_duty_test_mode", "gb_test_mode", 190, 18, 150, 25, "Enable Duty Test Mode"},
    {Kind::Button, "btn_duty_mode", "gb_test_mode", 360, 18, 150, 25, "Duty Mode"},
    {Kind::Button, "btn_real_time_monitor", "gb_test_mode", 530, 18, 150, 25, "Real Time Monitor"},
    {Kind::Label, "lbl_test_mode_duty", "gb_test_mode", 20, 50, 80, 20, "Test Duty"},
    {Kind::Edit, "edit_test_mode_duty", "gb_test_mode", 190, 48, 50, 22, "0"},
    {Kind::Label, "lbl_test_mode_percent", "gb_test_mode", 245, 50, 15, 20, "%"},
    {Kind::Slider, "trackbar_duty", "gb_test_mode", 265, 45, 420, 25},
    {Kind::Group, "gb_lead_angle", "sheet_motion", 522, 82, 703, 245, "Lead Angle"},
    {Kind::Label, "lbl_aEnableAutoLeadAngle", "gb_lead_angle", 10, 18, 170, 20, "Enable Auto Lead Angle",
     true},
    {Kind::Combo, "cb_aEnableAutoLeadAngle", "gb_lead_angle", 190, 16, 275, 22, "", true},
    {Kind::Label, "lbl_aAutoLeadAngleModeSelect", "gb_lead_angle", 10, 42, 170, 20, "Lead Angle Mode", true},
    {Kind::Combo, "cb_aAutoLeadAngleModeSelect", "gb_lead_angle", 190, 40, 275, 22, "", true},
    {Kind::Label, "lbl_aLeadAnglePolarity", "gb_lead_angle", 10, 66, 170, 20, "Lead Angle Polarity", true},
    {Kind::Combo, "cb_aLeadAnglePolarity", "gb_lead_angle", 190, 64, 275, 22, "", true},
    {Kind::Edit, "edit_aLeadAnglePolarity", "gb_lead_angle", 486, 64, 100, 22, "", true},
    {Kind::Label, "lbl_aAutoLeadAngleChangeMode", "gb_lead_angle", 10, 90, 170, 20, "Change Mode", true},
    {Kind::Combo, "cb_aAutoLeadAngleChangeMode", "gb_lead_angle", 190, 88, 275, 22, "", true},
    {Kind::Edit, "edit_aAutoLeadAngleChangeMode", "gb_lead_angle", 486, 88, 100, 22, "", true},
    {Kind::Label, "lbl_aAutoLeadAngleStartSpeed", "gb_lead_angle", 10, 114, 170, 20, "Start Speed", true},
    {Kind::Combo, "cb_aAutoLeadAngleStartSpeed", "gb_lead_angle", 190, 112, 275, 22, "", true},
    {Kind::Edit, "edit_aAutoLeadAngleStartSpeed", "gb_lead_angle", 486, 112, 100, 22, "", true},
    {Kind::Label, "lbl_aAutoLeadAngleStartAngle", "gb_lead_angle", 10, 138, 170, 20, "Start Angle", true},
    {Kind::Combo, "cb_aAutoLeadAngleStartAngle", "gb_lead_angle", 190, 136, 275, 22, "", true},
    {Kind::Edit, "edit_aAutoLeadAngleStartAngle", "gb_lead_angle", 486, 136, 100, 22, "", true},
    {Kind::Label, "lbl_aAutoLeadAngleSpeedInterval", "gb_lead_angle", 10, 162, 170, 20, "Speed Interval",
     true},
    {Kind::Combo, "cb_aAutoLeadAngleSpeedInterval", "gb_lead_angle", 190, 160, 275, 22, "", true},
    {Kind::Edit, "edit_aAutoLeadAngleSpeedInterval", "gb_lead_angle", 486, 160, 100, 22, "", true},
    {Kind::Label, "lbl_lead_angle_max_speed", "gb_lead_angle", 10, 191, 170, 20, "Max Speed / Angle"},
    {Kind::Edit, "edit_lead_angle_max_speed", "gb_lead_angle", 190, 189, 121, 22},
    {Kind::Label, "lbl_lead_angle_unit_0", "gb_lead_angle", 319, 189, 30, 20, "rpm"},
    {Kind::Edit, "edit_lead_angle_max_angle", "gb_lead_angle", 355, 189, 115, 22},
    {Kind::Button, "btn_lead_angle_calculate", "gb_lead_angle", 486, 185, 100, 25, "Calculate"},
    {Kind::Label, "lbl_lead_angle_min_speed", "gb_lead_angle", 10, 215, 170, 20, "Min Speed / Angle"},
    {Kind::Edit, "edit_lead_angle_min_speed", "gb_lead_angle", 190, 211, 121, 22},
    {Kind::Label, "lbl_lead_angle_unit_1", "gb_lead_angle", 319, 211, 30, 20, "rpm"},
    {Kind::Edit, "edit_lead_angle_min_angle", "gb_lead_angle", 355, 211, 115, 22},
    {Kind::Button, "btn_lead_angle_send", "gb_lead_angle", 486, 211, 100, 25, "Send"},
    {Kind::Group, "gb_monitor", "sheet_motion", 522, 329, 703, 150, "Monitor"},
    {Kind::Label, "lbl_aChipTempValue", "gb_monitor", 10, 20, 170, 20, "Chip Temperature", true},
    {Kind::Combo, "cb_aChipTempValue", "gb_monitor", 190, 18, 150, 22, "", true},
    {Kind::Label, "lbl_aOverCurrentFlag", "gb_monitor", 10, 44, 170, 20, "Over Current Flag"},
    {Kind::Combo, "cb_aOverCurrentFlag", "gb_monitor", 190, 42, 150, 22},
    {Kind::Label, "lbl_aUnderVoltageFlag", "gb_monitor", 10, 68, 170, 20, "Under Voltage Flag"},
    {Kind::Combo, "cb_aUnderVoltageFlag", "gb_monitor", 190, 66, 150, 22},
    {Kind::Label, "lbl_aOverVoltageFlag", "gb_monitor", 10, 92, 170, 20, "Over Voltage Flag"},
    {Kind::Combo, "cb_aOverVoltageFlag", "gb_monitor", 190, 90, 150, 22},
    {Kind::Button, "btn_read_back_flag", "gb_monitor", 400, 18, 120, 25, "Read Back Flag"},
    {Kind::Button, "btn_clear_error_flag", "gb_monitor", 400, 44, 120, 25, "Clear Error Flag"},
    {Kind::Button, "btn_read_back_speed", "gb_monitor", 530, 18, 80, 25, "Read Speed"},
    {Kind::Button, "btn_read_back_speed_avg", "gb_monitor", 610, 18, 80, 25, "Average"},

    // Protection
    {Kind::Group, "gb_current_protect_parameter", "sheet_protection", 0, 0, 560, 291,
     "Current Protect Parameter"},
    {Kind::Group, "gb_tsd_protect_parameter", "sheet_protection", 0, 295, 560, 166, "Temp Protect Parameter"},
    {Kind::Group, "gb_lock_control_parameter", "sheet_protection", 0, 465, 560, 141,
     "Lock Protect Parameter"},
    {Kind::Group, "gb_voltage_protect_parameter", "sheet_protection", 562, 0, 663, 241,
     "Voltage Protect Parameter"},
    {Kind::Group, "gb_others_mode_parameter", "sheet_protection", 562, 245, 663, 380, "Others Protect"},

    // Initial SW Setting
    {Kind::Group, "gb_tools", "sheet_init_param", 0, 0, 400, 500, "Tools"},
    {Kind::Button, "btn_disable_read_protect", "gb_tools", 20, 24, 170, 25, "Disable Read Protect"},
    {Kind::Button, "btn_disable_i2c_interface", "gb_tools", 210, 24, 170, 25, "Disable I2C Interface"},
    {Kind::Button, "btn_check_otp_blank", "gb_tools", 20, 59, 170, 25, "Check OTP Blank"},
    {Kind::Button, "btn_disable_all_test_mode_init_sw", "gb_tools", 20, 114, 170, 25,
     "Disable All Test Mode"},
    {Kind::Button, "btn_enable_duty_test_mode_init_sw", "gb_tools", 20, 149, 170, 25,
     "Enable Duty Test Mode"},
    {Kind::Button, "btn_enable_h_bridge_test_mode", "gb_tools", 20, 184, 170, 25,
     "Enable H-Bridge Test Mode"},
    {Kind::Group, "gb_comm_trim", "sheet_init_param", 404, 0, 780, 400, "Comm Trim"},
    {Kind::Button, "btn_comm0_trim", "gb_comm_trim", 736, 12, 75, 25, "Burn"},
    {Kind::Button, "btn_comm1_trim", "gb_comm_trim", 736, 112, 75, 25, "Burn"},
    {Kind::Button, "btn_comm2_trim", "gb_comm_trim", 736, 187, 75, 25, "Burn"},
    {Kind::Button, "btn_comm3_trim", "gb_comm_trim", 736, 262, 75, 25, "Burn"},
    {Kind::Button, "btn_comm_trim_read_back_otp", "gb_comm_trim", 8, 340, 150, 25, "Read Back OTP"},

    // Production
    {Kind::Edit, "tntedit_production_set_file_name", "sheet_product", 8, 10, 1100, 25},
    {Kind::Button, "btn_mp_load_set", "sheet_product", 1118, 10, 100, 25, "Load Set"},
    {Kind::Button, "btn_mp_burn", "sheet_product", 8, 45, 200, 60, "Burn"},
    {Kind::Button, "btn_mp_set_2_quadrel", "sheet_product", 8, 115, 200, 30, "WR To Quadrel"},
    {Kind::Button, "bitbtn_mp_option", "sheet_product", 8, 155, 32, 32, "...", true},
    {Kind::Grid, "grid_mp_info", "sheet_product", 8, 200, 200, 160},
    {Kind::Button, "btn_mp_enable_i2c", "sheet_product", 8, 370, 95, 25, "Enable I2C"},
    {Kind::Button, "btn_mp_buzzer_off", "sheet_product", 113, 370, 95, 25, "Buzzer Off"},
    {Kind::Button, "btn_mp_12v_on", "sheet_product", 8, 405, 95, 25, "12V On"},
    {Kind::Button, "btn_mp_12v_off", "sheet_product", 113, 405, 95, 25, "12V Off"},
    {Kind::Memo, "redit_mp_msg", "sheet_product", 216, 45, 1000, 560},

    // Flash Tool
    {Kind::Edit, "tntedit_bin_file_name", "sheet_flash", 8, 10, 600, 25},
    {Kind::Label, "lbl_fw_info_data", "sheet_flash", 8, 45, 400, 20},
    {Kind::Label, "lbl_fw_size_data", "sheet_flash", 8, 70, 400, 20},
    {Kind::Label, "lbl_fw_date_data", "sheet_flash", 8, 95, 400, 20},
    {Kind::Label, "lbl_fw_checksum_data", "sheet_flash", 8, 120, 400, 20},

    // Register Access
    {Kind::Combo, "cb_register_search", "sheet_register", 5, 5, 290, 22},
    {Kind::Panel, "panel_register", "sheet_register", 5, 32, 290, 580},
    {Kind::Tree, "treeview_register", "panel_register", 0, 0, 290, 400},
    {Kind::Panel, "Splitter1", "panel_register", 0, 400, 290, 4},
    {Kind::Memo, "memo_register_info", "panel_register", 0, 404, 290, 176},

    // Self Test
    {Kind::Group, "gb_selftest_cmd", "sheet_selftest", 10, 5, 1225, 110, "Command Table"},
    {Kind::Button, "btn_dump_table", "gb_selftest_cmd", 10, 20, 140, 25, "Dump Table"},
    {Kind::Button, "btn_selftest_write_cmd_table", "gb_selftest_cmd", 10, 58, 140, 25, "Write Cmd Table"},
    {Kind::Combo, "cb_dump_table", "gb_selftest_cmd", 156, 22, 120, 22},
    {Kind::Button, "btn_selftest_result_parse", "gb_selftest_cmd", 282, 20, 120, 25, "Result Parse"},
    {Kind::Memo, "memo_result_table", "gb_selftest_cmd", 410, 15, 805, 90},
    {Kind::Button, "btn_selftest_open", "sheet_selftest", 10, 125, 80, 25, "Open XML"},
    {Kind::Edit, "edit_selftest_xml_filename", "sheet_selftest", 100, 127, 250, 22},
    {Kind::Tree, "treeview_selftest", "sheet_selftest", 10, 160, 340, 450},
    {Kind::Button, "btn_selftest_right", "sheet_selftest", 355, 360, 30, 25, ">"},
    {Kind::Button, "btn_selftest_left", "sheet_selftest", 355, 387, 30, 25, "<"},
    {Kind::Button, "btn_selftest_up", "sheet_selftest", 390, 127, 30, 25, "Up"},
    {Kind::Button, "btn_selftest_down", "sheet_selftest", 420, 127, 40, 25, "Down"},
    {Kind::Button, "btn_selftest_open_cqf", "sheet_selftest", 460, 127, 80, 25, "Open CQF"},
    {Kind::Button, "btn_selftest_save_cqf", "sheet_selftest", 540, 127, 80, 25, "Save CQF"},
    {Kind::Edit, "edit_selftest_cqf_filename", "sheet_selftest", 630, 129, 595, 22},
    {Kind::List, "listbox_selftest_cqf", "sheet_selftest", 390, 160, 230, 450},
    {Kind::Grid, "memory_selftest", "sheet_selftest", 625, 160, 610, 450},
};

QChartView* MakeChart(QWidget* parent) {
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    auto* series = new QLineSeries;
    chart->addSeries(series);
    auto* axisX = new QValueAxis;
    auto* axisY = new QValueAxis;
    axisX->setRange(0, 100);
    axisY->setRange(0, 255);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing, false);
    return view;
}

QWidget* Make(const Design& d, QWidget* parent) {
    const QString caption = QString::fromUtf8(d.caption);
    switch (d.kind) {
    case Kind::Label:
        return new QLabel(caption, parent);
    case Kind::Button:
        return new QPushButton(caption, parent);
    case Kind::Edit: {
        auto* edit = new QLineEdit(caption, parent);
        edit->setContextMenuPolicy(Qt::NoContextMenu);
        return edit;
    }
    case Kind::Combo: {
        auto* combo = new QComboBox(parent);
        combo->setContextMenuPolicy(Qt::NoContextMenu);
        return combo;
    }
    case Kind::Check:
        return new QCheckBox(caption, parent);
    case Kind::Radio:
        return new QRadioButton(caption, parent);
    case Kind::Group:
        return new QGroupBox(caption, parent);
    case Kind::Grid: {
        auto* grid = new QTableWidget(parent);
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->hide();
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return grid;
    }
    case Kind::Chart:
        return MakeChart(parent);
    case Kind::Panel: {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::StyledPanel);
        return frame;
    }
    case Kind::Memo: {
        auto* memo = new QTextEdit(parent);
        memo->setReadOnly(true);
        return memo;
    }
    case Kind::Tree: {
        auto* tree = new QTreeWidget(parent);
        tree->setHeaderHidden(true);
        return tree;
    }
    case Kind::List:
        return new QListWidget(parent);
    case Kind::Slider: {
        auto* slider = new QSlider(Qt::Horizontal, parent);
        slider->setRange(0, 100);
        return slider;
    }
    }
    return nullptr;
}

// The burn source and target are two choices, each a group of its own.
void GroupBurnRadios(TiStart* window) {
    auto group = [window](std::initializer_list<const char*> names, const char* name) {
        auto* buttons = new QButtonGroup(window);
        buttons->setObjectName(name);
        for (const char* n : names) {
            if (auto* radio = window->Ctl<QRadioButton>(n))
                buttons->addButton(radio);
        }
    };
    if (!window->findChild<QButtonGroup*>("burn_source_group"))
        group({"rdo_from_file", "rdo_from_buffer"}, "burn_source_group");
    if (!window->findChild<QButtonGroup*>("burn_target_group"))
        group({"rdo_to_buffer"}, "burn_target_group");
}

void BuildSheetPopup(TiStart* window) {
    if (window->findChild<QMenu*>("sheet_popup"))
        return;
    auto* popup = new QMenu(window);
    popup->setObjectName("sheet_popup");
    const std::pair<const char*, const char*> items[] = {{"RefreshStatus1", "Refresh Status"},
                                                         {"SendToBuffer1", "Send To Buffer"},
                                                         {"SendAllToBuffer1", "Send All To Buffer"},
                                                         {"APBufferCheck1", "AP Buffer Check"}};
    for (const auto& [name, caption] : items)
        popup->addAction(caption)->setObjectName(name);
}

void Place(TiStart* window, const Design& d) {
    auto* parent = window->findChild<QWidget*>(d.parent);
    if (!parent)
        return;
    if (auto* existing = window->findChild<QWidget*>(d.name)) {
        if (!d.adopt)
            return;
        if (existing->parentWidget() != parent) {
            const bool hidden = existing->isHidden();
            existing->setParent(parent);
            existing->setHidden(hidden);
        }
        existing->setGeometry(d.x, d.y, d.w, d.h);
        return;
    }
    QWidget* w = Make(d, parent);
    w->setObjectName(d.name);
    w->setGeometry(d.x, d.y, d.w, d.h);
    if (d.hidden)
        w->hide();
}

// The nine speed points: name, two values with their units, and for the first five a target speed
// in the column of the +/- buttons.
void PlaceSpeedPoints(TiStart* window) {
    for (int n = 1; n <= 9; ++n) {
        const bool shown = n <= 3;
        const auto name = [n](const char* pattern) { return QString::asprintf(pattern, n).toLatin1(); };
        const QByteArray names[] = {name("lbl_point%d_name"), name("edit_point%d_val0"),
                                    name("lbl_point%d_unit0"), name("edit_point%d_val1"),
                                    name("lbl_point%d_unit1")};
        const QByteArray caption = name("Point %d");
        Place(window, {Kind::Label, names[0].constData(), "gb_spd_params", 8, 0, 70, 20, caption.constData(),
                       !shown});
        Place(window, {Kind::Edit, names[1].constData(), "gb_spd_params", 80, 0, 60, 22, "", !shown});
        Place(window, {Kind::Label, names[2].constData(), "gb_spd_params", 142, 0, 40, 20, "%", !shown});
        Place(window, {Kind::Edit, names[3].constData(), "gb_spd_params", 185, 0, 60, 22, "", !shown});
        Place(window, {Kind::Label, names[4].constData(), "gb_spd_params", 247, 0, 40, 20, "rpm", !shown});
        if (n > 5)
            continue;
        const QByteArray target = name("lbl_point%d_target_rpm");
        const QByteArray targetEdit = name("edit_target_rpm%d");
        Place(window, {Kind::Label, target.constData(), "gb_spd_params", 351, 0, 50, 20, "Target", true});
        Place(window, {Kind::Edit, targetEdit.constData(), "gb_spd_params", 408, 0, 60, 22, "", true});
    }
}
} // namespace

void BuildMainWindowDesign(TiStart* window) {
    window->SheetControl->setGeometry(5, TiStart::kHeaderHeight, TiStart::kMinWidth - 35,
                                      TiStart::kMinHeight - 80);
    for (const Design& d : kDesign)
        Place(window, d);
    PlaceSpeedPoints(window);
    if (auto* box = window->Ctl<QCheckBox>("chkbox_use_last_dir"))
        box->setEnabled(false); // the first successful Read IC Info enables it
    GroupBurnRadios(window);
    BuildSheetPopup(window);
}
