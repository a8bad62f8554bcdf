/*
 * Hands out the one program-wide chip state and looks up grid values by caption.
 */
#include "chip/chip_state.h"

#include "base/program_state.h"

ChipState& Chip() {
    return ProgramState<ChipState>();
}

ZoneResult& ZoneResultRow(int zone) {
    // The mask keeps the index in 0..3: zone 5 gives row 1.
    return Chip().ZoneResults[static_cast<size_t>(zone & 3)];
}

std::optional<QString> IcInfoValueByCaption(const StringGridModel& grid, const QString& caption) {
    for (int row = 0; row + 1 < grid.RowCount(); ++row) {
        if (grid.Cell(0, row) == caption)
            return grid.Cell(1, row);
    }
    return std::nullopt;
}
