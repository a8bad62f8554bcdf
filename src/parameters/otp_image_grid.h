#pragma once

#include "definitions/string_grid_model.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>

// Columns of otp_grid: the register spec, then one copy of the image per transfer code 1..4.
constexpr int kOtpColSpec = 0;
constexpr int kOtpColFile = 1;
constexpr int kOtpColBuffer = 2;
constexpr int kOtpColOtp = 3;
constexpr int kOtpColQuadrel = 4;
constexpr int kOtpGridColumns = 5;

// Names a copy as the source or target of a transfer; 1..4 are also the copy's column.
enum TransferCode : uint8_t {
    kTransferNone = 0,
    kTransferFile = 1,
    kTransferBuffer = 2,
    kTransferOtp = 3,
    kTransferQuadrel = 4,
    kTransferTester = 5, // target only
};

// Whether a data column is blank.
enum ColumnClass : uint8_t {
    kColumnMixed = 0,
    kColumnAllZero = 1,
    kColumnAllFF = 2,
};

// A cell's value by the program's integer conversion (decimal, or hexadecimal after "0x"). Throws
// ConversionError naming the text.
int32_t CellValue(const QString& text);

// Scans rows 1.. down to the first empty cell of the column; a column without a value is all 0xFF.
// Throws ConversionError at a text that is no number.
ColumnClass ClassifyColumn(const StringGridModel& grid, int column);

// The 16-bit sum of the column's values over the image rows (a spec in column 0), empty cells left
// out. Throws ConversionError at a text that is no number.
uint16_t ColumnChecksum(const StringGridModel& grid, int column);
// "0x%04X": the text of every checksum edit.
QString ChecksumText(uint16_t sum);

// Image rows: 1 .. the row before the first empty spec.
int ImageRowCount(const StringGridModel& grid);

// The compare weight of a copy's column: File 1, IC OTP 2, IC Buffer 4, Quadrel 8 (0 for others).
uint8_t CompareWeight(int column);
// The two columns a compare type names, for the six pair sums only.
std::optional<std::pair<int, int>> ComparedColumns(uint8_t compareType);
// Whether the grid shows the cell as differing (red) under the compare type: a data cell of a compared
// column whose text differs from its partner's, unless the text is exactly "0".
bool CellDiffers(const StringGridModel& grid, uint8_t compareType, int column, int row);

// Shows the burn table in column 0, one spec per row from row 1. A table the DEF's group gave (`read`),
// or any non-empty one, sets the row count to its size + 6 (the header row and five spare rows), so an
// empty group leaves 6; an emptied table leaves the rows as they are.
void ShowBurnTable(StringGridModel& grid, const QStringList& burnTable, bool read = false);

// Empties one data column from row 1.
void EmptyColumn(StringGridModel& grid, int column);
// Empties every data cell (columns 1.., rows 1..), keeping the specs and the header row.
void ClearImageCells(StringGridModel& grid);

// The target to check after a radio click so that source and target never name the same copy; none
// when the clicked radio leaves them apart. clickedIsTarget tells which panel was clicked; otherCode is
// the transfer code of the radio checked on the other panel (0 when none).
std::optional<TransferCode> TargetAfterRadioClick(bool clickedIsTarget, TransferCode clicked,
                                                  TransferCode otherCode);
