#pragma once

#include "base/status.h"

#include <cstdint>

// Chip version (0 = no chip). allowTester 1 with slot 0 during Read IC Info goes through the tester
// board, with the I2C id scan when no chip answers on id 0.
uint8_t DetectChip(uint8_t allowTester, int slotIndex);
// 0xFFFF when the read fails.
uint16_t ReadPartNumber();
// 255 when the read fails.
uint8_t ReadIcCode();
// Releases the OTP write-only state; skipped (Done) when the DEF lacks it or the option bypasses it.
Success DisableWriteOnly();
Success DisableWriteOnlyAlways();
Success DisableAllTestModes();
Success EnableDutyTestMode();
Success DisableI2cInterface();
