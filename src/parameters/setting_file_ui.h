#pragma once

#include "parameters/setting_file.h"

#include <QString>

class TiStart;

// The open and save dialogs of setting files; the empty text when cancelled (or, for the save dialog,
// when the user declines to overwrite an existing file, which is never deleted up front).
QString AskSettingFileToOpen();
QString AskSettingFileToSave();

// The page settings a setting file carries, as the window shows them now.
SettingPageValues CollectSettingPageValues(TiStart* window);
// Saves the source column with the window's page settings and shows the new sum in edit_file_cs.
SettingFileSave SaveSettingFileFromWindow(TiStart* window, const QString& path, int sourceColumn);

// The "Setting File" button of "Load Parameters".
void btn_from_setting_fileClick(TiStart* window);
void ConnectSettingFile(TiStart* window);
