#pragma once

class TiStart;

// The Motion Control page's test modes, chip read-backs and lead-angle group.
void btn_disable_all_test_modeClick(TiStart* window);
void btn_enable_duty_test_modeClick(TiStart* window);
void btn_duty_modeClick(TiStart* window);
void edit_test_mode_dutyKeyUp(TiStart* window);
void trackbar_dutyChange(TiStart* window, int position);
void btn_read_back_eqClick();
void btn_read_back_flagClick();
void btn_clear_error_flagClick(TiStart* window);
void btn_read_back_angleClick(TiStart* window);
void btn_lead_angle_calculateClick(TiStart* window);
void btn_lead_angle_sendClick(TiStart* window);
// Opens the monitor window, or brings a minimised one back to its normal size.
void btn_real_time_monitorClick();
// The lead-angle and EQ-select combo change family; position is the combo's reference entry 0..7.
void MotionComboChange(TiStart* window, int position, int index);
void edit_lead_angle_angleExit(TiStart* window, const char* name);
void ConnectMotionPage(TiStart* window);
