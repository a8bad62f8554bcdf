#pragma once

#include "base/status.h"
#include "chip/otp_expected_image.h"
#include "device/register_access.h"

#include <cstdint>
#include <optional>

// The fixed OTP mode field: bits 0..2 of register 0x80080080.
constexpr uint32_t kOtpModeRegister = 0x80080080;

// OTP bytes through the OTP control, address and data registers. The low byte of the field's address
// names the OTP byte. Each sequence stops at the first failed step and returns its status.
ScsiStatus ReadOtpByte(const REG_STRU& field, uint8_t* result);
ScsiStatus ReadOtpWord(const REG_STRU& field, uint8_t* result);
ScsiStatus WriteOtpByte(const REG_STRU& field, const uint8_t* data);
// The same with the address read back from the address register before the data goes out: an address
// write the chip acknowledged but dropped would program the byte latched before. An address that did not
// latch is logged and fails (status 2) with nothing programmed.
ScsiStatus WriteOtpByteAtConfirmedAddress(const REG_STRU& field, uint8_t data);
// Read-modify-write of the field's bits in its OTP byte. The byte read for the merge is read twice more
// and must be equal each time before anything is programmed, and the byte read back must equal the merged
// byte as a whole. Only the field's bits are programmed: the byte written has every other bit at 1, which
// programs nothing, so a neighbour bit read wrong is never programmed to 0 for good. Given the byte the chip
// must hold now (from the operation's confirmed snapshot), the merge read must also equal it, so that reads
// that agree on a wrong value program nothing. Each address written is read back from the address register,
// so that a dropped address write never lets the reads and the write reach another byte. A difference is
// logged and, when asked, handed back.
Success WriteOtpBitField(const REG_STRU& field, uint8_t value, OtpByteDifference* difference = nullptr,
                         std::optional<uint8_t> expectedOld = std::nullopt);
ScsiStatus SetOtpMode(uint8_t mode);

// The command value of a control record: its DEF default truncated toward zero.
uint8_t CommandValue(const REG_STRU& record);
