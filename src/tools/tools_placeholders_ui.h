#pragma once

#include <cstdint>

class QTableView;
// Shows a 1024-byte table in a memory grid: hexadecimal bytes and their characters.
void FillTableGrid(const uint8_t* table, QTableView* grid);
