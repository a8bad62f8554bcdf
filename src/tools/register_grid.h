#pragma once

#include "definitions/string_grid_model.h"

#include <QString>

// Columns of a register page grid; row 0 is the header row.
namespace register_grid {
constexpr int kFlag = 0;
constexpr int kSpec = 1;
constexpr int kRead = 2;
constexpr int kWrite = 3;
constexpr int kComment = 4;
constexpr int kPreviousRead = 5; // hidden: what the Read cell held before the last read
constexpr int kColumns = 6;
constexpr int kRows = 30; // header and 29 data rows
} // namespace register_grid

// A new page grid: 30 rows, the header texts in row 0.
void SetUpRegisterGrid(StringGridModel& grid);

// Row removal and insertion over columns 0-4; the hidden previous-Read column stays where it is.
void DeleteRegisterRow(StringGridModel& grid, int row);
void InsertRegisterRow(StringGridModel& grid, int row);
// Flags every data row with a field ("v"), or clears those flags.
void SelectAllRegisterRows(StringGridModel& grid);
void DeselectAllRegisterRows(StringGridModel& grid);
// Swaps the six cells of a row with the row above (up) or below; returns the row the cells moved to,
// or the row itself when there is no row to swap with.
int MoveRegisterRow(StringGridModel& grid, int row, bool up);
// Empties every data cell and puts the grid back to 30 rows.
void ClearRegisterGrid(StringGridModel& grid);
// Copies the six cells of one row over another, possibly in another grid.
void CopyRegisterRowCells(const StringGridModel& from, int fromRow, StringGridModel& to, int toRow);
void EmptyRegisterRow(StringGridModel& grid, int row);

// A page grid's model: row 0 holds the header texts, which a view shows as its column headers; the
// data rows can be edited in place.
class RegisterGridModel : public StringGridModel {
public:
    explicit RegisterGridModel(QObject* parent = nullptr);
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
};
