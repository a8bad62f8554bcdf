#include "monitor_opening_gui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"

#include <QAbstractButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

TiRealMonitor* OpenMonitorFromMotionPage() {
    TiStart* window = Forms().iStart;
    if (!window || !window->isVisible() || !window->SheetControl->isTabVisible(TiStart::kSheetMotion))
        return nullptr;
    QTabBar* bar = window->SheetControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(TiStart::kSheetMotion).center());
    if (window->SheetControl->currentIndex() != TiStart::kSheetMotion)
        return nullptr;
    auto* button = window->FindCtl<QAbstractButton>("btn_real_time_monitor");
    if (!button || !button->isVisible() || !button->isEnabled())
        return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    TiRealMonitor* monitor = Forms().iRealMonitor;
    return monitor && monitor->isVisible() ? monitor : nullptr;
}
