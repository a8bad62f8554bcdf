/*
 * Supplies a FillTableGrid that ignores its arguments and changes nothing.
 */
#include "tools/tools_placeholders_ui.h"

void FillTableGrid(const uint8_t*, QTableView*) {}
