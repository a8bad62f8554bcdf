#pragma once

#include "device/register_access.h"

#include <QString>

#include <cstdint>
#include <optional>

// A register page row names one bit field as "Name,8008_00XX,W[MSB:LSB]" with an optional trailing
// "h" (values in hexadecimal). Only the chip's register window 0x00..0xFF can be addressed.

// The field a row names; nothing when its text is no valid field (an offset above 0xFF, a width
// other than 1 or 2, MSB above 15, LSB above MSB, or a part that is no number).
std::optional<REG_STRU> ParseRegisterRowSpec(const QString& spec);
// Values of the row are shown and typed in hexadecimal.
bool IsHexRowSpec(const QString& spec);
// 2^(MSB - LSB + 1) - 1.
uint32_t RegisterFieldMaximum(const REG_STRU& field);

// How a Write text was read: with a "0x" prefix, as hexadecimal because the field text is, or as decimal.
enum class WriteTextRule { Prefixed, HexSpec, Decimal };
struct WriteTextValue {
    uint32_t value = 0; // as typed: a value above the field maximum is the caller's to refuse
    WriteTextRule rule = WriteTextRule::Decimal;
};
// The value of a Write text by the first rule that applies; nothing when the text fails its rule.
std::optional<WriteTextValue> ParseWriteText(const QString& text, bool hexSpec);
// The refusal of a Write text whose value is wider than the row's field: it names the register, the
// field and its width, and says that the row was not written.
QString FieldTooWideMessage(const QString& spec, const REG_STRU& field, const QString& writeText);

// The "Address Info" dialog's fields of a row field text, as typed texts.
struct AddressInfoFields {
    QString alias;
    QString address;
    int widthIndex = 0; // 0: width 1, 1: width 2
    QString msb;
    QString lsb;
    bool hex = true;
};
inline constexpr char kDefaultRowSpec[] = "DEFAULT,8008_0000,1[7:0]h";
AddressInfoFields AddressInfoFromSpec(const QString& spec);
// The field text the dialog's OK gives: an address text that is not "8008_" and four hexadecimal digits
// falls back to the default spec; nothing when the typed field is no valid field ("Format Invalid!").
std::optional<QString> AddressInfoToSpec(const AddressInfoFields& fields);
