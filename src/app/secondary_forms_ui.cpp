#include "app/secondary_forms_ui.h"

TiSelectPage::TiSelectPage(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("iSelectPage");
    setWindowTitle("Mode Select");
}

TiAdrInfo::TiAdrInfo(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("iAdrInfo");
}
