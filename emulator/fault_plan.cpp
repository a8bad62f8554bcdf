/*
 * Arms the faults that the emulator looks up while it serves commands. Command counts start at the
 * next command and are stored as absolute numbers based on nextSeq_, which the dispatcher updates
 * around each send. Faults kept in lists add up, while those with a single value are replaced by
 * the latest call.
 */
#include "emulator/fault_plan.h"

// n starts at 1: with nextSeq_ at 40, n = 1 hits command 40 and n = 3 hits command 42.
void FaultPlan::FailNth(uint64_t n, uint8_t status, bool andItsRepeats) {
    nth_.push_back({nextSeq_ + n - 1, false, status, 0, false, andItsRepeats});
}

void FaultPlan::RefuseNth(uint64_t n, int errorCode, bool andItsRepeats) {
    nth_.push_back({nextSeq_ + n - 1, true, 0, errorCode, false, andItsRepeats});
}

// A fault armed for exactly this number comes first. Otherwise the last fault armed with
// andItsRepeats goes on for as long as the same command bytes follow without a break; one
// different command ends it.
std::optional<FaultPlan::Nth> FaultPlan::NthAt(uint64_t seq, std::span<const uint8_t> cdb) {
    const QByteArray block(reinterpret_cast<const char*>(cdb.data()), qsizetype(cdb.size()));
    for (const Nth& n : nth_) {
        if (n.seq == seq) {
            if (n.andItsRepeats)
                repeating_ = Repeating{block, n};
            else
                repeating_.reset();
            return n;
        }
    }
    if (repeating_ && repeating_->cdb == block)
        return repeating_->fault;
    repeating_.reset();
    return std::nullopt;
}

void FaultPlan::LoseReplyNth(uint64_t n, uint8_t status, bool andItsRepeats) {
    // The replyLost flag lets the command execute; only its answer is replaced.
    nth_.push_back({nextSeq_ + n - 1, false, status, 0, true, andItsRepeats});
}

void FaultPlan::FailWhere(const FaultMatch& match, int times, uint8_t status) {
    where_.push_back({match, times, status});
}

void FaultPlan::StuckRegisterBits(uint8_t offset, uint8_t mask, bool level) {
    stuckRegister_.push_back({offset, mask, level});
}

void FaultPlan::FlipRegisterBits(uint8_t offset, uint8_t mask, int everyKth, double probability) {
    flipRegister_.push_back({offset, mask, everyKth, probability});
}

void FaultPlan::StuckOtpBits(uint8_t address, uint8_t mask, bool level) {
    stuckOtp_.push_back({address, mask, level});
}

void FaultPlan::OverProgramOtpBits(uint8_t address, uint8_t mask) {
    overProgramOtp_.push_back({address, mask, false});
}

void FaultPlan::MarginalOtpBits(uint8_t address, uint8_t mask, double probability) {
    marginalOtp_.push_back({address, mask, probability});
}

void FaultPlan::FlipOtpReadBits(int address, uint8_t mask, double probability) {
    flipOtp_.push_back({address, mask, probability});
}

void FaultPlan::FlipNthOtpRead(uint8_t address, uint8_t mask, uint64_t nth, uint64_t count) {
    flipNthOtp_.push_back({address, mask, nth, count});
}

void FaultPlan::DisturbOnProgram(uint64_t nthPulse, int delta, uint8_t mask) {
    // The -1 means that no address bit is involved; DoubleSelectOnProgram shares the list and sets
    // the bit instead, with delta and mask at 0.
    pulseSide_.push_back({nthPulse, delta, mask, -1});
}

void FaultPlan::DoubleSelectOnProgram(uint64_t nthPulse, uint8_t addressBit) {
    pulseSide_.push_back({nthPulse, 0, 0, addressBit});
}

void FaultPlan::LyingWrite(LyingTarget target, uint32_t where, int times) {
    lying_.push_back({target, where, times});
}

void FaultPlan::ShortReply(const FaultMatch& match, uint32_t k, int times) {
    short_.push_back({match, k, times});
}

void FaultPlan::DropRegisterWrites(uint8_t offset, uint8_t value, int skip, int times) {
    dropped_.push_back({offset, value, skip, times});
}

void FaultPlan::DropAnyRegisterWrites(uint8_t offset, int skip, int times) {
    // The trailing true makes the rule ignore the value, so the 0 is only a filler.
    dropped_.push_back({offset, 0, skip, times, true});
}

void FaultPlan::UnplugAfter(uint64_t n) {
    unplugAfterSeq_ = nextSeq_ + n - 1;
}

void FaultPlan::ReplugAfter(uint64_t n, bool anotherChip) {
    replugAfterSeq_ = nextSeq_ + n - 1;
    replugAnotherChip_ = anotherChip;
}

void FaultPlan::SupplyDropAfter(uint64_t n, uint64_t commands) {
    supplyDropAfterSeq_ = nextSeq_ + n - 1;
    supplyDropCommands_ = commands;
}

void FaultPlan::SwapChipAfter(uint64_t n) {
    swapChipAfterSeq_ = nextSeq_ + n - 1;
}

void FaultPlan::NoChip() {
    noChip_ = true;
}

void FaultPlan::ChipOnId(uint8_t id) {
    chipOnId_ = id;
}

void FaultPlan::TesterAbsent() {
    testerAbsent_ = true;
}

void FaultPlan::TesterStatus(uint8_t code) {
    testerStatus_ = code;
}

void FaultPlan::SupplyReply(uint8_t byte) {
    supplyReply_ = byte;
}

void FaultPlan::ReadProtectedChip(uint8_t unlockValue) {
    // Only notes the request; the dispatcher applies it at the first accepted command that finds a
    // powered chip.
    readProtectedUnlock_ = unlockValue;
    readProtectPending_ = true;
}

void FaultPlan::LinkSignatureMismatch() {
    linkSignatureMismatch_ = true;
}

void FaultPlan::NeverBoot() {
    neverBoot_ = true;
}

// The blocks seen are counted over the emulator's life (a clear keeps the count): k counts from arming.
void FaultPlan::FailFwBlock(int k) {
    failFwBlocks_.push_back(fwBlocksSeen_ + static_cast<uint64_t>(k));
}

void FaultPlan::CorruptFwBlock(int k) {
    corruptFwBlocks_.push_back(fwBlocksSeen_ + static_cast<uint64_t>(k));
}

void FaultPlan::Random(const RandomFaultSettings& settings) {
    random_ = settings;
    rng_.seed(settings.seed);
    // Both ends are included: from 5 to 8 gives a span of 4, the remainder is 0 to 3, and the
    // unplug follows the 5th to 8th command. The condition also keeps the span above zero for the
    // modulo. A drawn unplug replaces one set by UnplugAfter.
    if (settings.unplugFrom > 0 && settings.unplugTo >= settings.unplugFrom) {
        const uint64_t span = settings.unplugTo - settings.unplugFrom + 1;
        unplugAfterSeq_ = nextSeq_ + settings.unplugFrom + rng_() % span - 1;
    }
}

// Assigning a fresh plan resets every rule and the random generator. The two counters survive
// because later faults are numbered from them, and the fired list is moved out first so that the
// history of a run is kept.
void FaultPlan::Clear() {
    const uint64_t next = nextSeq_;
    const uint64_t blocks = fwBlocksSeen_;
    std::vector<FiredFault> fired = std::move(fired_);
    *this = FaultPlan();
    nextSeq_ = next;
    fwBlocksSeen_ = blocks;
    fired_ = std::move(fired);
}
