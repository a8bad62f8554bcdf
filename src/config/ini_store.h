#pragma once

#include "base/operation_edge.h"
#include "base/status.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>

// The INI file cannot be read or written; the operation that met it ends there and tells the user.
class IniFileError : public OperationError {
public:
    explicit IniFileError(const QString& text);
    QString text;
};

// The text without leading and trailing characters of codes 0 to 32.
QString TrimControls(const QString& text);

// The largest INI file read: its 285 default lines take about 40 KiB; a file past this is no INI file.
constexpr qint64 kMaxIniFileBytes = 1024 * 1024;

// The INI file decoded into its plain lines (one per stored line, in file order). Only a regular file of
// at most kMaxIniFileBytes is read. Throws IniFileError, whose text names the file and what is wrong.
QStringList LoadIniText(const QString& path);
// Stores the plain lines Base64-encoded as UTF-16LE with a byte-order mark and CR LF after every line,
// through a temporary file in the same folder that replaces the old file only once it is complete.
// Throws IniFileError; the old file is then left as it was.
void SaveIniText(const QString& path, const QStringList& iniText);

// Reads (writeFlag 0) or writes (writeFlag 1) one key of one section of the INI text. A read gives the
// value, or the default when the key is not found; a write replaces the key's line and gives "PASS",
// or "FAIL" when the key is not found. An INI text without lines gives the empty text.
QString IniLookup(QStringList& iniText, uint8_t writeFlag, const QString& section, const QString& key,
                  const QString& value);

// 16-bit sum of all bytes of the file, 0 when it cannot be opened or is no regular file of at most the
// XML readers' size (logged with its reason).
uint16_t FileChecksum16(const QString& path);

// The 285 plain lines of the default INI file.
QStringList DefaultIniLines();
void WriteDefaultIni(const QString& path);
// Creates the default file when the INI file cannot be read; a failed write is logged and shown.
// Failed when something stands at the path that is no INI file the program reads (a FIFO, a device, a
// file past the size): that is logged and shown once, naming the file, and nothing is written over it.
Success EnsureIniFile(const QString& iniPath);
