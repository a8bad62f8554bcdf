#pragma once

#include "device/device_events.h"

#include <QString>
#include <QStringList>

class StringGridModel;

#include <array>
#include <cstdint>
#include <vector>

// One addition to the production log, as a meaning: the page picks colour and size.
struct ProductionLogEntry {
    enum class Kind { Clear, Line };
    Kind kind = Kind::Line;
    LogMeaning meaning = LogMeaning::Info;
    QString text;
    bool newLine = true; // else appended to the last line
    int step = 0;        // the burn step that wrote it
};

// The production set loaded last: its identity from the header, its checksum text, and its ADDRESS
// and DATA texts in file order. The production burn holds the ADDRESS texts against the model's burn
// table, so that data is never paired with the addresses of another DEF version.
struct ProductionSet {
    QString partNum;
    QString icNum;       // SetIcNumText
    QString chipVersion; // SetChipVersionText
    QString icCode;      // SetIcCodeText
    QString releaseVersion;
    QString releaseDate;
    QString checksum; // CS of [ICOTP] as written
    QStringList addresses;
    QStringList data; // one fewer than addresses when the last ADDRESS has no DATA
    uint16_t sum = 0; // 16-bit sum of the DATA values
    bool checksumMatches = false;

    // The values of grid_mp_info's column 1, rows 0 to 5.
    QStringList InfoColumn() const {
        return {partNum, chipVersion, icCode, releaseVersion, releaseDate, checksum};
    }
};

// The most ADDRESS entries a set holds, as the setting-file reader takes.
constexpr int kMaxProductionSetEntries = 255;

// Reads the set file into a set, touching nothing else. A file that is no production set (no regular
// file, larger than a set can be, no [ICOTP] checksum, more than 255 ADDRESS entries, a DATA or CS text
// that is no number) throws OutsideFileError naming the file, the fault and its line.
ProductionSet ReadProductionSet(const QString& path);

// Shows a set read above in the OTP page's grid (register specs in column 0, DATA texts in column 1;
// both columns emptied first, the grid grown to at least rows + 5). Returns 0 when CS equals the sum of the
// DATA values, 1 when it does not.
uint8_t ShowProductionSet(const ProductionSet& set, StringGridModel& grid);

// Both in one: the set and the grid change only when the file was a set.
uint8_t LoadProductionSet(const QString& path, ProductionSet& set, StringGridModel& grid);

// The production log of a set load: the step line, then "Done" (result 0), the checksum failure
// (result 1), or nothing more for a load that a conversion error cut short.
std::vector<ProductionLogEntry> SetLoadLog(bool completed, uint8_t result);

// Whether the set file fits a model of the INI file: a slot 00..19 with the part number and IC code of
// the file's header whose chip versions hold the header's ChipVersion. Fills modelChipVersions (the
// model's, as Read IC Info keeps them) from the slots it compares. found, when given, takes what a
// refusal found: the identity the set names and the INI model it failed against. Throws IniFileError when
// the INI file cannot be read.
bool CheckSetForAdapter(const QString& setPath, const QString& iniPath,
                        std::array<QString, 5>& modelChipVersions, QString* found = nullptr);
