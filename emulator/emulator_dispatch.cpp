/*
 * Serves the commands sent to the emulated adapter: a 12-byte command block is decoded into a
 * family, checked against the persona, and run on the models of the chip, motor, adapter memory,
 * tester and firmware. SendOnGeneration leads a command through refusal, status faults, execution
 * and reply shortening, logs it, and only then applies the unplugs, chip swaps and deferred jumps
 * tied to it. DispatchInternal reuses Decode and Execute but bypasses the log and those fault
 * steps. Handlers answer with status 0 or 2, and both paths keep Rejected commands away from
 * Execute.
 */
#include "device/link_signature.h"
#include "emulator/emulator_hot_plug.h"
#include "emulator/quadrel_emulator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Starts as Rejected, so every early return in Decode is a refusal. The other fields may already
// be filled in by then and mean something only once a family has been set.
struct QuadrelEmulator::Decoded {
    CommandFamily family = CommandFamily::Rejected;
    uint32_t address = 0; // register, adapter memory or IC Buffer start address
    uint32_t length = 0;
    bool windowRegister = false; // a single-register command inside the chip's window
    uint8_t offset = 0;
    uint8_t mode = 0; // a supply command's mode byte
};

namespace {
// Both ends are inclusive, and the caller must keep them inside the block; Decode ensures this by
// accepting 12-byte blocks only.
bool Zero(std::span<const uint8_t> c, int from, int to) {
    for (int i = from; i <= to; ++i) {
        if (c[i] != 0)
            return false;
    }
    return true;
}

uint32_t BigEndian32(std::span<const uint8_t> c, int at) {
    // The casts come before the shifts because a byte promotes to int, and 0x80 or more shifted
    // left by 24 would not fit a 32-bit int.
    return (static_cast<uint32_t>(c[at]) << 24) | (static_cast<uint32_t>(c[at + 1]) << 16) |
           (static_cast<uint32_t>(c[at + 2]) << 8) | c[at + 3];
}

uint32_t BigEndian16(std::span<const uint8_t> c, int at) {
    return (static_cast<uint32_t>(c[at]) << 8) | c[at + 1];
}

// Length 0 matches either direction; a data phase must go the named way with the named length.
bool Phase(DataDirection dir, uint32_t length, DataDirection want, uint32_t wantLength) {
    if (wantLength == 0)
        return length == 0;
    return dir == want && length == wantLength;
}
} // namespace

// Classifies by the bytes, the direction and the length alone, except that IsLite changes the data
// phase of a few commands. A family is set only when the fixed bytes and the data phase both fit,
// so the handlers can index the block and the reply without checking sizes again. Whether the
// persona supports the family is decided later by PersonaTakes.
QuadrelEmulator::Decoded QuadrelEmulator::Decode(std::span<const uint8_t> c, DataDirection dir,
                                                 uint32_t length) const {
    Decoded d;
    d.length = length;
    if (c.size() != 12)
        return d;
    // Returns a copy of d as it stands, so address, offset and mode must be assigned before the
    // call. When ok is false the family stays Rejected.
    const auto take = [&d](CommandFamily family, bool ok) {
        if (ok)
            d.family = family;
        return d;
    };
    const bool lite = IsLite();
    const DataDirection in = DataDirection::In;
    const DataDirection out = DataDirection::Out;
    switch (c[0]) {
    case 0x12:
        return take(CommandFamily::Inquiry,
                    c[4] == 0x24 && Zero(c, 1, 3) && Zero(c, 5, 11) && Phase(dir, length, in, 36));
    case 0xF0:
        // Bytes 2 to 9 are not judged here. Execute compares the signature, so a wrong one is
        // still logged as LinkOpen and answered with status 2.
        return take(CommandFamily::LinkOpen, c[1] == 0x01 && c[10] == 0x00 && c[11] == 0xAA && length == 0);
    case 0xF7: {
        if (c[7] != 0 || c[10] != 0 || c[11] != 0)
            return d;
        // The address takes bytes 3 to 6 and the count bytes 8 and 9, both high byte first: 01 00
        // in bytes 8 and 9 means 256.
        d.address = BigEndian32(c, 3);
        const uint32_t n = BigEndian16(c, 8);
        if (c[2] == 0x00 && c[1] <= 0x03 && n == 4) {
            d.windowRegister =
                d.address >= ChipModel::kWindowBase && d.address < ChipModel::kWindowBase + 256;
            // The cast keeps the low 8 bits even for an address outside the window, so offset must
            // be read together with windowRegister: kWindowBase + 0x130 gives offset 0x30 with
            // windowRegister false.
            d.offset = static_cast<uint8_t>(d.address - ChipModel::kWindowBase);
            static const CommandFamily kFamilies[4] = {CommandFamily::RegRead8, CommandFamily::RegWrite8,
                                                       CommandFamily::RegRead16, CommandFamily::RegWrite16};
            // Byte 1 indexes the table, and its lowest bit tells a write from a read. The 8-bit
            // and 16-bit forms alike move 4 bytes.
            return take(kFamilies[c[1]], Phase(dir, length, (c[1] & 1) ? out : in, 4));
        }
        // The count in the block has to equal the real data length, which is why the handlers can
        // use d.length for their copies. A count of 0 is rejected.
        if (c[2] == 0x07 && (c[1] == 0x04 || c[1] == 0x05) && n > 0)
            return take(c[1] == 0x04 ? CommandFamily::MemRead : CommandFamily::MemWrite,
                        Phase(dir, length, c[1] == 0x04 ? in : out, n));
        if (c[2] == 0x09 && c[1] <= 0x01 && c[3] == 0 && c[4] == 0 && n > 0) {
            d.address = BigEndian16(c, 5);
            return take(c[1] == 0x00 ? CommandFamily::BufRead : CommandFamily::BufWrite,
                        Phase(dir, length, c[1] == 0x00 ? in : out, n));
        }
        return d;
    }
    case 0xF8:
        if (c[1] == 0x0A) {
            // Byte 9 is left out of both zero checks because it carries the ID that Execute
            // stores. Lite personas answer with one byte, the others have no data phase.
            if (c[2] == 0x21 && Zero(c, 3, 8) && Zero(c, 10, 11))
                return take(CommandFamily::SelectId, lite ? Phase(dir, length, in, 1) : length == 0);
            // Byte 10 is the number of bytes to read, 1 to 255, and must equal the data length.
            if (c[2] == 0xF0 && Zero(c, 3, 9) && c[11] == 0 && c[10] > 0)
                return take(CommandFamily::OtpRead, Phase(dir, length, in, c[10]));
            if ((c[2] == 0x01 || c[2] == 0x02) && Zero(c, 3, 11))
                return take(CommandFamily::Socket, length == 0);
            // Bytes 3 and 4 stay unchecked since they hold the two socket masks of this step.
            if (c[2] == 0x11 && Zero(c, 5, 11))
                return take(CommandFamily::Socket, length == 0);
            return d;
        }
        if (c[1] == 0x0B)
            return take(CommandFamily::SocketOutput, c[2] == 0x20 && Zero(c, 5, 11) && length == 0);
        if (c[1] == 0x0C) {
            const uint32_t code = BigEndian16(c, 2);
            // Code 0x1010 serves two commands. With the rest of the block zero it selects the
            // interface; with 4 in byte 10 it sets the PWM output. The two cannot overlap, even
            // for an output value of 0, because byte 10 differs.
            const bool interfaceBlock =
                (code == 0x0000 || code == 0x0003 || code == 0x1010) && Zero(c, 4, 11);
            if (interfaceBlock)
                return take(CommandFamily::Interface, lite ? Phase(dir, length, in, 1) : length == 0);
            // Bytes 8 and 9 are free here: they carry the output value.
            if (code == 0x1010 && Zero(c, 4, 7) && c[10] == 0x04 && c[11] == 0)
                return take(CommandFamily::PwmOutput, Phase(dir, length, in, 4));
            if (code == 0x1011 && Zero(c, 4, 9) && c[10] == 0x04 && c[11] == 0)
                return take(CommandFamily::SpeedCount, Phase(dir, length, in, 4));
            return d;
        }
        if (c[1] == 0x0F && c[2] == 0x00) {
            const bool in4 = Phase(dir, length, in, 4);
            switch (c[3]) {
            case 0x00:
                return take(CommandFamily::TesterPrepare, Zero(c, 4, 11) && in4);
            case 0x01:
                return take(CommandFamily::TesterStatus, Zero(c, 4, 11) && in4);
            case 0x03:
                return take(CommandFamily::ForceI2c, Zero(c, 4, 11) && in4);
            case 0x04:
                // Byte 4 carries the output state and bytes 9 and 10 the frequency, so the zero
                // checks go around them.
                return take(CommandFamily::Tester12V, Zero(c, 5, 8) && c[11] == 0 && in4);
            case 0x05:
                return take(CommandFamily::Buzzer, Zero(c, 7, 11) && length == 0);
            case 0x06:
                // Kept with all its bits so that a fault rule can match the exact mode byte, while
                // ExecuteTester drops the top bit to find the action.
                d.mode = c[4];
                return take(CommandFamily::Supply, Zero(c, 5, 11) && in4);
            default:
                return d;
            }
        }
        return d;
    case 0xFA:
        if (c[1] != 0x00 || !Zero(c, 8, 11))
            return d;
        // The data phase is part of this condition rather than an argument of take, because a
        // LiteBlock with 1 in byte 2 and 0xFF in byte 5 has the same bytes. A length that does not
        // fit the full block must fall through to the LiteBlock test below instead of being
        // rejected here.
        if (c[2] == 0x01 && c[3] == 0x00 && c[4] == 0x00 && (c[5] == 0x00 || c[5] == 0xFF) && Zero(c, 6, 7) &&
            Phase(dir, length, out, FirmwareUpdate::kFullBlockSize))
            return take(CommandFamily::FwBlock, true);
        // Byte 5 counts units of 1024 bytes, so 3 calls for 3072 bytes. Bytes 6 and 7 hold the
        // expected sum, which ExecuteFirmware checks.
        if (c[2] == 0x01 && c[3] == 0x01 && c[4] == 0x00 && c[5] > 0)
            return take(CommandFamily::FwLast, Phase(dir, length, out, c[5] * 1024u));
        if (c[2] == 0x01 && Zero(c, 3, 7) && Phase(dir, length, in, 4))
            return take(CommandFamily::LitePoll, true);
        if (c[3] == 0x00 && c[4] == 0x00 && c[5] == 0xFF && Zero(c, 6, 7))
            return take(CommandFamily::LiteBlock, Phase(dir, length, out, FirmwareUpdate::kLiteBlockSize));
        // Bytes 6 and 7 are not tested since they carry the sum the host expects for the image.
        if (c[3] == 0x00 && c[4] == 0x00 && c[5] == 0x88)
            return take(CommandFamily::LiteFinal, Phase(dir, length, in, 4));
        return d;
    default:
        return d;
    }
}

bool QuadrelEmulator::PersonaTakes(CommandFamily family) const {
    using F = CommandFamily;
    // Built by exclusion, so a family newly added to the enum lands in this group unless it is
    // listed here. Rejected is in the group too, hence a true result does not mean the command is
    // valid and callers test for Rejected separately.
    const bool f0f7f8 = family != F::Inquiry && family != F::FwBlock && family != F::FwLast &&
                        family != F::LitePoll && family != F::LiteBlock && family != F::LiteFinal;
    switch (persona_) {
    case Persona::Full:
    case Persona::FullTooOld:
        return family == F::Inquiry || f0f7f8 || family == F::FwBlock || family == F::FwLast;
    case Persona::Lite:
    case Persona::LiteTooOld:
        return family == F::Inquiry || f0f7f8 || family == F::LitePoll;
    case Persona::FullBoot:
    case Persona::FullBootByRev:
        return family == F::Inquiry || family == F::LinkOpen || family == F::FwBlock || family == F::FwLast;
    case Persona::LiteBoot:
        return family == F::Inquiry || family == F::LitePoll || family == F::LiteBlock ||
               family == F::LiteFinal;
    case Persona::Foreign:
        return family == F::Inquiry;
    case Persona::InquiryFails:
        return false;
    }
    return false;
}

// Depends on the ID stored by the last SelectId. When it is false, register and buffer commands
// still end with status 0: reads return the zeros already in the reply and writes go nowhere.
bool QuadrelEmulator::ChipAnswers() const {
    return chip_.Answers(selectedId_);
}

// The conditions that are set must all hold, so a match with none set fits any command. The
// command number is taken from nextSeq_, which SendOnGeneration sets to the current command before
// matching.
bool QuadrelEmulator::Matches(const FaultMatch& m, const Decoded& d) const {
    if (m.family && *m.family != d.family)
        return false;
    if (m.fromCommand && faults_.nextSeq_ < *m.fromCommand)
        return false;
    if (m.registerOffset && !(d.windowRegister && d.offset == *m.registerOffset))
        return false;
    if (m.supplyMode && !(d.family == CommandFamily::Supply && d.mode == *m.supplyMode))
        return false;
    if (m.adapterAddress && !((d.family == CommandFamily::MemRead || d.family == CommandFamily::MemWrite) &&
                              d.address == *m.adapterAddress))
        return false;
    // A data register command does not name an OTP address, so the address already latched in the
    // chip is compared. Both sides go through OtpEngine::Address, so two values that it maps to
    // one address count as equal.
    if (m.otpAddress) {
        const ChipProfile& p = chip_.Profile();
        const bool dataRead = (d.family == CommandFamily::RegRead8 || d.family == CommandFamily::RegRead16) &&
                              d.windowRegister && d.offset == p.otpReadData;
        const bool dataWrite =
            (d.family == CommandFamily::RegWrite8 || d.family == CommandFamily::RegWrite16) &&
            d.windowRegister && d.offset == p.otpWriteData;
        if (!(dataRead || dataWrite))
            return false;
        const OtpEngine& otp = chip_.OtpArray();
        if (otp.Address(chip_.LatchedOtpAddress()) != otp.Address(*m.otpAddress))
            return false;
    }
    return true;
}

// True means the command is answered with *status and never executed. An Nth fault comes first,
// then the first matching rule, then chance, and at most one of them is used up per command. A
// lost reply is passed over here because its command has to run.
bool QuadrelEmulator::StatusFault(const Decoded& d, const std::optional<FaultPlan::Nth>& nth,
                                  uint8_t* status) {
    if (nth && !nth->refuse && !nth->replyLost) {
        *status = nth->status;
        faults_.Fire(QString("FailNth %1").arg(nth->status));
        return true;
    }
    for (auto& w : faults_.where_) {
        // A times of 0 is a spent rule, a positive one counts down, and a negative one never runs
        // out.
        if (w.times != 0 && Matches(w.match, d)) {
            if (w.times > 0)
                --w.times;
            *status = w.status;
            faults_.Fire(QString("FailWhere %1 %2").arg(FamilyName(d.family)).arg(w.status));
            return true;
        }
    }
    // The draw comes last, so an unset probability costs no draw and the random sequence replays
    // the same.
    if (faults_.random_ && faults_.random_->statusFailure > 0 &&
        faults_.Draw() < faults_.random_->statusFailure) {
        *status = 2;
        faults_.Fire("Random status 2");
        return true;
    }
    return false;
}

// Handles one command from start to end. A refused result means the adapter did not take the
// command at all; otherwise the result carries the status, even where an injected fault chose it.
// The generation is that of the caller's open node and must equal the current one.
TransportResult QuadrelEmulator::SendOnGeneration(uint64_t generation, std::span<const uint8_t> cdb,
                                                  std::span<uint8_t> data, DataDirection direction,
                                                  uint32_t timeoutMs) {
    // The log position is this command's number. The fault plan and the chip get the same number,
    // so rules tied to a command agree on which one is running.
    const uint64_t seq = log_.Mark();
    faults_.nextSeq_ = seq;
    chip_.SetCurrentSeq(seq);
    const uint32_t length = static_cast<uint32_t>(data.size());

    CommandRecord record;
    // Longer blocks are cut to the 12 bytes of the record; Decode still sees the full size and
    // rejects them.
    std::copy_n(cdb.begin(), std::min<size_t>(cdb.size(), 12), record.cdb.begin());
    record.dir = direction;
    record.length = length;
    record.timeoutMs = timeoutMs;
    record.timeMs = clock_->NowMs();
    if (direction == DataDirection::Out)
        record.out = QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(length));

    Decoded d = Decode(cdb, direction, length);
    // Turned into Rejected before logging, so the record shows what the persona made of the
    // command and not what its bytes would mean elsewhere.
    if (!PersonaTakes(d.family))
        d.family = CommandFamily::Rejected;
    record.family = d.family;

    TransportResult result;
    // Asked even when the adapter is absent, because NthAt also tracks whether a repeated command
    // is still being repeated.
    const std::optional<FaultPlan::Nth> nth = faults_.NthAt(seq, cdb);
    // Absence or a stale generation wins over an armed refusal, which is then not recorded as
    // fired.
    if (!present_ || generation != generation_) {
        result = {true, 0, ENODEV};
    } else if (nth && nth->refuse) {
        result = {true, 0, nth->errorCode};
        faults_.Fire(QString("RefuseNth %1").arg(nth->errorCode));
    }
    // A refused command still takes a number in the log, so faults counted by command include it.
    // Nothing is executed and the steps after the answer are skipped.
    if (result.refused) {
        record.refused = true;
        record.errorCode = result.errorCode;
        log_.Append(std::move(record));
        faults_.nextSeq_ = log_.Mark();
        return result;
    }

    // Stays pending until a powered chip is there to receive the protection, so the fault can be
    // armed before the chip is inserted or supplied.
    if (faults_.readProtectPending_ && chip_.Present() && chip_.Powered()) {
        chip_.ForceProtected();
        faults_.readProtectPending_ = false;
    }
    uint32_t inBytes = 0;
    // Status 2 is the answer of a rejected command, which skips the whole block below and returns
    // no data.
    uint8_t status = 2;
    if (d.family != CommandFamily::Rejected && !StatusFault(d, nth, &status)) {
        UpdatePower();
        StepMotor();
        const bool dataIn = direction == DataDirection::In && length > 0;
        // The reply is a view into reply_, which must hold the largest read that Decode lets
        // through: 65535 bytes by the 16-bit count, unless the persona's memory commands are
        // narrowed.
        std::span<uint8_t> reply(reply_.data(), dataIn ? length : 0);
        // Clears what the previous command left, since several handlers set only the first byte or
        // nothing at all, as for a chip that does not answer.
        std::fill(reply.begin(), reply.end(), 0);
        status = Execute(d, cdb, data, reply);
        UpdatePower();
        if (status == 0 && dataIn) {
            inBytes = length;
            for (auto& s : faults_.short_) {
                // Rules apply in list order and can only shorten. A 36-byte reply under k = 20 and
                // then k = 8 ends at 8 bytes; in the reverse order the rule for 20 finds 8 bytes
                // and is not used up.
                if (Matches(s.match, d) && s.k < inBytes && s.times != 0) {
                    if (s.times > 0)
                        --s.times;
                    inBytes = s.k;
                    faults_.Fire(QString("ShortReply %1").arg(s.k));
                }
            }
        }
        // Placed after Execute on purpose of the fault: the command has taken effect on the
        // models, yet the host sees the given status and no data.
        if (nth && nth->replyLost) {
            status = nth->status;
            inBytes = 0;
            faults_.Fire(QString("LoseReplyNth %1").arg(nth->status));
        }
        // Only the bytes that count as transferred are copied, so after a short reply the rest of
        // the caller's buffer keeps its old content.
        if (inBytes > 0)
            std::memcpy(data.data(), reply_.data(), inBytes);
    }
    record.status = status;
    if (inBytes > 0)
        record.in = QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(inBytes));
    log_.Append(std::move(record));
    faults_.nextSeq_ = log_.Mark();

    // These events come after the record is appended and leave the status of this command
    // unchanged; the next send is the first to meet them. Each trigger is reset before it acts, so
    // it works once.
    if (faults_.unplugAfterSeq_ && *faults_.unplugAfterSeq_ == seq) {
        faults_.unplugAfterSeq_.reset();
        faults_.Fire("UnplugAfter");
        Unplug();
    }
    if (faults_.replugAfterSeq_ && *faults_.replugAfterSeq_ == seq) {
        faults_.replugAfterSeq_.reset();
        faults_.Fire(faults_.replugAnotherChip_ ? "ReplugAfter, another chip" : "ReplugAfter");
        Unplug();
        if (faults_.replugAnotherChip_) {
            // The old chip's OTP has to be saved before InsertChip replaces it. The exchange takes
            // place between Unplug and Plug, while the adapter is away.
            faults_.swappedOutOtp_ = Otp();
            InsertChip(ChipSetup());
        }
        Plug();
    }
    if (faults_.swapChipAfterSeq_ && *faults_.swapChipAfterSeq_ == seq) {
        faults_.swapChipAfterSeq_.reset();
        faults_.Fire("SwapChipAfter");
        faults_.swappedOutOtp_ = Otp();
        InsertChip(ChipSetup());
    }
    if (afterAnswer_) {
        // Set by ExecuteFirmware for jumps that must not happen before the answer is complete. It
        // is moved out and cleared before the call, so it runs once and the action may store a
        // successor.
        auto action = std::move(afterAnswer_);
        afterAnswer_ = nullptr;
        action();
    }
    return {false, status, 0};
}

// Expects d to come from Decode for the same block: the indexing of c, data and reply relies on
// the lengths checked there. The reply arrives zeroed, and it is empty when the command has no
// data phase toward the host.
uint8_t QuadrelEmulator::Execute(const Decoded& d, std::span<const uint8_t> c, std::span<const uint8_t> data,
                                 std::span<uint8_t> reply) {
    using F = CommandFamily;
    switch (d.family) {
    case F::Inquiry: {
        const QByteArray inquiry = InquiryData();
        std::copy(inquiry.begin(), inquiry.end(), reply.begin());
        return 0;
    }
    case F::LinkOpen: {
        // Compared from byte 2 on. A mismatch returns status 2 and leaves linkOpen_ as it was.
        const bool match = std::equal(kLinkSignature.begin(), kLinkSignature.end(), c.begin() + 2);
        if (!match || faults_.linkSignatureMismatch_)
            return 2;
        linkOpen_ = true;
        return 0;
    }
    case F::RegRead8:
    case F::RegRead16:
        if (ChipAnswers())
            chip_.ReadSingle(d.address, reply.data(), d.family == F::RegRead8 ? 1 : 2);
        return 0;
    case F::RegWrite8:
    case F::RegWrite16:
        if (ChipAnswers())
            chip_.WriteSingle(d.address, data.data(), d.family == F::RegWrite8 ? 1 : 2);
        return 0;
    case F::MemRead:
    case F::MemWrite: {
        // A null region means that the range is not accessible for this persona, and nothing is
        // read or written.
        uint8_t* region = memory_.Region(d.address, d.length, IsLite());
        if (!region)
            return 2;
        if (d.family == F::MemRead) {
            std::copy_n(region, d.length, reply.begin());
            return 0;
        }
        // Reports success without storing anything, and the return also skips the self-test start
        // below. The faulty address must lie inside the write: 0x100 bytes at 0x1000 cover 0x10FF
        // but not 0x1100.
        for (auto& l : faults_.lying_) {
            if (l.target == LyingTarget::AdapterRegion && l.times != 0 && l.where >= d.address &&
                l.where < d.address + d.length) {
                if (l.times > 0)
                    --l.times;
                faults_.Fire(QString::asprintf("LyingWrite adapter %08X", d.address));
                return 0;
            }
        }
        std::copy_n(data.begin(), d.length, region);
        // Runs only after the copy, so the self-test finds the bytes just written. The write must
        // begin exactly at this address to start it.
        if (d.address == AdapterMemory::kCommandSecondHalf && options_.autoRunSelfTest)
            RunSelfTest(1);
        return 0;
    }
    case F::BufRead:
    case F::BufWrite:
        // The range has to end within 256 bytes: address 250 with 6 bytes passes, with 7 it is
        // refused. Both terms are 16-bit values, so the sum cannot wrap.
        if (d.address + d.length > 256)
            return 2;
        if (ChipAnswers()) {
            if (d.family == F::BufRead)
                chip_.ReadBlock(static_cast<uint16_t>(d.address), reply.data(), static_cast<int>(d.length));
            else
                chip_.WriteBlock(static_cast<uint16_t>(d.address), data.data(), static_cast<int>(d.length));
        }
        return 0;
    case F::SelectId:
        selectedId_ = c[9];
        return 0;
    case F::OtpRead:
        if (ChipAnswers())
            chip_.ReadOtpDirect(reply.data(), static_cast<int>(d.length));
        return 0;
    case F::Interface:
        // Code 0x0000 selects I2C and also enables it in the chip; the other two codes that Decode
        // admits, 0x0003 and 0x1010, both select PWM.
        if (c[2] == 0x00 && c[3] == 0x00) {
            interface_ = AdapterInterface::I2c;
            chip_.EnableI2c();
        } else {
            interface_ = AdapterInterface::Pwm;
        }
        return 0;
    case F::PwmOutput:
        // Values above 1000 are capped and not refused: 1200 is stored as 1000.
        pwmOutput_ = static_cast<uint16_t>(std::min<uint32_t>(BigEndian16(c, 8), 1000));
        return 0;
    case F::SpeedCount: {
        const double rpm = motor_.ReportedRpm(faults_.rng_);
        // Scales by poles / 12 and rounds to the nearest integer: 3000 rpm with 4 poles gives
        // 1000. The reply is low byte first, here E8 03 00 00, unlike the numbers in the command
        // block.
        const int32_t count = static_cast<int32_t>(std::lround(rpm * motor_.Settings().poles / 12.0));
        const uint32_t u = static_cast<uint32_t>(count);
        for (int i = 0; i < 4; ++i)
            reply[i] = static_cast<uint8_t>(u >> (8 * i));
        return 0;
    }
    case F::Socket:
    case F::SocketOutput:
    case F::TesterPrepare:
    case F::TesterStatus:
    case F::ForceI2c:
    case F::Tester12V:
    case F::Buzzer:
    case F::Supply:
        return ExecuteTester(d, c, reply);
    case F::FwBlock:
    case F::FwLast:
    case F::LitePoll:
    case F::LiteBlock:
    case F::LiteFinal:
        return ExecuteFirmware(d, c, data, reply);
    case F::Rejected:
        break;
    }
    return 2;
}

// Keeps what the tester was told in tester_ and fails every command with status 2 while no board
// is present. Replies carry their code in the first byte, and the other three stay zero.
uint8_t QuadrelEmulator::ExecuteTester(const Decoded& d, std::span<const uint8_t> c,
                                       std::span<uint8_t> reply) {
    using F = CommandFamily;
    if (!BoardPresent())
        return 2;
    TesterBoard& t = tester_;
    switch (d.family) {
    case F::Socket:
        t.socketSteps.push_back(c[2]);
        if (c[2] == 0x11) {
            t.socketMask1 = c[3];
            t.socketMask2 = c[4];
        }
        return 0;
    case F::SocketOutput:
        if (c[3] == 0x25)
            t.output25 = c[4];
        else if (c[3] == 0x26)
            t.output26 = c[4];
        else
            return 2;
        return 0;
    case F::TesterPrepare:
        ++t.prepareCount;
        return 0;
    case F::TesterStatus:
        // An armed status code takes precedence over the board's own for as long as it is set.
        reply[0] = faults_.testerStatus_ ? *faults_.testerStatus_ : t.statusCode;
        return 0;
    case F::ForceI2c:
        ++t.forceI2cCount;
        chip_.EnableI2c();
        return 0;
    case F::Tester12V:
        t.output12VState = c[4];
        t.output12VFrequency = static_cast<uint16_t>(BigEndian16(c, 9));
        return 0;
    case F::Buzzer:
        // Modes 0 and 1 accept no value in bytes 5 and 6, while mode 2 reads a 16-bit value from
        // them. A refused combination leaves the buzzer state untouched.
        if (c[4] == 0x00 || c[4] == 0x01) {
            if (c[5] != 0 || c[6] != 0)
                return 2;
            t.buzzer = c[4];
        } else if (c[4] == 0x02) {
            t.buzzer = 2;
            t.buzzerValue = static_cast<uint16_t>(BigEndian16(c, 5));
        } else {
            return 2;
        }
        return 0;
    case F::Supply: {
        static const TesterSupply kSupplies[3] = {TesterSupply::V12, TesterSupply::V7p5, TesterSupply::Off};
        // The top bit does not take part in choosing the supply: 0x81 gives action 1, which is
        // V7p5. The full byte is what goes into lastSupplyMode and the history.
        const uint8_t action = c[4] & 0x7F;
        if (action > 2)
            return 2;
        const bool wasOn = t.SupplyOn();
        t.supply = kSupplies[action];
        t.lastSupplyMode = c[4];
        t.supplyHistory.push_back({clock_->NowMs(), log_.Mark(), c[4], t.supply});
        // A new chip is supplied only on the change from on to off, so a repeated Off keeps the
        // present one. UpdatePower runs first, so that the power loss reaches the old chip and not
        // its replacement.
        if (wasOn && !t.SupplyOn() && t.chipSupplier) {
            UpdatePower();
            chip_.Insert(t.chipSupplier(++t.chipsSupplied));
        }
        UpdatePower();
        reply[0] = faults_.supplyReply_ ? *faults_.supplyReply_ : t.supplyReplyByte;
        return 0;
    }
    default:
        return 2;
    }
}

// Collects an image by one of two protocols. The full one appends blocks to fullBuffer and checks
// the sum with FwLast; the Lite one jumps to the boot persona on a poll, stores numbered blocks
// and reports the sum with LiteFinal. An accepted image ends up in firmware_.received.
uint8_t QuadrelEmulator::ExecuteFirmware(const Decoded& d, std::span<const uint8_t> c,
                                         std::span<const uint8_t> data, std::span<uint8_t> reply) {
    using F = CommandFamily;
    // fwBlocksSeen_ is the zero-based number of the block in hand, so it must be raised only after
    // the fail and corrupt checks. With 5 blocks seen, a fault armed with k = 2 hits number 7, the
    // third block from then.
    const auto blockFault = [this](const std::vector<uint64_t>& list) {
        return std::find(list.begin(), list.end(), faults_.fwBlocksSeen_) != list.end();
    };
    const auto storeBytes = [&](QByteArray& target, bool append) {
        QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
        if (blockFault(faults_.corruptFwBlocks_) && !bytes.isEmpty()) {
            // Flips the lowest bit of the first byte, 0x40 becoming 0x41, in a copy; the host's
            // data and the logged command stay intact.
            bytes[0] = static_cast<char>(bytes[0] ^ 0x01);
            faults_.Fire("CorruptFwBlock");
        }
        if (append)
            target.append(bytes);
        else
            target = bytes;
    };
    switch (d.family) {
    case F::FwBlock:
    case F::FwLast: {
        const bool fail = blockFault(faults_.failFwBlocks_);
        // The block is counted but not stored, so a retry has the next number and passes unless
        // that number is armed too.
        if (fail) {
            ++faults_.fwBlocksSeen_;
            faults_.Fire("FailFwBlock");
            return 2;
        }
        // Only an FwBlock with 0 in byte 5 starts a new image; other blocks, the last one
        // included, are appended.
        storeBytes(firmware_.fullBuffer, !(d.family == F::FwBlock && c[5] == 0x00));
        ++faults_.fwBlocksSeen_;
        ++firmware_.fullBlocksReceived;
        if (d.family == F::FwBlock)
            return 0;
        const uint16_t expected = static_cast<uint16_t>(BigEndian16(c, 6));
        const bool good = FirmwareUpdate::Sum16(firmware_.fullBuffer) == expected &&
                          static_cast<uint32_t>(firmware_.fullBuffer.size()) <= FirmwareUpdate::kFullMaxImage;
        // A wrong sum or an oversized image discards everything collected, so the transfer must
        // begin again with a first block.
        if (!good) {
            firmware_.fullBuffer.clear();
            return 2;
        }
        firmware_.received = firmware_.fullBuffer;
        firmware_.fullBuffer.clear();
        // Worked out before the persona changes, because both IsBootPersona and Revision describe
        // the state before the update. A boot persona counts on from a fixed revision.
        const QByteArray revision = NextRevision(IsBootPersona() ? QByteArray("B00D") : Revision());
        if (IsBootPersona())
            SwitchPersona(Persona::Full);
        SetRevision(revision);
        ++generation_; // open nodes go stale; a new open finds the updated adapter
        return 0;
    }
    // The reply names the state at the time of the poll: an application answers MAIN and then
    // jumps, and the next poll in the boot persona gets BOOT.
    case F::LitePoll:
        if (persona_ == Persona::LiteBoot) {
            std::memcpy(reply.data(), "BOOT", 4);
            return 0;
        }
        std::memcpy(reply.data(), "MAIN", 4);
        if (faults_.neverBoot_)
            return 0;
        // Saved before the jump, since LiteFinal derives the updated revision from that of the
        // application.
        appRevision_ = Revision();
        firmware_.Clear();
        if (options_.liteJump == LiteJump::SameHandle) {
            SwitchPersona(Persona::LiteBoot);
        } else {
            // The unplug waits until the answer is recorded. The return as boot persona is posted
            // to the queue from there, so it happens outside the send.
            afterAnswer_ = [this] {
                Unplug();
                hotPlug_->PostAction([this] {
                    SwitchPersona(Persona::LiteBoot);
                    Plug();
                });
            };
        }
        return 0;
    case F::LiteBlock:
        if (blockFault(faults_.failFwBlocks_)) {
            ++faults_.fwBlocksSeen_;
            faults_.Fire("FailFwBlock");
            return 2;
        }
        {
            // Goes through a temporary so that corruption applies to Lite blocks as well. Only a
            // pointer is handed on, and the block length is the one Decode enforced.
            QByteArray block;
            storeBytes(block, false);
            firmware_.StoreLiteBlock(c[2], reinterpret_cast<const uint8_t*>(block.constData()));
        }
        ++faults_.fwBlocksSeen_;
        return 0;
    case F::LiteFinal: {
        bool complete = false;
        const uint16_t sum = firmware_.LiteSum(c[2], &complete);
        // The sum is returned low byte first while the command carries it high byte first: 0x1234
        // is 34 12 in the reply and 12 34 in bytes 6 and 7.
        reply[0] = static_cast<uint8_t>(sum & 0xFF);
        reply[1] = static_cast<uint8_t>(sum >> 8);
        // An incomplete image or a different sum still gives status 0, so the host has to compare
        // the returned sum itself. No image is taken over in that case.
        if (!complete || sum != BigEndian16(c, 6))
            return 0;
        firmware_.received = firmware_.LiteImage(c[2]);
        if (options_.liteAfterUpdate == LiteAfterUpdate::RebootToApp) {
            // Captured by value in both lambdas because they run after this method has returned.
            const QByteArray revision = NextRevision(appRevision_);
            afterAnswer_ = [this, revision] {
                Unplug();
                hotPlug_->PostAction([this, revision] {
                    SwitchPersona(Persona::Lite);
                    SetRevision(revision);
                    Plug();
                });
            };
        }
        return 0;
    }
    default:
        return 2;
    }
}

// Runs a command without logging it or passing it through the Nth, status and short reply faults.
// The direction is fixed to In, so Decode turns away commands that carry data to the adapter, and
// Execute can be given an empty data span.
SelfTestReply QuadrelEmulator::DispatchInternal(const std::array<uint8_t, 12>& cdb, uint32_t length) {
    SelfTestReply result;
    const Decoded d = Decode(cdb, DataDirection::In, length);
    if (d.family == CommandFamily::Rejected || !PersonaTakes(d.family) ||
        d.family == CommandFamily::MemWrite) {
        result.status = 2;
        return result;
    }
    // A buffer of its own leaves reply_ untouched, and the data is handed out only with status 0.
    std::vector<uint8_t> reply(length, 0);
    result.status = Execute(d, cdb, {}, reply);
    if (result.status == 0)
        result.in = QByteArray(reinterpret_cast<const char*>(reply.data()), static_cast<qsizetype>(length));
    return result;
}
