#pragma once

#include "parameters/setting_file.h"
#include "tuning/tuning_controls_ui.h"

// The tuning pages' part of a setting file: what they show is saved with the image, and what a loaded
// file holds for them is shown on them. Edits and combo boxes change their models too, without
// running their handlers.

SettingPageValues CollectSettingPageValues(const SpeedCurveControls& speed, const PwmPageControls& pwm,
                                           const MotionControls& motion);
void ShowLoadedSpeedCurve(const SpeedCurveControls& speed, const LoadedSpeedCurve& loaded);
// Lays the Output PWM page out again before its waveform ratio is shown.
void ShowLoadedPwmMotion(const PwmPageControls& pwm, const MotionControls& motion,
                         const LoadedMotion& loaded);
// Motion Control's automatic lead-angle edits emptied; the read back fills what the model has.
void ClearAutoLeadAngleEdits(const MotionControls& motion);
