#pragma once

#include "base/status.h"
#include "chip/otp_access.h"
#include "chip/otp_expected_image.h"

#include <cstdint>
#include <functional>
#include <vector>

// The OTP size of the loaded model: vOTPTotalSize truncated, kept to 1..256; 256, the whole 8-bit OTP
// address, when the DEF gives none.
int OtpTotalSize();

// Reads OTP bytes 0..size-1 once. Where the DEF has a continuous mode (aOTPContiRWMode), the address is
// set once and each read of the read-data register moves it on; the address is read back before and
// after, and a chip that did not move it is read byte by byte instead. The continuous mode is off again
// on every way out, so that no write that follows runs in it.
ScsiStatus ReadWholeOtp(int size, std::vector<uint8_t>& bytes);

// One whole read of the chip, as a caller reaches it.
using WholeOtpReader = std::function<ScsiStatus(std::vector<uint8_t>&)>;

// One OTP byte read again, by its address.
using OtpByteRereader = std::function<ScsiStatus(uint32_t address, uint8_t*)>;

enum class OtpSnapshotState { Taken, ReadFailed, Unstable };
// The chip's OTP read twice, each byte the two reads disagree on read again by itself (readAgain; by
// default at an address read back from the address register) until two reads in a row agree, as
// ReadOtpUntilAgreed says: every byte of the snapshot is one that two reads in a row agreed on. What an
// operation decides and expects is taken from this, never from one read alone. Unstable when a byte's
// reads never agree.
OtpSnapshotState ReadOtpSnapshot(const WholeOtpReader& read, std::vector<uint8_t>& snapshot,
                                 const OtpByteRereader& readAgain = nullptr);

enum class WholeOtpVerify { Same, ReadFailed, Different };
// The whole reads a final verify makes before it judges a byte.
constexpr int kOtpVerifyWholeReads = 2;
// The whole chip read after an operation's last write and compared byte by byte with what it must hold,
// kOtpVerifyWholeReads times. A byte that differs in more than one of them stands; one that differs in one
// is read again by itself (readAgain; by default at an address read back from the address register) and
// judged as JudgeOtpReadBack says. When any difference was cleared, the chip is read whole once more, so
// that re-reads answered by another chip put into the socket clear nothing: a cleared byte that differs
// there stands, and any other byte that differs there is judged as in the reads before. The first
// difference that stands is logged as "Verify OTP Fail, ..." and handed back; a read that fails fails the
// verify as a read.
WholeOtpVerify VerifyWholeOtp(const WholeOtpReader& read, const ExpectedOtpImage& expected,
                              OtpByteDifference* difference = nullptr, OtpVerifyTally* tally = nullptr,
                              const OtpByteRereader& readAgain = nullptr);
