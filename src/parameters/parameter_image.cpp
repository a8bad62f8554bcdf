#include "parameters/parameter_image.h"

#include "base/text_utils.h"
#include "definitions/string_grid_model.h"
#include "device/register_access.h"

ParameterImage ParameterImage::FromGridColumn(const StringGridModel& grid, int column) {
    ParameterImage image;
    const bool hasColumn = column >= 1 && column < grid.ColCount();
    bool gap = false;
    for (int row = 1; row < grid.RowCount(); ++row) {
        const QString spec = grid.Cell(0, row);
        if (spec.trimmed().isEmpty()) {
            gap = true;
            continue;
        }
        ImageRow entry;
        entry.spec = spec;
        entry.value = hasColumn ? grid.Cell(column, row) : QString();
        if (gap) {
            image.rowsAfterGap.push_back(entry);
            continue;
        }
        entry.address = ParseRegisterSpec(spec).address;
        image.rows.push_back(entry);
    }
    return image;
}

void ParameterImage::ToGridColumn(StringGridModel& grid, int column) const {
    if (column < 1 || column >= grid.ColCount())
        return;
    for (size_t i = 0; i < rows.size() && static_cast<int>(i) + 1 < grid.RowCount(); ++i)
        grid.SetCell(column, static_cast<int>(i) + 1, rows[i].value);
}

uint8_t ParameterImage::DataByte(const ImageRow& row) {
    return static_cast<uint8_t>(StrToInt(row.value) & 0xFF);
}
