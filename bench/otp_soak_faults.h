#pragma once

// The seeded OTP faults both burn soaks arm, and what a chip then really holds.
#include "emulator/fault_plan.h"

#include <QByteArray>

#include <cstdint>
#include <random>
#include <vector>

struct Stuck {
    uint8_t address;
    uint8_t mask;
    bool level;
};

// What the chip holds: the stored bytes seen through the stuck bits armed for it.
inline uint8_t Held(const QByteArray& otp, const std::vector<Stuck>& stuck, int address) {
    uint8_t v = static_cast<uint8_t>(otp.at(address));
    for (const Stuck& s : stuck) {
        if (s.address == address)
            v = static_cast<uint8_t>((v & ~s.mask) | (s.level ? s.mask : 0));
    }
    return v;
}

// Bank 1 or 2 holds the values from its first byte on and their sum in its checksum byte.
inline bool BankHolds(const QByteArray& otp, const std::vector<Stuck>& stuck,
                      const std::vector<uint8_t>& values, int bank) {
    const int offset = bank == 1 ? 0x10 : 0x40;
    unsigned sum = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (Held(otp, stuck, offset + int(i)) != values[i])
            return false;
        sum += values[i];
    }
    return Held(otp, stuck, bank == 1 ? 0x0E : 0x0F) == uint8_t(sum);
}

// Arms the fault of one kind (0 and 1 clean; 2 stuck bits, 3 over-programmed bits, 4 flipped reads,
// 5 a lying write, 6 a failing command, 7 an unplug, the last two at a command up to `commands`);
// true when a fault was armed. Stuck bits are recorded so that the check sees what the chip holds.
inline bool ArmOtpFault(std::mt19937_64& rng, FaultPlan& faults, int kind, uint64_t commands,
                        std::vector<Stuck>& stuck) {
    const uint8_t address = static_cast<uint8_t>(0x10 + rng() % 0x60);
    const uint8_t mask = static_cast<uint8_t>(1u << (rng() % 8));
    switch (kind) {
    case 2:
        stuck.push_back({address, mask, (rng() & 1) != 0});
        faults.StuckOtpBits(address, mask, stuck.back().level);
        return true;
    case 3:
        faults.OverProgramOtpBits(address, mask);
        return true;
    case 4:
        faults.FlipOtpReadBits((rng() & 1) ? address : -1, mask, 0.02);
        return true;
    case 5:
        faults.LyingWrite(LyingTarget::Otp, rng() % 4 == 0 ? 0x02 : address, 1);
        return true;
    case 6:
        faults.FailNth(1 + rng() % commands);
        return true;
    case 7:
        faults.UnplugAfter(1 + rng() % commands);
        return true;
    default:
        return false;
    }
}
