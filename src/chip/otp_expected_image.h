#pragma once

#include "device/register_access.h"

#include <cstdint>
#include <optional>
#include <vector>

// An OTP byte that does not hold what it should.
struct OtpByteDifference {
    uint32_t address = 0; // OTP byte address
    uint8_t expected = 0;
    uint8_t found = 0;
};

// What the verifies of one operation met and spared. A read that differs from what its byte must hold
// raises a difference; it stands when a read after it differs too, and is cleared only when every one of
// the reads after it holds (JudgeOtpReadBack). A pulse whose field the chip already holds changes no bit
// and is not sent.
struct OtpVerifyTally {
    int differencesConfirmed = 0; // a read after a differing one differed the same way
    int differencesCleared = 0;   // every read after a differing one held
    int differencesUnsettled = 0; // a read after it differed another way, or merge reads never settled
    int pulsesSkipped = 0;        // program pulses not sent: the byte already held their field's value
};

// The whole OTP a chip must hold after an operation: the confirmed snapshot taken before its first write,
// with every write the operation means merged in, in the order it makes them. Nothing here reads the chip:
// what a read during the operation says can never become what the chip must hold.
class ExpectedOtpImage {
public:
    ExpectedOtpImage() = default;
    explicit ExpectedOtpImage(std::vector<uint8_t> snapshot);

    int Size() const { return static_cast<int>(bytes_.size()); }
    // The OTP byte address (low 8 bits of the address) lies inside the snapshot.
    bool Holds(uint32_t address) const { return (address & 0xFF) < bytes_.size(); }
    // What the byte must hold now; 0xFF outside the snapshot.
    uint8_t At(uint32_t address) const;
    const std::vector<uint8_t>& Snapshot() const { return snapshot_; }

    // A whole byte programmed to the value.
    void ProgramByte(uint32_t address, uint8_t value);
    // The field's bits (LSB..MSB of the byte at the field's address) programmed to the value, the other
    // bits of the byte kept.
    void ProgramField(const REG_STRU& field, uint8_t value);
    // A byte the operation gave up half written (a bank left for the spare one): it is no longer judged.
    void Release(uint32_t address);
    bool Judged(uint32_t address) const { return Holds(address) && judged_[address & 0xFF]; }

    // The first judged byte whose value read differs from what it must hold; a read shorter than the
    // image differs at its first missing byte (found 0).
    std::optional<OtpByteDifference> FirstDifference(const std::vector<uint8_t>& read) const;

private:
    std::vector<uint8_t> snapshot_;
    std::vector<uint8_t> bytes_;
    std::vector<bool> judged_;
};

// The byte with the field's bits replaced by the value (shifted to LSB, kept to the field).
uint8_t MergeOtpField(const REG_STRU& field, uint8_t byte, uint8_t value);

// A bit-field write's pulse (the value in the field, every other bit at 1) changes no bit of any chip:
// every bit of the value is 1, so the byte sent is 0xFF and OTP bits only go from 1 to 0. Only such a
// pulse is left out when the chip already holds the value: one that programs a 0 is sent even then, since
// a bit that reads 0 every time while the chip holds 1 (no read can tell) would otherwise stay 1 for good.
inline bool PulseChangesNoBit(const REG_STRU& field, uint8_t value) {
    return MergeOtpField(field, 0xFF, value) == 0xFF;
}
