#include "app/tools_wiring_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "tools/firmware_update_ui.h"
#include "tools/register_access_page_ui.h"
#include "tools/register_dialogs_ui.h"
#include "tools/self_test_ui.h"

void WireToolsForms(TiStart* window) {
    // The dialog forms are created after the main window; they are looked up when a dialog opens.
    RegisterDialogForms& dialogs = RegisterDialogFormSet();
    dialogs.addressInfo = [] { return static_cast<QWidget*>(Forms().iAdrInfo); };
    dialogs.selectPage = [] { return static_cast<QWidget*>(Forms().iSelectPage); };

    ConnectSelfTestPage(BindSelfTestControls(window));
    BuildFlashToolPage(window);
    ConnectFlashToolPage(BindFlashToolControls(window));

    BuildRegisterAccessPage(window);
    RegisterPage() = BindRegisterControls(window);
    // The page's controls go with the window that bound them last.
    static const QObject* bound = nullptr;
    bound = window;
    QObject::connect(window, &QObject::destroyed, [](QObject* gone) {
        if (gone != bound)
            return;
        bound = nullptr;
        RegisterPage() = {};
    });
    ConnectRegisterAccess(RegisterPage());
}
