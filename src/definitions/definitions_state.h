#pragma once

#include <cstdint>

// Program-wide state of the chip definitions and parameter pages.
struct DefinitionsState {
    int ArrangedWidth = 0;
    int ArrangedHeight = 0;
    uint32_t GroupRefreshMask = 0;
};

DefinitionsState& Definitions();
void ResetDefinitionsState();
