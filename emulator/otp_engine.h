#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// One program pulse and what it did.
struct OtpEvent {
    uint8_t address = 0;
    uint8_t data = 0;
    uint8_t before = 0;
    uint8_t after = 0;
    QString reason;   // empty when the pulse programmed; else why it had no (full) effect
    uint64_t seq = 0; // the command that gave the pulse
    // The pulse came while a tester board was present and not at 7.5 V (whether or not it programmed).
    bool wrongSupply = false;
    // Another byte the pulse changed through a chip fault (program disturb, a double select): -1 when none.
    int otherAddress = -1;
    uint8_t otherBefore = 0;
    uint8_t otherAfter = 0;
};

// Bits of one OTP byte that programming cannot change: mask, and which of them read 1.
struct StuckOtp {
    uint8_t mask = 0;
    uint8_t ones = 0;
};

// The OTP array: blank bytes read 0xFF and programming ANDs the data in, so bits only go from 1 to 0.
class OtpEngine {
public:
    void Load(const QByteArray& bytes) { bytes_ = bytes; }
    const QByteArray& Bytes() const { return bytes_; }
    int Size() const { return static_cast<int>(bytes_.size()); }
    // The latched 8-bit address names the byte modulo the array size.
    uint8_t Address(uint8_t latched) const { return Size() > 0 ? static_cast<uint8_t>(latched % Size()) : 0; }

    uint8_t Read(uint8_t address, StuckOtp stuck = {}) const;
    OtpEvent Program(uint8_t address, uint8_t data, StuckOtp stuck = {});
    // Writes a byte directly (factory and test setup).
    void Poke(uint8_t address, uint8_t value);

private:
    QByteArray bytes_;
};
