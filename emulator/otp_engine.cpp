/*
 * Models the OTP bytes with stuck bits laid over them by the caller. Read shows the overlay, while
 * Program changes the stored byte and compares what reads back with what the pulse should have
 * given.
 */
#include "emulator/otp_engine.h"

uint8_t OtpEngine::Read(uint8_t address, StuckOtp stuck) const {
    if (Size() == 0)
        return 0;
    const uint8_t v = static_cast<uint8_t>(bytes_[Address(address)]);
    return static_cast<uint8_t>((v & ~stuck.mask) | (stuck.ones & stuck.mask));
}

OtpEvent OtpEngine::Program(uint8_t address, uint8_t data, StuckOtp stuck) {
    OtpEvent event;
    event.address = Address(address);
    event.data = data;
    event.before = Read(event.address, stuck);
    if (Size() == 0) {
        event.reason = "no OTP";
        return event;
    }
    const uint8_t stored = static_cast<uint8_t>(bytes_[event.address]);
    // Stuck bits keep their stored value: FF programmed with F0 under mask 01 stores F1. If that
    // bit reads 1, F1 differs from the expected F0 and the event says so.
    bytes_[event.address] = static_cast<char>(stored & (data | stuck.mask));
    event.after = Read(event.address, stuck);
    if (event.after != static_cast<uint8_t>(event.before & data))
        event.reason = "stuck bits";
    return event;
}

void OtpEngine::Poke(uint8_t address, uint8_t value) {
    if (Size() > 0)
        bytes_[Address(address)] = static_cast<char>(value);
}
