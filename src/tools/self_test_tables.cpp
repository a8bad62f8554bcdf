/*
 * Builds the command table a self-test adapter holds in its memory, writes it, and turns the
 * tables read back into report lines or a dump. The 1024 bytes hold a header, the queue as item
 * numbers from 16, 64-byte item records from 64 and the definition's file name at 960, between two
 * tags. Item numbers are one-based positions in the loaded definition, both in the queue and in
 * the results, so a report needs the definition that built the table; the stored file name is
 * compared for that reason. Tables travel in halves of 512 bytes.
 */
#include "tools/self_test_tables.h"

#include "base/device_operation.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "device/quadrel_transport.h"
#include "device/vendor_commands.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace {

// High byte first, and only the low 16 bits are kept: 300 is stored as 01 2C, -1 as FF FF.
void PutBe16(SelfTestTable& table, int offset, int32_t value) {
    table[static_cast<size_t>(offset)] = static_cast<uint8_t>((value >> 8) & 0xFF);
    table[static_cast<size_t>(offset + 1)] = static_cast<uint8_t>(value & 0xFF);
}

void PutTag(SelfTestTable& table, int offset, const char* tag) {
    table[static_cast<size_t>(offset)] = static_cast<uint8_t>(tag[0]);
    table[static_cast<size_t>(offset + 1)] = static_cast<uint8_t>(tag[1]);
}

uint16_t Be16(const uint8_t* bytes) {
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

} // namespace

QString DefinitionFileName(const QString& pathText) {
    const QString path = pathText.trimmed();
    const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(cut + 1);
}

SelfTestTable EmptyResultTable() {
    // Zeroed site records have a cycle count of 0, which ParseResultTable skips, so a reset table
    // reports no failing site.
    SelfTestTable table{};
    PutTag(table, 0, "RT");
    PutTag(table, kSelfTestTableSize - 2, "RT");
    return table;
}

CommandTableBuild BuildCommandTable(const SelfTestDefinition& def, const QStringList& queue,
                                    const QString& xmlPathText) {
    CommandTableBuild result;
    // The walk below writes every loaded item; past the 14th it would run into the file name.
    int records = 0;
    while (records < def.count && !def.commands[static_cast<size_t>(records)].ItemName.isEmpty())
        ++records;
    if (records > kCommandTableRecords) {
        result.message = QString("The command table takes at most %1 test items.").arg(kCommandTableRecords);
        return result;
    }
    // 48 one-byte entries from offset 16 end at 63, just before the first record.
    if (queue.size() > kCommandTableQueue) {
        result.message = QString("The command table takes at most %1 queue entries.").arg(kCommandTableQueue);
        return result;
    }
    SelfTestTable& table = result.table;
    const QByteArray name = DefinitionFileName(xmlPathText).toLocal8Bit().left(kTableFileNameSize);
    PutTag(table, 0, "ST");
    const SelfTestInfo& info = def.info;
    PutBe16(table, 2, SelfTestInt(info.ChipNum));
    table[4] = static_cast<uint8_t>(SelfTestInt(info.ChipVersion) & 0xFF);
    table[5] = static_cast<uint8_t>(SelfTestInt(info.ICCode) & 0xFF);
    PutBe16(table, 6, SelfTestInt(info.SelfTestVersion));
    // ParseResultTable reads this byte back to decide between 4 and 8 site records.
    table[15] = info.SiteNumber == "4" ? 0x0F : 0xFF;

    QHash<QString, int> numbers;
    for (int k = 0; k < def.count; ++k) {
        const QString key = def.commands[static_cast<size_t>(k)].ItemName.toLower();
        // The first of two equal names keeps its number. Numbers start at 1, so the third item is
        // 3, and unused queue bytes, left at 0, name no item.
        if (!numbers.contains(key))
            numbers.insert(key, k + 1);
    }
    for (int n = 0; n < queue.size(); ++n) {
        const auto found = numbers.constFind(queue[n].toLower());
        if (found == numbers.constEnd())
            throw ConversionError(queue[n]);
        table[static_cast<size_t>(16 + n)] = static_cast<uint8_t>(found.value());
    }
    for (int k = 0; k < records; ++k) {
        const SELFTEST_COMMAND& item = def.commands[static_cast<size_t>(k)];
        // Record 0 starts at 64 and record 13 at 896, so the last one ends at 959, right before
        // the file name.
        const int base = 64 + 64 * k;
        std::copy(item.VendorCommand.begin(), item.VendorCommand.end(), table.begin() + base);
        table[static_cast<size_t>(base + 17)] = item.ReturnGroupWidth;
        // The stored width is the item's own, but the limits written stop at kSelfTestMaxFields.
        // Field 1 puts its high limit at base + 22 and its low limit at base + 24.
        const int width = std::min<int>(item.ReturnGroupWidth, kSelfTestMaxFields);
        for (int j = 0; j < width; ++j) {
            const FIELD_GROUP& field = item.fields[static_cast<size_t>(j)];
            PutBe16(table, base + 18 + 4 * j, SelfTestInt(field.DataHighSpec));
            PutBe16(table, base + 20 + 4 * j, SelfTestInt(field.DataLowSpec));
        }
    }
    // The table was zeroed, so a shorter name is followed by the zero byte that ParseResultTable
    // looks for as its end.
    std::copy(name.begin(), name.end(), table.begin() + kTableFileNameOffset);
    PutTag(table, kSelfTestTableSize - 2, "ST");
    for (int i = 0; i < kSelfTestHalf; ++i)
        LogLine(QString::asprintf("Data[%d]=%X", i, table[static_cast<size_t>(i)]));
    result.built = true;
    return result;
}

Success WriteResultTableReset() {
    const SelfTestTable reset = EmptyResultTable();
    const Success first = WriteAdapterMemory(kResultTableFirst, reset.data(), kSelfTestHalf);
    LogIfFailed(first, FailedStep(Step::ResetResultTable, 0));
    // Tried even after the first half failed, so each failing half gets its own log line; the
    // result is Done only when both were good.
    const Success second =
        WriteAdapterMemory(kResultTableSecond, reset.data() + kSelfTestHalf, kSelfTestHalf);
    LogIfFailed(second, FailedStep(Step::ResetResultTable, 1));
    return IsGood(first) && IsGood(second) ? Success::Done : Success::Failed;
}

Success WriteCommandTable(const SelfTestTable& table) {
    // An adapter removed or arriving between the halves ends the write: the second half would go to an
    // adapter that never took the first.
    const DeviceOperation writing;
    if (!IsGood(WriteAdapterMemory(kCommandTableFirst, table.data(), kSelfTestHalf)))
        return Success::Failed;
    return WriteAdapterMemory(kCommandTableSecond, table.data() + kSelfTestHalf, kSelfTestHalf);
}

ScsiStatus ReadTableHalf(uint16_t address, uint8_t* half) {
    // Callers provide 512 bytes. ParseResultTable reuses one buffer for three reads, so clearing
    // it keeps bytes of the previous table out of a transfer that delivers less.
    std::memset(half, 0, kSelfTestHalf);
    return SendCdbBuffered(AdapterMemoryBlock(kAccessRead, address, kSelfTestHalf), half, kSelfTestHalf,
                           kDataIn);
}

QStringList ParseResultTable(const SelfTestDefinition& def, const QString& xmlPathText) {
    // The three reads are one report: an adapter removed or arriving between them ends it, as the
    // later tables would be another adapter's (one just powered up holds zeros, which read as a pass).
    const DeviceOperation reading;
    QStringList lines;
    const QString accessError = "Table Acess Error!";
    std::array<uint8_t, kSelfTestHalf> half{};
    if (!IsGood(ReadTableHalf(kCommandTableSecond, half.data())))
        return {accessError};
    // The name sits at 960 in the table and so at 448 in the second half. A name without a zero
    // byte within its 48 bytes counts as absent.
    const uint8_t* stored = half.data() + (kTableFileNameOffset - kSelfTestHalf);
    const uint8_t* end = std::find(stored, stored + kTableFileNameSize, uint8_t{0});
    const QString storedName = end == stored + kTableFileNameSize
                                   ? QString()
                                   : QString::fromLocal8Bit(reinterpret_cast<const char*>(stored),
                                                            static_cast<qsizetype>(end - stored));
    if (storedName.isEmpty() || storedName.trimmed() != DefinitionFileName(xmlPathText))
        return {"XML File Name Not Match Or Not Exist In Command Table!"};

    if (!IsGood(ReadTableHalf(kCommandTableFirst, half.data())))
        return {accessError};
    const int sites = half[15] == 0x0F ? 4 : 8;
    if (!IsGood(ReadTableHalf(kResultTableFirst, half.data())))
        return {accessError};
    for (int s = 0; s < sites; ++s) {
        // Eight sites of 32 bytes from offset 16 end at 271, so the first half of the result table
        // is enough.
        const uint8_t* site = half.data() + 16 + 32 * s;
        // Bytes are widened to unsigned first, so a top byte of 0x80 or more is not shifted into
        // the sign of an int; 00 00 01 02 gives 258.
        const int32_t cycle = static_cast<int32_t>((uint32_t{site[0]} << 24) | (uint32_t{site[1]} << 16) |
                                                   (uint32_t{site[2]} << 8) | site[3]);
        if (cycle == 0)
            continue;
        const int m = site[4];
        const int code = site[5];
        // The adapter's item number indexes the loaded items; one it does not name is shown as unknown.
        if (m < 1 || m > def.count) {
            lines << QString("Site:%1, Cycle:%2, Command:?(%3)").arg(s + 1).arg(cycle).arg(code);
            lines << "Field(s):";
            continue;
        }
        const SELFTEST_COMMAND& item = def.commands[static_cast<size_t>(m - 1)];
        lines << QString("Site:%1, Cycle:%2, Command:%3(%4)")
                     .arg(s + 1)
                     .arg(cycle)
                     .arg(item.ItemName)
                     .arg(code);
        LogLine(QString("Cnt==>>%1").arg(item.ReturnGroupWidth));
        QStringList pieces;
        const int width = std::min<int>(item.ReturnGroupWidth, kSelfTestMaxFields);
        for (int j = 0; j < width; ++j) {
            // Results carry only values, matched by position to the item's fields; the pair in
            // brackets is the high and low limit from the definition.
            const FIELD_GROUP& field = item.fields[static_cast<size_t>(j)];
            pieces << QString("%1(%2~%3):%4")
                          .arg(field.mnemonic, field.DataHighSpec, field.DataLowSpec)
                          .arg(Be16(site + 6 + 2 * j));
        }
        lines << "Field(s):" + pieces.join(",");
    }
    if (lines.isEmpty())
        lines << "All Pass Or No Test Result!";
    return lines;
}

TableDump ReadTableForDump(int choice) {
    // An adapter removed or arriving between the halves ends the dump.
    const DeviceOperation reading;
    TableDump dump;
    if (choice != 0 && choice != 1)
        return dump;
    const uint16_t first = choice == 0 ? kCommandTableFirst : kResultTableFirst;
    const uint16_t second = choice == 0 ? kCommandTableSecond : kResultTableSecond;
    dump.status = ReadTableHalf(first, dump.table.data());
    if (!IsGood(dump.status))
        return dump;
    // Counts what the caller may use: if the second read fails this stays 1, and the first 512
    // bytes can still be shown.
    dump.halvesRead = 1;
    dump.status = ReadTableHalf(second, dump.table.data() + kSelfTestHalf);
    if (IsGood(dump.status))
        dump.halvesRead = 2;
    return dump;
}

QString TableCharText(uint8_t byte) {
    return byte >= 33 && byte <= 127 ? QString(QChar(byte)) : QString(".");
}
