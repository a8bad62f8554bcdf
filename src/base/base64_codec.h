#pragma once

#include <QByteArray>
#include <QString>

// Standard Base64 with "=" padding; the INI file stores every line in this form.
QString Base64Encode(const QByteArray& bytes);

// Lenient decoding that every INI reader relies on: it stops at the first "=", and any character
// outside "A"-"Z", "a"-"z", "0"-"9", "+" counts as 63 in its position instead of being skipped.
QByteArray Base64Decode(const QString& text);
