#include "parameters/lcm_lines.h"

#include "parameters/setting_text_buffer.h"

#include <QFileInfo>
#include <QStringList>

namespace {
constexpr int kLcmWidth = 16;
constexpr int kPartNameWidth = 6;
} // namespace

LcmLineSet ComposeLcmLines(const QString& partNum, const QString& releaseDate, const QString& fileCsText,
                           const QString& fileName) {
    const QString partName = partNum.left(kPartNameWidth).leftJustified(kPartNameWidth, ' ');
    return {
        partName + " " + "   " + fileCsText,
        releaseDate + " PPP-FFF",
        fileCsText + " PPPPP-FFF",
        fileName.left(kLcmWidth),
    };
}

LcmLineSet LcmLinesFromTextBuffer(const QString& settingFilePath, const QString& fileCsText) {
    // The header sits above the first section; its keys start their lines.
    const QString partNum = SettingKeyLookup(QString(), "PartNum");
    const QString releaseDate = SettingKeyLookup(QString(), "ReleaseDate");
    return ComposeLcmLines(partNum, releaseDate, fileCsText, QFileInfo(settingFilePath).fileName());
}

QStringList LcmPairLines(const LcmLineSet& lines, int pairIndex) {
    if (pairIndex == 0)
        return {lines[0], lines[1]};
    return {lines[2], lines[3]};
}
