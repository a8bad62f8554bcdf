#pragma once

#include <QString>

#include <array>

// The four 16-character lines the Quadrel shows on its two-line display when it burns on its own,
// two at a time.
using LcmLineSet = std::array<QString, 4>;

// The lines of a setting file: its PartNum (first six characters, blank-padded to six), four blanks
// and the file checksum text; its ReleaseDate and " PPP-FFF"; the checksum text and " PPPPP-FFF"; the
// file's name without its folder, cut to 16 characters.
LcmLineSet ComposeLcmLines(const QString& partNum, const QString& releaseDate, const QString& fileCsText,
                           const QString& fileName);

// What the lines take from a setting file's header.
struct LcmHeader {
    QString partNum;
    QString releaseDate;
};
// The header of the file; empty texts when the file cannot be read.
LcmHeader ReadLcmHeader(const QString& settingFilePath);

// The lines of a header read above.
LcmLineSet LcmLinesFromHeader(const LcmHeader& header, const QString& settingFilePath,
                              const QString& fileCsText);

// The pair of lines a display combo box selects: item 0 ("Default") lines 1 and 2, any other item
// ("Custom") lines 3 and 4, one per memo line.
QStringList LcmPairLines(const LcmLineSet& lines, int pairIndex);
