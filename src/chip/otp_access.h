#pragma once

#include "base/status.h"
#include "device/register_access.h"

#include <cstdint>

// The fixed OTP mode field: bits 0..2 of register 0x80080080.
constexpr uint32_t kOtpModeRegister = 0x80080080;

// OTP bytes through the OTP control, address and data registers. The low byte of the field's address
// names the OTP byte. Each sequence stops at the first failed step and returns its status.
ScsiStatus ReadOtpByte(const REG_STRU& field, uint8_t* result);
ScsiStatus ReadOtpWord(const REG_STRU& field, uint8_t* result);
ScsiStatus WriteOtpByte(const REG_STRU& field, const uint8_t* data);
// An OTP byte that does not hold what it should.
struct OtpByteDifference {
    uint32_t address = 0; // OTP byte address
    uint8_t expected = 0;
    uint8_t found = 0;
};

// Read-modify-write of the field's bits in its OTP byte. The byte read for the merge is read twice more
// and must be equal each time before anything is programmed, and the byte read back must equal the merged
// byte as a whole: a neighbour bit read wrong would otherwise be programmed to 0 for good, unseen by a check
// of the field alone. A read-back that differs is logged and, when asked, handed back.
Success WriteOtpBitField(const REG_STRU& field, uint8_t value, OtpByteDifference* difference = nullptr);
ScsiStatus SetOtpMode(uint8_t mode);

// The command value of a control record: its DEF default truncated toward zero.
uint8_t CommandValue(const REG_STRU& record);
