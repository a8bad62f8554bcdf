#pragma once

#include "parameters/setting_file.h"

#include <QString>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QTabWidget;
class QWidget;

// The setting-file controls of "Load Parameters" and the IC OTP page's file checksum.
struct SettingFileControls {
    QWidget* window = nullptr; // held from painting while a file loads
    QTabWidget* SheetControl = nullptr;
    QWidget* gb_load_parameters = nullptr; // optional
    QAbstractButton* btn_from_setting_file = nullptr;
    QCheckBox* chkbox_use_last_dir = nullptr; // optional
    QLineEdit* tntedit_setting_file_name = nullptr;
    QLineEdit* edit_file_cs = nullptr;
};
SettingFileControls BindSettingFileControls(QWidget* root);
// The live window's controls; empty while there is no window.
SettingFileControls& SettingFilePage();

// What a setting file asks of the tuning pages, filled by the program's wiring.
struct SettingFileHooks {
    // The settings the Speed Curve, Output PWM and Motion Control pages show now.
    std::function<SettingPageValues()> pageValues;
    // A loaded file's Speed Curve settings shown on its page.
    std::function<void(const LoadedSpeedCurve&)> showSpeedCurve;
    // A loaded file's waveform ratio shown on Output PWM and its lead angles on Motion Control.
    std::function<void(const LoadedMotion&)> showPwmMotion;
    // Motion Control's automatic lead-angle edits emptied before the groups are read back.
    std::function<void()> clearAutoLeadAngleEdits;
    // The Speed Curve page's point buttons and rows for the file just loaded.
    std::function<void()> updateSpeedPointButtons;
};
SettingFileHooks& SettingFileHookSet();

// The open and save dialogs of setting files; the empty text when cancelled (or, for the save dialog,
// when the user declines to overwrite an existing file, which is never deleted up front).
QString AskSettingFileToOpen(const SettingFileControls& c = SettingFilePage());
QString AskSettingFileToSave(const SettingFileControls& c = SettingFilePage());

// The page settings a setting file carries, as the tuning pages show them now.
SettingPageValues CollectSettingPageValues();
// Saves the source column with the tuning pages' settings and shows the new sum in the checksum edit.
SettingFileSave SaveSettingFileFromWindow(const QString& path, int sourceColumn, QLineEdit* edit_file_cs);

// The "Setting File" button of "Load Parameters".
void btn_from_setting_fileClick(const SettingFileControls& c);
void ConnectSettingFile(const SettingFileControls& c);
