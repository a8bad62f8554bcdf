#pragma once

#include "config/config_state.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// The main-window controls that the option reading sets; the window implements them, tests record them.
class OptionFlagControls {
public:
    virtual ~OptionFlagControls() = default;
    // Empties the two LCM text memos and shows or hides the LCM display controls by the flag.
    virtual void ApplyLcmDisplay(uint8_t lcmFlag) = 0;
    // Removes "AP Buffer Check" from the page popup menu while that menu still holds its four entries.
    virtual void RemoveApBufferCheckEntry() = 0;
    virtual void SetTesterTargetVisible(bool visible) = 0;
    virtual void SetUseLastFolderChecked(bool checked) = 0;
};

// What the option reading is told about the program it runs in.
struct OptionReadSources {
    uint8_t adapterKind = 0; // the adapter found at start-up: the self-test pages need the Lite one
    QString exeFolder;       // the folder the debug log is named in
};

// Where the option reading stores each key as it reads it.
struct OptionReadTargets {
    ConfigState& options;
    uint8_t& debugLogEnabled;
    QString& debugLogFileName;
};

// Reads the option keys in their fixed order into the targets. A value that is no number throws
// ConversionError at its key: the targets and controls of the earlier keys keep what they received.
void ReadIniSettingsFrom(QStringList& iniText, OptionFlagControls& controls, const OptionReadSources& sources,
                         const OptionReadTargets& targets);

// Writes "USE_LAST_FOLDER" (0 or 1) into the INI file at iniPath at once; false when the file could not
// be read or written, which is logged and shown.
bool UpdateUseLastFolder(const QString& iniPath, uint8_t value);
