#pragma once

#include "definitions/string_grid_model.h"

#include <cstdint>
#include <vector>

// What one row operation came to.
enum class RowAccess {
    Done,
    Skipped,       // no field text, or (bulk write) no valid Write text
    FormatInvalid, // the row's field text, or the single write's Write text, is no valid field or value
    TooWide,       // the Write value is wider than the row's field: refused, nothing written
    Failed,        // the write did not go through (a failed status, or refused inside the operation)
};

// The rows a bulk access takes part: every data row with a field (all = 1), or only the flagged ones.
std::vector<int> PlanRegisterRows(const StringGridModel& grid, uint8_t all);

// Reads a row's field into its Read cell, the former Read text going to the hidden column. A failed
// read leaves the Read cell empty. wideHex: a hexadecimal 16-bit field shows four digits.
RowAccess ReadRegisterRow(StringGridModel& grid, int row, bool wideHex, bool logLine = true);

// The row buttons' accesses. Each runs as one device operation that keeps the controls enabled (a held
// step button goes on repeating): a field narrower than its register is read, merged and written, and
// an adapter removed or arriving between those commands ends the access before the write reaches
// another chip. With readBack the row is read back inside the same operation, as the single read does,
// after any write that was tried.
// The single read ("R").
RowAccess ReadRegisterRowAlone(StringGridModel& grid, int row);
// The single write: a Write text that fails its rule is refused (FormatInvalid) and emptied; a value
// wider than the field is refused (TooWide) and kept as typed, so that the message can quote it.
RowAccess WriteRegisterRow(StringGridModel& grid, int row, bool readBack = false);
// Steps the row's Write value up or down by one inside 0..maximum and writes it. A step whose write
// failed leaves the Write cell as it was, so that the cell and the chip do not part; a Write value
// already wider than the field is refused (TooWide) as the single write refuses it.
RowAccess StepRegisterRow(StringGridModel& grid, int row, bool up, bool readBack = false);

// The bulk accesses stop at the first row whose field text is no valid field (that row, else -1); rows
// before it keep their results. The bulk write skips an invalid Write text silently, and refuses a row
// whose value is wider than its field (listed in tooWide) while the other rows are written.
struct BulkRowResult {
    int invalidRow = -1;
    int written = 0;          // rows whose value was written
    int failed = 0;           // rows whose write did not go through
    int skipped = 0;          // rows whose Write text is no value of their field
    std::vector<int> tooWide; // rows refused, nothing written: their Write value is wider than the field
};
BulkRowResult ReadRegisterRows(StringGridModel& grid, uint8_t all);
BulkRowResult WriteRegisterRows(StringGridModel& grid, uint8_t all, bool readBack);
