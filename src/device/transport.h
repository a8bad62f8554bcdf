#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

enum class DataDirection { None, In, Out };

struct TransportResult {
    bool refused = false; // the platform refused the request (errno in errorCode); no status
    uint8_t status = 0;   // SCSI status byte when not refused
    int errorCode = 0;
};

// One open adapter: sends one command block with its data phase and gives back the SCSI status.
// The SG_IO back-end and the emulator implement it; every command of the program goes through it.
class Transport {
public:
    virtual ~Transport() = default;
    virtual TransportResult Send(std::span<const uint8_t> cdb, std::span<uint8_t> data,
                                 DataDirection direction, uint32_t timeoutMs) = 0;
    // The node path the log names ("/dev/sg1", "emulator").
    virtual QString Path() const = 0;
    // Why the last command failed on its way (a short data-in, a host or driver error, a status other
    // than good), for the sender to log once instead of the error number; empty when the back-end says
    // nothing more.
    virtual QString LastFailure() const { return QString(); }
};

// Opens the emulated adapter for a candidate name ("emulator", "emulator-lite"). The program and the
// tests register it; without a registration (or without KESTRUM_ADAPTER) no emulator is ever used.
using EmulatorOpener = std::function<std::shared_ptr<Transport>(const QString& candidate)>;
void SetEmulatorOpener(EmulatorOpener opener);
const EmulatorOpener& GetEmulatorOpener();
