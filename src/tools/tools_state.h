#pragma once

#include "tools/self_test_xml.h"

#include <QString>

#include <array>
#include <cstdint>

// Program-wide state of the engineering tools.
struct ToolsState {
    std::array<int, 5> RegisterColumnWidths{};
    // The loaded self-test definition: info texts and item records.
    SelfTestDefinition SelfTest;
    // The image file whose items the Flash Tool page shows and whose checks enabled Update.
    QString FirmwareImagePath;
    uint16_t FirmwareImageSum = 0; // its sum when it was checked: a file changed since is refused
};

ToolsState& Tools();
void ResetToolsState();
