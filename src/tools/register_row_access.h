#pragma once

#include "definitions/string_grid_model.h"

#include <cstdint>
#include <vector>

// What one row operation came to.
enum class RowAccess {
    Done,
    Skipped,       // no field text, or (bulk write) no valid Write text
    FormatInvalid, // the row's field text, or the single write's Write text, is no valid field or value
};

// The rows a bulk access takes part: every data row with a field (all = 1), or only the flagged ones.
std::vector<int> PlanRegisterRows(const StringGridModel& grid, uint8_t all);

// Reads a row's field into its Read cell, the former Read text going to the hidden column. A failed
// read leaves the Read cell empty. wideHex: a hexadecimal 16-bit field shows four digits.
RowAccess ReadRegisterRow(StringGridModel& grid, int row, bool wideHex, bool logLine = true);
// The single write: a Write text that fails its rule is refused (FormatInvalid) and emptied.
RowAccess WriteRegisterRow(StringGridModel& grid, int row);
// Steps the row's Write value up or down by one inside 0..maximum and writes it.
RowAccess StepRegisterRow(StringGridModel& grid, int row, bool up);

// The bulk accesses stop at the first row whose field text is no valid field (that row, else -1); rows
// before it keep their results. The bulk write skips an invalid Write text silently.
struct BulkRowResult {
    int invalidRow = -1;
    int written = 0; // rows whose value was written
    int skipped = 0; // rows whose Write text is no value of their field
};
BulkRowResult ReadRegisterRows(StringGridModel& grid, uint8_t all);
BulkRowResult WriteRegisterRows(StringGridModel& grid, uint8_t all, bool readBack);
