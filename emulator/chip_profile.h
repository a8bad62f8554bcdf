#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// A bit field of the register window (offset from 0x80080000) or of an OTP byte.
struct FieldSpec {
    uint8_t offset = 0;
    uint8_t lsb = 0;
    uint8_t msb = 7;

    uint8_t Mask() const { return static_cast<uint8_t>(((1u << (msb - lsb + 1)) - 1u) << lsb); }
    uint8_t Get(uint8_t byte) const { return static_cast<uint8_t>((byte & Mask()) >> lsb); }
    uint8_t Put(uint8_t byte, uint8_t value) const {
        return static_cast<uint8_t>((byte & ~Mask()) | ((value << lsb) & Mask()));
    }
};

// The emulated chip's own description: where its registers lie and what its OTP holds. It is written to
// match the demo model and is kept apart from the program's definition loader on purpose.
struct ChipProfile {
    // OTP access
    FieldSpec otpControl{0x00, 0, 1};
    // Continuous mode (aOTPContiRWMode): while it holds 1, each single read of the read-data register
    // moves the latched address on by one, so a whole-chip read costs one command per byte.
    FieldSpec otpContinuous{0x00, 7, 7};
    uint8_t otpReadCmd = 1;
    uint8_t otpWriteCmd = 2;
    uint8_t otpAddress = 0x01;
    uint8_t otpWriteData = 0x02;
    uint8_t otpReadData = 0x03;
    // Write protection
    uint8_t writeOnlyRegister = 0x04;       // cOTPWriteOnly, whole byte
    FieldSpec disableWriteOnly{0x05, 7, 7}; // cOTPDisableWriteOnly
    uint8_t unlockValue = 1;
    uint8_t verifyReadProtect = 0x06;
    // Identity
    FieldSpec chipVersionField{0x08, 0, 3};
    uint8_t chipVersion = 0x2;
    uint8_t partNumberOffset = 0x0A; // 16-bit
    uint16_t partNumber = 0x4D21;
    // Flags and monitors
    FieldSpec clearErrorFlag{0x0C, 0, 0};
    uint8_t clearErrorValue = 1;
    uint8_t flagsOffset = 0x0D; // bits 0..4: over-current, under-voltage, over-voltage, TSD error, TSD alarm
    FieldSpec temperature{0x0E, 0, 2};
    uint8_t leadAngleOffset = 0x0F;
    uint8_t testModeOffset = 0x10; // bit 0 duty, 1 PWM, 2 TSD, 3 HB
    uint8_t dutyTestEnableValue = 1;
    FieldSpec disableI2c{0x10, 7, 7};
    uint8_t disableI2cValue = 1;
    uint8_t inputDutyOffset = 0x12; // 16-bit, bits 9..0
    FieldSpec speedMonitorSelect{0x14, 0, 1};
    uint8_t speedSelectReal = 0;
    uint8_t speedSelectTarget = 1;
    uint8_t speedMonitorValue = 0x16; // 16-bit
    FieldSpec eqMonitorSelect{0x18, 0, 1};
    uint8_t eqMonitorValue = 0x19;
    // Speed curve
    uint8_t modeOffset = 0x40; // bit 0 closed loop, bit 1 16 RPS, bit 2 curve mode (0 interpolated)
    uint8_t lowDutyOffset = 0x41;
    uint8_t lowDutyOffOffset = 0x42;
    uint8_t highDutyOffset = 0x43;
    uint8_t dutyModesOffset = 0x44; // bit 0 low duty Stop, 1 high duty, 2 low duty off mode 1, 3 zero, 4 full
    uint8_t slopeOffset = 0x46;     // slope N at 0x46 + 4(N-1), gain N at 0x48 + 4(N-1), 16-bit
    uint8_t zoneOffsetStart = 0x56;
    uint8_t curveOffsetStart = 0x5A; // [1:0]
    uint8_t intpolDutyStart = 0x5E;  // nine points
    int curveMethod = 1;
    int inBits = 10;
    int outBits = 9;
    int zoneOffsetBits = 8;
    double slopeGain = 1.0;
    int defaultPole = 4;
    int slopeCount = 4;
    // OTP geometry
    int otpSize = 128;
    uint8_t tuningStart = 0x40;
    uint8_t bankLength = 0x30;
    std::array<uint8_t, 2> bankOffsets{0x10, 0x40};
    std::array<uint8_t, 2> bankCodes{1, 0};
    FieldSpec reloadDefault{0x00, 0, 0}; // OTP byte 0 bit 0; a burn clears it
    FieldSpec icCode{0x01, 0, 3};
    FieldSpec otpBank{0x02, 4, 4};
    FieldSpec enableReadProtect{0x02, 7, 7};
    uint8_t unprotectedValue = 1;
    std::vector<std::pair<uint8_t, uint8_t>> factoryBytes{{0x01, 0x16}, {0x02, 0xF1}, {0x03, 0x12},
                                                          {0x04, 0x34}, {0x05, 0xEE}, {0x06, 0xE9}};
    std::array<uint8_t, 256> resetImage{};

    // A fresh chip's OTP: blank except the factory bytes.
    QByteArray FreshOtp() const;
};

ChipProfile DemoChipProfile();

// One chip for InsertChip.
struct ChipSetup {
    bool present = true;
    uint8_t i2cId = 0;
    QByteArray otp;             // empty: the profile's fresh OTP
    bool readProtected = false; // programs the protection bit to 0
    std::optional<uint8_t> version;
    std::optional<uint16_t> partNumber;
    std::optional<uint8_t> icCode;
    ChipProfile profile = DemoChipProfile();
};
