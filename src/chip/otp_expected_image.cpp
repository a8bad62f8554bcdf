/*
 * Keeps the snapshot untouched beside a working copy that programming changes, plus a flag per
 * byte that decides whether FirstDifference compares it.
 */
#include "chip/otp_expected_image.h"

// Members initialise in declaration order, so the flags take their size from bytes_: the parameter
// has already been moved from by then.
ExpectedOtpImage::ExpectedOtpImage(std::vector<uint8_t> snapshot)
    : snapshot_(snapshot), bytes_(std::move(snapshot)), judged_(bytes_.size(), true) {}

uint8_t ExpectedOtpImage::At(uint32_t address) const {
    return Holds(address) ? bytes_[address & 0xFF] : 0xFF;
}

void ExpectedOtpImage::ProgramByte(uint32_t address, uint8_t value) {
    if (!Holds(address))
        return;
    bytes_[address & 0xFF] = value;
    // A whole-byte write makes a released byte judged again, whereas ProgramField leaves the flag
    // as it was.
    judged_[address & 0xFF] = true;
}

void ExpectedOtpImage::ProgramField(const REG_STRU& field, uint8_t value) {
    const uint32_t address = field.address & 0xFF;
    if (!Holds(address))
        return;
    bytes_[address] = MergeOtpField(field, bytes_[address], value);
}

void ExpectedOtpImage::Release(uint32_t address) {
    if (Holds(address))
        judged_[address & 0xFF] = false;
}

std::optional<OtpByteDifference> ExpectedOtpImage::FirstDifference(const std::vector<uint8_t>& read) const {
    for (size_t a = 0; a < bytes_.size(); ++a) {
        if (!judged_[a])
            continue;
        const uint8_t found = a < read.size() ? read[a] : 0;
        if (a >= read.size() || found != bytes_[a])
            return OtpByteDifference{static_cast<uint32_t>(a), bytes_[a], found};
    }
    return std::nullopt;
}

uint8_t MergeOtpField(const REG_STRU& field, uint8_t byte, uint8_t value) {
    const uint8_t mask = BitFieldMask8(field);
    const uint8_t shifted = field.lsb > 7 ? 0 : static_cast<uint8_t>(value << field.lsb);
    // With LSB 4, MSB 6 and value 5, the mask is 0x70 and shifted is 0x50, so 0xFF becomes 0xDF.
    return static_cast<uint8_t>((byte & ~mask) | (shifted & mask));
}
