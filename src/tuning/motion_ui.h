#pragma once

#include "tuning/tuning_controls_ui.h"

class QLineEdit;

// The Motion Control page's test modes, chip read-backs and lead-angle group. Without a page given,
// each runs on the live page (the hooks of lower folders and the tests call so).
void btn_disable_all_test_modeClick(const MotionControls& page = MotionPage());
void btn_enable_duty_test_modeClick(const MotionControls& page = MotionPage());
void btn_duty_modeClick(const MotionControls& page = MotionPage());
void edit_test_mode_dutyKeyUp(const MotionControls& page = MotionPage());
void trackbar_dutyChange(int position, const MotionControls& page = MotionPage());
void btn_read_back_eqClick(const MotionControls& page = MotionPage());
void btn_read_back_flagClick(const MotionControls& page = MotionPage());
void btn_clear_error_flagClick(const MotionControls& page = MotionPage());
void btn_read_back_angleClick(const MotionControls& page = MotionPage());
void btn_lead_angle_calculateClick(const MotionControls& page = MotionPage());
void btn_lead_angle_sendClick(const MotionControls& page = MotionPage());
// The lead-angle and EQ-select combo change family; position is the combo's reference entry 0..7.
void MotionComboChange(const MotionControls& page, int position, int index);
// Leaving a lead-angle angle edit: a minus sign other than the first character clears it.
void edit_lead_angle_angleExit(QLineEdit* edit);
void ConnectMotionPage(const MotionControls& page);
