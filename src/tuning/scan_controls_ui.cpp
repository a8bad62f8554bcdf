/*
 * Switches the duty-scan widgets of the Speed Curve page on or off together; controls the page
 * does not have are skipped.
 */
#include "tuning/scan_controls_ui.h"

#include "tuning/tuning_state.h"

#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

void EnableScanControls(bool enable, const SpeedCurveControls& page) {
    const ScanPanelControls& panel = page.panel;
    for (QWidget* widget : std::initializer_list<QWidget*>{
             panel.cbox_g_save_scan_log, panel.tntedit_g_save_log, panel.btn_scan_select_file,
             panel.edit_g_input_pwm_duty, panel.edit_g_control_speed_rpm, panel.edit_g_interval_time,
             panel.cb_g_line_select, panel.btn_g_clear, page.gb_spd_params, page.cb_cOpenLoopSpeedControl,
             page.cb_vDefaultMotorPoleNum})
        if (widget)
            widget->setEnabled(enable);
    // Only enabling clears the two log flags. Disabling leaves them as they are, so locking the
    // controls does not end a log.
    if (enable) {
        Tuning().MonitorLogFlag = 0;
        Tuning().DutyScan.LogFlag = 0;
    }
}
