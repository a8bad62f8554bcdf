#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// One return value of a test item: its name, limits and the texts shown beside it.
struct FIELD_GROUP {
    QString mnemonic;
    uint8_t DataLength = 0;
    QString DataName;
    QString DataUnit;
    QString DataHighSpec;
    QString DataLowSpec;
};

constexpr int kSelfTestMaxItems = 20;
constexpr int kSelfTestCommandBytes = 12;
constexpr int kSelfTestMaxFields = 10;

// One test item: the block the adapter runs for it and the limits of what it returns.
struct SELFTEST_COMMAND {
    QString ItemName;
    std::array<uint8_t, kSelfTestCommandBytes> VendorCommand{};
    uint8_t ReturnGroupWidth = 0;
    std::array<FIELD_GROUP, kSelfTestMaxFields> fields{};
};

// The texts a self-test definition file says about itself.
struct SelfTestInfo {
    QString ProductName;
    QString ChipNum; // "0x" + the file's text
    QString ChipVersion;
    QString ICCode;
    QString SelfTestVersion; // "0x" + the file's text
    QString ReleaseDate;
    QString CommandQueueFile;
    QString SiteNumber;
};

// A loaded definition: the info texts and the filled records.
struct SelfTestDefinition {
    SelfTestInfo info;
    std::array<SELFTEST_COMMAND, kSelfTestMaxItems> commands{};
    int32_t count = 0;
};

struct SelfTestLoadResult {
    bool loaded = false;
    QString message; // why the file was refused; empty when loaded
};

// Loads a definition file into def. A file that is refused leaves def cleared (no items, empty info
// texts), so that nothing of a half-read file can reach the adapter. A number text that is no number
// also clears def, then ends the load with the conversion error.
SelfTestLoadResult LoadSelfTestXml(const QString& path, SelfTestDefinition& def);

// "$chipnum", "$chipversion" and "$iccode" become the info texts loaded so far; any other token stays.
QString ExpandChipToken(const QString& token, const SelfTestInfo& info);

// The integer conversion of self-test texts: decimal, or hexadecimal after "0x", "x" or "$".
int32_t SelfTestInt(const QString& text);

// The names of the loaded items in record order: the tree's children and the item numbers (1-based).
QStringList SelfTestItemNames(const SelfTestDefinition& def);
