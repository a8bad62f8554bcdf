#pragma once

#include <cstdint>

// What the read-protect probe learnt about the chip.
enum class [[nodiscard]] ReadProtectState : uint8_t{
    NotProtected,
    Protected,
    // The pattern could not be written or read back: the chip's state is unknown, so nothing may be
    // decided (or written) on it.
    ReadFailed,
};

// Writes 0xAA into the read-protect verify field and reads the register back: a first byte of 0 means
// the chip's OTP is read-protected.
ReadProtectState ProbeReadProtect();
