/*
 * Changes the rows of a register page grid in place, with row 0 as the header and data from row 1.
 * Deleting and inserting shift five columns, while swapping, copying and emptying a row take all
 * six. The model at the end shows row 0 as column headers and makes the data rows editable.
 */
#include "tools/register_grid.h"

#include <array>

using namespace register_grid;

namespace {
// Columns 0 to 4. Column 5, kPreviousRead, is left out, so its text stays with the row number when
// rows shift.
constexpr int kMovedColumns = 5;

void MoveRowCells(StringGridModel& grid, int from, int to) {
    for (int c = 0; c < kMovedColumns; ++c)
        grid.SetCell(c, to, grid.Cell(c, from));
}

void EmptyMovedCells(StringGridModel& grid, int row) {
    for (int c = 0; c < kMovedColumns; ++c)
        grid.SetCell(c, row, QString());
}
} // namespace

void SetUpRegisterGrid(StringGridModel& grid) {
    grid.SetColCount(kColumns);
    grid.SetRowCount(kRows);
    const std::array<QString, kColumns> headers{
        "", "Name,Address,Width[MSB:LSB](h)", "Read", "Write", "Statement", ""};
    for (int c = 0; c < kColumns; ++c)
        grid.SetCell(c, 0, headers[static_cast<size_t>(c)]);
}

// With 30 rows, deleting row 5 copies rows 6 to 29 onto 5 to 28, then cuts off row 29. The header
// and rows outside the grid are refused.
void DeleteRegisterRow(StringGridModel& grid, int row) {
    const int last = grid.RowCount() - 1;
    if (row < 1 || row > last)
        return;
    if (row != last) {
        EmptyMovedCells(grid, row);
        for (int r = row; r < last; ++r)
            MoveRowCells(grid, r + 1, r);
    }
    grid.SetRowCount(grid.RowCount() - 1);
}

void InsertRegisterRow(StringGridModel& grid, int row) {
    const int last = grid.RowCount() - 1;
    if (row < 1 || row > last)
        return;
    grid.SetRowCount(grid.RowCount() + 1);
    // Runs from the bottom up so that no row is overwritten before it has been copied. Inserting
    // at row 5 of 30 moves 29 to 30 first and 5 to 6 last.
    for (int r = last; r >= row; --r)
        MoveRowCells(grid, r, r + 1);
    EmptyMovedCells(grid, row);
}

void SelectAllRegisterRows(StringGridModel& grid) {
    for (int r = 1; r < grid.RowCount(); ++r) {
        // Rows without a field text are skipped and their flag cell stays as it is.
        if (!grid.Cell(kSpec, r).isEmpty())
            grid.SetCell(kFlag, r, "v");
    }
}

void DeselectAllRegisterRows(StringGridModel& grid) {
    for (int r = 1; r < grid.RowCount(); ++r) {
        if (!grid.Cell(kSpec, r).isEmpty())
            grid.SetCell(kFlag, r, QString());
    }
}

int MoveRegisterRow(StringGridModel& grid, int row, bool up) {
    const int other = up ? row - 1 : row + 1;
    // Moving row 1 up would swap it with the header, so it is refused just like moving the last
    // row down.
    if (row < 1 || other < 1 || row >= grid.RowCount() || other >= grid.RowCount())
        return row;
    for (int c = 0; c < kColumns; ++c) {
        const QString kept = grid.Cell(c, row);
        grid.SetCell(c, row, grid.Cell(c, other));
        grid.SetCell(c, other, kept);
    }
    return other;
}

void ClearRegisterGrid(StringGridModel& grid) {
    for (int r = 1; r < grid.RowCount(); ++r)
        EmptyRegisterRow(grid, r);
    // Sets the count in both directions: a grid grown by a load shrinks, one shortened by
    // deletions grows back.
    grid.SetRowCount(kRows);
}

void CopyRegisterRowCells(const StringGridModel& from, int fromRow, StringGridModel& to, int toRow) {
    // The whole source row is read before the first write, so both rows may belong to the same
    // grid.
    std::array<QString, kColumns> cells;
    for (int c = 0; c < kColumns; ++c)
        cells[static_cast<size_t>(c)] = from.Cell(c, fromRow);
    for (int c = 0; c < kColumns; ++c)
        to.SetCell(c, toRow, cells[static_cast<size_t>(c)]);
}

void EmptyRegisterRow(StringGridModel& grid, int row) {
    for (int c = 0; c < kColumns; ++c)
        grid.SetCell(c, row, QString());
}

RegisterGridModel::RegisterGridModel(QObject* parent) : StringGridModel(kColumns, kRows, parent) {
    SetUpRegisterGrid(*this);
}

QVariant RegisterGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return Cell(section, 0);
    return StringGridModel::headerData(section, orientation, role);
}

Qt::ItemFlags RegisterGridModel::flags(const QModelIndex& index) const {
    const Qt::ItemFlags base = StringGridModel::flags(index);
    // Row 0 keeps the base flags, so this adds neither editing nor dropping to the header texts.
    return index.isValid() && index.row() > 0 ? base | Qt::ItemIsEditable | Qt::ItemIsDropEnabled : base;
}
