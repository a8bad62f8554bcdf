#pragma once

#include <array>

// Program-wide state of the engineering tools.
struct ToolsState {
    std::array<int, 5> RegisterColumnWidths{};
};

ToolsState& Tools();
void ResetToolsState();
