#pragma once

#include <array>
#include <cstdint>

// The eight bytes that the link-opening command carries in bytes 2..9; the adapter opens the chip link
// only for this signature.
inline constexpr std::array<uint8_t, 8> kLinkSignature = {'Q', 'D', 'R', 'L', 'N', 'K', '0', '1'};
