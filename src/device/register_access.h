#pragma once

#include "base/status.h"
#include "base/text_utils.h"

#include <QString>

#include <cstdint>

constexpr uint32_t kChipRegisterBase = 0x80080000;

// One register field. Element records and control-pool entries begin with the same fields; the
// register layer uses only address, width and bit range. Address 0: the loaded DEF lacks the field.
struct REG_STRU {
    uint32_t address = 0;
    uint8_t width = 1; // 1 = 8-bit register, 2 = 16-bit register
    uint8_t lsb = 0;
    uint8_t msb = 0;
    uint8_t attrClass = 0;
    float value = 0.0f;
    QString name;
};

// Raised by ParseRegisterSpec for a text that is not a register spec: a conversion error, so that the
// edge of the caller's operation that catches conversion errors ends the operation there.
class RegisterSpecError : public ConversionError {
public:
    using ConversionError::ConversionError;
};

// Reads the register of the field into bytes[0..3] (low byte first); AP Buffer Mode redirects reads
// inside its range to the grid. Returns the SCSI status.
ScsiStatus ReadRegister(const REG_STRU& field, uint8_t* bytes);
// Read-modify-write of the field with a 1-byte (or 2-byte, low first) value; writes inside the AP
// buffer range are mirrored into the grid. Returns the SCSI status.
ScsiStatus WriteRegister(const REG_STRU& field, const uint8_t* value);
// WriteRegister with the value as a number (low byte, then high byte).
ScsiStatus WriteRegisterValue(const REG_STRU& field, uint16_t value);

uint8_t BitFieldMask8(const REG_STRU& field);
uint16_t BitFieldMask16(const REG_STRU& field);
uint8_t GetBitField8(const REG_STRU& field, const uint8_t* bytes);
uint16_t GetBitField16(const REG_STRU& field, const uint8_t* bytes);
// The same family on a control-pool entry (which begins with the record's fields) and an image byte.
uint8_t ComboFieldMask(const REG_STRU& entry);
uint8_t ExtractComboField(const REG_STRU& entry, uint8_t imageByte);
uint8_t MergeComboField(const REG_STRU& entry, uint8_t imageByte);

struct AddressSpec {
    uint32_t address = 0;
    uint8_t width = 0;
    uint8_t lsb = 0;
    uint8_t msb = 0;
};
// The register fields of a DEF "address" text such as "DEFAULT,8008_0000,1[7:0]h". Throws
// ConversionError when the text has fewer than three items or a part is no number.
AddressSpec ParseAddressSpec(const QString& text);
// "NAME,8008_00XX,1[7:0]h": address, width and bit range. Throws RegisterSpecError.
REG_STRU ParseRegisterSpec(const QString& text);

// A record with an 8-bit or 16-bit field at a chip register, as the fixed registers are named.
REG_STRU RegisterField(uint32_t address, uint8_t width, uint8_t lsb, uint8_t msb);
