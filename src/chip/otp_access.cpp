#include "chip/otp_access.h"

#include "base/program_log.h"
#include "base/text_utils.h"
#include "definitions/element_records.h"
#include "device/tester_board.h"

namespace {
// The merge read of a bit-field write stands when this many reads in a row agree, so that one pair of
// equally wrong reads cannot pass on its own; one read gone wrong among the first ones restarts the run,
// which the bound leaves room for.
constexpr int kMergeAgreeingReads = 3;
constexpr int kMergeReadsAtMost = 2 * kMergeAgreeingReads;

ScsiStatus WriteCommand(const char* name) {
    const REG_STRU& record = Element(name);
    return WriteRegisterValue(record, CommandValue(record));
}

ScsiStatus ReadDataRegister(uint8_t* result) {
    uint8_t bytes[4] = {};
    const ScsiStatus status = ReadRegister(Element("aOTPReadData"), bytes);
    if (IsGood(status))
        *result = bytes[0];
    return status;
}

// The address written and then read back from the address register: an address write the chip
// acknowledged but dropped leaves the byte latched before, which a read or write would then reach.
Success SetAddressConfirmed(uint8_t address) {
    const REG_STRU& field = Element("aOTPAccessAddr");
    if (!IsGood(WriteRegisterValue(field, address)))
        return Success::Failed;
    uint8_t bytes[4] = {};
    if (!IsGood(ReadRegister(field, bytes)))
        return Success::Failed;
    const uint8_t latched = GetBitField8(field, bytes);
    const uint8_t wanted =
        field.lsb > 7 ? 0
                      : static_cast<uint8_t>(
                            (static_cast<uint8_t>(address << field.lsb) & BitFieldMask8(field)) >> field.lsb);
    if (field.address != 0 && latched != wanted) {
        LogLine(QString::asprintf("OTP Address Not Latched, Address=0x%02X, Found=0x%02X", address, latched));
        return Success::Failed;
    }
    return Success::Done;
}

Success ReadConfirmedAddress(uint32_t address, uint8_t* result) {
    if (!IsGood(WriteCommand("cOTPReadCTL")) || !IsGood(SetAddressConfirmed(static_cast<uint8_t>(address))))
        return Success::Failed;
    return SuccessIf(IsGood(ReadDataRegister(result)));
}

// Every pulse asks first: no OTP byte is programmed at a supply not checked for it.
bool SupplyFitForPulse() {
    if (MayPulseOtp())
        return true;
    LogLine("No OTP pulse: the programming supply is not at 7.5 V");
    return false;
}

ScsiStatus StatusOf(Success success) {
    return IsGood(success) ? ScsiStatus::Good : ScsiStatus::CheckCondition;
}

Success WriteConfirmedAddress(uint32_t address, uint8_t data) {
    if (!SupplyFitForPulse())
        return Success::Failed;
    if (!IsGood(WriteCommand("cOTPWriteCTL")) || !IsGood(SetAddressConfirmed(static_cast<uint8_t>(address))))
        return Success::Failed;
    return SuccessIf(IsGood(WriteRegisterValue(Element("aOTPWriteData"), data)));
}
} // namespace

uint8_t CommandValue(const REG_STRU& record) {
    return static_cast<uint8_t>(CheckedToInt32(record.value).value_or(0));
}

ScsiStatus ReadOtpByte(const REG_STRU& field, uint8_t* result) {
    if (const ScsiStatus status = WriteCommand("cOTPReadCTL"); !IsGood(status))
        return status;
    if (const ScsiStatus status =
            WriteRegisterValue(Element("aOTPAccessAddr"), static_cast<uint8_t>(field.address));
        !IsGood(status))
        return status;
    return ReadDataRegister(result);
}

ScsiStatus ReadOtpWord(const REG_STRU& field, uint8_t* result) {
    const uint8_t address = static_cast<uint8_t>(field.address);
    if (const ScsiStatus status = WriteCommand("cOTPReadCTL"); !IsGood(status))
        return status;
    if (const ScsiStatus status = WriteRegisterValue(Element("aOTPAccessAddr"), address); !IsGood(status))
        return status;
    if (const ScsiStatus status = ReadDataRegister(&result[0]); !IsGood(status))
        return status;
    if (const ScsiStatus status =
            WriteRegisterValue(Element("aOTPAccessAddr"), static_cast<uint8_t>(address + 1));
        !IsGood(status))
        return status;
    return ReadDataRegister(&result[1]);
}

ScsiStatus WriteOtpByte(const REG_STRU& field, const uint8_t* data) {
    if (!SupplyFitForPulse())
        return ScsiStatus::CheckCondition;
    if (const ScsiStatus status = WriteCommand("cOTPWriteCTL"); !IsGood(status))
        return status;
    if (const ScsiStatus status =
            WriteRegisterValue(Element("aOTPAccessAddr"), static_cast<uint8_t>(field.address));
        !IsGood(status))
        return status;
    return WriteRegisterValue(Element("aOTPWriteData"), *data);
}

ScsiStatus WriteOtpByteAtConfirmedAddress(const REG_STRU& field, uint8_t data) {
    return StatusOf(WriteConfirmedAddress(field.address & 0xFF, data));
}

ScsiStatus ReadOtpByteAtConfirmedAddress(const REG_STRU& field, uint8_t* result) {
    return StatusOf(ReadConfirmedAddress(field.address & 0xFF, result));
}

OtpAgreement ReadOtpUntilAgreed(uint32_t address, const OtpByteReader& read, std::optional<uint8_t> first,
                                uint8_t& agreed) {
    std::optional<uint8_t> last = first;
    for (int i = first ? 1 : 0; i < kOtpSettlingReads; ++i) {
        uint8_t again = 0;
        if (!IsGood(read(&again))) {
            LogLine(QString::asprintf("Read OTP Fail, Address=0x%02X", address & 0xFF));
            return OtpAgreement::ReadFailed;
        }
        if (last && again == *last) {
            agreed = again;
            return OtpAgreement::Agreed;
        }
        if (last)
            LogLine(QString::asprintf("Read OTP Unstable, Address=0x%02X, First=0x%02X, Again=0x%02X",
                                      address & 0xFF, *last, again));
        last = again;
    }
    return OtpAgreement::Unstable;
}

OtpReadBack JudgeOtpReadBack(uint32_t address, uint8_t first, const OtpByteReader& readAgain,
                             const std::function<bool(uint8_t)>& holds, uint8_t& found,
                             OtpVerifyTally* tally) {
    found = first;
    if (holds(first))
        return OtpReadBack::Holds;
    uint8_t again = first;
    for (int i = 0; i < kOtpClearingReads; ++i) {
        if (!IsGood(readAgain(&again))) {
            LogLine(QString::asprintf("Read OTP Fail, Address=0x%02X", address & 0xFF));
            return OtpReadBack::ReadFailed;
        }
        if (!holds(again)) {
            found = again;
            if (tally)
                ++(again == first ? tally->differencesConfirmed : tally->differencesUnsettled);
            return OtpReadBack::Differs;
        }
    }
    if (tally)
        ++tally->differencesCleared;
    LogLine(QString::asprintf("Verify OTP Read Again, Address=0x%02X, First=0x%02X, Again=0x%02X",
                              address & 0xFF, first, again));
    return OtpReadBack::Holds;
}

QString OtpDifferenceText(const OtpByteDifference& d) {
    return QString::asprintf("Verify OTP Fail, Address=0x%02X, Expected=0x%02X, Found=0x%02X", d.address,
                             d.expected, d.found);
}

Success WriteOtpBitField(const REG_STRU& field, uint8_t value, OtpByteDifference* difference,
                         std::optional<uint8_t> expectedOld, OtpVerifyTally* tally) {
    const uint32_t address = field.address & 0xFF;
    const auto fail = [&](uint8_t expected, uint8_t found) {
        const OtpByteDifference d{address, expected, found};
        LogLine(OtpDifferenceText(d));
        if (difference)
            *difference = d;
        return Success::Failed;
    };
    const OtpByteReader read = [address](uint8_t* byte) {
        return StatusOf(ReadConfirmedAddress(address, byte));
    };
    // Nothing is programmed until the byte read the same kMergeAgreeingReads times in a row.
    uint8_t old = 0;
    int run = 0;
    bool disagreed = false;
    for (int i = 0; i < kMergeReadsAtMost && run < kMergeAgreeingReads; ++i) {
        uint8_t again = 0;
        if (!IsGood(read(&again))) {
            LogLine(QString::asprintf("Read OTP Fail, Address=0x%02X", address));
            return Success::Failed;
        }
        if (run > 0 && again != old) {
            LogLine(QString::asprintf("Read OTP Unstable, Address=0x%02X, First=0x%02X, Again=0x%02X",
                                      address, old, again));
            disagreed = true;
            run = 0;
        }
        old = again;
        ++run;
    }
    if (run < kMergeAgreeingReads) {
        if (tally)
            ++tally->differencesUnsettled;
        return Success::Failed;
    }
    // Reads that agree on a value the chip did not hold before the operation program nothing.
    if (expectedOld && old != *expectedOld) {
        if (tally)
            ++tally->differencesConfirmed;
        return fail(*expectedOld, old);
    }
    if (disagreed && tally)
        ++tally->differencesCleared;
    // The byte must hold the merge afterwards, but what goes out has every bit outside the field at 1: OTP
    // bits only go from 1 to 0, so on a chip read right the two program the same, and a neighbour bit
    // that every read gets wrong (no read can tell) is never programmed.
    const uint8_t updated = MergeOtpField(field, old, value);
    if (!IsGood(WriteConfirmedAddress(address, MergeOtpField(field, 0xFF, value))))
        return Success::Failed;
    uint8_t back = 0;
    if (!IsGood(read(&back))) {
        LogLine(QString::asprintf("Read OTP Fail, Address=0x%02X", address));
        return Success::Failed;
    }
    uint8_t found = back;
    switch (JudgeOtpReadBack(
        address, back, read, [updated](uint8_t b) { return b == updated; }, found, tally)) {
    case OtpReadBack::Holds:
        return Success::Done;
    case OtpReadBack::Differs:
        return fail(updated, found);
    case OtpReadBack::ReadFailed:
        return Success::Failed;
    }
    return Success::Failed;
}

ScsiStatus SetOtpMode(uint8_t mode) {
    return WriteRegisterValue(RegisterField(kOtpModeRegister, 1, 0, 2), mode);
}
