/*
 * Builds the four display lines from a setting file's header, its name and a checksum text.
 * ReadLcmHeader does the file access and ComposeLcmLines only joins text, so a header read once
 * can be composed again with a new checksum.
 */
#include "parameters/lcm_lines.h"

#include "base/program_log.h"
#include "parameters/setting_text.h"

#include <QFileInfo>
#include <QStringList>

namespace {
constexpr int kLcmWidth = 16;
constexpr int kPartNameWidth = 6;
} // namespace

LcmLineSet ComposeLcmLines(const QString& partNum, const QString& releaseDate, const QString& fileCsText,
                           const QString& fileName) {
    // With "AB12" the part name becomes "AB12  ", so the checksum text starts at the eleventh
    // character whatever the part number's length. Six characters of checksum fill the 16; only
    // the file name is cut.
    const QString partName = partNum.left(kPartNameWidth).leftJustified(kPartNameWidth, ' ');
    return {
        partName + " " + "   " + fileCsText,
        releaseDate + " PPP-FFF",
        fileCsText + " PPPPP-FFF",
        fileName.left(kLcmWidth),
    };
}

LcmHeader ReadLcmHeader(const QString& settingFilePath) {
    OutsideFileRead refusal;
    const SettingText text = SettingText::Read(settingFilePath, &refusal);
    if (!refusal.ok())
        LogLine("Read LCM lines: " + refusal.message);
    // The header sits above the first section; its keys start their lines.
    return {text.Value(QString(), "PartNum"), text.Value(QString(), "ReleaseDate")};
}

LcmLineSet LcmLinesFromHeader(const LcmHeader& header, const QString& settingFilePath,
                              const QString& fileCsText) {
    return ComposeLcmLines(header.partNum, header.releaseDate, fileCsText,
                           QFileInfo(settingFilePath).fileName());
}

QStringList LcmPairLines(const LcmLineSet& lines, int pairIndex) {
    if (pairIndex == 0)
        return {lines[0], lines[1]};
    return {lines[2], lines[3]};
}
