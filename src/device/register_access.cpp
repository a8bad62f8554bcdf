/*
 * Reads and writes bit fields of chip registers through four-byte vendor commands, and parses the
 * texts that describe such fields. A write first reads the register, merges the value under the
 * field's mask and sends the result, so the neighbouring bits survive. In AP Buffer Mode a read
 * inside the buffer range takes its value from the grid, while a write there is copied to the grid
 * in either mode. The combo functions apply the same masks to a byte in memory and send nothing.
 */
#include "device/register_access.h"

#include "base/delimited_split.h"
#include "base/text_utils.h"
#include "device/ap_buffer.h"
#include "device/device_state.h"
#include "device/quadrel_transport.h"
#include "device/vendor_commands.h"

#include <cstring>
#include <optional>

namespace {
// Sets bits lsb to msb, cut off at topBit: lsb 4 and msb 9 give 0xF0 with topBit 7 and 0x3F0 with
// topBit 15. An lsb above msb or topBit gives 0.
uint16_t Mask(const REG_STRU& field, int topBit) {
    uint32_t mask = 0;
    for (int bit = field.lsb; bit <= field.msb && bit <= topBit; ++bit)
        mask |= 1u << bit;
    return static_cast<uint16_t>(mask);
}

// Both ends belong to the range. With start and end still 0 only address 0 would match, and the
// register functions return before asking about that one.
bool InApBufferRange(uint32_t address) {
    return Device().ApBufferStart <= address && address <= Device().ApBufferEnd;
}

ScsiStatus ReadFromAdapter(const REG_STRU& field, std::array<uint8_t, 4>& bytes) {
    bytes.fill(0);
    return SendCdbDirect(RegisterBlock(field.address, field.width, false), bytes.data(), 4, kDataIn);
}

// The items both spec readers read: the address, and the width with its bit range; the name before them
// is never read. None for a text of fewer than three items. What a malformed item gives stays each
// reader's own rule.
struct SpecItems {
    QString address;
    QString width;
};

std::optional<SpecItems> SplitSpecItems(const QString& text) {
    const QStringList items = SplitDelimited(text, ',');
    if (items.size() < 3)
        return std::nullopt;
    return SpecItems{items[1], items[2]};
}
} // namespace

REG_STRU RegisterField(uint32_t address, uint8_t width, uint8_t lsb, uint8_t msb) {
    REG_STRU field;
    field.address = address;
    field.width = width;
    field.lsb = lsb;
    field.msb = msb;
    return field;
}

ScsiStatus ReadRegister(const REG_STRU& field, uint8_t* bytes) {
    // A field the DEF lacks counts as a good read, but bytes stays untouched, so the caller must
    // preset it.
    if (field.address == 0)
        return ScsiStatus::Good;
    // Received apart from the caller's buffer, which therefore keeps its content when the read
    // fails.
    std::array<uint8_t, 4> received{};
    const ScsiStatus status = ReadFromAdapter(field, received);
    if (!IsGood(status))
        return status;
    std::memcpy(bytes, received.data(), received.size());
    // The adapter is read even when the grid supplies the value, so a link failure still reaches
    // the caller.
    if (Device().ApBufferMode == 1 && InApBufferRange(field.address)) {
        // The grid read cannot fail: a register without a row keeps the adapter's bytes (and is logged).
        (void)ReadApBufferCell(field, bytes);
        // Clears the high byte, so an 8-bit register also reads correctly as a 16-bit number.
        if (field.width != 2)
            bytes[1] = 0;
    }
    return ScsiStatus::Good;
}

ScsiStatus WriteRegister(const REG_STRU& field, const uint8_t* value) {
    if (field.address == 0)
        return ScsiStatus::Good;
    // Without the current content the bits outside the field could not be kept, so a failed read
    // ends the write before anything is sent.
    std::array<uint8_t, 4> current{};
    const ScsiStatus readStatus = ReadFromAdapter(field, current);
    if (!IsGood(readStatus))
        return readStatus;
    std::array<uint8_t, 4> out{};
    if (field.width == 2) {
        // Example: lsb 4 and msb 9 give mask 0x03F0. Old 0xFFFF with value 0x12 keeps 0xFC0F, adds
        // 0x0120 and sends 0xFD2F.
        const uint16_t mask = BitFieldMask16(field);
        const uint16_t old = static_cast<uint16_t>(current[0] | (current[1] << 8));
        const uint16_t wanted = static_cast<uint16_t>(value[0] | (value[1] << 8));
        // A value wider than the field would spill into the neighbouring bits of the register.
        const uint16_t merged = static_cast<uint16_t>((old & ~mask) | ((wanted << field.lsb) & mask));
        out[0] = static_cast<uint8_t>(merged);
        out[1] = static_cast<uint8_t>(merged >> 8);
    } else {
        const uint8_t mask = BitFieldMask8(field);
        // Only value[0] is read here, so one byte is enough for the caller to pass; the other
        // three bytes sent stay 0.
        out[0] = static_cast<uint8_t>((current[0] & ~mask) | ((value[0] << field.lsb) & mask));
    }
    const ScsiStatus status =
        SendCdbDirect(RegisterBlock(field.address, field.width, true), out.data(), 4, kDataOut);
    // The grid only mirrors the chip: a register of the range without a row has nothing to show, and
    // the chip write's status is the result.
    if (InApBufferRange(field.address))
        (void)WriteApBufferCell(field, value);
    return status;
}

ScsiStatus WriteRegisterValue(const REG_STRU& field, uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return WriteRegister(field, bytes);
}

uint8_t BitFieldMask8(const REG_STRU& field) {
    return static_cast<uint8_t>(Mask(field, 7));
}

uint16_t BitFieldMask16(const REG_STRU& field) {
    return Mask(field, 15);
}

uint8_t GetBitField8(const REG_STRU& field, const uint8_t* bytes) {
    // A field that starts above the byte has no bits in it. Otherwise msb 5, lsb 2 and byte 0xB4
    // give 0x34 under mask 0x3C, then 0x0D after the shift.
    if (field.lsb > 7)
        return 0;
    return static_cast<uint8_t>((bytes[0] & BitFieldMask8(field)) >> field.lsb);
}

uint16_t GetBitField16(const REG_STRU& field, const uint8_t* bytes) {
    if (field.lsb > 15)
        return 0;
    const uint16_t raw = static_cast<uint16_t>(bytes[0] + 256 * bytes[1]);
    return static_cast<uint16_t>((raw & BitFieldMask16(field)) >> field.lsb);
}

uint8_t ComboFieldMask(const REG_STRU& entry) {
    return BitFieldMask8(entry);
}

uint8_t ExtractComboField(const REG_STRU& entry, uint8_t imageByte) {
    return GetBitField8(entry, &imageByte);
}

uint8_t MergeComboField(const REG_STRU& entry, uint8_t imageByte) {
    // The fraction is cut off. Going through int32_t keeps negative values defined: -1.0 becomes
    // 0xFF, where a direct conversion from float to uint8_t would be undefined.
    const uint8_t value = static_cast<uint8_t>(static_cast<int32_t>(entry.value));
    const uint8_t shifted = entry.lsb > 7 ? 0 : static_cast<uint8_t>(value << entry.lsb);
    // Example: value 2 in bits 5..4 of 0x8F clears mask 0x30, adds 0x20 and gives 0xAF.
    return static_cast<uint8_t>((imageByte & ~ComboFieldMask(entry)) | shifted);
}

REG_STRU ParseRegisterSpec(const QString& text) {
    const std::optional<SpecItems> items = SplitSpecItems(text);
    if (!items || items->address.size() < 2 || items->width.size() < 3)
        throw RegisterSpecError(text);
    REG_STRU field;
    try {
        // Only the last two characters of the address count; they become the offset from
        // kChipRegisterBase, so 8008_00A4 gives 0x800800A4.
        field.address =
            kChipRegisterBase + static_cast<uint32_t>(HexTextToInt(items->address.right(2)) & 0xFF);
    } catch (const ConversionError&) {
        // Rethrown so that the error carries the whole spec, not just its two address characters.
        throw RegisterSpecError(text);
    }
    const QString& bits = items->width;
    auto digit = [&](int at) {
        if (at >= bits.size() || !bits[at].isDigit())
            throw RegisterSpecError(text);
        return static_cast<uint8_t>(bits[at].digitValue());
    };
    field.width = digit(0);
    // An 8-bit register has one-digit bit numbers at fixed places: 1[7:0]h has 7 at index 2 and 0
    // at index 4.
    if (field.width == 1) {
        field.msb = digit(2);
        field.lsb = digit(4);
        return field;
    }
    // Bit numbers may have two digits here, so the separators are searched for: 2[15:8]h has its
    // colon at 4 and bracket at 6, giving 15 and 8.
    const int colon = bits.indexOf(':', 2);
    const int bracket = bits.indexOf(']', colon + 1);
    if (colon < 0 || bracket < 0)
        throw RegisterSpecError(text);
    bool msbOk = false;
    bool lsbOk = false;
    const uint32_t msb = bits.mid(2, colon - 2).toUInt(&msbOk, 10);
    const uint32_t lsb = bits.mid(colon + 1, bracket - colon - 1).toUInt(&lsbOk, 10);
    if (!msbOk || !lsbOk || msb > 255 || lsb > 255)
        throw RegisterSpecError(text);
    field.msb = static_cast<uint8_t>(msb);
    field.lsb = static_cast<uint8_t>(lsb);
    return field;
}

AddressSpec ParseAddressSpec(const QString& text) {
    const std::optional<SpecItems> items = SplitSpecItems(text);
    if (!items)
        throw ConversionError(text);
    AddressSpec spec;
    QString address = items->address;
    address.remove('_');
    // Unlike ParseRegisterSpec, this takes the whole address: 8008_0000 reaches StrToInt as
    // $80080000.
    spec.address = static_cast<uint32_t>(StrToInt("$" + address));

    const QString& width = items->width;
    if (width.isEmpty())
        throw ConversionError(text);
    spec.width = static_cast<uint8_t>(StrToInt(width.left(1)));
    const int open = width.indexOf('[');
    const int close = width.indexOf(']');
    const int colon = width.indexOf(':');
    if (open < 0 || close < 0 || colon < 0)
        throw ConversionError(text);
    spec.msb = static_cast<uint8_t>(StrToInt(width.mid(open + 1, colon - open - 1)));
    spec.lsb = static_cast<uint8_t>(StrToInt(width.mid(colon + 1, close - colon - 1)));
    return spec;
}
