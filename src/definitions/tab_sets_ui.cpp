#include "definitions/tab_sets_ui.h"

#include "base/design_table_ui.h"
#include "base/main_frame_ui.h"
#include "config/config_state.h"

#include <QPalette>
#include <QTabBar>
#include <QTabWidget>

namespace {
void SetTabShown(int index, bool shown) {
    if (QTabWidget* tabs = Frame().SheetControl)
        tabs->setTabVisible(index, shown);
}
} // namespace

void ShowFlashTabOnly() {
    for (int i = 0; i < kSheetCount; ++i)
        SetTabShown(i, i == kSheetFlash);
}

void ShowOtpTabOnly() {
    // The OTP page first: hiding the current page makes the next one current, and each page made
    // current on the way would be laid out and polished for nothing.
    if (QTabWidget* tabs = Frame().SheetControl; tabs && tabs->isTabVisible(kSheetOtp))
        tabs->setCurrentIndex(kSheetOtp);
    for (int i = 0; i < kSheetCount; ++i) {
        if (i != kSheetOtp)
            SetTabShown(i, false);
    }
}

void ApplySheetFlags() {
    const auto& flags = Config().TabEnables;
    SetTabShown(kSheetInitParam, flags[0] == 1);
    SetTabShown(kSheetFlash, flags[1] == 1);
    SetTabShown(kSheetRegister, flags[2] == 1);
    SetTabShown(kSheetSelftest, flags[3] == 1);
}

void ColourTabCaptions() {
    const MainFrame& w = Frame();
    if (!w.SheetControl)
        return;
    QTabBar* bar = w.SheetControl->tabBar();
    const int active = w.SheetControl->currentIndex();
    // A tab's own colour holds in every palette group, so a caption given one looks live on a disabled
    // bar: only the active tab of a bar that takes clicks has one.
    for (int i = 0; i < bar->count(); ++i)
        bar->setTabTextColor(i, i == active && bar->isEnabled() ? QColor(Qt::blue) : QColor());
}

void HighlightActiveTab() {
    const MainFrame& w = Frame();
    if (!w.SheetControl)
        return;
    ColourTabCaptions();
    const int active = w.SheetControl->currentIndex();

    static const char* const kFocus[] = {
        "gb_load_parameters",           "gb_spd_params", "gb_pwm", "gb_pi_parameter",
        "gb_current_protect_parameter", "gb_tools"};
    if (active < 0 || active > kSheetInitParam)
        return;
    QWidget* target = Ctl<QWidget>(w.window, kFocus[active]);
    if (!target || (active == kSheetSpeed && !target->isEnabled()))
        return;
    ParkFocusOn(target);
}
