#pragma once

#include "base/outside_file.h"
#include "base/status.h"

#include <QString>

// The one text buffer every setting-file reader loads a whole file into (Parameters().tntBuffer), and
// the lookups that read values from it by section and key.

// Loads the file into the buffer, one entry per line; the buffer is emptied first, also when the file
// cannot be read. A file that is no regular file or is larger than a setting file can be is not read;
// refusal gets why, with the message that names the file.
Success LoadTextBuffer(const QString& path, OutsideFileRead* refusal = nullptr);

// The value of the first line inside the section (given without brackets; empty for the header at
// the top) whose trimmed text contains the key anywhere: the item after "=", up to the next blank.
// Empty when absent. The section ends at an empty line or "(null)".
QString BufferKeyLookup(const QString& section, const QString& key);

// Same section rule, but a line matches only when its trimmed text starts with the key followed by "="
// or a blank, so that "CS" is never found inside a register name of an ADDRESS line. The reader of
// setting files and production sets uses this one. Each section is indexed once per buffer, so that
// reading every row of a file takes time linear in the file.
QString SettingKeyLookup(const QString& section, const QString& key);

// The line number (from 1) of the line SettingKeyLookup takes the value from; 0 when absent.
int SettingKeyLine(const QString& section, const QString& key);
