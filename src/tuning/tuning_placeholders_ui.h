#pragma once

#include "tuning/speed_curve_controls_ui.h"
#include "tuning/speed_curve_ui.h"

class QAction;

// Output PWM handlers whose real bodies are not in the program yet.
// Applies the waveform preset whose index is the item's data to the waveform pool.
void waveformClick(QAction* item);

// Gives gb_waveform the input focus (the waveform rows' and point edits' handler).
void WaveformGroupFocus();

// Output PWM "Refresh" and "Write To Buffer".
void btn_pwm_refreshClick();
void btn_pwm_write_2_bufferClick();
// Motion Control "Read Back EQ" and "Read Back Flag".
void btn_read_back_eqClick();
void btn_read_back_flagClick();
