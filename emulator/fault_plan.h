#pragma once

#include "emulator/command_log.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

// Which commands a fault applies to. Unset items match anything; a set item must match.
struct FaultMatch {
    std::optional<CommandFamily> family;
    std::optional<uint8_t> registerOffset;  // single-register commands at 0x80080000 + offset
    std::optional<uint32_t> adapterAddress; // adapter memory commands starting at this address
    std::optional<uint8_t> otpAddress;      // OTP data reads and program pulses at this latched address
    std::optional<uint64_t> fromCommand;    // commands from this one on, the emulator's first being 1
    std::optional<uint8_t> supplyMode;      // tester supply commands (F8 0F 00 06) with this mode byte
};

enum class LyingTarget { Register, Otp, AdapterRegion };

struct RandomFaultSettings {
    uint64_t seed = 1;
    double statusFailure = 0; // per command: status 2
    double otpReadFlip = 0;   // per OTP data read: one random bit flipped
    double lyingOtpWrite = 0; // per program pulse: no effect
    int stuckOtpBits = 0;     // bits stuck at 1 in random OTP bytes of each inserted chip
    uint64_t unplugFrom = 0;  // unplug after one command drawn from [unplugFrom, unplugTo]; 0: never
    uint64_t unplugTo = 0;
};

struct FiredFault {
    QString what;
    uint64_t seq = 0; // the command it acted on
};

// The faults a test arms. Counts start at arming; several faults may be armed at once.
class FaultPlan {
public:
    // Command n after arming (1 = the next one) answers the status. With andItsRepeats, so does every
    // command right after it that repeats its block: the command fails on every send the host makes.
    void FailNth(uint64_t n, uint8_t status = 2, bool andItsRepeats = false);
    // Command n after arming is refused by the platform with the error number (and its repeats alike).
    void RefuseNth(uint64_t n, int errorCode = ETIMEDOUT, bool andItsRepeats = false);
    // Command n after arming is carried out, and its reply is lost on the way back: the host sees the
    // status (2 by default) and no data, while the chip did what was asked (and its repeats alike).
    void LoseReplyNth(uint64_t n, uint8_t status = 2, bool andItsRepeats = false);
    // Matching commands answer the status, times times (-1: always).
    void FailWhere(const FaultMatch& match, int times = -1, uint8_t status = 2);
    // The masked bits of a window register read as level and cannot be written.
    void StuckRegisterBits(uint8_t offset, uint8_t mask, bool level);
    // Reads of a window register XOR the mask: every k-th read (k > 0), or with a probability.
    void FlipRegisterBits(uint8_t offset, uint8_t mask, int everyKth, double probability = 0);
    // The masked bits of an OTP byte cannot be programmed. Level 0 means they read 0 (pre-programmed).
    void StuckOtpBits(uint8_t address, uint8_t mask, bool level);
    // A program pulse at the OTP address also clears the masked bits (a weak cell falling to 0), so the
    // byte reads back wrong and can no longer take its value.
    void OverProgramOtpBits(uint8_t address, uint8_t mask);
    // A marginal cell: the masked bits of the OTP byte cannot be programmed to 0 and hold 1. Until a
    // program pulse asks one of them for 0 it reads 1; from then on each OTP data read of the byte gives
    // that bit as 0, as asked, with the probability, else 1: a cell left between the levels reads either
    // way, while the chip holds 1.
    void MarginalOtpBits(uint8_t address, uint8_t mask, double probability);
    // The generator the faults that fire by chance draw from, seeded anew (Random seeds it too).
    void Seed(uint64_t seed) { rng_.seed(seed); }
    // OTP data reads XOR the mask with a probability; address -1 means any byte.
    void FlipOtpReadBits(int address, uint8_t mask, double probability = 1.0);
    // Only the nth OTP data read of the byte after arming (1 = the next one) XORs the mask, and the
    // count - 1 reads after it alike: reads gone wrong, as in the read of a read-modify-write, while the
    // byte itself holds.
    void FlipNthOtpRead(uint8_t address, uint8_t mask, uint64_t nth, uint64_t count = 1);
    // Program pulse n after arming (1 = the next one) programs its own byte right and also clears the
    // masked bits of the byte at its address + delta: program disturb, a neighbouring cell taking part of
    // the pulse's high voltage. Only a read of that other byte can see it.
    void DisturbOnProgram(uint64_t nthPulse, int delta, uint8_t mask);
    // Program pulse n after arming programs its own byte right and also ANDs its data into the byte whose
    // address differs in the given address bit: a glitch on that address line during the pulse selects
    // both rows. Reads decode right, so only a read of that other byte can see it.
    void DoubleSelectOnProgram(uint64_t nthPulse, uint8_t addressBit);
    // Writes report success and change nothing: a window register offset, an OTP address or the adapter
    // memory region holding the address; times -1 means always.
    void LyingWrite(LyingTarget target, uint32_t where, int times = -1);
    // Only the first k data-in bytes of matching commands are written, times times (-1: always).
    void ShortReply(const FaultMatch& match, uint32_t k, int times = -1);
    // Writes of the value into the window register are acknowledged and dropped: after skip such writes
    // went through, the next times of them change nothing.
    void DropRegisterWrites(uint8_t offset, uint8_t value, int skip, int times);
    // The same for writes of any value into the window register: after skip writes went through, the
    // next times of them change nothing (an OTP write-data write dropped is a pulse never sent).
    void DropAnyRegisterWrites(uint8_t offset, int skip, int times);
    // The adapter is unplugged after command n (after arming) answered.
    void UnplugAfter(uint64_t n);
    // After command n answered the adapter is unplugged and plugged in again at once, with a fresh chip
    // of the profile put into the socket in between when anotherChip is set.
    void ReplugAfter(uint64_t n, bool anotherChip);
    // After command n answered the chip's supply drops for the next commands commands, then comes back
    // (a power cycle of the chip; the tester board's own state stays).
    void SupplyDropAfter(uint64_t n, uint64_t commands);
    // After command n answered a fresh chip of the profile is put into the socket while the adapter stays
    // plugged in: the next commands reach another chip, and nothing tells the program so.
    void SwapChipAfter(uint64_t n);
    // The OTP of the chip the last swap, or re-plug with another chip, took out of the socket (empty
    // before one).
    const QByteArray& SwappedOutOtp() const { return swappedOutOtp_; }
    void NoChip();
    void ChipOnId(uint8_t id);
    void TesterAbsent();
    void TesterStatus(uint8_t code);
    // Reply byte 0 of the supply command.
    void SupplyReply(uint8_t byte);
    // The chip counts as read-protected from now on until power-off; the given value unlocks it.
    void ReadProtectedChip(uint8_t unlockValue = 1);
    void LinkSignatureMismatch();
    void NeverBoot();
    // Firmware block k after arming (0 = the next one, full and Lite blocks alike) answers 2 / is stored
    // with byte 0 XOR 01.
    void FailFwBlock(int k);
    void CorruptFwBlock(int k);
    void Random(const RandomFaultSettings& settings);
    void Clear();

    const std::vector<FiredFault>& Fired() const { return fired_; }

private:
    friend class QuadrelEmulator;
    friend class ChipModel;

    struct Nth {
        uint64_t seq;
        bool refuse;
        uint8_t status;
        int errorCode;
        bool replyLost = false;
        bool andItsRepeats = false;
    };
    // The fault of a numbered command that acts on command seq with this block, if any: its own, or that
    // of the command it repeats.
    std::optional<Nth> NthAt(uint64_t seq, std::span<const uint8_t> cdb);
    struct Repeating {
        QByteArray cdb;
        Nth fault;
    };
    std::optional<Repeating> repeating_;
    struct Where {
        FaultMatch match;
        int times;
        uint8_t status;
    };
    struct StuckBits {
        uint8_t where;
        uint8_t mask;
        bool level;
    };
    struct FlipRegister {
        uint8_t offset;
        uint8_t mask;
        int everyKth;
        double probability;
        uint64_t reads = 0;
    };
    struct Marginal {
        uint8_t address;
        uint8_t mask;
        double probability;
        uint8_t asked = 0; // the masked bits a pulse asked for 0, on the chip now in the socket
    };
    struct FlipOtp {
        int address;
        uint8_t mask;
        double probability;
    };
    struct FlipNthOtp {
        uint8_t address;
        uint8_t mask;
        uint64_t nth;
        uint64_t count;
        uint64_t reads = 0;
    };
    struct Dropped {
        uint8_t offset;
        uint8_t value;
        int skip;
        int times;
        bool anyValue = false;
    };
    struct PulseSide {
        uint64_t nth;
        int delta;      // disturb: the other byte's distance
        uint8_t mask;   // disturb: the bits cleared there
        int addressBit; // double select: the address line (-1: a disturb)
        uint64_t pulses = 0;
    };
    struct Lying {
        LyingTarget target;
        uint32_t where;
        int times;
    };
    struct Short {
        FaultMatch match;
        uint32_t k;
        int times;
    };

    // Set by the emulator before each command: the sequence number it gets.
    uint64_t nextSeq_ = 1;
    std::vector<Nth> nth_;
    std::vector<Where> where_;
    std::vector<StuckBits> stuckRegister_;
    std::vector<FlipRegister> flipRegister_;
    std::vector<StuckBits> stuckOtp_;
    std::vector<StuckBits> overProgramOtp_;
    std::vector<Marginal> marginalOtp_;
    std::vector<FlipOtp> flipOtp_;
    std::vector<FlipNthOtp> flipNthOtp_;
    std::vector<PulseSide> pulseSide_;
    std::vector<Lying> lying_;
    std::vector<Short> short_;
    std::vector<Dropped> dropped_;
    std::optional<uint64_t> unplugAfterSeq_;
    std::optional<uint64_t> replugAfterSeq_;
    bool replugAnotherChip_ = false;
    std::optional<uint64_t> supplyDropAfterSeq_;
    std::optional<uint64_t> swapChipAfterSeq_;
    QByteArray swappedOutOtp_;
    uint64_t supplyDropCommands_ = 0;
    bool noChip_ = false;
    std::optional<uint8_t> chipOnId_;
    bool testerAbsent_ = false;
    std::optional<uint8_t> testerStatus_;
    std::optional<uint8_t> supplyReply_;
    std::optional<uint8_t> readProtectedUnlock_;
    bool readProtectPending_ = false;
    bool linkSignatureMismatch_ = false;
    bool neverBoot_ = false;
    std::vector<uint64_t> failFwBlocks_; // firmware block numbers, counted by fwBlocksSeen_
    std::vector<uint64_t> corruptFwBlocks_;
    uint64_t fwBlocksSeen_ = 0;
    std::optional<RandomFaultSettings> random_;
    std::mt19937_64 rng_{1};
    std::vector<FiredFault> fired_;

    void Fire(const QString& what) { fired_.push_back({what, nextSeq_}); }
    // The supply drop holds the chip unpowered while command seq runs.
    bool SupplyDroppedAt(uint64_t seq) const {
        return supplyDropAfterSeq_ && seq > *supplyDropAfterSeq_ &&
               seq <= *supplyDropAfterSeq_ + supplyDropCommands_;
    }
    // A raw draw in [0, 1).
    double Draw() { return static_cast<double>(rng_()) / 18446744073709551616.0; }
};
