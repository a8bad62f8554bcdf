#include "chip/otp_whole_chip.h"

#include "base/program_log.h"
#include "base/text_utils.h"
#include "chip/otp_access.h"
#include "definitions/element_records.h"
#include "device/adapter_discovery.h"

#include <algorithm>

namespace {
constexpr int kWholeAddressRange = 256;

ScsiStatus ReadByteByByte(int size, std::vector<uint8_t>& bytes) {
    for (int a = 0; a < size; ++a) {
        const ScsiStatus status =
            ReadOtpByte(RegisterField(static_cast<uint32_t>(a), 1, 0, 7), &bytes[size_t(a)]);
        if (!IsGood(status))
            return status;
    }
    return ScsiStatus::Good;
}

// The address register's field as the chip holds it now.
ScsiStatus ReadAddressRegister(uint8_t* address) {
    const REG_STRU& field = Element("aOTPAccessAddr");
    uint8_t bytes[4] = {};
    const ScsiStatus status = ReadRegister(field, bytes);
    if (IsGood(status))
        *address = GetBitField8(field, bytes);
    return status;
}

bool HasContinuousMode() {
    const ElementRecord& mode = Element("aOTPContiRWMode");
    return mode.address != 0 && mode.width != 0 && mode.attrClass != kAttrSkip &&
           mode.attrClass != kAttrOtpSkip;
}

enum class Continuous { Read, NotTaken, Failed };

Continuous ReadContinuous(int size, std::vector<uint8_t>& bytes, ScsiStatus& status) {
    const REG_STRU& mode = Element("aOTPContiRWMode");
    const REG_STRU& address = Element("aOTPAccessAddr");
    status = WriteRegisterValue(mode, 1);
    if (!IsGood(status))
        return Continuous::Failed;
    struct ModeOff {
        const REG_STRU& mode;
        ~ModeOff() {
            // Left on, the mode changes what the chip's next reads give: told when every send failed.
            LogIfFailed(WriteRegisterValue(mode, 0), Step::OtpContinuousModeOff);
        }
    } off{mode};
    const REG_STRU& control = Element("cOTPReadCTL");
    if (status = WriteRegisterValue(control, CommandValue(control)); !IsGood(status))
        return Continuous::Failed;
    if (status = WriteRegisterValue(address, 0); !IsGood(status))
        return Continuous::Failed;
    uint8_t latched = 0xFF;
    if (status = ReadAddressRegister(&latched); !IsGood(status))
        return Continuous::Failed;
    if (latched != 0) {
        LogLine(QString::asprintf("OTP Continuous Read Not Taken, Start=0x%02X", latched));
        return Continuous::NotTaken;
    }
    for (int a = 0; a < size; ++a) {
        uint8_t data[4] = {};
        if (status = ReadRegister(Element("aOTPReadData"), data); !IsGood(status))
            return Continuous::Failed;
        bytes[size_t(a)] = data[0];
    }
    if (status = ReadAddressRegister(&latched); !IsGood(status))
        return Continuous::Failed;
    const uint8_t end = static_cast<uint8_t>(size & BitFieldMask8(address));
    if (latched != end) {
        LogLine(
            QString::asprintf("OTP Continuous Read Not Taken, End=0x%02X, Expected=0x%02X", latched, end));
        return Continuous::NotTaken;
    }
    return Continuous::Read;
}
} // namespace

int OtpTotalSize() {
    const int size = CheckedToInt32(Element("vOTPTotalSize").value).value_or(0);
    return size >= 1 && size <= kWholeAddressRange ? size : kWholeAddressRange;
}

ScsiStatus ReadWholeOtp(int size, std::vector<uint8_t>& bytes) {
    size = std::clamp(size, 0, kWholeAddressRange);
    bytes.assign(size_t(size), 0);
    if (HasContinuousMode()) {
        ScsiStatus status = ScsiStatus::Good;
        switch (ReadContinuous(size, bytes, status)) {
        case Continuous::Read:
            return status;
        case Continuous::Failed:
            return IsGood(status) ? ScsiStatus::CheckCondition : status;
        case Continuous::NotTaken:
            break;
        }
    }
    return ReadByteByByte(size, bytes);
}

namespace {
// One byte read again by itself: by the caller's reader, else at an address read back from the address
// register.
OtpByteReader ByteReaderAt(const OtpByteRereader& readAgain, uint32_t address) {
    return [readAgain, address](uint8_t* byte) {
        return readAgain ? readAgain(address, byte)
                         : ReadOtpByteAtConfirmedAddress(RegisterField(address, 1, 0, 7), byte);
    };
}
} // namespace

OtpSnapshotState ReadOtpSnapshot(const WholeOtpReader& read, std::vector<uint8_t>& snapshot,
                                 const OtpByteRereader& readAgain) {
    std::vector<uint8_t> first;
    if (!IsGood(read(first)))
        return OtpSnapshotState::ReadFailed;
    std::vector<uint8_t> again;
    if (!IsGood(read(again)))
        return OtpSnapshotState::ReadFailed;
    if (again.size() != first.size())
        return OtpSnapshotState::Unstable;
    // A byte the two reads disagree on is read again by itself until two reads in a row agree: waiting
    // for two whole reads that agree failed good chips on a link that misreads one read in a hundred,
    // where two whole reads seldom come out alike.
    for (size_t a = 0; a < again.size(); ++a) {
        if (first[a] == again[a])
            continue;
        LogLine(QString::asprintf("Read OTP Unstable, Address=0x%02X, First=0x%02X, Again=0x%02X",
                                  static_cast<unsigned>(a), first[a], again[a]));
        const uint32_t address = static_cast<uint32_t>(a);
        uint8_t agreed = 0;
        switch (ReadOtpUntilAgreed(address, ByteReaderAt(readAgain, address), again[a], agreed)) {
        case OtpAgreement::Agreed:
            again[a] = agreed;
            break;
        case OtpAgreement::ReadFailed:
            return OtpSnapshotState::ReadFailed;
        case OtpAgreement::Unstable:
            return OtpSnapshotState::Unstable;
        }
    }
    snapshot = std::move(again);
    return OtpSnapshotState::Taken;
}

namespace {
enum class Judged { Holds, Differs, ReadFailed };

// Judges each byte of whole reads of the chip against what it must hold. A byte is doubted once a
// difference in it was cleared. A byte that differs in two reads, or in one read after it was doubted,
// stands; one that differs in one read is read again by itself and judged as JudgeOtpReadBack says, and
// is doubted from then on when it holds. The first difference that stands is handed back.
Judged JudgeWholeReads(const std::vector<std::vector<uint8_t>>& reads, const ExpectedOtpImage& expected,
                       std::vector<bool>& doubted, OtpVerifyTally* tally, const OtpByteRereader& readAgain,
                       std::optional<OtpByteDifference>& stands) {
    for (int a = 0; a < expected.Size(); ++a) {
        const uint32_t address = static_cast<uint32_t>(a);
        if (!expected.Judged(address))
            continue;
        const uint8_t must = expected.At(address);
        std::optional<uint8_t> first;
        for (const std::vector<uint8_t>& bytes : reads) {
            // A short read has no byte there to read again: it differs as it is.
            if (size_t(a) >= bytes.size()) {
                stands = OtpByteDifference{address, must, 0};
                return Judged::Differs;
            }
            const uint8_t found = bytes[size_t(a)];
            if (found == must)
                continue;
            if (first || doubted[size_t(a)]) {
                if (tally)
                    ++(!first || found == *first ? tally->differencesConfirmed : tally->differencesUnsettled);
                stands = OtpByteDifference{address, must, found};
                return Judged::Differs;
            }
            first = found;
        }
        if (!first)
            continue;
        uint8_t found = *first;
        switch (JudgeOtpReadBack(
            address, *first, ByteReaderAt(readAgain, address), [must](uint8_t b) { return b == must; }, found,
            tally)) {
        case OtpReadBack::ReadFailed:
            return Judged::ReadFailed;
        case OtpReadBack::Differs:
            stands = OtpByteDifference{address, must, found};
            return Judged::Differs;
        case OtpReadBack::Holds:
            doubted[size_t(a)] = true;
            break;
        }
    }
    return Judged::Holds;
}
} // namespace

WholeOtpVerify VerifyWholeOtp(const WholeOtpReader& read, const ExpectedOtpImage& expected,
                              OtpByteDifference* difference, OtpVerifyTally* tally,
                              const OtpByteRereader& readAgain) {
    const auto readFailed = [] {
        LogLine("Verify OTP - Read OTP Fail");
        return WholeOtpVerify::ReadFailed;
    };
    // Each byte is looked at in more than one whole read: a byte that reads right once is not yet known
    // to hold, a marginal cell reading right by chance.
    std::vector<std::vector<uint8_t>> reads(kOtpVerifyWholeReads);
    for (std::vector<uint8_t>& bytes : reads) {
        if (!IsGood(read(bytes)))
            return readFailed();
    }
    std::vector<bool> doubted(size_t(std::max(expected.Size(), 0)), false);
    std::optional<OtpByteDifference> stands;
    Judged judged = JudgeWholeReads(reads, expected, doubted, tally, readAgain, stands);
    // Re-reads by byte may have reached another chip, put into the socket after the whole reads: a
    // difference cleared counts only when the chip, read whole once more, holds where it was cleared and
    // everywhere else reads as it must (a byte read wrong there for the first time judged as above).
    if (judged == Judged::Holds && std::find(doubted.begin(), doubted.end(), true) != doubted.end()) {
        std::vector<std::vector<uint8_t>> last(1);
        if (!IsGood(read(last.front())))
            return readFailed();
        judged = JudgeWholeReads(last, expected, doubted, tally, readAgain, stands);
        if (judged == Judged::Differs)
            LogLine("Verify OTP - Whole Read After Read Again Differs");
    }
    if (judged == Judged::ReadFailed)
        return readFailed();
    // The adapter went away or came anew during the operation (a command after the read found the link
    // gone, and a failed clean-up after it is only logged): the chip now in the socket may be another.
    if (AdapterChangedInOperation())
        return readFailed();
    if (!stands)
        return WholeOtpVerify::Same;
    LogLine(OtpDifferenceText(*stands));
    if (difference)
        *difference = *stands;
    return WholeOtpVerify::Different;
}
