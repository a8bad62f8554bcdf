#pragma once

#include <cstdint>

// The SCSI status byte of one command block, as the adapter gave it: 0 is good, anything else failed
// (2 also stands for "no adapter" and for a request the platform refused).
enum class [[nodiscard]] ScsiStatus : uint8_t{
    Good = 0,
    CheckCondition = 2,
};

// The success byte of an operation: 1 is good, 0 failed. A distinct type, so that it is never read as a
// SCSI status.
enum class [[nodiscard]] Success : uint8_t{
    Failed = 0,
    Done = 1,
};

constexpr bool IsGood(ScsiStatus status) {
    return status == ScsiStatus::Good;
}
constexpr bool IsGood(Success success) {
    return success == Success::Done;
}
constexpr ScsiStatus ScsiStatusFromByte(uint8_t byte) {
    return static_cast<ScsiStatus>(byte);
}
constexpr uint8_t StatusByte(ScsiStatus status) {
    return static_cast<uint8_t>(status);
}
constexpr uint8_t SuccessByte(Success success) {
    return static_cast<uint8_t>(success);
}
constexpr Success SuccessIf(bool good) {
    return good ? Success::Done : Success::Failed;
}
