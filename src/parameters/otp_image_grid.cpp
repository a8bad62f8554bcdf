/*
 * Rules for reading, comparing and filling otp_grid, as functions that keep no state of their own
 * and work on the grid or codes passed in. Row 0 is the header, and the first blank spec in column
 * 0 ends the image, which bounds the checksum; ClassifyColumn stops at its own column's first
 * empty cell instead. A compare type is the sum of two column weights, which ComparedColumns turns
 * back into a pair for CellDiffers.
 */
#include "parameters/otp_image_grid.h"

#include "base/text_utils.h"

int32_t CellValue(const QString& text) {
    return StrToInt(text);
}

ColumnClass ClassifyColumn(const StringGridModel& grid, int column) {
    bool all255 = true;
    bool all0 = true;
    for (int row = 1; row < grid.RowCount(); ++row) {
        const QString text = grid.Cell(column, row);
        if (text.isEmpty())
            break;
        const int32_t value = CellValue(text);
        if (value != 255)
            all255 = false;
        if (value != 0)
            all0 = false;
    }
    // A column whose first cell is empty leaves both flags true, so testing 255 first is what
    // makes it count as all 0xFF rather than all zero.
    if (all255)
        return kColumnAllFF;
    return all0 ? kColumnAllZero : kColumnMixed;
}

int ImageRowCount(const StringGridModel& grid) {
    int row = 1;
    while (row < grid.RowCount() && !grid.Cell(kOtpColSpec, row).trimmed().isEmpty())
        ++row;
    // The loop stops one past the last image row: specs in rows 1 to 3 stop it at 4 and give 3,
    // and a blank row 1 gives 0.
    return row - 1;
}

// The sum wraps modulo 65536: 0xFFFF plus 2 gives 1. Each value is cut to its low 16 bits first.
uint16_t ColumnChecksum(const StringGridModel& grid, int column) {
    uint16_t sum = 0;
    const int rows = ImageRowCount(grid);
    for (int row = 1; row <= rows; ++row) {
        const QString text = grid.Cell(column, row);
        if (!text.isEmpty())
            sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(CellValue(text)));
    }
    return sum;
}

QString ChecksumText(uint16_t sum) {
    return QString::asprintf("0x%04X", sum);
}

// Distinct powers of two give each pair its own sum (3, 5, 6, 9, 10 or 12), so a compare type can
// name only one pair.
uint8_t CompareWeight(int column) {
    switch (column) {
    case kOtpColFile:
        return 1;
    case kOtpColOtp:
        return 2;
    case kOtpColBuffer:
        return 4;
    case kOtpColQuadrel:
        return 8;
    default:
        return 0;
    }
}

// Type 5 is File 1 plus IC Buffer 4 and gives columns 1 and 2. A single weight such as 4, or a sum
// of three such as 7, matches no pair.
std::optional<std::pair<int, int>> ComparedColumns(uint8_t compareType) {
    for (int a = kOtpColFile; a <= kOtpColQuadrel; ++a) {
        for (int b = a + 1; b <= kOtpColQuadrel; ++b) {
            if (CompareWeight(a) + CompareWeight(b) == compareType)
                return std::make_pair(a, b);
        }
    }
    return std::nullopt;
}

bool CellDiffers(const StringGridModel& grid, uint8_t compareType, int column, int row) {
    if (compareType == 0 || row < 1)
        return false;
    const auto pair = ComparedColumns(compareType);
    if (!pair || (column != pair->first && column != pair->second))
        return false;
    // The exemption covers only the cell itself: for "0" against "5" the "5" is still marked.
    // Texts are compared, not values, so "16" and "0x10" differ.
    const QString text = grid.Cell(column, row);
    if (text == "0")
        return false;
    return grid.Cell(pair->first, row) != grid.Cell(pair->second, row);
}

void ShowBurnTable(StringGridModel& grid, const QStringList& burnTable, bool read) {
    const int specs = static_cast<int>(burnTable.size());
    if (specs > 0 || read)
        grid.SetRowCount(specs + 6);
    // Rows past the table are blanked so that specs of a longer, earlier table do not count as
    // image rows. Three specs make 9 rows: 1 to 3 filled, 4 to 8 blank.
    for (int row = 1; row < grid.RowCount(); ++row)
        grid.SetCell(kOtpColSpec, row, row <= specs ? burnTable[row - 1] : QString());
}

void EmptyColumn(StringGridModel& grid, int column) {
    for (int row = 1; row < grid.RowCount(); ++row)
        grid.SetCell(column, row, QString());
}

void ClearImageCells(StringGridModel& grid) {
    for (int column = 1; column < grid.ColCount(); ++column)
        EmptyColumn(grid, column);
}

std::optional<TransferCode> TargetAfterRadioClick(bool clickedIsTarget, TransferCode clicked,
                                                  TransferCode otherCode) {
    // A target outside the four copies, such as the tester, cannot clash with a source and is left
    // alone.
    if (clicked < kTransferFile || clicked > kTransferQuadrel || otherCode != clicked)
        return std::nullopt;
    if (clickedIsTarget) {
        // The target steps on to the next copy, Quadrel wrapping round to File.
        return clicked == kTransferQuadrel ? kTransferFile : static_cast<TransferCode>(clicked + 1);
    }
    // Here the source was clicked and the target gives way: a source of File moves it to IC
    // Buffer, IC OTP to Quadrel, and the other two to File.
    switch (clicked) {
    case kTransferFile:
        return kTransferBuffer;
    case kTransferOtp:
        return kTransferQuadrel;
    default:
        return kTransferFile;
    }
}
