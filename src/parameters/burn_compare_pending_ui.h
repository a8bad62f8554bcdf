#pragma once

#include "base/status.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class StringGridModel;

// The writers Burn hands a copy to whose own work has not landed yet. Each does nothing and reports a
// failure (the save dialog reports a cancel), so that Burn never claims a copy it did not write.

// The save dialog of a setting file; the chosen path, empty when cancelled.
QString AskSettingFileToSave();
// Writes the copy in the source column into a setting file; 1 on success.
uint8_t SaveSettingFile(const QString& path, uint8_t sourceCode);
// Writes the copy in the source column into a pattern header; 1 on success.
uint8_t ExportPatternHeader(const QString& path, const StringGridModel& grid, uint8_t sourceCode);
// Writes the copy in the source column, the display lines and the setting-file name into the Quadrel's
// set table; checksumText gets the table's checksum text.
Success WriteAdapterSetTable(const StringGridModel& grid, uint8_t sourceCode, const QStringList& lcmLines,
                             const QString& settingFileName, QString& checksumText);
