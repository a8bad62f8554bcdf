/*
 * Turns one column of the OTP grid into an image of specs, addresses and bytes, and writes such an
 * image back. Rows are matched by their order among the grid rows that have a spec, not by
 * address, so the image and the target grid must list the same burn table.
 */
#include "parameters/parameter_image.h"

#include "base/text_utils.h"
#include "definitions/string_grid_model.h"
#include "device/register_access.h"

QString ImageRow::ShownText() const {
    if (!text.isEmpty() || !value)
        return text;
    return QString::asprintf("0x%02X", *value);
}

std::optional<uint8_t> ParameterImage::ByteOfText(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    // Larger numbers are cut, not refused: "300" is 0x12C and gives 0x2C.
    return static_cast<uint8_t>(StrToInt(text) & 0xFF);
}

ParameterImage ParameterImage::FromGridColumn(const StringGridModel& grid, int column) {
    ParameterImage image;
    const bool hasColumn = column >= 1 && column < grid.ColCount();
    bool gap = false;
    for (int row = 1; row < grid.RowCount(); ++row) {
        const QString spec = grid.Cell(0, row);
        // Once set, gap stays set, so later rows with a spec go to rowsAfterGap.
        if (spec.trimmed().isEmpty()) {
            gap = true;
            continue;
        }
        ImageRow entry;
        entry.spec = spec;
        if (hasColumn) {
            entry.text = grid.Cell(column, row);
            entry.value = ByteOfText(entry.text);
        }
        entry.address = ParseRegisterSpec(spec).address;
        (gap ? image.rowsAfterGap : image.rows).push_back(entry);
    }
    return image;
}

// Wraps at 65536: 258 values of 0xFF add up to 65790 and give 254.
uint16_t ParameterImage::ValueSum() const {
    uint16_t sum = 0;
    for (const auto* list : {&rows, &rowsAfterGap}) {
        for (const ImageRow& row : *list) {
            if (row.value)
                sum = static_cast<uint16_t>(sum + *row.value);
        }
    }
    return sum;
}

void ParameterImage::ToGridColumn(StringGridModel& grid, int column, bool keepAbsent) const {
    if (column < 1 || column >= grid.ColCount())
        return;
    // The grid rows with a spec, in order, are the image's rows and then its rows after the gap.
    size_t next = 0;
    const size_t count = rows.size() + rowsAfterGap.size();
    for (int row = 1; row < grid.RowCount() && next < count; ++row) {
        if (grid.Cell(0, row).trimmed().isEmpty())
            continue;
        // With three rows before the gap, next = 3 picks rowsAfterGap[0].
        const ImageRow& entry = next < rows.size() ? rows[next] : rowsAfterGap[next - rows.size()];
        if (entry.value || !keepAbsent)
            grid.SetCell(column, row, entry.ShownText());
        // Advances for a kept cell too, or later values would shift up a row.
        ++next;
    }
}
