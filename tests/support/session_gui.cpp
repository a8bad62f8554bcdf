#include "session_gui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"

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
