#pragma once

#include <cstdint>

// Writes 0xAA into the read-protect verify field and reads the register back: a first byte of 0 means
// the chip's OTP is read-protected (1). A failed read also reads as protected.
uint8_t ProbeReadProtect();
