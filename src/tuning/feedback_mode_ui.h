#pragma once

#include "tuning/feedback_mode.h"
#include "tuning/tuning_controls_ui.h"

#include <functional>

// Speed Curve feedback mode (cb_cOpenLoopSpeedControl): reloads the chip definitions for the new mode,
// rewrites the mode's defaults into the chip and lays the page out for it; returns what it wrote. Without
// a page given, it runs on the live page (the rebuild from the chip and the tests call so).
FeedbackModeChange cb_cOpenLoopSpeedControlChange(const SpeedCurveControls& page = SpeedCurvePage());

// What the mode change calls above the tuning folder; the program fills it when it builds its windows.
struct FeedbackModeHooks {
    std::function<void()> resetSessionFlags; // the session's flags, cleared with the reloaded definitions
};
FeedbackModeHooks& FeedbackModeHookSet();
