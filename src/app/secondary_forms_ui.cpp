#include "app/secondary_forms_ui.h"

#include "tools/register_dialogs_ui.h"

TiSelectPage::TiSelectPage(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("iSelectPage");
    setWindowTitle("Mode Select");
    // Built with the form, so that the language texts applied at start reach its groups and buttons.
    RegisterDialogs::BuildSelectPageForm(this);
}

TiAdrInfo::TiAdrInfo(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("iAdrInfo");
}
