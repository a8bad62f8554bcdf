#include "chip/otp_access.h"

#include "base/text_utils.h"
#include "definitions/element_records.h"

namespace {
uint8_t WriteCommand(const char* name) {
    const REG_STRU& record = Element(name);
    return WriteRegisterValue(record, CommandValue(record));
}

uint8_t ReadDataRegister(uint8_t* result) {
    uint8_t bytes[4] = {};
    const uint8_t status = ReadRegister(Element("aOTPReadData"), bytes);
    if (status == 0)
        *result = bytes[0];
    return status;
}
} // namespace

uint8_t CommandValue(const REG_STRU& record) {
    return static_cast<uint8_t>(CheckedToInt32(record.value).value_or(0));
}

uint8_t ReadOtpByte(const REG_STRU& field, uint8_t* result) {
    if (const uint8_t status = WriteCommand("cOTPReadCTL"); status != 0)
        return status;
    if (const uint8_t status =
            WriteRegisterValue(Element("aOTPAccessAddr"), static_cast<uint8_t>(field.address));
        status != 0)
        return status;
    return ReadDataRegister(result);
}

uint8_t ReadOtpWord(const REG_STRU& field, uint8_t* result) {
    const uint8_t address = static_cast<uint8_t>(field.address);
    if (const uint8_t status = WriteCommand("cOTPReadCTL"); status != 0)
        return status;
    if (const uint8_t status = WriteRegisterValue(Element("aOTPAccessAddr"), address); status != 0)
        return status;
    if (const uint8_t status = ReadDataRegister(&result[0]); status != 0)
        return status;
    if (const uint8_t status =
            WriteRegisterValue(Element("aOTPAccessAddr"), static_cast<uint8_t>(address + 1));
        status != 0)
        return status;
    return ReadDataRegister(&result[1]);
}

uint8_t WriteOtpByte(const REG_STRU& field, const uint8_t* data) {
    if (const uint8_t status = WriteCommand("cOTPWriteCTL"); status != 0)
        return status;
    if (const uint8_t status =
            WriteRegisterValue(Element("aOTPAccessAddr"), static_cast<uint8_t>(field.address));
        status != 0)
        return status;
    return WriteRegisterValue(Element("aOTPWriteData"), *data);
}

uint8_t WriteOtpBitField(const REG_STRU& field, uint8_t value) {
    uint8_t old = 0;
    if (ReadOtpByte(field, &old) != 0)
        return 0;
    const uint8_t mask = BitFieldMask8(field);
    const uint8_t shifted = field.lsb > 7 ? 0 : static_cast<uint8_t>(value << field.lsb);
    // The value is kept to the field, so that the neighbouring bits of the byte are never programmed.
    const uint8_t updated = static_cast<uint8_t>((old & ~mask) | (shifted & mask));
    return WriteOtpByte(field, &updated) == 0 ? 1 : 0;
}

void SetOtpMode(uint8_t mode) {
    WriteRegisterValue(RegisterField(kOtpModeRegister, 1, 0, 2), mode);
}
