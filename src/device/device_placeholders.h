#pragma once

#include <cstdint>

// Device-link services whose real bodies are not in the program yet; each does nothing and reports
// no adapter and no tester board.
void ScanAdapterDrives();
uint8_t ReadTesterBoardStatus();
uint8_t SetTesterBoardPower(uint8_t code);
