#pragma once

#include "chip/chip_probes.h"
#include "config/waveform_presets.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct BaseState;
struct DefinitionsState;
struct ModelState;

// What the identification changes in the layers above the chip operations.
struct IdentificationHooks {
    // Clears the session flags (ResetSessionFlags): before each slot is tried and after a failed scan.
    std::function<void()> resetSessionFlags;
    // The read-protect probe's answer (IcReadProtected) for a chip whose part number reads 0.
    std::function<void(uint8_t)> setIcReadProtected;
};

struct IdentificationResult {
    uint8_t state = 0; // the chip check state 0..12 (ModelCheckText gives its text)
    // States 10 and 11 put the IC information grid model back to its empty form; its view follows.
    bool icInfoViewReset = false;
    // Set when the presets were read again (a model change): the items the waveform menu shows from now
    // on, none after state 12.
    std::optional<std::vector<WaveformMenuItem>> waveformMenu;
    // Set when a slot text that is no number or an unreadable INI file ended the identification (state
    // 7): what the user is told.
    std::optional<QString> error;
};

// The settings the identification follows; none of them changes while it runs.
struct IdentificationSettings {
    ChipProbeSettings probes;
    QString iniFilePath; // the INI file whose [MODEL] slots are tried
    QString exeFolder;   // the program folder, with a trailing separator: the model files are in its XML/
};
IdentificationSettings IdentificationSettingsOf(const ConfigState& config, const DeviceState& device,
                                                const ChipState& chip, const BaseState& base);

// The state the identification updates in place.
struct IdentificationState {
    ModelState& model; // the identity read from the chip, the model's files and signature
    // The model info texts, the value texts and the feedback-mode reload flag: the DEF and REG readers
    // called meanwhile read and write the same struct.
    DefinitionsState& definitions;
    QString& modelSignature; // the signature of the model last taken; a different one is a model change
    uint8_t& icChanged;      // 1 when the model taken differs from the one before
    WaveformPresetTable& waveformTable;
    StringGridModel& icInfo; // the IC information grid, put back to its empty form on a checksum error
};
IdentificationState IdentificationStateOf(ConfigState& config, ChipState& chip,
                                          DefinitionsState& definitions);

// Tries the installed models in slot order against the connected chip and loads the first that matches
// into the model state (the model, the model info texts, the element records and pools). The window lock,
// the grid and menu widgets and the error box are the caller's.
IdentificationResult RunModelIdentification(const IdentificationSettings& settings,
                                            const IdentificationState& state,
                                            const IdentificationHooks& hooks);

// Puts the IC information grid model back to its empty form (two columns of 14 rows) and empties and
// hides the IC-information combo boxes, after a model file's checksum did not match.
void ResetIcInfoView(StringGridModel& icInfo);
