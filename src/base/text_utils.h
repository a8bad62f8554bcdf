#pragma once

#include "base/operation_edge.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <stdexcept>

// The kind of number a text was to be: its conversion error names it.
enum class NumberKind : uint8_t { Integer, Real };

// Raised by a text that is no number; it ends the operation at hand and is caught at that
// operation's edge. "'<text>' is not a valid integer value", or "... floating point value" for a real.
class ConversionError : public OperationError {
public:
    explicit ConversionError(const QString& text, NumberKind kind = NumberKind::Integer);
    QString text;
};

// The integer conversion of INI and DEF texts: decimal, or hexadecimal after "0x" or "$", with an
// optional sign; 32-bit. Throws ConversionError.
int32_t StrToInt(const QString& text);
// Same, giving the fallback instead of throwing.
int32_t StrToIntDef(const QString& text, int32_t fallback);

// Hexadecimal text without prefix ("1F", "0080") to its value. Throws ConversionError.
int32_t HexTextToInt(const QString& text);
// Half away from zero. A value whose scaled magnitude holds no fraction any more (or is not finite)
// comes back as it is.
double RoundToDecimals(double value, int32_t decimals);
// A number read from outside text, truncated toward zero to 32 bits; no value when it is not finite or
// does not fit, so that the caller treats it as an absent default instead of converting it blindly.
std::optional<int32_t> CheckedToInt32(double value);
// Number texts of register value enumerations: "1Fh", "0101b", "12". Throws ConversionError, also for
// a binary magnitude of 2^63 or more.
uint8_t ParseNumberLiteral(const QString& text);
// Keystroke filter of numeric edits: the key, or 0 to swallow it.
char FilterKey(char key, uint8_t mode);
uint8_t ValidateText(const QString& text, uint8_t mode);
uint8_t FileIsReadable(const QString& path);

// The text of a C printf format as C's printf writes it, in the C locale: a floating-point conversion
// rounds the exact binary value, a tie to even ("%0.4f" of 0.40625 gives 0.4062, where
// QString::asprintf rounds the tie up to 0.4063). For the log lines and texts given with a C format.
QString CFormat(const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(1, 2);

// Text of a file's bytes: UTF-16 (either order) or UTF-8 after its byte-order mark, otherwise one
// character per byte.
QString DecodeTextFile(const QByteArray& bytes);
// Lines of a text as a memo shows them: CR LF, a lone CR and a lone LF each end a line.
QStringList SplitTextLines(const QString& text);
