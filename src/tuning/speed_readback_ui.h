#pragma once

class TiStart;

// Motion Control "Read Back Speed" and "Average Speed", and the Speed Curve page's speed entry.
void btn_read_back_speedClick(TiStart* window);
void btn_read_back_speed_avgClick(TiStart* window);
void edit_g_input_pwm_dutyExit(TiStart* window);
void edit_g_control_speed_rpmExit(TiStart* window);
void ConnectSpeedReadback(TiStart* window);
