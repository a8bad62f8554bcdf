#pragma once

// The seeded faults both burn soaks arm, what a chip then really holds, and the whole-chip judgement of a
// chip reported good.
#include "base/message_pump.h"
#include "device/adapter_controls_form.h"
#include "device/device_events.h"
#include "device/tester_board.h"
#include "emulator/fault_plan.h"
#include "emulator/otp_engine.h"
#include "emulator/quadrel_emulator.h"
#include "parameters/otp_burn_engine.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <utility>
#include <vector>

// A link fault at the tester board's supply commands, on about one run in four: the switch to 7.5 V or the
// board's status read answers status 2 once, and the program must send it again. Drawn from a generator
// of its own, so that the seeded OTP faults stay as they were.
inline bool ArmSupplyFaultOnce(std::mt19937_64& rng, FaultPlan& faults) {
    FaultMatch match;
    switch (rng() % 8) {
    case 0:
        match.family = CommandFamily::Supply;
        match.supplyMode = 0x01;
        break;
    case 1:
        match.family = CommandFamily::TesterStatus;
        break;
    default:
        return false;
    }
    faults.FailWhere(match, 1);
    return true;
}

// Before an OTP write, as the forms do it: the board at 12 V as a new chip comes, then the check that
// switches it to 7.5 V. False when the write must not run.
inline bool SupplyLikeTheForms(QuadrelEmulator& emulator) {
    emulator.Tester().supply = TesterSupply::V12;
    return MayProgramOtp(EnsureProgrammingSupply());
}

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

constexpr int kOtpFaultKinds = 29;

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
// also programs the byte one address bit away, each at one of the burn's pulses, its own byte right;
// 21 two equal misreads in a row of the used-bank bit, byte 2 bit 4, at the snapshot's reads; 22 one
// OTP data read in a hundred with a random bit flipped; 23 a bit of the OTP read-data register stuck
// at 0 or 1 on every read; 24 one read of a bank byte or checksum with a bit flipped; 25 a fresh chip
// put into the socket at a command up to `commands`, the adapter staying plugged in; 26 one write of
// the OTP write-data or control register dropped, at one of the burn's pulses; 27 two equal misreads in
// a row of a byte of bank 1 at the snapshot's reads; 28 a bit of bank 1's checksum byte stuck at 0 or 1,
// so that the checksum does not take and the burn must stop before it tells the chip to load the bank);
// true when a fault was armed. Stuck bits are recorded so that the check sees what the chip holds.
// The program pulses of a clean burn into bank 1: its 48 bytes, the used-bank field (or the I2C bit), the
// checksum and the reload-default bit.
constexpr uint64_t kBurnPulses = 51;

// The kinds of two equal misreads in a row, of the used-bank bit and of a bank 1 byte at the snapshot: a
// spare bank spent on them is a fault of the burn.
constexpr int kUsedBankMisreadPair = 21;
constexpr int kBank1MisreadPair = 27;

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
    case kUsedBankMisreadPair:
        faults.FlipNthOtpRead(0x02, 0x10, 1 + rng() % 3, 2);
        return true;
    case 22: {
        RandomFaultSettings flips;
        flips.seed = rng();
        flips.otpReadFlip = 0.01;
        faults.Random(flips);
        return true;
    }
    case 23:
        faults.StuckRegisterBits(0x03, mask, (rng() & 1) != 0);
        return true;
    case 24: {
        const int pick = static_cast<int>(rng() % 0x62);
        faults.FlipNthOtpRead(static_cast<uint8_t>(pick < 2 ? 0x0E + pick : 0x10 + pick - 2), mask,
                              1 + rng() % 4);
        return true;
    }
    case 25:
        faults.SwapChipAfter(1 + rng() % commands);
        return true;
    case 26:
        // Write data once per pulse; the control register about twice per byte written or read.
        if (rng() & 1)
            faults.DropAnyRegisterWrites(0x02, static_cast<int>(rng() % kBurnPulses), 1);
        else
            faults.DropAnyRegisterWrites(0x00, static_cast<int>(rng() % (4 * kBurnPulses)), 1);
        return true;
    case kBank1MisreadPair:
        faults.FlipNthOtpRead(static_cast<uint8_t>(0x10 + rng() % 48), mask, 1 + rng() % 2, 2);
        return true;
    case 28:
        stuck.push_back({0x0E, mask, (rng() & 1) != 0});
        faults.StuckOtpBits(0x0E, mask, stuck.back().level);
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

// A burn that went on after a pulse into a bank (its bytes or its checksum) left its byte other than the
// value written: it wrote on into that bank, or programmed a field outside the banks (the used bank, the
// reload-default bit that tells the chip to load the bank, read protect, I2C) before it moved to the
// other bank. The bad byte was not stopped at, so the bank was finished and the chip told to load it where
// the spare bank could still have taken the image. The address of the first such later pulse; -1 for none.
inline int WroteOnPastBadByte(const std::vector<OtpEvent>& events) {
    int badBank = 0;
    for (const OtpEvent& e : events) {
        const int bank = BankOfByte(e.address);
        if (badBank != 0 && (bank == badBank || bank == 0))
            return e.address;
        if (badBank != 0 && bank != 0)
            badBank = 0; // the other bank: the bad one was given up
        if (bank != 0 && e.after != e.data)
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

// The faults fired since `from` when every one of them was a read that went wrong while the byte held (a
// flipped OTP read, a flipped bit of the read-data register): the most of them that met one byte. 0 when
// none fired, -1 when any other fault fired. Flips of the read-data register name no byte: each is
// counted against one byte of its own, unknown, so that two of them never count as one per byte.
inline int MisreadsPerByte(const std::vector<FiredFault>& fired, size_t from) {
    std::vector<QString> bytes;
    int most = 0;
    for (size_t i = from; i < fired.size(); ++i) {
        const QString& what = fired[i].what;
        QString byte;
        if (what.startsWith("FlipNthOtpRead ") || what.startsWith("FlipOtpReadBits ") ||
            what.startsWith("Random OTP read flip "))
            byte = what.right(2);
        else if (what == "FlipRegisterBits 03")
            byte = "read-data register";
        else
            return -1;
        bytes.push_back(byte);
        most = std::max(most, static_cast<int>(std::count(bytes.begin(), bytes.end(), byte)));
    }
    if (most > 0 && std::count(bytes.begin(), bytes.end(), QString("read-data register")) > 1)
        most = std::max(most, 2);
    return most;
}

// Whether a fault swapped the chip or took the adapter away since `from`: the chip the run ends with may
// be another one, whose OTP says nothing about the run's.
inline bool ChipChanged(const std::vector<FiredFault>& fired, size_t from) {
    for (size_t i = from; i < fired.size(); ++i) {
        if (fired[i].what.startsWith("UnplugAfter") || fired[i].what.startsWith("ReplugAfter") ||
            fired[i].what == "SwapChipAfter")
            return true;
    }
    return false;
}

// The command (its sequence number) of the last OTP data read from the log mark on; 0 for none.
inline uint64_t LastOtpDataRead(const CommandLog& log, uint64_t mark) {
    uint64_t last = 0;
    for (const CommandRecord& r : log.Records()) {
        const uint32_t address =
            (uint32_t(r.cdb[3]) << 24) | (uint32_t(r.cdb[4]) << 16) | (uint32_t(r.cdb[5]) << 8) | r.cdb[6];
        if (r.seq >= mark && r.family == CommandFamily::RegRead8 && address == 0x80080003)
            last = r.seq;
    }
    return last;
}

// The OTP an OK of the run speaks for: current, the chip in the socket when the run ended (its command
// numbered end not yet sent), or the chip a swap or a re-plug with another chip took out after the run's
// last OTP read and before that end, which no check of the run could see.
inline QByteArray JudgedOtp(QuadrelEmulator& emulator, size_t firedBefore, uint64_t mark, uint64_t end,
                            const QByteArray& current) {
    const std::vector<FiredFault>& fired = emulator.FaultsFired();
    for (size_t i = firedBefore; i < fired.size(); ++i) {
        if ((fired[i].what == "SwapChipAfter" || fired[i].what == "ReplugAfter, another chip") &&
            fired[i].seq > LastOtpDataRead(emulator.Log(), mark) && fired[i].seq <= end)
            return emulator.Faults().SwappedOutOtp();
    }
    return current;
}

// A burn FAIL of a chip that holds what an OK needs: the image with its checksum and used-bank field in
// bank 1 or in bank 2, the bits of bytes 0 and 2 the burn clears and every other byte as before.
inline bool HoldsTheImage(const QByteArray& before, const QByteArray& after, const std::vector<Stuck>& stuck,
                          const std::vector<uint8_t>& image, uint8_t byte0Cleared) {
    for (int bank = 1; bank <= 2; ++bank) {
        ChipExpectation e;
        e.bank = bank;
        e.values = image;
        e.byte0Cleared = byte0Cleared;
        e.byte2Cleared = bank == 2 ? 0x10 : 0x00;
        if (FirstDifference(before, after, stuck, e).address < 0)
            return true;
    }
    return false;
}

// The spare bank spent on a chip that did not need it: a pulse reached bank 2 or its checksum while bank
// 1 could take the image before the burn (through the stuck bits armed) and every pulse into bank 1 left
// its byte the value written.
inline bool SpareBankSpent(const QByteArray& before, const std::vector<Stuck>& stuck,
                           const std::vector<uint8_t>& image, const std::vector<OtpEvent>& events) {
    bool bank2 = false;
    for (const OtpEvent& e : events) {
        const int bank = BankOfByte(e.address);
        if (bank == 1 && e.after != e.data)
            return false;
        bank2 = bank2 || bank == 2;
    }
    if (!bank2)
        return false;
    for (size_t i = 0; i < image.size(); ++i) {
        const uint8_t b = Held(before, stuck, 0x10 + static_cast<int>(i));
        if (b != 0xFF && (image[i] & b) != image[i])
            return false;
    }
    return true;
}

// One soak run as the tables count it.
struct SoakRun {
    int kind = 0;
    bool fired = false;
    bool ok = false;
    bool falseOk = false;
    bool goodChipFailed = false; // a FAIL of a chip that holds what an OK needs (not swapped meanwhile)
    int misreadsPerByte = 0;     // see MisreadsPerByte
    bool spareSpent = false;
    bool wroteOn = false;
    bool spoiled = false;
    int64_t pulsesSaved = -1;   // -1: the result does not tell
    int differencesCleared = 0; // differences a verify found that the reads after them cleared
    int needlessPulses = 0;     // pulses that changed no bit (see NeedlessPulses)
    int allOnesPulses = 0;      // see AllOnesFieldPulses
    uint64_t commands = 0;      // the commands the run sent
};

// The pulses that programmed (none held back) and changed no bit of their byte: sent for a value the byte
// already held.
inline int NeedlessPulses(const std::vector<OtpEvent>& events) {
    int n = 0;
    for (const OtpEvent& e : events) {
        if (e.reason.isEmpty() && (e.before & e.data) == e.before)
            ++n;
    }
    return n;
}

// The pulses of a bit field's value whose every bit is 1 (the byte sent all 1, outside the banks and
// their checksums): they program nothing on any chip, and a data bit flipped on their way programs a bit
// outside the field for good. In a run without a fault none is sent.
inline int AllOnesFieldPulses(const std::vector<OtpEvent>& events) {
    int n = 0;
    for (const OtpEvent& e : events) {
        if (e.data == 0xFF && BankOfByte(e.address) == 0)
            ++n;
    }
    return n;
}

// A good chip failed where the goal is none: its faults were misreads, no two of them of one byte.
inline bool GoodChipFailedOnOneMisread(const SoakRun& r) {
    return r.goodChipFailed && r.misreadsPerByte == 1;
}

// A spare bank spent where the goal is none: on misreads, no two of them of one byte, or on two equal
// misreads in a row of the used-bank bit or of a bank 1 byte.
inline bool SpareSpentOnMisreads(const SoakRun& r) {
    const bool pair = r.kind == kUsedBankMisreadPair || r.kind == kBank1MisreadPair;
    return r.spareSpent && (r.misreadsPerByte == 1 || (pair && r.misreadsPerByte > 0));
}

// The counts of one row of a soak table.
struct SoakTally {
    int runs = 0, fired = 0, oks = 0, fails = 0, falseOks = 0, goodFailed = 0, goodFailedOneMisread = 0,
        spare = 0, spareOnMisreads = 0, wroteOn = 0, spoiled = 0, needless = 0, allOnesUnfaulted = 0;
    int64_t pulsesSaved = 0, differencesCleared = 0;
    bool pulsesKnown = false;

    void Add(const SoakRun& r) {
        ++runs;
        fired += r.fired ? 1 : 0;
        oks += r.ok ? 1 : 0;
        fails += r.ok ? 0 : 1;
        falseOks += r.falseOk ? 1 : 0;
        goodFailed += r.goodChipFailed ? 1 : 0;
        goodFailedOneMisread += GoodChipFailedOnOneMisread(r) ? 1 : 0;
        spare += r.spareSpent ? 1 : 0;
        spareOnMisreads += SpareSpentOnMisreads(r) ? 1 : 0;
        wroteOn += r.wroteOn ? 1 : 0;
        spoiled += r.spoiled ? 1 : 0;
        needless += r.needlessPulses;
        // Kinds 0 and 1 arm no fault.
        allOnesUnfaulted += r.kind <= 1 ? r.allOnesPulses : 0;
        differencesCleared += r.differencesCleared;
        if (r.pulsesSaved >= 0) {
            pulsesSaved += r.pulsesSaved;
            pulsesKnown = true;
        }
    }
    void Add(const SoakTally& t) {
        runs += t.runs;
        fired += t.fired;
        oks += t.oks;
        fails += t.fails;
        falseOks += t.falseOks;
        goodFailed += t.goodFailed;
        goodFailedOneMisread += t.goodFailedOneMisread;
        spare += t.spare;
        spareOnMisreads += t.spareOnMisreads;
        wroteOn += t.wroteOn;
        spoiled += t.spoiled;
        needless += t.needless;
        allOnesUnfaulted += t.allOnesUnfaulted;
        pulsesSaved += t.pulsesSaved;
        differencesCleared += t.differencesCleared;
        pulsesKnown = pulsesKnown || t.pulsesKnown;
    }
    // The figures whose goal is zero.
    bool Sound() const {
        return falseOks == 0 && goodFailedOneMisread == 0 && spareOnMisreads == 0 && wroteOn == 0 &&
               spoiled == 0 && allOnesUnfaulted == 0;
    }
};

// The misread sweeps both burns' soaks run: one misread of each bit of bytes 0 and 2 at each read in turn
// (kind 11), and two equal misreads in a row of the used-bank bit (byte 2 bit 4) from each read of byte 2
// on; each sweep runs until its fault no longer fires. run(kind, address, mask, nth, count) makes one
// run with the emulator's FlipNthOtpRead(address, mask, nth, count) armed.
inline std::vector<std::pair<QString, SoakTally>>
MisreadSweeps(const std::function<SoakRun(int, uint8_t, uint8_t, uint64_t, uint64_t)>& run) {
    const auto sweep = [&](int kind, uint8_t address, uint8_t mask, uint64_t count) {
        SoakTally tally;
        for (uint64_t nth = 1;; ++nth) {
            const SoakRun one = run(kind, address, mask, nth, count);
            if (!one.fired)
                break;
            tally.Add(one);
        }
        return tally;
    };
    std::vector<std::pair<QString, SoakTally>> rows;
    for (const uint8_t address : {uint8_t(0x00), uint8_t(0x02)}) {
        SoakTally tally;
        for (int bit = 0; bit < 8; ++bit)
            tally.Add(sweep(11, address, uint8_t(1u << bit), 1));
        rows.emplace_back(QString::asprintf("one misread of byte %d, each bit, each read", address), tally);
    }
    rows.emplace_back("two equal misreads of byte 2 bit 4, each read",
                      sweep(kUsedBankMisreadPair, 0x02, 0x10, 2));
    return rows;
}

// A table of tallies, one row each, and their total; okName names the success ("OK", "PASS").
inline void PrintSoakTable(const char* title, const char* okName,
                           const std::vector<std::pair<QString, SoakTally>>& rows, bool spareColumns = true) {
    std::printf("\n%s\n", title);
    std::printf("| %-48s | %6s | %6s | %6s | %6s | false %-4s | good failed | on 1 misread |", "faults",
                "runs", "fired", okName, "FAIL", okName);
    if (spareColumns)
        std::printf(" spare spent | on misreads | wrote on |");
    std::printf(" spoiled | pulses changing no bit | all-1 field pulses, no fault | pulses saved | misreads "
                "cleared |\n");
    SoakTally total;
    const auto line = [&](const QString& name, const SoakTally& t) {
        std::printf("| %-48s | %6d | %6d | %6d | %6d | %10d | %11d | %12d |", qPrintable(name), t.runs,
                    t.fired, t.oks, t.fails, t.falseOks, t.goodFailed, t.goodFailedOneMisread);
        if (spareColumns)
            std::printf(" %11d | %11d | %8d |", t.spare, t.spareOnMisreads, t.wroteOn);
        std::printf(" %7d | %22d | %28d |", t.spoiled, t.needless, t.allOnesUnfaulted);
        if (t.pulsesKnown)
            std::printf(" %12lld |", static_cast<long long>(t.pulsesSaved));
        else
            std::printf(" %12s |", "n.a.");
        std::printf(" %16lld |\n", static_cast<long long>(t.differencesCleared));
    };
    for (const auto& [name, t] : rows) {
        line(name, t);
        total.Add(t);
    }
    line("all", total);
}

// The names of the burn soaks' fault kinds, for their table.
inline QString OtpFaultKindName(int kind) {
    static const char* const names[kOtpFaultKinds] = {
        "none",
        "none",
        "stuck OTP bit",
        "over-programmed OTP bit",
        "2 % flipped OTP reads",
        "lying OTP write",
        "failing command",
        "unplug",
        "short part-number reply",
        "flipped part-number bits",
        "flipped read-data register bits",
        "one misread of byte 0 or 2",
        "byte 0 or 2 misread every time",
        "dropped OTP address writes",
        "three equal misreads of byte 0 or 2",
        "re-plug, same chip",
        "re-plug, another chip",
        "supply drop",
        "short OTP data replies",
        "program disturb of a neighbour",
        "double select on a pulse",
        "two equal misreads of byte 2 bit 4, snapshot",
        "1 % flipped OTP reads",
        "stuck read-data register bit",
        "one misread of a bank byte or checksum",
        "chip swapped, adapter kept",
        "dropped write-data or control write",
        "two equal misreads of a bank 1 byte, snapshot",
        "stuck bit of the bank 1 checksum",
    };
    return QString::asprintf("%2d ", kind) + names[kind];
}

// The marginal-cell table: one bit of a byte the operation programs a 0 into cannot take the 0 and reads
// it right only with a probability (the emulator's MarginalOtpBits). The chip ends wrong whatever the
// operation does, so an OK of the run speaks for a wrong chip unless it moved to a bank the cell is not
// in; how often the reads let such an OK through depends on the rule that judges a differing read, not on
// a fault of the operation, so these runs stay out of the false-OK count and its goal.
constexpr double kMarginalProbabilities[] = {0.3, 0.5, 0.7};
// The kind their runs are counted under, past the kinds of the tables by fault kind.
constexpr int kMarginalKind = 1000;
// Runs per probability at least, each bit at stake armed with as many seeds as that takes.
constexpr int kMarginalRunsAtLeast = 2400;

struct MarginalTally {
    int runs = 0, oks = 0, oksChipWrong = 0, fails = 0, spoiled = 0;
    int64_t commands = 0, differencesCleared = 0;

    void Add(const SoakRun& r) {
        ++runs;
        oks += r.ok ? 1 : 0;
        oksChipWrong += r.ok && r.falseOk ? 1 : 0;
        fails += r.ok ? 0 : 1;
        spoiled += r.spoiled ? 1 : 0;
        commands += static_cast<int64_t>(r.commands);
        differencesCleared += r.differencesCleared;
    }
};

// The seeds per bit that give at least kMarginalRunsAtLeast runs over the bits at stake.
inline int MarginalSeedsPerBit(size_t bits) {
    return bits == 0 ? 0 : static_cast<int>((kMarginalRunsAtLeast + bits - 1) / bits);
}

// One row per probability: the OKs with the chip wrong, the FAILs, and the commands the runs cost, in all
// and per run. okName names the success ("OK", "PASS").
inline void PrintMarginalTable(const char* title, const char* okName,
                               const std::vector<std::pair<double, MarginalTally>>& rows) {
    std::printf("\n%s\n", title);
    std::printf(
        "| %4s | %5s | %6s | %6s, chip wrong | %6s, chip right | %6s | spoiled | differences cleared | "
        "commands | commands per run |\n",
        "p", "runs", okName, okName, okName, "FAIL");
    for (const auto& [p, t] : rows) {
        std::printf("| %4.2f | %5d | %6d | %18d | %18d | %6d | %7d | %19lld | %8lld | %16.1f |\n", p, t.runs,
                    t.oks, t.oksChipWrong, t.oks - t.oksChipWrong, t.fails, t.spoiled,
                    static_cast<long long>(t.differencesCleared), static_cast<long long>(t.commands),
                    t.runs > 0 ? static_cast<double>(t.commands) / t.runs : 0.0);
    }
}

// The bits a bank burn programs to 0 on a fresh chip: each 0 bit of the image's bytes from the bank's
// first byte (offset) and of their sum in its checksum byte.
inline std::vector<std::pair<uint8_t, uint8_t>> BankZeroBits(const std::vector<uint8_t>& image, int offset,
                                                             int checksum) {
    std::vector<std::pair<uint8_t, uint8_t>> bits;
    unsigned sum = 0;
    for (size_t i = 0; i < image.size(); ++i) {
        sum += image[i];
        for (int bit = 0; bit < 8; ++bit) {
            if ((image[i] & (1u << bit)) == 0)
                bits.emplace_back(static_cast<uint8_t>(offset + int(i)), static_cast<uint8_t>(1u << bit));
        }
    }
    for (int bit = 0; bit < 8; ++bit) {
        if ((sum & (1u << bit)) == 0)
            bits.emplace_back(static_cast<uint8_t>(checksum), static_cast<uint8_t>(1u << bit));
    }
    return bits;
}
