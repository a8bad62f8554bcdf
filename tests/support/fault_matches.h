#pragma once

#include "emulator/fault_plan.h"

#include <cstdint>

// The emulator faults the tests plant: on every command of one family, on one register of a family,
// at one OTP address or at one adapter memory address.
inline FaultMatch FamilyOnly(CommandFamily family) {
    FaultMatch match;
    match.family = family;
    return match;
}

inline FaultMatch RegAt(CommandFamily family, uint8_t offset) {
    FaultMatch match;
    match.family = family;
    match.registerOffset = offset;
    return match;
}

inline FaultMatch OtpAt(uint8_t address) {
    FaultMatch match;
    match.otpAddress = address;
    return match;
}

inline FaultMatch AdapterAt(uint32_t address) {
    FaultMatch match;
    match.adapterAddress = address;
    return match;
}
