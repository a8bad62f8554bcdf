#pragma once

#include "definitions/string_grid_model.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

// One row of the speed-curve calculator's zone result table (rows 0..3).
struct ZoneResult {
    double nRPSC = 0.0; // speed-monitor counts per revolution per second
    uint8_t valid = 0;  // 1 when the zone's parameters were computed
};

// Program-wide state of the chip operations.
struct ChipState {
    // The IC information grid (caption in column 0, value in column 1); the main window shows it.
    std::shared_ptr<StringGridModel> ic_info_grid = std::make_shared<StringGridModel>(2, 0);
    // The zone result table that the speed-curve calculator fills and the speed commands read.
    std::array<ZoneResult, 4> ZoneResults{};
    // Set while Read IC Info runs: the first model slot's chip detection may use the tester board.
    uint8_t TesterDetectEnabled = 0;
};

ChipState& Chip();

// Row zone & 3 of the zone result table.
ZoneResult& ZoneResultRow(int zone);

// Column 1 of the IC information grid's row whose column 0 is the caption (the last row is never
// matched, as the grid shows it); nothing when no row has that caption.
std::optional<QString> IcInfoValueByCaption(const QString& caption);
