#include "tuning/scan_controls_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "tuning/tuning_state.h"

#include <QWidget>

void EnableScanControls(bool enable) {
    if (TiStart* window = Forms().iStart)
        for (const char* name :
             {"cbox_g_save_scan_log", "tntedit_g_save_log", "btn_scan_select_file", "edit_g_input_pwm_duty",
              "edit_g_control_speed_rpm", "edit_g_interval_time", "cb_g_line_select", "btn_g_clear",
              "gb_spd_params", "cb_cOpenLoopSpeedControl", "cb_vDefaultMotorPoleNum"})
            if (QWidget* widget = window->FindCtl<QWidget>(name))
                widget->setEnabled(enable);
    if (enable) {
        Tuning().MonitorLogFlag = 0;
        Tuning().DutyScan.LogFlag = 0;
    }
}
