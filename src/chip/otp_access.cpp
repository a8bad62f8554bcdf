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

Success WriteOtpBitField(const REG_STRU& field, uint8_t value, OtpByteDifference* difference) {
    const uint32_t address = field.address & 0xFF;
    uint8_t old = 0;
    if (!IsGood(ReadOtpByte(field, &old))) {
        LogLine(QString::asprintf("Read OTP Fail, Address=0x%02X", address));
        return Success::Failed;
    }
    // Whatever the merge read holds is programmed for good: it must read the same twice more.
    for (int i = 0; i < kMergeConfirmReads; ++i) {
        uint8_t again = 0;
        if (!IsGood(ReadOtpByte(field, &again))) {
            LogLine(QString::asprintf("Read OTP Fail, Address=0x%02X", address));
            return Success::Failed;
        }
        if (again != old) {
            LogLine(QString::asprintf("Read OTP Unstable, Address=0x%02X, First=0x%02X, Again=0x%02X",
                                      address, old, again));
            return Success::Failed;
        }
    }
    const uint8_t mask = BitFieldMask8(field);
    const uint8_t shifted = field.lsb > 7 ? 0 : static_cast<uint8_t>(value << field.lsb);
    // The value is kept to the field, so that the neighbouring bits of the byte are never programmed.
    const uint8_t updated = static_cast<uint8_t>((old & ~mask) | (shifted & mask));
    if (!IsGood(WriteOtpByte(field, &updated)))
        return Success::Failed;
    uint8_t back = 0;
    if (!IsGood(ReadOtpByte(field, &back))) {
        LogLine(QString::asprintf("Read OTP Fail, Address=0x%02X", address));
        return Success::Failed;
    }
    if (back != updated) {
        LogLine(QString::asprintf("Verify OTP Fail, Address=0x%02X, Expected=0x%02X, Found=0x%02X", address,
                                  updated, back));
        if (difference)
            *difference = OtpByteDifference{address, updated, back};
        return Success::Failed;
    }
    return Success::Done;
}

ScsiStatus SetOtpMode(uint8_t mode) {
    return WriteRegisterValue(RegisterField(kOtpModeRegister, 1, 0, 2), mode);
}
