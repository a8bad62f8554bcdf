/*
 * Brings a test to a running real-time monitor and waits for its samples. The motor is connected
 * first, then the monitor is opened by mouse clicks on the tab and the button, as a user would,
 * and its speed-change fields can be filled in. The sampling wait follows the counter and job mask
 * in the shared tuning state. Helpers that can fail answer null or false and leave the verdict to
 * the test.
 */
#include "monitor_opening_gui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "chip/chip_state.h"
#include "chip/speed_command.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "emulated_session.h"
#include "identification_fixture.h"
#include "speed_curve_fixture_gui.h"
#include "tuning/bg_thread.h"
#include "tuning/real_monitor_form.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

TiRealMonitor* OpenMonitorFromMotionPage() {
    TiStart* window = Forms().iStart;
    if (!window || !window->isVisible() || !window->SheetControl->isTabVisible(TiStart::kSheetMotion))
        return nullptr;
    QTabBar* bar = window->SheetControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(TiStart::kSheetMotion).center());
    // The click may not have changed the page, so the index is read back before the button is
    // looked for.
    if (window->SheetControl->currentIndex() != TiStart::kSheetMotion)
        return nullptr;
    auto* button = window->FindCtl<QAbstractButton>("btn_real_time_monitor");
    if (!button || !button->isVisible() || !button->isEnabled())
        return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    TiRealMonitor* monitor = Forms().iRealMonitor;
    return monitor && monitor->isVisible() ? monitor : nullptr;
}

void FillSpeedChangeGroup(TiRealMonitor* monitor, const QString& timeA, const QString& cycles) {
    // Duties and target speeds belong together at 25 RPM per unit of duty: 50 * 25 = 1250 and 30 *
    // 25 = 750. Change them in pairs.
    monitor->edit_cmd_a_duty->setText("50");
    monitor->edit_cmd_b_duty->setText("30");
    monitor->edit_target_cmd_a_rpm->setText("1250");
    monitor->edit_target_cmd_b_rpm->setText("750");
    monitor->edit_cmd_a_criteria->setText("10");
    monitor->edit_cmd_b_criteria->setText("10");
    monitor->edit_time_cmd_a->setText(timeA);
    monitor->edit_time_cmd_b->setText("30");
    monitor->edit_kick_cycle_time->setText(cycles);
}

bool SampleUntil(uint32_t n) {
    // The goal counts from the present sample: at counter 120, n = 10 waits for 130.
    const uint32_t goal = Tuning().Monitor.XCounter + n;
    // The wait also ends when the sampling job stops, rather than running into the time-out. Its
    // success alone therefore doesn't prove the samples came, and the counter is compared once
    // more.
    return QTest::qWaitFor(
               [goal] { return Tuning().Monitor.XCounter >= goal || !(Tuning().JobMask & JobBit::Sampling); },
               ScaledTimeout(30000)) &&
           Tuning().Monitor.XCounter >= goal;
}

bool ConnectMotorForMonitor(IdentificationWindowFixture& fixture) {
    if (!ConnectDemoChip(fixture))
        return false;
    const SpeedScale scale = SpeedScaleOf(Definitions().FixedControls, Chip());
    if (SpeedCommand(0, 400, scale) == -1 || SpeedCommand(4, 0, scale) == -1)
        return false;
    ControlState& select = FixedControl("cb_aEQMonitorSelect");
    // Index 3 needs four entries; a shorter list is replaced, a longer one stays as it is.
    if (select.Items.size() < 4)
        select.SetItems({"0", "1", "2", "3"});
    select.Select(3);
    return true;
}
