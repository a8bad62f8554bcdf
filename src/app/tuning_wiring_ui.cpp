#include "app/tuning_wiring_ui.h"

#include "app/session_flags.h"
#include "tuning/feedback_mode_ui.h"
#include "tuning/motion_ui.h"
#include "tuning/pwm_page_ui.h"
#include "tuning/scan_panel_ui.h"
#include "tuning/speed_curve_controls_ui.h"
#include "tuning/speed_readback_ui.h"
#include "tuning/tuning_controls_ui.h"

void WireTuningForms(QWidget* window) {
    SpeedCurvePage() = BindSpeedCurveControls(window);
    SpeedReadbackPage() = BindSpeedReadbackControls(window);
    PwmPage() = BindPwmPageControls(window);
    MotionPage() = BindMotionControls(window);
    FeedbackModeHookSet().resetSessionFlags = ResetSessionFlags;
    ConnectSpeedReadback(SpeedReadbackPage());
    ConnectSpeedCurvePage(SpeedCurvePage());
    ConnectScanPanel(SpeedCurvePage());
    ConnectPwmPage(PwmPage());
    ConnectMotionPage(MotionPage());
}

void UnwireTuningForms() {
    ResetTuningPages();
    FeedbackModeHookSet() = FeedbackModeHooks{};
}
