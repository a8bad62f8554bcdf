/*
 * Brings up the program's forms on top of an emulated session and drives the main window's tabs by
 * mouse. A failure in the constructor is recorded with qFail, which does not throw, so the object
 * still exists and the test body goes on.
 */
#include "session_gui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTest>

GuiSession::GuiSession(const SessionOptions& options, WindowStart start) : EmulatedSession(options) {
    if (start == WindowStart::ByTest)
        return;
    if (!CreateForms()) {
        QTest::qFail("the forms were not created", __FILE__, __LINE__);
        return;
    }
    if (start == WindowStart::Shown && !ShowMainWindow())
        QTest::qFail("the main window was not shown", __FILE__, __LINE__);
}

GuiSession::~GuiSession() {
    DestroyForms();
}

bool GuiSession::ShowMainWindow() {
    Forms().iStart->show();
    return QTest::qWaitForWindowExposed(Forms().iStart, ScaledTimeout(5000));
}

bool GuiSession::ClickSheetTab(int sheet) {
    TiStart* window = Forms().iStart;
    if (!window || !window->isVisible())
        return false;
    // A hidden tab has no rectangle to click, so this must come before tabRect is asked.
    window->SheetControl->setTabVisible(sheet, true);
    QTabBar* bar = window->SheetControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(sheet).center());
    return window->SheetControl->currentIndex() == sheet;
}
