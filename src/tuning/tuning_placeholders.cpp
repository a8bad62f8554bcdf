/*
 * Keeps four zone rows for the program's life, picked by the index's low two bits.
 */
#include "tuning/tuning_placeholders.h"

#include <array>
#include <cstddef>

ZoneResult& ZoneResultRow(int zone) {
    static std::array<ZoneResult, 4> rows{};
    return rows[static_cast<size_t>(zone & 3)];
}
