#include "app/secondary_forms_ui.h"

TiRealMonitor::TiRealMonitor(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("iRealMonitor");
    setWindowTitle("Speed Monitor");
}

TiSelectPage::TiSelectPage(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("iSelectPage");
    setWindowTitle("Mode Select");
}

TiAdrInfo::TiAdrInfo(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("iAdrInfo");
}
