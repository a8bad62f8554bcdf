#pragma once

#include "base/status.h"

#include <QByteArray>
#include <QString>

#include <optional>

class StringGridModel;

// The C header that carries one copy of the parameter image to a production tester: the byte
// addresses in a comment, then the values and the copy's checksum as one array.
// The file's three lines (the first two end in CR CR LF, the last in nothing); none when an exported
// value, an address or a non-empty checksum is no plain number text: cell texts come from setting files
// and would otherwise land in C source as they stand. An empty checksum leaves the last element empty.
std::optional<QByteArray> ComposePatternHeader(const StringGridModel& grid, int sourceColumn,
                                               const QString& checksum, const QString& partNumber);

// Writes the header whole at the path (a temporary file renamed over it); Failed when a text is no
// number or the file could not be written, and nothing is then written.
Success ExportPatternHeader(const QString& path, const StringGridModel& grid, int sourceColumn,
                            const QString& checksum, const QString& partNumber);
