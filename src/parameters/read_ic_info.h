#pragma once

#include "config/waveform_presets.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

struct DefinitionsState;
struct ModelState;

// The error text of a failed model check. For a chip version (6) or IC code (9) that differs, the
// chip's own identity follows on a new line: "(PPPPPPVVCC)", the part number in six decimal digits (0 when
// the chip gave none) and the chip version and IC code in two each, converted from the hexadecimal texts
// read from the chip.
QString ModelCheckErrorText(uint8_t state, const QString& text, std::optional<uint16_t> partNumber,
                            const QString& chipVersionHex, const QString& icCodeHex);

// How loading a model for AP Buffer Mode ended. Every end but Loaded stops the program after its box.
enum class ApModelLoadEnd : uint8_t { Loaded, FilesMissing, DefChecksum, RegChecksum, DefLoadFailed };

// The state loading a model for AP Buffer Mode updates in place.
struct ApModelLoadState {
    ModelState& model; // the model's files, chip versions and signature
    // The value texts, the groups to refresh, the feedback-mode reload flag and the model info texts: the
    // DEF and REG readers and the combo fill called meanwhile use the same struct.
    DefinitionsState& definitions;
    uint8_t& icChanged; // set to 1: a model loaded without a chip always counts as a change
    WaveformPresetTable& waveformTable;
};

// Loads [MODEL] slot `slot` of the decoded INI text for AP Buffer Mode, without a chip: the element
// records and pools emptied, the slot's files (in exeFolder's XML/) checked against their INI checksums,
// the DEF read for the OTP page and then whole, the combo boxes filled, the model state and signature
// set, and the waveform presets read again (a bad preset throws ConversionError). resetSessionFlags
// clears the session flags.
ApModelLoadEnd LoadApBufferModel(int slot, QStringList& iniText, const QString& exeFolder,
                                 const ApModelLoadState& state,
                                 const std::function<void()>& resetSessionFlags);
