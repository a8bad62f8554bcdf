#pragma once

#include "tuning/tuning_controls_ui.h"

class QAction;

// Without a page given, each runs on the live page (the hooks of lower folders and the tests call so).

// Applies the waveform preset whose index is the item's data (its Tag) to the waveform pool, then
// refreshes; without an item only the refresh runs.
void waveformClick(QAction* item, const PwmPageControls& page = PwmPage());
// Gives gb_waveform the input focus (the waveform rows' and point edits' handler): a new value is only
// shown, not written.
void WaveformGroupFocus(const PwmPageControls& page = PwmPage());

// Output PWM "Refresh": rescales and redraws the waveform and marks it unsent.
void btn_pwm_refreshClick(const PwmPageControls& page = PwmPage());
// Output PWM "Write To Buffer": the type and the 16 scaled points, in that order.
void btn_pwm_write_2_bufferClick(const PwmPageControls& page = PwmPage());

// The page's buttons, the shrink edit's key and focus rules, the group box's preset menu and hint.
void ConnectPwmPage(const PwmPageControls& page);
