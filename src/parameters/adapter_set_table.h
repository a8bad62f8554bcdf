#pragma once

#include "base/status.h"
#include "chip/chip_probes.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class StringGridModel;
struct ConfigState;

// The adapter set table that the Quadrel burns chips from on its own: 4096 bytes in setting slot 0
// (the Lite adapter keeps the first 512).
constexpr int kSetTableSize = 4096;
constexpr int kSetTableDataOffset = 0x70;
constexpr int kSetTableLcmOffset = 16;
constexpr int kSetTableLcmLineLength = 16;
constexpr int kSetTableClearedEnd = 3840;
constexpr int kSetTableVersionOffset = 4080;

// The two bytes of a version text: the decimal integer before the first ".", then the one of the two
// characters after it ("3.01 " gives 3 and 1). An empty text leaves the bytes as they are. Throws
// ConversionError for a part that is no number.
void VersionToBytes(const QString& version, std::span<uint8_t, 2> bytes);

// The display line pair code of the line-pair combo box's item (0 "Default" 0x12, 1 "Custom" 0x34).
uint8_t LcmPairCode(int itemIndex);

// The four display lines composed from a chip copy: part name and checksum, date, checksum, date.
std::array<QString, 4> ChipCopyLcmLines(const QString& partName, const QString& checksum,
                                        const QString& date);

// The production options the table carries: bytes 11 (CLOSE_READ_PROTECT), 12 (ENABLE_I2C_AFTER_BURN)
// and 14 (EQC_MODE).
struct AdapterTableOptions {
    uint8_t closeReadProtect = 0;
    uint8_t enableI2cAfterBurn = 0;
    uint8_t eqcMode = 0;
};
AdapterTableOptions AdapterTableOptionsOf(const ConfigState& config);

// What the writer needs besides the grid.
struct AdapterTableRequest {
    AdapterTableOptions options;
    uint8_t source = 1; // transfer code 1..4 of the copy written
    // Source 1: the setting file whose image is in column 1, and the display lines that were composed
    // when it was loaded.
    QString settingFilePath;
    std::array<QString, 4> fileLcmLines;
    // Item indexes of the IC OTP page's and the Production page's line-pair combo boxes, and which of
    // them counts (the IC OTP page's while its tab is shown); whether the display text memo is shown.
    int lcmComboIndex = 0;
    int mpLcmComboIndex = 0;
    bool otpTabVisible = true;
    bool lcmMemoVisible = true;
    // Sources 2 and 3: fills the source column and gives its checksum text; none when the load failed.
    // Source 4 takes column 4 as it stands with quadrelChecksum.
    std::function<std::optional<QString>()> loadSourceColumn;
    QString quadrelChecksum;
    // The part name shown by the IC information grid (column 1, row 0) and, in AP Buffer Mode, its IC
    // code (column 1, row 2).
    QString icInfoPartName;
    QString icInfoIcCode;
    // "yyyymmdd" of today.
    QString date;
};

struct AdapterTableWrite {
    Success result = Success::Failed;
    QString message;  // "Burn To Quadrel Fail!" when it stopped before the write; empty otherwise
    QString checksum; // shown in edit_quadrel_cs once column 4 was filled
    bool lcmComboToDefault = false;
    std::array<QString, 4> lcmLines; // the lines stored
};

// Reads the stored table, composes it from the source copy and writes it back. Every read it needs (the
// stored table, the chip identity, the source column, the setting file) comes first: one that fails
// ends it with nothing written to the adapter. Column 4 of the grid takes the values written. Throws
// ConversionError for a text that is no number, before anything is written.
struct AdapterTableState {
    // The chip probes' settings; their AP Buffer Mode is the program's own, not a copy, since the
    // register access below reads it too.
    ChipProbeSettings probes;
    // The model's accepted chip versions, stored in bytes 4 to 8; a first version "0" becomes "A".
    std::array<QString, 5>& chipVersions;
};
AdapterTableWrite WriteAdapterSetTable(StringGridModel& grid, const AdapterTableRequest& request,
                                       const AdapterTableState& state);
