#include "device/quadrel_transport.h"

#include "base/device_operation.h"
#include "base/message_pump.h"
#include "base/program_log.h"
#include "device/device_state.h"
#include "device/transport.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {
DataDirection DirectionOf(uint8_t direction) {
    return direction == kDataIn ? DataDirection::In : DataDirection::Out;
}

// Sends through a zeroed buffer of the command's length; the caller's buffer changes only when the
// platform took the request.
ScsiStatus SendThroughBuffer(Transport& adapter, const Cdb& cdb, uint8_t* data, uint32_t length,
                             uint8_t direction, uint32_t timeoutS, uint8_t* buffer, bool& gone) {
    std::memset(buffer, 0, length);
    if (direction == kDataOut && length > 0)
        std::memcpy(buffer, data, length);
    const TransportResult result =
        adapter.Send(cdb, std::span<uint8_t>(buffer, length), DirectionOf(direction), timeoutS * 1000);
    const QString failure = result.refused || result.status != 0 ? adapter.LastFailure() : QString();
    if (result.refused) {
        // The node is gone: the adapter was removed under the running operation.
        gone = result.errorCode == ENODEV;
        if (gone && DeviceOperationRunning() && !Device().Discovering)
            Device().LinkChangedInOperation = DeviceOperationSerial();
        LogLine(failure.isEmpty() ? QString("ErrorCode=%1").arg(result.errorCode) : failure);
        return ScsiStatus::CheckCondition;
    }
    if (!failure.isEmpty())
        LogLine(failure);
    if (length > 0)
        std::memcpy(data, buffer, length);
    return ScsiStatusFromByte(result.status);
}
// While a device operation runs only its own commands reach the adapter, and none once the adapter it
// began on went away or another arrived: a command from an event pumped inside it (a click, a timer,
// another window), or one after a re-plug, fails here without reaching the adapter. The drive
// discovery's own commands always go. Logged once per operation.
bool RefusedForOperation() {
    DeviceState& dev = Device();
    if (dev.Discovering)
        return false;
    // A job's tick that the adapter changed under sends nothing more, inside an operation or not.
    if (RefusedByAdapterWatch())
        return true;
    if (!DeviceOperationRunning())
        return false;
    const uint64_t operation = DeviceOperationSerial();
    QString why;
    if (InsideOperationEvents())
        why = "Command Refused, Operation In Process";
    else if (dev.LinkChangedInOperation == operation && !DeviceOperationExpectsLinkChange())
        why = "Command Refused, Quadrel Changed During Operation";
    else
        return false;
    if (dev.RefusalLoggedInOperation != operation) {
        dev.RefusalLoggedInOperation = operation;
        LogLine(why);
    }
    return true;
}
} // namespace

bool MaySendAgain(const Cdb& cdb) {
    // FA: the firmware loader's poll, blocks and final block; a block sent twice is stored twice.
    return cdb[0] != 0xFA;
}

SingleSendScope::SingleSendScope() : saved_(Device().SingleSend) {
    Device().SingleSend = true;
}

SingleSendScope::~SingleSendScope() {
    Device().SingleSend = saved_;
}

namespace {
constexpr uint32_t kSendAgainDelayMs = 10;

// Whether the send just failed may be made again: on the link, on the adapter the command began on,
// inside no refusal of the running operation.
bool SendAgainAfter(ScsiStatus status, bool gone, const Cdb& cdb, const std::shared_ptr<Transport>& adapter,
                    int sends) {
    const DeviceState& dev = Device();
    if (IsGood(status) || gone || sends >= kLinkSends || dev.SingleSend || dev.Discovering ||
        !MaySendAgain(cdb))
        return false;
    // A moment for the link to settle, as the board commands always had. The wait lets events run, so
    // the adapter is looked at after it: another adapter since, or a change the operation refuses, and
    // nothing goes to the one now there.
    DeviceDelay(kSendAgainDelayMs);
    return adapter == dev.AdapterHandle && !RefusedForOperation();
}

template <typename SendOnce>
ScsiStatus SendWithRule(const Cdb& cdb, const std::shared_ptr<Transport>& adapter, const SendOnce& send) {
    bool gone = false;
    ScsiStatus status = send(gone);
    for (int sends = 1; SendAgainAfter(status, gone, cdb, adapter, sends); ++sends) {
        LogLine(QString("Send again (%1 of %2)").arg(sends + 1).arg(kLinkSends));
        status = send(gone);
    }
    return status;
}
} // namespace

ScsiStatus SendCdbDirect(const Cdb& cdb, uint8_t* data, uint32_t length, uint8_t direction,
                         uint32_t timeoutS) {
    const std::shared_ptr<Transport> adapter = Device().AdapterHandle;
    if (!adapter || length > kDirectMaxLength)
        return ScsiStatus::CheckCondition;
    // Any supply command but the switch to 7.5 V voids the supply check the OTP pulses rely on, whoever
    // sends it.
    if (cdb[0] == 0xF8 && cdb[1] == 0x0F && cdb[3] == 0x06 && cdb[4] != 0x01)
        Device().ProgrammingSupplyChecked.reset();
    if (Device().PumpWhileSending == 1)
        PumpMessages();
    // Checked after the pump: a removal it delivered ends the operation before this command.
    if (RefusedForOperation() || adapter != Device().AdapterHandle)
        return ScsiStatus::CheckCondition;
    std::array<uint8_t, kDirectMaxLength> bounce;
    return SendWithRule(cdb, adapter, [&](bool& gone) {
        const ScsiStatus status =
            SendThroughBuffer(*adapter, cdb, data, length, direction, timeoutS, bounce.data(), gone);
        if (Device().AdapterKind == 1)
            DeviceDelay(1);
        return status;
    });
}

ScsiStatus SendCdbBuffered(const Cdb& cdb, uint8_t* data, uint32_t length, uint8_t direction,
                           uint32_t timeoutS) {
    const std::shared_ptr<Transport> adapter = Device().AdapterHandle;
    if (!adapter || length > kBufferedMaxLength || RefusedForOperation())
        return ScsiStatus::CheckCondition;
    std::vector<uint8_t> buffer(length);
    return SendWithRule(cdb, adapter, [&](bool& gone) {
        return SendThroughBuffer(*adapter, cdb, data, length, direction, timeoutS, buffer.data(), gone);
    });
}

void DeviceDelay(uint32_t ms) {
    using namespace std::chrono;
    const auto wait =
        duration_cast<steady_clock::duration>(duration<double, std::milli>(ms * Device().DelayScale));
    if (wait <= steady_clock::duration::zero())
        return;
    const auto end = steady_clock::now() + wait;
    // The queue is served at the pump's own rate and the thread sleeps in between: the Lite adapter's
    // 1 ms pause after every command is one sleep, where a loop of 100 us sleeps woke the program ten
    // times a pause and took a fifth of its time while the monitor sampled.
    while (true) {
        PumpMessages();
        const auto now = steady_clock::now();
        if (now >= end)
            return;
        std::this_thread::sleep_until(std::min(end, now + milliseconds(MsUntilNextPump())));
    }
}
