#include "tools/tools_placeholders_ui.h"

uint8_t LoadRegisterPages(QTabWidget*, const QString&) {
    return 0;
}

void NewRegisterPage(QTabWidget*) {}

void HideRowEditors(int) {}

void SaveRegisterPage(QTabWidget*, int, QWidget*, const QString&) {}
void FillTableGrid(const uint8_t*, QTableView*) {}
void LayoutRegisterGrid() {}
