/*
 * Reads a production set from its setting file, checks its data against the file's own checksum,
 * shows it in a grid and holds it against the models of the INI file. Loading runs from the text
 * file into a ProductionSet and from there into the grid, and the returned code selects the lines
 * of the load log. The adapter check works apart from that path: it reads the set's header again
 * from the file and needs no loaded set.
 */
#include "parameters/production_set.h"

#include "base/message_pump.h"
#include "base/outside_file.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "config/ini_store.h"
#include "config/model_catalogue.h"
#include "definitions/string_grid_model.h"
#include "parameters/setting_text.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {
constexpr int kGridSpareRows = 5;

// Numbers are padded to two digits, so "ADDRESS" and 7 give "ADDRESS07".
QString Key(const char* name, int n) {
    return QString::asprintf("%s%02d", name, n);
}
} // namespace

ProductionSet ReadProductionSet(const QString& path) {
    OutsideFileRead refusal;
    const SettingText text = SettingText::Read(path, &refusal);
    if (!refusal.ok()) {
        LogLine("Load Production Set Fail: " + path);
        ThrowIfRefused(refusal);
    }
    ProductionSet set;
    set.releaseVersion = text.Value(QString(), "ReleaseVersion");
    set.partNum = text.Value(QString(), "PartNum");
    set.icNum = text.Value(QString(), "ICNum");
    set.chipVersion = text.Value(QString(), "ChipVersion");
    set.icCode = text.Value(QString(), "ICCode");
    set.releaseDate = text.Value(QString(), "ReleaseDate");
    set.checksum = text.Value("ICOTP", "CS");
    if (set.checksum.isEmpty())
        ThrowIfRefused(ContentRefusal(path, "no checksum (CS) in [ICOTP]: not a setting file."));
    // Entries run from 0 to the limit less one, so a text under the limit's own number means the
    // set is too long. It is refused here because the loop below would stop at the limit and drop
    // the rest unnoticed.
    if (!text.Value("ICOTP", Key("ADDRESS", kMaxProductionSetEntries)).isEmpty())
        ThrowIfRefused(ContentRefusal(path,
                                      QString("more than %1 ADDRESS entries.").arg(kMaxProductionSetEntries),
                                      text.Line("ICOTP", Key("ADDRESS", kMaxProductionSetEntries))));
    // A text that is no number becomes a refusal of the file that carries the line of its key.
    const auto number = [&](const QString& value, const QString& key) {
        try {
            return StrToInt(value);
        } catch (const ConversionError& e) {
            ThrowIfRefused(ContentRefusal(path, QString::fromStdString(e.what()), text.Line("ICOTP", key)));
        }
        return 0;
    };
    const int32_t checksum = number(set.checksum, "CS");
    // The first empty ADDRESS or DATA ends the set, so later entries after a gap are not read.
    // When ADDRESS01 has no DATA01, addresses holds two texts and data one; code that walks both
    // lists must check the length of data.
    for (int n = 0; n < kMaxProductionSetEntries; ++n) {
        const QString address = text.Value("ICOTP", Key("ADDRESS", n));
        if (address.isEmpty())
            break;
        set.addresses << address;
        const QString data = text.Value("ICOTP", Key("DATA", n));
        if (data.isEmpty())
            break;
        set.data << data;
        // The sum wraps at 16 bits: 65535 plus a data value of 2 gives 1.
        set.sum = static_cast<uint16_t>(set.sum + number(data, Key("DATA", n)));
    }
    set.checksumMatches = checksum == set.sum;
    return set;
}

// Row 0 is left alone, and the old rows are emptied first so that a shorter set leaves nothing of
// a longer one. A set with a wrong checksum is still shown; only the return value 1 tells of it.
uint8_t ShowProductionSet(const ProductionSet& set, StringGridModel& grid) {
    for (int row = 1; row < grid.RowCount(); ++row) {
        grid.SetCell(0, row, QString());
        grid.SetCell(1, row, QString());
    }
    const int rows = int(set.addresses.size());
    // The grid grows but never shrinks: 10 addresses need 1 + 10 + 5 = 16 rows.
    if (grid.RowCount() < rows + 1 + kGridSpareRows)
        grid.SetRowCount(rows + 1 + kGridSpareRows);
    for (int n = 0; n < rows; ++n) {
        grid.SetCell(0, n + 1, set.addresses[n]);
        if (n < set.data.size())
            grid.SetCell(1, n + 1, set.data[n]);
    }
    return set.checksumMatches ? 0 : 1;
}

// The file is read into a local set first, so a read that throws leaves the caller's set and grid
// as they were.
uint8_t LoadProductionSet(const QString& path, ProductionSet& set, StringGridModel& grid) {
    ProductionSet read = ReadProductionSet(path);
    set = std::move(read);
    return ShowProductionSet(set, grid);
}

std::vector<ProductionLogEntry> SetLoadLog(bool completed, uint8_t result) {
    std::vector<ProductionLogEntry> log;
    log.push_back({ProductionLogEntry::Kind::Clear, LogMeaning::Info, QString(), true, 0});
    log.push_back(
        {ProductionLogEntry::Kind::Line, LogMeaning::Info, "Load Data From Setting File...", true, 0});
    // The outcome is appended to the "Load Data" line. A load that did not complete adds none,
    // whatever its result code.
    if (completed && result == 0)
        log.push_back({ProductionLogEntry::Kind::Line, LogMeaning::Value, "Done", false, 0});
    else if (completed)
        log.push_back(
            {ProductionLogEntry::Kind::Line, LogMeaning::Fail, "Setting File Checksum NG.", false, 0});
    return log;
}

bool CheckSetForAdapter(const QString& setPath, const QString& iniPath,
                        std::array<QString, 5>& modelChipVersions, QString* found) {
    const auto say = [found](const QString& text) {
        if (found)
            *found = text;
        return false;
    };
    if (setPath.isEmpty())
        return say("No production set is loaded.");
    const SettingText header = SettingText::Read(setPath);
    QString icNum = header.Value(QString(), "ICNum");
    // Each key is read only when the one before it had a text, so the message names the first one
    // missing.
    QString chipVersion = icNum.isEmpty() ? QString() : header.Value(QString(), "ChipVersion");
    QString icCode = chipVersion.isEmpty() ? QString() : header.Value(QString(), "ICCode");
    if (icCode.isEmpty()) {
        const char* key = icNum.isEmpty() ? "ICNum" : chipVersion.isEmpty() ? "ChipVersion" : "ICCode";
        return say(ContentRefusal(setPath, QString("no %1 in its header.").arg(key)).message);
    }
    // Built before the loop, which may clear these three texts.
    const QString setIdentity =
        QString("Set Part Number %1, IC Code %2, Chip Version %3").arg(icNum, icCode, chipVersion);
    // The chip versions of the first model with the set's part number and IC code.
    std::optional<QString> refusedBy;

    QStringList ini = LoadIniText(iniPath);
    std::array<QString, 5>& versions = modelChipVersions;
    for (int slot = 0; slot < kModelSlots; ++slot) {
        PumpMessages();
        const QString partNumber = IniLookup(ini, 0, "MODEL", Key("PART_NUM", slot), QString());
        const QString slotVersions = IniLookup(ini, 0, "MODEL", Key("CHIP_VER", slot), QString());
        LogLine("strChipVer====>>>>" + slotVersions);
        const QString slotCode = IniLookup(ini, 0, "MODEL", Key("IC_CODE", slot), QString());
        if (partNumber != icNum || slotCode != icCode)
            continue;
        // Each character of CHIP_VER is one version, and missing places become "00": "12" gives
        // "1", "2", "00", "00", "00". The caller's array is overwritten even when the set is then
        // refused.
        for (int j = 0; j < 5; ++j)
            versions[size_t(j)] = j < slotVersions.size() ? QString(slotVersions[j]) : QString("00");
        // Without the test for an empty text, a model with no versions would accept a set of
        // version "00" through the filler.
        if (!slotVersions.isEmpty() &&
            std::find(versions.begin(), versions.end(), chipVersion) != versions.end())
            return true;
        if (!refusedBy)
            refusedBy = slotVersions;
        // A set that names a known part and code with another chip version fits no later slot either.
        icNum.clear();
        chipVersion.clear();
        icCode.clear();
    }
    if (!refusedBy)
        return say(setIdentity + ": no INI model has this part number and IC code.");
    QStringList taken;
    for (const QChar c : *refusedBy)
        taken << QString(c);
    return say(setIdentity + QString(": its INI model takes chip versions %1 only.")
                                 .arg(taken.isEmpty() ? QString("(none)") : taken.join(", ")));
}
