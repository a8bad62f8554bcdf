#pragma once

#include "app/forms_ui.h"
#include "app/main_window_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QTest>

// The main window's controls as a user works them in a test: a page menu item chosen, a button clicked
// (it must be enabled, as for a user), a radio button checked. A control that is missing fails the test.
inline TiStart* MainWindow() {
    return Forms().iStart;
}

inline void ChoosePageMenuItem(const char* item) {
    auto* menu = MainWindow()->findChild<QMenu*>("sheet_popup");
    QAction* action = menu ? menu->findChild<QAction*>(item) : nullptr;
    QVERIFY2(action, item);
    action->trigger();
}

inline void ClickMainWindowButton(const char* button) {
    auto* b = MainWindow()->findChild<QAbstractButton*>(button);
    QVERIFY2(b && b->isEnabled(), button);
    b->click();
}

inline void CheckMainWindowRadio(const char* radio) {
    auto* r = MainWindow()->findChild<QRadioButton*>(radio);
    QVERIFY2(r, radio);
    r->setChecked(true);
}
