#pragma once

#include "definitions/string_grid_model.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

// One row of the speed-curve calculator's zone result table (rows 0..3).
struct ZoneResult {
    double Xmin = 0.0; // zone start in input counts, after quantisation
    double Xmax = 0.0;
    double Slope = 0.0;
    double Offset = 0.0; // the chosen offset candidate
    double Gain = 0.0;
    double nRPSC = 0.0; // speed-monitor counts per revolution per second
    double AsicA2 = 0.0;
    double AsicA3 = 0.0;
    double ZoneOffset = 0.0;
    double CurveOfs = 0.0; // index of the chosen offset candidate
    std::array<double, 2> Spare{};
    uint8_t valid = 0;      // 1 when the zone's parameters were computed
    double StartPosX = 0.0; // input duty of the zone's first point, percent
};

// The model of the identified chip: the chip versions its slot accepts, the identity read from the chip,
// its REG and DEF files and its slot signature (the model texts themselves live with the definitions).
struct ModelState {
    std::array<QString, 5> ModelChipVersions;
    // The part number the chip answered; nothing before a chip answered or after a failed identification.
    std::optional<uint16_t> IcPartNumber;
    QString IcChipVersionText;
    QString IcCodeText;
    QString DefXmlPath;
    QString RegXmlPath;
    QString NewModelSignature;
};

// Program-wide state of the chip operations.
struct ChipState {
    // The IC information grid (caption in column 0, value in column 1); the main window shows it.
    std::shared_ptr<StringGridModel> ic_info_grid = std::make_shared<StringGridModel>(2, 0);
    // The zone result table that the speed-curve calculator fills and the speed commands read.
    std::array<ZoneResult, 4> ZoneResults{};
    // Set while Read IC Info runs: the first model slot's chip detection may use the tester board.
    uint8_t TesterDetectEnabled = 0;
    // Written by the identification (and by the AP Buffer Mode model load), read by the model's users.
    ModelState model;
};

ChipState& Chip();

// Row zone & 3 of the zone result table.
ZoneResult& ZoneResultRow(int zone);

// Column 1 of the IC information grid's row whose column 0 is the caption (the last row is never
// matched, as the grid shows it); nothing when no row has that caption.
std::optional<QString> IcInfoValueByCaption(const StringGridModel& grid, const QString& caption);
