#pragma once

#include <cstdint>

void ShowAdapterConnection(uint8_t connected);

class TiStart;
// Creates the main window's adapter controls (status dot, adapter info, tester-board buttons).
void BuildAdapterControls(TiStart* window);
