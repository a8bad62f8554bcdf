#include "chip/otp_access.h"

#include "base/program_log.h"
#include "base/text_utils.h"
#include "definitions/element_records.h"

namespace {
// Reads that must equal the merge read of a bit-field write: two, so that one pair of equally wrong
// reads cannot pass on its own.
constexpr int kMergeConfirmReads = 2;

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

Success WriteConfirmedAddress(uint32_t address, uint8_t data) {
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
    if (const ScsiStatus status = WriteCommand("cOTPWriteCTL"); !IsGood(status))
        return status;
    if (const ScsiStatus status =
            WriteRegisterValue(Element("aOTPAccessAddr"), static_cast<uint8_t>(field.address));
        !IsGood(status))
        return status;
    return WriteRegisterValue(Element("aOTPWriteData"), *data);
}

ScsiStatus WriteOtpByteAtConfirmedAddress(const REG_STRU& field, uint8_t data) {
    return IsGood(WriteConfirmedAddress(field.address & 0xFF, data)) ? ScsiStatus::Good
                                                                     : ScsiStatus::CheckCondition;
}

Success WriteOtpBitField(const REG_STRU& field, uint8_t value, OtpByteDifference* difference,
                         std::optional<uint8_t> expectedOld) {
    const uint32_t address = field.address & 0xFF;
    const auto fail = [&](uint8_t expected, uint8_t found) {
        LogLine(QString::asprintf("Verify OTP Fail, Address=0x%02X, Expected=0x%02X, Found=0x%02X", address,
                                  expected, found));
        if (difference)
            *difference = OtpByteDifference{address, expected, found};
        return Success::Failed;
    };
    uint8_t old = 0;
    if (!IsGood(ReadConfirmedAddress(address, &old))) {
        LogLine(QString::asprintf("Read OTP Fail, Address=0x%02X", address));
        return Success::Failed;
    }
    // Whatever the merge read holds is programmed for good: it must read the same twice more.
    for (int i = 0; i < kMergeConfirmReads; ++i) {
        uint8_t again = 0;
        if (!IsGood(ReadConfirmedAddress(address, &again))) {
            LogLine(QString::asprintf("Read OTP Fail, Address=0x%02X", address));
            return Success::Failed;
        }
        if (again != old) {
            LogLine(QString::asprintf("Read OTP Unstable, Address=0x%02X, First=0x%02X, Again=0x%02X",
                                      address, old, again));
            return Success::Failed;
        }
    }
    // Reads that agree on a value the chip did not hold before the operation program nothing.
    if (expectedOld && old != *expectedOld)
        return fail(*expectedOld, old);
    // The byte must hold the merge afterwards, but what goes out has every bit outside the field at 1: OTP
    // bits only go from 1 to 0, so on a chip read right the two program the same, and a neighbour bit
    // that every read gets wrong (no read can tell) is never programmed.
    const uint8_t updated = MergeOtpField(field, old, value);
    if (!IsGood(WriteConfirmedAddress(address, MergeOtpField(field, 0xFF, value))))
        return Success::Failed;
    uint8_t back = 0;
    if (!IsGood(ReadConfirmedAddress(address, &back))) {
        LogLine(QString::asprintf("Read OTP Fail, Address=0x%02X", address));
        return Success::Failed;
    }
    if (back != updated)
        return fail(updated, back);
    return Success::Done;
}

ScsiStatus SetOtpMode(uint8_t mode) {
    return WriteRegisterValue(RegisterField(kOtpModeRegister, 1, 0, 2), mode);
}
