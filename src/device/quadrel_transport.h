#pragma once

#include "base/status.h"

#include <array>
#include <cstdint>

// One 12-byte vendor command block.
using Cdb = std::array<uint8_t, 12>;

constexpr uint8_t kDataIn = 1;  // data from the device to the host
constexpr uint8_t kDataOut = 0; // data from the host to the device
constexpr uint32_t kCommandTimeoutS = 7;
constexpr uint32_t kDirectMaxLength = 512;
constexpr uint32_t kBufferedMaxLength = 65536;

// The send-again rule, the one place a command that failed on the link is repeated: a status other than
// good, or a request the platform refused (but for the adapter gone), is sent again, up to kLinkSends
// sends in all, when the command leaves the chip as one send would (reads, register and memory writes, an
// OTP pulse of the same data, board commands). Firmware blocks step the adapter's loader on and go once;
// so do the drive discovery's inquiries and the commands inside a SingleSendScope. A caller sees the last
// send's status: a step fails only when every send failed.
constexpr int kLinkSends = 3;
bool MaySendAgain(const Cdb& cdb);

// Inside it, a failed command is not sent again: its failure is the answer the caller asks for (no board
// on the adapter, no chip on an id), or the caller repeats it itself for a reason of its own.
class SingleSendScope {
public:
    SingleSendScope();
    ~SingleSendScope();
    SingleSendScope(const SingleSendScope&) = delete;
    SingleSendScope& operator=(const SingleSendScope&) = delete;

private:
    bool saved_;
};

// Sends one command with a small data phase through a zeroed bounce buffer; returns the SCSI status,
// or CheckCondition (2) without an adapter, for a refused request or a length above 512 (then nothing is
// sent). Every status byte the adapter gives is kept as it came. Failed sends are repeated as above.
ScsiStatus SendCdbDirect(const Cdb& cdb, uint8_t* data, uint32_t length, uint8_t direction,
                         uint32_t timeoutS = kCommandTimeoutS);
// The same for large transfers (up to 65,536 bytes): no message pumping and no pause, but for the 10 ms
// wait before a failed command is sent again.
ScsiStatus SendCdbBuffered(const Cdb& cdb, uint8_t* data, uint32_t length, uint8_t direction,
                           uint32_t timeoutS = kCommandTimeoutS);

// Every wait of the device code: lets the message queue run until the time has passed.
void DeviceDelay(uint32_t ms);
