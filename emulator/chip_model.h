#pragma once

#include "emulator/chip_profile.h"
#include "emulator/otp_engine.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class FaultPlan;

// The motor values behind the chip's monitor registers.
enum MonitorKind { kMonitorReal, kMonitorTarget, kMonitorEq };

// The chip behind the adapter: the register window shared by the register and the IC Buffer commands,
// the OTP reached through its control, address and data registers, identity, protection and power.
class ChipModel {
public:
    static constexpr uint32_t kWindowBase = 0x80080000u;

    explicit ChipModel(FaultPlan& faults);

    // Swaps the chip; a chip inserted while powered powers on at once.
    void Insert(const ChipSetup& setup);
    void Remove();
    bool Present() const { return present_; }

    // Power follows the tester board's supply; off -> on is a power-on, on -> off loses volatile state.
    void SetPowered(bool on);
    bool Powered() const { return powered_; }
    // The chip's I2C back on (force I2C, interface code 00 00); only a powered chip listens.
    void EnableI2c();
    bool I2cOn() const { return i2cOn_; }
    uint8_t I2cId() const;
    void SetI2cId(uint8_t id) { i2cId_ = id; }
    // Present, powered, I2C on and addressed on its own id.
    bool Answers(uint8_t selectedId) const;

    bool Protected() const { return protected_; }
    bool Locked() const { return locked_; }
    // Protection that a fault arms while the chip runs: protected and locked until power-off.
    void ForceProtected();

    // Single-register access (F7 00/02, F7 01/03): n is 1 or 2 bytes from the address.
    void ReadSingle(uint32_t address, uint8_t* out, int n);
    void WriteSingle(uint32_t address, const uint8_t* data, int n);
    // IC Buffer block access to the window; events never come from block writes.
    void ReadBlock(uint16_t start, uint8_t* out, int n);
    void WriteBlock(uint16_t start, const uint8_t* data, int n);
    // OTP bytes 0..n-1 through the adapter's own OTP read (addresses wrap at the array size).
    void ReadOtpDirect(uint8_t* out, int n);
    uint8_t LatchedOtpAddress() const;
    bool OtpReadSelected() const;
    bool OtpWriteSelected() const;

    const ChipProfile& Profile() const { return setup_.profile; }
    // Stored bytes of the window (computed registers are not stored).
    const std::array<uint8_t, 256>& Window() const { return window_; }
    uint8_t Stored(uint8_t offset) const { return window_[offset]; }
    uint16_t Stored16(uint8_t offset) const;
    // Test access to plain window bytes, as a block write would store them.
    void SetStored(uint8_t offset, uint8_t value) { window_[offset] = value; }
    QByteArray Otp() const { return otp_.Bytes(); }
    OtpEngine& OtpArray() { return otp_; }
    const OtpEngine& OtpArray() const { return otp_; }
    const std::vector<OtpEvent>& OtpEvents() const { return otpEvents_; }
    // Input duty command counts while the duty test mode is on, else -1.
    int DutyTestInput() const;

    void SetFlags(uint8_t flags) { flags_ = static_cast<uint8_t>(flags & 0x1F); }
    uint8_t Flags() const { return flags_; }
    void SetTemperature(uint8_t value) { temperature_ = value; }
    void SetLeadAngle(uint8_t value) { leadAngle_ = value; }

    // With strict supply on, a pulse programs only while this says the 7.5 V supply is on.
    void SetStrictOtpSupply(bool on) { strictOtpSupply_ = on; }
    void SetOtpSupplyCheck(std::function<bool()> check) { otpSupplyOk_ = std::move(check); }
    // Program pulses given while the supply check said no, on every chip since construction.
    int WrongSupplyPulses() const { return wrongSupplyPulses_; }
    // Asked once per read command for each monitor value the read needs.
    void SetMonitorSource(std::function<uint16_t(int)> source) { monitors_ = std::move(source); }
    // The sequence number events are stamped with.
    void SetCurrentSeq(uint64_t seq) { seq_ = seq; }

private:
    FaultPlan& faults_;
    ChipSetup setup_;
    OtpEngine otp_;
    std::array<uint8_t, 256> window_{};
    std::map<uint32_t, uint8_t> sparse_;
    std::vector<OtpEvent> otpEvents_;
    std::vector<std::pair<uint8_t, StuckOtp>> randomStuck_;
    std::function<bool()> otpSupplyOk_;
    std::function<uint16_t(int)> monitors_;
    std::array<int32_t, 3> monitorCache_{-1, -1, -1};
    bool present_ = false;
    bool powered_ = true;
    bool i2cOn_ = true;
    bool protected_ = false;
    bool locked_ = false;
    bool strictOtpSupply_ = false;
    int wrongSupplyPulses_ = 0;
    uint8_t i2cId_ = 0;
    uint8_t flags_ = 0;
    uint8_t temperature_ = 0;
    uint8_t leadAngle_ = 0;
    uint64_t seq_ = 0;

    void PowerOn();
    uint8_t UnlockValue() const;
    StuckOtp StuckFor(uint8_t address) const;
    uint8_t ReadOtpData();
    uint8_t ReadOtpWithFaults(uint8_t address);
    void ProgramPulse(uint8_t data);
    // The faults by which a pulse that programmed its own byte also changes another.
    void PulseSideEffects(uint8_t address, uint8_t data, OtpEvent& event);
    uint16_t Monitor(int kind);
    uint8_t ComputedByte(uint8_t offset, bool* computed, bool evaluate);
    uint8_t PulseMask(uint8_t offset) const;
    uint8_t ReadWindowByte(uint8_t offset, bool single = false);
    void StoreWindowByte(uint8_t offset, uint8_t value, bool single);
    bool LyingRegister(uint8_t offset, uint8_t value);
    uint8_t ApplyRegisterFaults(uint8_t offset, uint8_t value);
};
