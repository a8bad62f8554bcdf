/*
 * Empty handlers: calling one returns at once and changes nothing.
 */
#include "tuning/tuning_placeholders_ui.h"

#include "app/main_window_form.h"

void waveformClick(QAction*) {}

void WaveformGroupFocus() {}

void btn_pwm_refreshClick() {}

void btn_pwm_write_2_bufferClick() {}

void btn_read_back_eqClick() {}

void btn_read_back_flagClick() {}
