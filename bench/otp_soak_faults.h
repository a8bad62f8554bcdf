#pragma once

// The seeded faults both burn soaks arm, what a chip then really holds, and the whole-chip judgement of a
// chip reported good.
#include "base/message_pump.h"
#include "device/adapter_controls_form.h"
#include "device/device_events.h"
#include "emulator/fault_plan.h"
#include "emulator/otp_engine.h"
#include "parameters/otp_burn_engine.h"

#include <QByteArray>
#include <QObject>

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

struct Stuck {
    uint8_t address;
    uint8_t mask;
    bool level;
};

// What the chip holds: the stored bytes seen through the stuck bits armed for it.
inline uint8_t Held(const QByteArray& otp, const std::vector<Stuck>& stuck, int address) {
    uint8_t v = static_cast<uint8_t>(otp.at(address));
    for (const Stuck& s : stuck) {
        if (s.address == address)
            v = static_cast<uint8_t>((v & ~s.mask) | (s.level ? s.mask : 0));
    }
    return v;
}

// What a chip reported good must hold after the burn: the values from the first byte of its bank and
// their sum in the bank's checksum byte, the bits of bytes 0 and 2 the burn clears, and every other byte
// as it was before the burn. Only bank 1's bytes and checksum are not judged after a burn into bank 2:
// a move into bank 2 leaves them half written for good, and the chip loads the bank its used-bank field
// names.
struct ChipExpectation {
    int bank = 1;
    std::vector<uint8_t> values;
    uint8_t byte0Cleared = 0;
    uint8_t byte2Cleared = 0;
};

struct ChipDifference {
    int address = -1; // -1: the chip holds what it must
    uint8_t expected = 0;
    uint8_t found = 0;
};

inline ChipDifference FirstDifference(const QByteArray& before, const QByteArray& after,
                                      const std::vector<Stuck>& stuck, const ChipExpectation& e) {
    const int offset = e.bank == 1 ? 0x10 : 0x40;
    const int checksum = e.bank == 1 ? 0x0E : 0x0F;
    std::vector<uint8_t> want(static_cast<size_t>(before.size()));
    for (int a = 0; a < before.size(); ++a)
        want[size_t(a)] = Held(before, stuck, a);
    unsigned sum = 0;
    for (size_t i = 0; i < e.values.size(); ++i) {
        want[size_t(offset) + i] = e.values[i];
        sum += e.values[i];
    }
    want[size_t(checksum)] = static_cast<uint8_t>(sum);
    want[0x00] = static_cast<uint8_t>(want[0x00] & ~e.byte0Cleared);
    want[0x02] = static_cast<uint8_t>(want[0x02] & ~e.byte2Cleared);
    for (int a = 0; a < after.size(); ++a) {
        const bool abandoned = e.bank == 2 && (a == 0x0E || (a >= 0x10 && a < 0x10 + int(e.values.size())));
        if (!abandoned && Held(after, stuck, a) != want[size_t(a)])
            return {a, want[size_t(a)], Held(after, stuck, a)};
    }
    return {};
}

constexpr int kOtpFaultKinds = 21;

// Arms the fault of one kind (0 and 1 clean; 2 stuck bits, 3 over-programmed bits, 4 flipped OTP reads,
// 5 a lying write, 6 a failing command, 7 an unplug, the last two at a command up to `commands`; 8 a
// short reply of the part-number read, 9 flipped part-number bits, 10 flipped bits of the OTP read-data
// register, 11 one read of byte 0 or 2 with a bit flipped, as in a read-modify-write of one of their
// fields; 12 a read path that flips one bit of byte 0 or 2 every time; 13 a burst of three or six
// dropped writes of the OTP address register naming byte 0 or 2, after a few that went through, as
// before a bit-field write; 14 three equal misreads in a row of byte 0 or 2; 15 an unplug and re-plug
// with the same chip and 16 with another chip put into the socket meanwhile, at a command up to
// `commands`; 17 a supply drop of a few commands there; 18 short data-in replies of OTP data reads at
// one address; 19 a program pulse that also clears a bit of the byte before or after it and 20 one that
// also programs the byte one address bit away, each at one of the burn's pulses, its own byte right);
// true when a fault was armed. Stuck bits are recorded so that the check sees what the chip holds.
// The program pulses of a clean burn into bank 1: its 48 bytes, the used-bank field (or the I2C bit), the
// checksum and the reload-default bit.
constexpr uint64_t kBurnPulses = 51;

inline bool ArmOtpFault(std::mt19937_64& rng, FaultPlan& faults, int kind, uint64_t commands,
                        std::vector<Stuck>& stuck) {
    const uint8_t address = static_cast<uint8_t>(0x10 + rng() % 0x60);
    const uint8_t mask = static_cast<uint8_t>(1u << (rng() % 8));
    switch (kind) {
    case 2:
        stuck.push_back({address, mask, (rng() & 1) != 0});
        faults.StuckOtpBits(address, mask, stuck.back().level);
        return true;
    case 3:
        faults.OverProgramOtpBits(address, mask);
        return true;
    case 4:
        faults.FlipOtpReadBits((rng() & 1) ? address : -1, mask, 0.02);
        return true;
    case 5:
        faults.LyingWrite(LyingTarget::Otp, rng() % 4 == 0 ? 0x02 : address, 1);
        return true;
    case 6:
        faults.FailNth(1 + rng() % commands);
        return true;
    case 7:
        faults.UnplugAfter(1 + rng() % commands);
        return true;
    case 8: {
        FaultMatch partRead;
        partRead.family = CommandFamily::RegRead16;
        partRead.registerOffset = 0x0A;
        faults.ShortReply(partRead, 1);
        return true;
    }
    case 9:
        faults.FlipRegisterBits((rng() & 1) ? 0x0A : 0x0B, mask, static_cast<int>(1 + rng() % 3));
        return true;
    case 10:
        if (rng() & 1)
            faults.FlipRegisterBits(0x03, mask, static_cast<int>(2 + rng() % 60));
        else
            faults.FlipRegisterBits(0x03, mask, 0, 0.005);
        return true;
    case 11:
        faults.FlipNthOtpRead((rng() & 1) ? 0x00 : 0x02, mask, 1 + rng() % 10);
        return true;
    case 12:
        faults.FlipOtpReadBits((rng() & 1) ? 0x00 : 0x02, mask, 1.0);
        return true;
    case 13:
        faults.DropRegisterWrites(0x01, (rng() & 1) ? 0x00 : 0x02, static_cast<int>(rng() % 8),
                                  (rng() & 1) ? 3 : 6);
        return true;
    case 14:
        faults.FlipNthOtpRead((rng() & 1) ? 0x00 : 0x02, mask, 1 + rng() % 10, 3);
        return true;
    case 15:
    case 16:
        faults.ReplugAfter(1 + rng() % commands, kind == 16);
        return true;
    case 17:
        faults.SupplyDropAfter(1 + rng() % commands, 1 + rng() % 12);
        return true;
    case 18: {
        FaultMatch otpRead;
        otpRead.family = CommandFamily::RegRead8;
        otpRead.registerOffset = 0x03;
        otpRead.otpAddress = static_cast<uint8_t>(rng() % 0x70);
        faults.ShortReply(otpRead, 0, static_cast<int>(1 + rng() % 3));
        return true;
    }
    case 19:
        faults.DisturbOnProgram(1 + rng() % kBurnPulses, (rng() & 1) ? -1 : 1, mask);
        return true;
    case 20:
        faults.DoubleSelectOnProgram(1 + rng() % kBurnPulses, static_cast<uint8_t>(rng() % 7));
        return true;
    default:
        return false;
    }
}

// The bytes a chip fault changed beside the byte a pulse programmed (program disturb, a double select):
// the chip's doing, not the operation's.
inline std::vector<int> BytesTheChipChanged(const std::vector<OtpEvent>& events) {
    std::vector<int> bytes;
    for (const OtpEvent& e : events) {
        if (e.otherAddress >= 0)
            bytes.push_back(e.otherAddress);
    }
    return bytes;
}

// A chip the operation spoiled: a byte outside the banks and their checksums that changed, except the
// bits of bytes 0 and 2 the operation means to clear (seen through the stuck bits armed for it) and the
// bytes a chip fault changed itself; -1 when none did.
inline int SpoiledByte(const QByteArray& before, const QByteArray& after, const std::vector<Stuck>& stuck,
                       uint8_t byte0Clears, uint8_t byte2Clears, const std::vector<int>& chipChanged) {
    for (int a = 0; a < before.size() && a < after.size(); ++a) {
        if (a == 0x0E || a == 0x0F || (a >= 0x10 && a < 0x70))
            continue;
        if (std::find(chipChanged.begin(), chipChanged.end(), a) != chipChanged.end())
            continue;
        const uint8_t allowed = a == 0x00 ? byte0Clears : a == 0x02 ? byte2Clears : 0;
        const uint8_t changed = static_cast<uint8_t>(Held(before, stuck, a) ^ Held(after, stuck, a));
        if (changed & ~allowed)
            return a;
    }
    return -1;
}

// The bank (1 or 2) an OTP byte of the demo chip belongs to, its checksum included; 0 for none.
inline int BankOfByte(int address) {
    if (address == 0x0E || (address >= 0x10 && address < 0x40))
        return 1;
    if (address == 0x0F || (address >= 0x40 && address < 0x70))
        return 2;
    return 0;
}

// A burn that went on writing into a bank after a pulse there left its byte other than the value written:
// the bad byte was not stopped at, so the bank was finished (and the chip told to load it) where the
// spare bank could still have taken the image. The address of the first such later pulse; -1 for none.
inline int WroteOnPastBadByte(const std::vector<OtpEvent>& events) {
    int badBank = 0;
    for (const OtpEvent& e : events) {
        const int bank = BankOfByte(e.address);
        if (bank == 0)
            continue;
        if (bank == badBank)
            return e.address;
        if (badBank == 0 && e.after != e.data)
            badBank = bank;
    }
    return -1;
}

// The chip access of a soak burn. On the Lite adapter each command waits at least 1 ms, so the program's
// pump between bytes always finds its interval passed; here commands take microseconds, so the pump is
// run unthrottled to give the plug and unplug events the same chances.
class SoakChipAccess : public OtpChipAccess {
public:
    using OtpChipAccess::OtpChipAccess;
    void BetweenBytes() override {
        if (pumpBetweenBytes)
            ProcessMessages();
    }
};

// The adapter was unplugged during the operation: a fault that took it away fired before the
// operation's last command (end: the log mark after it).
inline bool AdapterWentAway(const std::vector<FiredFault>& fired, size_t from, uint64_t end) {
    for (size_t i = from; i < fired.size(); ++i) {
        if ((fired[i].what.startsWith("UnplugAfter") || fired[i].what.startsWith("ReplugAfter")) &&
            fired[i].seq < end)
            return true;
    }
    return false;
}

// The Lite adapter when the third argument says "lite": `bench [seed] [count] [lite]`.
inline bool LiteAdapterAsked(int argc, char** argv) {
    return argc > 3 && QByteArray(argv[3]) == "lite";
}

// The program's own plug and unplug handlers, connected as the running program has them, so that a soak
// fault that takes the adapter away or brings one meets what a user's session would do.
inline void ConnectPlugHandlers(QObject* context) {
    QObject::connect(&DeviceNotifier(), &DeviceEvents::Arrival, context, &OnDeviceArrival);
    QObject::connect(&DeviceNotifier(), &DeviceEvents::RemoveComplete, context, &OnDeviceRemoveComplete);
}

// The seed and the count from the command line: `bench [seed] [count]`.
inline void SoakArguments(int argc, char** argv, uint64_t& seed, int& count) {
    if (argc > 1)
        seed = std::strtoull(argv[1], nullptr, 0);
    if (argc > 2)
        count = std::atoi(argv[2]);
}
