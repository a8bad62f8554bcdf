#pragma once

#include "tuning/speed_curve_points.h"

#include <array>

class QCheckBox;
class QChartView;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QTableWidget;
class QWidget;

// The controls of the tuning pages, each field named as its control's objectName. A page's struct is
// bound once its design table was built; the live instances belong to the main window and are empty
// while it does not exist.

// Row n of the Speed Curve page's point rows: lbl_point<n>_name, edit_point<n>_val0, lbl_point<n>_unit0,
// edit_point<n>_val1, lbl_point<n>_unit1; rows 1 to 5 also lbl_point<n>_target_rpm and edit_target_rpm<n>.
struct SpeedPointRowControls {
    QLabel* lbl_name = nullptr;
    QLineEdit* edit_val0 = nullptr;
    QLabel* lbl_unit0 = nullptr;
    QLineEdit* edit_val1 = nullptr;
    QLabel* lbl_unit1 = nullptr;
    QLabel* lbl_target_rpm = nullptr;
    QLineEdit* edit_target_rpm = nullptr;
};
constexpr int kSpeedPointRows = 9;
constexpr int kSpeedTargetRows = 5;
// The largest numbers the page's edits take: speeds of five digits in RPM, scan intervals in ms that fit
// a 32-bit millisecond count many times over.
constexpr double kMaxSpeedRpm = kMaxPointValue;
constexpr double kMaxIntervalMs = 9999999;
// A waveform shrink in percent: above 255 x 100 % every point of 1 or more is clipped to 255 anyway.
constexpr double kMaxShrinkPercent = 25500;
// A lead angle in whole degrees: the start angle's chip field holds its magnitude in one byte.
constexpr double kMaxLeadAngle = 255;

// The scan panel at the right of the Speed Curve page: the chart, the speed entry and the duty scan.
struct ScanPanelControls {
    QFrame* panel_spd_curve = nullptr;
    QLineEdit* tntedit_g_save_log = nullptr;
    QPushButton* btn_scan_select_file = nullptr;
    QPushButton* btn_g_import = nullptr;
    QLineEdit* edit_g_input_pwm_duty = nullptr;
    QLineEdit* edit_g_control_speed_rpm = nullptr;
    QLabel* lbl_g_control_rpm = nullptr; // not in every layout
    QPushButton* btn_g_clear = nullptr;
    QPushButton* btn_g_scan = nullptr;
    QLineEdit* edit_g_interval_time = nullptr;
    QComboBox* cb_g_line_select = nullptr;
    QCheckBox* cbox_g_save_scan_log = nullptr;
    QChartView* chart_g_speed_curve = nullptr;
};
ScanPanelControls BindScanPanelControls(QWidget* root);

// The Speed Curve page: feedback mode, the curve parameters with their point rows, and its scan panel.
struct SpeedCurveControls {
    QWidget* root = nullptr; // the window the page was bound under
    QComboBox* cb_cOpenLoopSpeedControl = nullptr;
    QPushButton* btn_close_2_open = nullptr;
    QPushButton* btn_curve_fitting = nullptr;
    QComboBox* cb_vDefaultMotorPoleNum = nullptr;
    QComboBox* cb_speed_curve_mode = nullptr;
    QGroupBox* gb_spd_params = nullptr;
    QPushButton* btn_rpm_add = nullptr;
    QPushButton* btn_rpm_sub = nullptr;
    QLineEdit* edit_aLowSpeedDutyIndex = nullptr;
    QLineEdit* edit_aLowSpeedOffDutyIndex = nullptr;
    QLineEdit* edit_aHighSpeedDutyIndex = nullptr;
    QComboBox* cb_aLowDutyMode = nullptr;
    QComboBox* cb_aHighDutyMode = nullptr;
    QComboBox* cb_aLowDutyOffMode1 = nullptr;
    QComboBox* cb_aZeroDutyMode = nullptr;
    QComboBox* cb_aFullDutyMode = nullptr;
    QLineEdit* edit_aZeroDutyOutputValue = nullptr;
    QPushButton* btn_spd_curve_refresh = nullptr;
    QPushButton* btn_spd_curve_wr2buf = nullptr;
    QTableWidget* grid_speed_params = nullptr;
    std::array<SpeedPointRowControls, kSpeedPointRows> points{};
    ScanPanelControls panel;
    QLabel* lbl_checksum = nullptr; // the IC OTP page's checksum caption, which Read IC Info takes
};
SpeedCurveControls BindSpeedCurveControls(QWidget* root);
SpeedCurveControls& SpeedCurvePage();

// Motion Control "Read Back Speed" and "Average Speed" with the Speed Curve page's speed entry.
struct SpeedReadbackControls {
    QWidget* root = nullptr;
    QPushButton* btn_read_back_speed = nullptr;
    QPushButton* btn_read_back_speed_avg = nullptr;
    QLineEdit* edit_current_target_speed = nullptr;
    QLineEdit* edit_error_ratio = nullptr;
    QGroupBox* gb_monitor = nullptr;
    QLineEdit* edit_g_input_pwm_duty = nullptr;
    QLineEdit* edit_g_control_speed_rpm = nullptr;
};
SpeedReadbackControls BindSpeedReadbackControls(QWidget* root);
SpeedReadbackControls& SpeedReadbackPage();

// The Output PWM and Waveform page.
struct PwmPageControls {
    QWidget* root = nullptr;
    QGroupBox* gb_waveform = nullptr;
    QLineEdit* edit_shrink = nullptr;
    QChartView* chart_waveform = nullptr;
    QPushButton* btn_pwm_refresh = nullptr;
    QPushButton* btn_pwm_write_2_buffer = nullptr;
    QMenu* waveform_popup = nullptr;
};
PwmPageControls BindPwmPageControls(QWidget* root);
PwmPageControls& PwmPage();

// The Motion Control page: test modes, the lead-angle group and the monitor group.
struct MotionControls {
    QWidget* root = nullptr;
    QPushButton* btn_disable_all_test_mode = nullptr;
    QPushButton* btn_enable_duty_test_mode = nullptr;
    QPushButton* btn_duty_mode = nullptr;
    QPushButton* btn_real_time_monitor = nullptr;
    QLineEdit* edit_test_mode_duty = nullptr;
    QSlider* trackbar_duty = nullptr;
    QGroupBox* gb_lead_angle = nullptr;
    QComboBox* cb_aEnableAutoLeadAngle = nullptr;
    QComboBox* cb_aAutoLeadAngleModeSelect = nullptr;
    QComboBox* cb_aLeadAnglePolarity = nullptr;
    QComboBox* cb_aAutoLeadAngleChangeMode = nullptr;
    QComboBox* cb_aAutoLeadAngleStartSpeed = nullptr;
    QComboBox* cb_aAutoLeadAngleStartAngle = nullptr;
    QComboBox* cb_aAutoLeadAngleSpeedInterval = nullptr;
    QComboBox* cb_aEQMonitorSelect = nullptr;
    QLineEdit* edit_aAutoLeadAngleStartSpeed = nullptr;
    QLineEdit* edit_aAutoLeadAngleStartAngle = nullptr;
    QLineEdit* edit_aAutoLeadAngleSpeedInterval = nullptr;
    QLineEdit* edit_aLeadAnglePolarity = nullptr;
    QLineEdit* edit_aAutoLeadAngleChangeMode = nullptr;
    QLabel* lbl_aAutoLeadAngleChangeMode = nullptr;
    QLineEdit* edit_lead_angle_max_speed = nullptr;
    QLineEdit* edit_lead_angle_max_angle = nullptr;
    QLineEdit* edit_lead_angle_min_speed = nullptr;
    QLineEdit* edit_lead_angle_min_angle = nullptr;
    QPushButton* btn_lead_angle_calculate = nullptr;
    QPushButton* btn_lead_angle_send = nullptr;
    QGroupBox* gb_monitor = nullptr;
    QPushButton* btn_read_back_flag = nullptr;
    QPushButton* btn_clear_error_flag = nullptr;
    QPushButton* btn_read_back_eq = nullptr;
    QLineEdit* edit_aEQMonitorValue = nullptr;
    QCheckBox* chkbox_eq_sign = nullptr;
    QPushButton* btn_read_back_angle = nullptr;
    QLineEdit* edit_aCurrentLeadAngleValue = nullptr;
    QLineEdit* edit_current_target_speed = nullptr;
    QLineEdit* edit_error_ratio = nullptr;

    // The lead-angle and EQ-select combos in the order of their DEF group (the handlers' position).
    std::array<QComboBox*, 8> LeadAngleMonitorCombos() const;
};
MotionControls BindMotionControls(QWidget* root);
MotionControls& MotionPage();

// Empties the live instances (the main window is going).
void ResetTuningPages();
