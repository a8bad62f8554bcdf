#include "tools/tools_placeholders_ui.h"

Success LoadRegisterPages(QTabWidget*, const QString&) {
    return Success::Failed;
}

void NewRegisterPage(QTabWidget*) {}

void HideRowEditors(int) {}

void SaveRegisterPage(QTabWidget*, int, QWidget*, const QString&) {}
void LayoutRegisterGrid() {}
