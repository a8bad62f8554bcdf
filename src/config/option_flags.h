#pragma once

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

// Reads the option keys in their fixed order into Config(). A value that is no number throws
// ConversionError at its key: the flags and controls of the earlier keys keep what they received.
// adapterKind is the kind of the adapter found at start-up (the self-test pages need the Lite one).
void ReadIniSettingsFrom(QStringList& iniText, OptionFlagControls& controls, uint8_t adapterKind);

// Writes "USE_LAST_FOLDER" (0 or 1) into the INI file at once; false when the file could not be read
// or written, which is logged and shown.
bool UpdateUseLastFolder(uint8_t value);
