#pragma once

#include "base/status.h"

#include <QDomElement>
#include <QString>

#include <cstdint>

// The value-text key of value index of a register field: "0x%X_%X_%X_%03d".
QString ValueTextKey(uint32_t address, uint32_t lsb, uint32_t msb, int index);

// Appends the value texts of a register-map XML to VLE. Done when the file was read; Failed when it
// could not be read or parsed, held a bad number or a range wider than 16 bits (each logged), or was
// no register map (then the warning box is shown and the program asked to end). Rows added before a
// failure stay.
Success LoadRegXml(const QString& path);

QDomElement FindRegCore(const QDomElement& chip);
void LoadRegCore(const QDomElement& core);
void LoadRegRegister(const QDomElement& reg);
void LoadRegField(const QDomElement& field);
void LoadRegEnumeration(const QDomElement& enumeration);

// Binary numeral, at least 8 digits, followed by "b": 5 gives "00000101b".
QString FormatBinaryValue(uint32_t value);
// The integer conversion of register-map texts: decimal, or hexadecimal after "$", "x" or "0x".
int32_t RegTextToInt(const QString& text);
