#pragma once

#include "base/status.h"
#include "chip/otp_expected_image.h"
#include "device/register_access.h"

#include <QString>

#include <cstdint>
#include <functional>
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
// One OTP byte read with its address read back from the address register first (failed, with nothing read,
// when the address did not latch).
ScsiStatus ReadOtpByteAtConfirmedAddress(const REG_STRU& field, uint8_t* result);

// The settling rule: one byte read until two reads in a row agree, at most kOtpSettlingReads reads counting
// the first. It settles what a byte holds before anything is decided (the whole-chip snapshot, the bank
// checks); the clearing rule below judges a byte that must hold a value and has its own limit.
constexpr int kOtpSettlingReads = 4;
using OtpByteReader = std::function<ScsiStatus(uint8_t*)>;
enum class OtpAgreement { Agreed, ReadFailed, Unstable };
// The byte read until two reads in a row agree, at most kOtpSettlingReads reads counting first when given;
// agreed gets the value. Reads that disagree are logged.
OtpAgreement ReadOtpUntilAgreed(uint32_t address, const OtpByteReader& read, std::optional<uint8_t> first,
                                uint8_t& agreed);

// The clearing rule: how a verify judges a byte that must hold a value (ARCHITECTURE.md, "Verifying OTP").
// A read that does not hold raises a difference, and only more evidence than raised it clears it: the
// next kOtpClearingReads reads must all hold. One more read that does not hold makes the difference
// stand. A byte really wrong reads wrong again; a cell that reads right only now and then (a marginal OTP
// bit) must read right that many more times before it may pass, where a single read would have passed it
// once.
constexpr int kOtpClearingReads = 4;
enum class OtpReadBack { Holds, Differs, ReadFailed };
// first: the read already made. found: the last read that did not hold (the first when the reads after it
// cleared nothing). Each difference raised is counted into tally when given: confirmed (a read after it
// differed the same way), unsettled (differed another way) or cleared.
OtpReadBack JudgeOtpReadBack(uint32_t address, uint8_t first, const OtpByteReader& readAgain,
                             const std::function<bool(uint8_t)>& holds, uint8_t& found,
                             OtpVerifyTally* tally = nullptr);

// The log and result text of a byte that differs where it must hold a value, the one every verify writes:
// "Verify OTP Fail, Address=0x%02X, Expected=0x%02X, Found=0x%02X".
QString OtpDifferenceText(const OtpByteDifference& difference);

// Read-modify-write of the field's bits in its OTP byte. The byte read for the merge must read the same
// three times in a row before anything is programmed (one read gone wrong among them costs at most three
// more reads, never the write), and the byte read back must equal the merged byte as a whole, a differing
// read-back being judged as JudgeOtpReadBack says. Only the field's bits are programmed: the byte
// written has every other bit at 1, which programs nothing, so a neighbour bit read wrong is never
// programmed to 0 for good. Given the byte the chip must hold now (from the operation's confirmed
// snapshot), the merge reads must also agree on it, so that reads that agree on a wrong value program
// nothing, and the read-back is judged against it. Each address written is read back from the address
// register, so that a dropped address write never lets the reads and the write reach another byte. A
// difference is logged and, when asked, handed back.
Success WriteOtpBitField(const REG_STRU& field, uint8_t value, OtpByteDifference* difference = nullptr,
                         std::optional<uint8_t> expectedOld = std::nullopt, OtpVerifyTally* tally = nullptr);
ScsiStatus SetOtpMode(uint8_t mode);

// The command value of a control record: its DEF default truncated toward zero.
uint8_t CommandValue(const REG_STRU& record);
