#pragma once

class QAction;
class TiStart;

// Applies the waveform preset whose index is the item's data (its Tag) to the waveform pool, then
// refreshes; without an item only the refresh runs.
void waveformClick(QAction* item);
// Gives gb_waveform the input focus (the waveform rows' and point edits' handler): a new value is only
// shown, not written.
void WaveformGroupFocus();

// Output PWM "Refresh": rescales and redraws the waveform and marks it unsent.
void btn_pwm_refreshClick();
// Output PWM "Write To Buffer": the type and the 16 scaled points, in that order.
void btn_pwm_write_2_bufferClick();

// The page's buttons, the shrink edit's key and focus rules, the group box's preset menu and hint.
void ConnectPwmPage(TiStart* window);
