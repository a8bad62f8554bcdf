#pragma once

#include "emulator/quadrel_emulator.h"

#include <QByteArray>

#include <cstdint>
#include <initializer_list>
#include <vector>

// One raw command block sent to the emulator, and what came back.
struct RawReply {
    TransportResult result;
    QByteArray data; // the caller's buffer after the send
};

inline std::vector<uint8_t> Block(std::initializer_list<int> bytes) {
    std::vector<uint8_t> cdb(12, 0);
    size_t i = 0;
    for (int b : bytes)
        cdb[i++] = static_cast<uint8_t>(b);
    return cdb;
}

// Data-in of length bytes into a buffer pre-filled with 0xEE, so untouched bytes show.
inline RawReply SendIn(Transport& t, const std::vector<uint8_t>& cdb, uint32_t length) {
    RawReply r;
    r.data = QByteArray(static_cast<qsizetype>(length), static_cast<char>(0xEE));
    r.result = t.Send(cdb, std::span<uint8_t>(reinterpret_cast<uint8_t*>(r.data.data()), length),
                      length ? DataDirection::In : DataDirection::None, 7000);
    return r;
}

inline RawReply SendOut(Transport& t, const std::vector<uint8_t>& cdb, QByteArray out) {
    RawReply r;
    r.data = out;
    r.result = t.Send(cdb, std::span<uint8_t>(reinterpret_cast<uint8_t*>(r.data.data()), r.data.size()),
                      out.isEmpty() ? DataDirection::None : DataDirection::Out, 7000);
    return r;
}

inline uint8_t Status(const RawReply& r) {
    return r.result.refused ? 0xFF : r.result.status;
}

inline uint8_t Byte(const RawReply& r, int i) {
    return static_cast<uint8_t>(r.data[i]);
}

// Register access at 0x80080000 + offset.
inline uint8_t ReadReg8(Transport& t, uint8_t offset) {
    return Byte(SendIn(t, Block({0xF7, 0x00, 0x00, 0x80, 0x08, 0x00, offset, 0x00, 0x00, 0x04}), 4), 0);
}

inline uint16_t ReadReg16(Transport& t, uint8_t offset) {
    const RawReply r = SendIn(t, Block({0xF7, 0x02, 0x00, 0x80, 0x08, 0x00, offset, 0x00, 0x00, 0x04}), 4);
    return static_cast<uint16_t>(Byte(r, 0) | (Byte(r, 1) << 8));
}

inline uint8_t WriteReg8(Transport& t, uint8_t offset, uint8_t value) {
    QByteArray out(4, 0);
    out[0] = static_cast<char>(value);
    return Status(SendOut(t, Block({0xF7, 0x01, 0x00, 0x80, 0x08, 0x00, offset, 0x00, 0x00, 0x04}), out));
}

inline uint8_t WriteReg16(Transport& t, uint8_t offset, uint16_t value) {
    QByteArray out(4, 0);
    out[0] = static_cast<char>(value & 0xFF);
    out[1] = static_cast<char>(value >> 8);
    return Status(SendOut(t, Block({0xF7, 0x03, 0x00, 0x80, 0x08, 0x00, offset, 0x00, 0x00, 0x04}), out));
}

// The demo chip's OTP access, as the program's byte operations do it (control first, address, data).
inline uint8_t ReadOtp(Transport& t, uint8_t address) {
    WriteReg8(t, 0x00, 0x01);
    WriteReg8(t, 0x01, address);
    return ReadReg8(t, 0x03);
}

inline void WriteOtp(Transport& t, uint8_t address, uint8_t value) {
    WriteReg8(t, 0x00, 0x02);
    WriteReg8(t, 0x01, address);
    WriteReg8(t, 0x02, value);
}
