#include "app/tuning_wiring_ui.h"

#include "app/session_flags.h"
#include "tuning/feedback_mode_ui.h"
#include "tuning/motion_ui.h"
#include "tuning/pwm_page_ui.h"
#include "tuning/real_monitor_form.h"
#include "tuning/scan_panel_ui.h"
#include "tuning/speed_curve_controls_ui.h"
#include "tuning/speed_readback_ui.h"
#include "tuning/tuning_controls_ui.h"

#include <QPushButton>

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
    // The Motion Control page and the monitor window know nothing of each other: the page's button opens
    // the monitor, and the monitor's speed-change group follows the page's switch to PWM mode (connected
    // after the page's own handler, so that it sees the mode switched).
    const MotionControls& motion = MotionPage();
    if (motion.btn_real_time_monitor)
        QObject::connect(motion.btn_real_time_monitor, &QAbstractButton::clicked, motion.root,
                         [] { ShowRealMonitorWindow(); });
    if (motion.btn_duty_mode)
        QObject::connect(motion.btn_duty_mode, &QAbstractButton::clicked, motion.root,
                         [] { ApplyLoopModeToMonitor(RealMonitorWindow(), 0); });
}

void UnwireTuningForms() {
    ResetTuningPages();
    FeedbackModeHookSet() = FeedbackModeHooks{};
}
