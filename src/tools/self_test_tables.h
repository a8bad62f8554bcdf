#pragma once

#include "base/status.h"
#include "tools/self_test_xml.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

constexpr int kSelfTestTableSize = 1024;
constexpr int kSelfTestHalf = 512;
constexpr int kCommandTableRecords = 14;
constexpr int kCommandTableQueue = 48;
constexpr int kTableFileNameOffset = 960;
constexpr int kTableFileNameSize = 48;

constexpr uint16_t kCommandTableFirst = 0xFC00;
constexpr uint16_t kCommandTableSecond = 0xFE00;
constexpr uint16_t kResultTableFirst = 0xF800;
constexpr uint16_t kResultTableSecond = 0xFA00;

using SelfTestTable = std::array<uint8_t, kSelfTestTableSize>;

// The name part of a path as the edit shows it, separators of either kind.
QString DefinitionFileName(const QString& pathText);

struct CommandTableBuild {
    bool built = false;
    QString message; // why the definition or the queue does not fit the table
    SelfTestTable table{};
};
// Builds the Command table from the definition, the queue and the definition's file name. More items
// or queue entries than the table holds are refused; a queue name that is no item, or an info or limit
// text that is no number, ends the build with the conversion error. Nothing is sent.
CommandTableBuild BuildCommandTable(const SelfTestDefinition& def, const QStringList& queue,
                                    const QString& xmlPathText);
// 1024 zero bytes with "RT" at both ends: the Result table before a run.
SelfTestTable EmptyResultTable();

// Writes the Result table reset; a failure is logged, the Command table is written all the same, but the
// write is no complete one: a later parse would read the last run's results.
Success WriteResultTableReset();
// Writes the Command table's two halves, the second only after the first was taken.
Success WriteCommandTable(const SelfTestTable& table);

// Reads one 512-byte half of a table into a zeroed buffer.
ScsiStatus ReadTableHalf(uint16_t address, uint8_t* half);

// The Result table's report in the memo's lines: one pair of lines per failing site, or the message
// of what went wrong.
QStringList ParseResultTable(const SelfTestDefinition& def, const QString& xmlPathText);

struct TableDump {
    ScsiStatus status = ScsiStatus::Good; // the status of the last read
    int halvesRead = 0;                   // 0, 1 or 2 halves arrived, first half first
    SelfTestTable table{};
};
// Reads the Command table (choice 0) or the Result table (choice 1); any other choice reads nothing.
TableDump ReadTableForDump(int choice);

// How the memory grid shows a byte in its character columns.
QString TableCharText(uint8_t byte);
