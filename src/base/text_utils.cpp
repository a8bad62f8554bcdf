/*
 * Turns outside text into numbers, checks it, formats it and cuts it into lines. Integers go
 * through StrToInt: HexTextToInt puts a "$" in front for it, StrToIntDef swaps its ConversionError
 * for a fallback, and ParseNumberLiteral drops a suffix letter and keeps the low byte, with a bit
 * loop of its own for binary. The validators throw nothing of their own and answer 1 or 0. The one
 * thing kept between calls is the locale object in CFormat.
 */
#include "base/text_utils.h"

#include <QFile>
#include <QStringDecoder>

#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>

// Keeps the rejected text unchanged in its own field, beside the finished message handed to the
// base class.
ConversionError::ConversionError(const QString& t, NumberKind kind)
    : OperationError(QString(kind == NumberKind::Real ? "'%1' is not a valid floating point value"
                                                      : "'%1' is not a valid integer value")
                         .arg(t)
                         .toStdString()),
      text(t) {}

int32_t StrToInt(const QString& text) {
    int pos = 0;
    const int n = text.size();
    // Blanks and control characters are skipped in front only: a trailing blank reaches the digit
    // loop and throws. A NUL is not skipped either.
    while (pos < n && text[pos].unicode() <= ' ' && text[pos].unicode() != 0)
        ++pos;
    bool negative = false;
    if (pos < n && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // A leading zero alone does not change the base, so "010" is 10. The sign comes before the
    // prefix, as in "-$10", which gives -16.
    int base = 10;
    if (pos < n && text[pos] == '$') {
        base = 16;
        ++pos;
    } else if (pos + 1 < n && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    // Catches texts with no digits at all: an empty one, a lone sign, or a bare "$" or "0x".
    if (pos >= n)
        throw ConversionError(text);
    int64_t value = 0;
    for (; pos < n; ++pos) {
        // isDigit also accepts the digits of other scripts, whose codes minus '0' would be no
        // digit value, hence the ASCII bound.
        const int digit = QChar(text[pos]).isDigit() && text[pos].unicode() < 128
                              ? text[pos].unicode() - '0'
                              : (base == 16 && text[pos].toLower() >= 'a' && text[pos].toLower() <= 'f'
                                     ? text[pos].toLower().unicode() - 'a' + 10
                                     : -1);
        if (digit < 0 || digit >= base)
            throw ConversionError(text);
        // Cannot overflow 64 bits, since the check below stops the loop as soon as the value
        // passes 32 bits.
        value = value * base + digit;
        // Hexadecimal texts may use all 32 bits (0xFFFFFFFF is -1); decimal ones must fit the sign.
        if (value > (base == 16 ? 0xFFFFFFFFLL : 0x80000000LL))
            throw ConversionError(text);
    }
    // The loop lets 2147483648 through for the sake of "-2147483648"; without a minus it is one
    // too large.
    if (base == 10 && !negative && value > 0x7FFFFFFFLL)
        throw ConversionError(text);
    if (negative)
        value = -value;
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

int32_t StrToIntDef(const QString& text, int32_t fallback) {
    try {
        return StrToInt(text);
    } catch (const ConversionError&) {
        return fallback;
    }
}

int32_t HexTextToInt(const QString& text) {
    // With the prefix in front, a sign, a blank or a "0x" in the text is no digit and throws;
    // "FFFFFFFF" gives -1.
    return StrToInt("$" + text);
}

// Rounds the magnitude and puts the sign back, so 0.125 and -0.125 at two decimals (12.5 + 0.5 =
// 13) give 0.13 and -0.13. A negative count of decimals leaves the value unrounded.
double RoundToDecimals(double value, int32_t decimals) {
    const bool negative = value < 0;
    double magnitude = std::fabs(value);
    if (decimals >= 0) {
        const double scale = std::pow(10.0, decimals);
        // From 2^53 on every double is whole, so there is nothing left to round, and the 64-bit
        // conversion below stays in range.
        const double scaled = magnitude * scale + 0.5;
        // Negated so that NaN, which fails every comparison, also takes this return and never
        // reaches the integer conversion.
        if (!(scaled < 9007199254740992.0))
            return value;
        magnitude = static_cast<double>(static_cast<int64_t>(scaled)) / scale;
    }
    return negative ? -magnitude : magnitude;
}

std::optional<int32_t> CheckedToInt32(double value) {
    // Compared before truncation: NaN fails both tests, and -2147483648.9 still truncates into range.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// Gives the low byte only: "0101b" is 5, "1Fh" is 31 and "300" is 44. An empty text is 0 and does
// not throw.
uint8_t ParseNumberLiteral(const QString& text) {
    if (text.isEmpty())
        return 0;
    const QString body = text.left(text.size() - 1);
    if (text.contains('b')) {
        int pos = 0;
        while (pos < body.size() && body[pos].isSpace())
            ++pos;
        bool negative = false;
        if (pos < body.size() && (body[pos] == '-' || body[pos] == '+')) {
            negative = body[pos] == '-';
            ++pos;
        }
        // Leading zeros may run on; a magnitude past 63 bits is no number of a register field.
        int64_t value = 0;
        // Stops at the first character that is not 0 or 1 without throwing, and what was gathered
        // so far counts.
        for (; pos < body.size() && (body[pos] == '0' || body[pos] == '1'); ++pos) {
            // Tested before the shift: a value up to 2^62 - 1 doubles, plus one, to at most 2^63 -
            // 1, which still fits.
            if (value > (INT64_MAX >> 1))
                throw ConversionError(text);
            value = (value << 1) | (body[pos] == '1' ? 1 : 0);
        }
        if (negative)
            value = -value;
        // A negative value comes out as its two's complement byte, so "-1b" gives 255.
        return static_cast<uint8_t>(value & 0xFF);
    }
    if (text.contains('h'))
        return static_cast<uint8_t>(StrToInt("0x" + body) & 0xFF);
    return static_cast<uint8_t>(StrToInt(text) & 0xFF);
}

char FilterKey(char key, uint8_t mode) {
    // Backspace passes before the mode is looked at, so editing works in every mode.
    if (key == 8)
        return key;
    const bool digit = key >= '0' && key <= '9';
    // Each key is judged without the text already in the edit, so neither its position nor a
    // repeat is checked here.
    switch (mode) {
    case 0:
        return digit ? key : 0;
    case 1:
        return digit || key == '-' ? key : 0;
    case 2:
        return digit || key == '.' ? key : 0;
    case 3:
        return digit || (key >= 'a' && key <= 'f') || (key >= 'A' && key <= 'F') ? key : 0;
    default:
        return 0; // no edit uses another mode
    }
}

// Returns 1 when every character is allowed in the mode, so an empty text passes; an unknown mode
// accepts anything.
uint8_t ValidateText(const QString& text, uint8_t mode) {
    int points = 0;
    for (const QChar ch : text) {
        const ushort c = ch.unicode();
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        bool ok = true;
        switch (mode) {
        case 0:
            ok = letter || digit || c == '_' || c == '.';
            break;
        case 1:
            ok = letter || digit || c == '_';
            break;
        case 2:
            ok = letter || digit;
            break;
        case 3:
            ok = letter;
            break;
        case 4:
            ok = digit;
            break;
        case 5:
            // Points are counted across the whole text: "1.5" passes, "1.5.2" fails at its second
            // point.
            ok = digit || (c == '.' && ++points == 1);
            break;
        case 6:
            ok = digit || c == ',';
            break;
        case 7:
            ok = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            break;
        default:
            return 1;
        }
        if (!ok)
            return 0;
    }
    return 1;
}

uint8_t FileIsReadable(const QString& path) {
    // Asked without opening: opening a FIFO would wait for a writer. Its reader refuses what is no file.
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (path.isEmpty() || ::stat(name.constData(), &info) != 0 || S_ISDIR(info.st_mode))
        return 0;
    return ::access(name.constData(), R_OK) == 0 ? 1 : 0;
}

QString CFormat(const char* format, ...) {
    // The application took its locale from the environment, where the decimal point may be a comma; this
    // thread formats in the C locale alone while it writes the text.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const locale_t previous = uselocale(cLocale);
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass over the same arguments needs a copy
    // taken beforehand.
    va_copy(again, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, args);
    QString text;
    if (n >= 0 && size_t(n) < sizeof small) {
        text = QString::fromUtf8(small, n);
    } else if (n >= 0) {
        // n leaves out the terminating NUL, for which the buffer needs one byte more.
        QByteArray large(n + 1, '\0');
        std::vsnprintf(large.data(), size_t(large.size()), format, again);
        text = QString::fromUtf8(large.constData(), n);
    }
    va_end(again);
    va_end(args);
    // Must run on every path out, or the thread would stay in the C locale; a format error
    // (negative n) also comes here, with an empty text.
    uselocale(previous);
    return text;
}

QString DecodeTextFile(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringConverter::Utf16LE);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringConverter::Utf16BE);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder decoder(QStringConverter::Utf8);
        return decoder(bytes.mid(3));
    }
    // Without a mark each byte maps to the character of the same code, so no byte sequence can
    // fail to decode.
    return QString::fromLatin1(bytes);
}

QStringList SplitTextLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == '\r' || c == '\n') {
            lines << text.mid(start, i - start);
            // CR LF is stepped over as one ending, so "a\r\n\nb" gives "a", "" and "b".
            i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // Only a last line without an ending is left to add: "a\n" gives one line, and an empty text
    // gives none.
    if (start < n)
        lines << text.mid(start);
    return lines;
}
