/*
 * Turns bytes into Base64 text and back with shifts and masks. Encoding packs three bytes into a
 * 24-bit group and cuts it into four 6-bit alphabet indexes; decoding runs character by character,
 * keeping the bits that do not yet fill a byte in one accumulator.
 */
#include "base/base64_codec.h"

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

uint8_t SixBits(QChar ch) {
    const char16_t c = ch.unicode();
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint8_t>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<uint8_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0' + 52);
    if (c == '+')
        return 62;
    // '/' and whatever no test above matched give 63, so the text must hold alphabet characters
    // only, without line breaks.
    return 63;
}
} // namespace

QString Base64Encode(const QByteArray& bytes) {
    QString out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 2 < n; i += 3) {
        const uint32_t group = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        out += QChar(kAlphabet[(group >> 18) & 0x3F]);
        out += QChar(kAlphabet[(group >> 12) & 0x3F]);
        out += QChar(kAlphabet[(group >> 6) & 0x3F]);
        out += QChar(kAlphabet[group & 0x3F]);
    }
    // One byte left: 'M' (0x4D) gives the indexes 19 and 16, so 'TQ=='; two bytes left, 'Ma', give
    // 'TWE='.
    if (n - i == 1) {
        const uint32_t group = uint32_t(data[i]) << 16;
        out += QChar(kAlphabet[(group >> 18) & 0x3F]);
        out += QChar(kAlphabet[(group >> 12) & 0x3F]);
        out += "==";
    } else if (n - i == 2) {
        const uint32_t group = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8);
        out += QChar(kAlphabet[(group >> 18) & 0x3F]);
        out += QChar(kAlphabet[(group >> 12) & 0x3F]);
        out += QChar(kAlphabet[(group >> 6) & 0x3F]);
        out += '=';
    }
    return out;
}

QByteArray Base64Decode(const QString& text) {
    QByteArray out;
    out.reserve(text.size() * 3 / 4);
    uint8_t acc = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == '=')
            break;
        const uint8_t v = SixBits(ch);
        // The place within a group of four picks the shift: for 'TQ==', T (19) leaves 76 in acc,
        // then Q (16) adds 16 >> 4 = 1 and completes byte 77, 'M'. Bits left in acc at the end are
        // dropped.
        switch ((i + 1) % 4) {
        case 1:
            acc = static_cast<uint8_t>(v << 2);
            break;
        case 2:
            out += static_cast<char>((v >> 4) | acc);
            acc = static_cast<uint8_t>(v << 4);
            break;
        case 3:
            out += static_cast<char>((v >> 2) | acc);
            acc = static_cast<uint8_t>(v << 6);
            break;
        default:
            out += static_cast<char>(acc | v);
            break;
        }
    }
    return out;
}
