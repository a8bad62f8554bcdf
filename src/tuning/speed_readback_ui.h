#pragma once

#include "tuning/tuning_controls_ui.h"

// Motion Control "Read Back Speed" and "Average Speed", and the Speed Curve page's speed entry. Without
// a page given, each runs on the live page (the tests call so).
void btn_read_back_speedClick(const SpeedReadbackControls& page = SpeedReadbackPage());
void btn_read_back_speed_avgClick(const SpeedReadbackControls& page = SpeedReadbackPage());
void edit_g_input_pwm_dutyExit(const SpeedReadbackControls& page = SpeedReadbackPage());
void edit_g_control_speed_rpmExit(const SpeedReadbackControls& page = SpeedReadbackPage());
void ConnectSpeedReadback(const SpeedReadbackControls& page);
