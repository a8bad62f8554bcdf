#include "session_gui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"

#include <QTest>

GuiSession::GuiSession(const SessionOptions& options, bool showMainWindow) : EmulatedSession(options) {
    if (!CreateForms()) {
        QTest::qFail("the forms were not created", __FILE__, __LINE__);
        return;
    }
    if (showMainWindow) {
        Forms().iStart->show();
        if (!QTest::qWaitForWindowExposed(Forms().iStart, ScaledTimeout(5000)))
            QTest::qFail("the main window was not shown", __FILE__, __LINE__);
    }
}

GuiSession::~GuiSession() {
    DestroyForms();
}
