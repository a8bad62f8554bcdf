#pragma once

#include <cstdint>

// One row of the speed-curve calculator's zone result table (rows 0..3).
struct ZoneResult {
    double nRPSC = 0.0; // speed-monitor counts per revolution per second
    uint8_t valid = 0;  // 1 when the zone's parameters were computed
};

// The zone result table that the speed-curve calculator fills; all rows zero until then.
ZoneResult& ZoneResultRow(int zone);
