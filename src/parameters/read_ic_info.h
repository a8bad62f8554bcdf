#pragma once

#include <QString>

#include <cstdint>

// The error text of a failed model check. For a chip version (6) or IC code (9) that differs, the
// chip's own identity follows on a new line: "(PPPPPPVVCC)", the part number in six decimal digits and
// the chip version and IC code in two each, converted from the hexadecimal texts read from the chip.
QString ModelCheckErrorText(uint8_t state, const QString& text, const QString& partNumberHex,
                            const QString& chipVersionHex, const QString& icCodeHex);
