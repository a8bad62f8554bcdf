#pragma once

#include "emulator/fault_plan.h"

#include "emulator/command_log.h"

#include <cstdint>
#include <vector>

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

// Whether a command of the run failed on its last send: a failed send that the next one, the same block
// answered good, did not carry. A failure the link's repeat carried leaves nothing to tell.
inline bool AnyCommandFailedForGood(const std::vector<CommandRecord>& sent) {
    for (size_t i = 0; i < sent.size(); ++i) {
        if (sent[i].status == 0 && !sent[i].refused)
            continue;
        size_t k = i + 1;
        while (k < sent.size() && sent[k].cdb == sent[i].cdb && (sent[k].status != 0 || sent[k].refused))
            ++k;
        if (k >= sent.size() || sent[k].cdb != sent[i].cdb)
            return true;
        i = k;
    }
    return false;
}
