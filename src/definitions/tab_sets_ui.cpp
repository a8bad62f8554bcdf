#include "definitions/tab_sets_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "config/config_state.h"

#include <QPalette>
#include <QTabBar>

namespace {
void SetTabShown(int index, bool shown) {
    Forms().iStart->SheetControl->setTabVisible(index, shown);
}
} // namespace

void ShowFlashTabOnly() {
    for (int i = 0; i < TiStart::kSheetCount; ++i)
        SetTabShown(i, i == TiStart::kSheetFlash);
}

void ShowOtpTabOnly() {
    for (int i = 0; i < TiStart::kSheetCount; ++i) {
        if (i != TiStart::kSheetOtp)
            SetTabShown(i, false);
    }
}

void ApplySheetFlags() {
    const auto& flags = Config().TabEnables;
    SetTabShown(TiStart::kSheetInitParam, flags[0] == 1);
    SetTabShown(TiStart::kSheetFlash, flags[1] == 1);
    SetTabShown(TiStart::kSheetRegister, flags[2] == 1);
    SetTabShown(TiStart::kSheetSelftest, flags[3] == 1);
}

void HighlightActiveTab() {
    TiStart* w = Forms().iStart;
    QTabBar* bar = w->SheetControl->tabBar();
    const int active = w->SheetControl->currentIndex();
    const QColor normal = bar->palette().color(QPalette::WindowText);
    for (int i = 0; i < TiStart::kSheetCount; ++i)
        bar->setTabTextColor(i, i == active ? QColor(Qt::blue) : normal);

    static const char* const kFocus[] = {
        "gb_load_parameters",           "gb_spd_params", "gb_pwm", "gb_pi_parameter",
        "gb_current_protect_parameter", "gb_tools"};
    if (active < 0 || active > TiStart::kSheetInitParam)
        return;
    QWidget* target = w->Ctl<QWidget>(kFocus[active]);
    if (!target || (active == TiStart::kSheetSpeed && !target->isEnabled()))
        return;
    target->setFocus();
}
