/*
 * Converts a register row's field text to a checked bit field, to the parts an address dialog
 * shows and back, and reads the values typed for such a row. A row text must first pass the
 * address window test, then ParseRegisterSpec, then the width and bit limits. The dialog
 * conversions go through that same path, so text built from typed parts meets the checks a typed
 * row does. Nothing is kept between calls, and a ConversionError ends as nullopt.
 */
#include "tools/register_row_field.h"

#include "base/delimited_split.h"
#include "base/text_utils.h"

#include <algorithm>

namespace {
constexpr uint32_t kMaxRegisterOffset = 0xFF;
constexpr uint8_t kMaxFieldMsb = 15;

bool IsHexDigits(const QString& text) {
    return !text.isEmpty() && ValidateText(text, 7) == 1;
}

// A number of hexadecimal digits of any length: a value beyond 32 bits is as good as the maximum,
// which the caller clamps to anyway.
uint32_t HexValue(const QString& digits) {
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, 16);
    return ok && value <= UINT32_MAX ? static_cast<uint32_t>(value) : UINT32_MAX;
}

// Saturates like HexValue: 4294967296 does not wrap to 0 but gives UINT32_MAX, which exceeds the
// maximum of any field ParseRegisterRowSpec accepts (65535 at 16 bits).
uint32_t DecimalValue(const QString& digits) {
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, 10);
    return ok && value <= UINT32_MAX ? static_cast<uint32_t>(value) : UINT32_MAX;
}
} // namespace

std::optional<REG_STRU> ParseRegisterRowSpec(const QString& spec) {
    const QStringList items = SplitDelimited(spec, ',');
    if (items.size() < 3)
        return std::nullopt;
    // Every digit of the offset counts, so that 8008_0112 is refused instead of reaching 0x12.
    const QString& address = items[1];
    if (!address.startsWith("8008_", Qt::CaseInsensitive))
        return std::nullopt;
    const QString offsetDigits = address.mid(5);
    if (!IsHexDigits(offsetDigits) || HexValue(offsetDigits) > kMaxRegisterOffset)
        return std::nullopt;
    REG_STRU field;
    try {
        field = ParseRegisterSpec(spec);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
    // These limits leave a field of 1 to 16 bits for the arithmetic in RegisterFieldMaximum; an
    // LSB above the MSB would make the bit count zero or negative.
    if ((field.width != 1 && field.width != 2) || field.msb > kMaxFieldMsb || field.lsb > field.msb)
        return std::nullopt;
    field.address = kChipRegisterBase + HexValue(offsetDigits);
    field.name.clear();
    return field;
}

bool IsHexRowSpec(const QString& spec) {
    return spec.contains("]h");
}

uint32_t RegisterFieldMaximum(const REG_STRU& field) {
    // [7:4] gives 4 bits and 15. The branch for 32 is needed because shifting a 32-bit value by
    // its full width is undefined.
    const uint8_t bits = static_cast<uint8_t>(field.msb - field.lsb + 1);
    return bits >= 32 ? UINT32_MAX : (uint32_t{1} << bits) - 1;
}

std::optional<WriteTextValue> ParseWriteText(const QString& text, bool hexSpec) {
    WriteTextValue result;
    if (text.contains("0x")) {
        // Only a leading "0x" is cut off; one further in, as in 10x5, leaves an x among the digits
        // and the text is refused.
        const QString digits = text.mid(2);
        if (!IsHexDigits(digits))
            return std::nullopt;
        result.rule = WriteTextRule::Prefixed;
        result.value = HexValue(digits);
    } else if (hexSpec) {
        if (!IsHexDigits(text))
            return std::nullopt;
        result.rule = WriteTextRule::HexSpec;
        result.value = HexValue(text);
    } else {
        if (text.isEmpty() || ValidateText(text, 4) != 1)
            return std::nullopt;
        result.rule = WriteTextRule::Decimal;
        result.value = DecimalValue(text);
    }
    return result;
}

QString FieldTooWideMessage(const QString& spec, const REG_STRU& field, const QString& writeText) {
    const QStringList items = SplitDelimited(spec, ',');
    const int bits = field.msb - field.lsb + 1;
    const uint32_t maximum = RegisterFieldMaximum(field);
    // toUpper acts on the digits alone, so the prefix keeps its small x: a 4-bit maximum reads
    // 0x0F.
    const QString max = IsHexRowSpec(spec) || writeText.contains("0x")
                            ? "0x" + QString("%1").arg(maximum, 2, 16, QChar('0')).toUpper()
                            : QString::number(maximum);
    return QString("%1 is too wide: register %2, field %3[%4:%5] is %6 bit%7 wide (at most %8); the row "
                   "was not written.")
        .arg(writeText.trimmed(), items.value(1), items.value(0))
        .arg(field.msb)
        .arg(field.lsb)
        .arg(bits)
        .arg(bits == 1 ? "" : "s", max);
}

AddressInfoFields AddressInfoFromSpec(const QString& spec) {
    AddressInfoFields fields;
    const QStringList items = SplitDelimited(spec, ',');
    fields.alias = items.value(0);
    fields.address = items.value(1);
    fields.hex = spec.contains("]h") || spec.contains("]H");
    // For a text that fails the parse the alias and address are still passed on, while the width
    // index stays 0 and both bit texts stay empty.
    if (const auto field = ParseRegisterRowSpec(spec)) {
        fields.widthIndex = field->width - 1;
        fields.msb = QString::number(field->msb);
        fields.lsb = QString::number(field->lsb);
    }
    return fields;
}

std::optional<QString> AddressInfoToSpec(const AddressInfoFields& fields) {
    const QString& address = fields.address;
    const bool addressValid =
        address.size() == 9 && address.startsWith("8008_") && ValidateText(address.right(4), 7) == 1;
    if (!addressValid)
        return QString(kDefaultRowSpec);
    const QString spec =
        QString("%1,%2,%3[%4:%5]")
            .arg(fields.alias, address, QString::number(fields.widthIndex + 1), fields.msb, fields.lsb) +
        (fields.hex ? "h" : "");
    // The test above checks only the shape of the address: 8008_0112 passes it and is refused here
    // because its offset exceeds 0xFF.
    if (!ParseRegisterRowSpec(spec))
        return std::nullopt;
    return spec;
}
