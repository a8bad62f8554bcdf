#pragma once

#include "base/dialog_service.h"
#include "config/waveform_presets.h"
#include "parameters/def_default_writers.h"

struct BaseState;
struct ChipState;
struct ConfigState;
struct DefinitionsState;
struct DeviceState;
struct ParametersState;

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// The window steps Read IC Info takes on its way, in the order it takes them. The engine decides them;
// the form applies each at once, since later chip steps depend on the pages they build.
enum class ReadIcInfoStep : uint8_t {
    StopJobs,             // the background jobs stopped, waiting for the ticker to rest
    ClearJobs,            // the job mask emptied, without waiting
    StartPromptBlink,     // the "In Process" prompt blinks
    DisableControls,      // the Read IC Info button and the page control
    EnableControls,       //
    ShowTransPopup,       // the "In Process" popup with "Read IC Info"
    HideTransPopup,       //
    HoldUpdates,          // the main window's updates held back
    ReleaseUpdates,       //
    PumpEvents,           // the window may paint once (updates are released first when held)
    UnlockSpeedPoints,    // the Speed Curve point edits take input again
    ForgetUnsentCurve,    // the Speed Curve counts as sent
    LayoutOtpPage,        // the IC OTP page laid out for the model
    RebuildPages,         // the window at its minimum size, the tuning pages laid out anew, the grid cleared
    LcmDisplayChanged,    // the display-line combo box's handler
    LayoutPwmPage,        // the Output PWM page laid out after its combo boxes were filled
    ShowProductionPage,   //
    SetUpIcInfoGrid,      // the IC information grid in its empty form
    ShowIcInfoRows,       // the IC information grid shows what was read
    ShowModelTabs,        // the tabs of a loaded model, the IC OTP page current
    ApplySheetFlags,      // the tabs the INI file switches
    ShowSelfTestTab,      // Self Test only on the Lite adapter and when the INI file enables it
    ClearIcView,          // the grid, the IC information and its combo boxes emptied
    ShowOtpTabOnly,       //
    ClearTesterMessage,   //
    TesterPowerOff,       // "Turn Power Off!" shown, the power button reads "Power On"
    ShowTesterEndMessage, // the tester board's message at the end
    ApBufferCaptions,     // the load and burn captions name the AP Buffer
    FillApBufferView,     // the AP buffer window shows the buffer
    BuildWaveformMenu,    //
    FinishCaptions,       // "Duty Mode" on the duty button, the last-folder box enabled
};

// What the engine asks of the window and of the layers above parameters while it runs.
struct ReadIcInfoWindow {
    std::function<void(ReadIcInfoStep)> apply;
    // The speed-control mode combo box set to the mode and the Speed Curve axes following it.
    std::function<void(int)> showSpeedControlMode;
    // The model identification with its own window lock and error box; the chip check state 0..12. The
    // argument: the tester board answered earlier in the run.
    std::function<uint8_t(bool)> identifyModel;
    std::function<bool()> productionPageActive;
    // Shows the AP buffer window and returns once it has closed; the choice is in ApBufferModelIndex.
    std::function<void()> waitForApModelChoice;
    std::function<QString()> checksumCaption;
    std::function<double()> waveformRatio;
    std::function<NormalDefaultsHooks()> defaultsHooks;
    std::function<void()> resetSessionFlags;
};

// The box an end that gives up shows once the window, the popup and the session are given back; an AP
// Buffer Mode model that cannot be loaded ends the program after its box.
struct ReadIcInfoBox {
    DialogIcon icon = DialogIcon::Warning;
    QString text;
    bool terminate = false;
    bool namesFailedSteps = false; // the steps that failed follow the text, one line each
};

// The tabs Read IC Info left shown.
enum class ReadIcInfoTabs : uint8_t { Unchanged, OtpOnly, ModelTabs, ProductionPage };

struct ReadIcInfoOutcome {
    std::optional<ReadIcInfoBox> box;
    ReadIcInfoTabs tabs = ReadIcInfoTabs::Unchanged;
    bool pagesRebuilt = false; // the model changed: its pages were laid out anew
    bool apBufferMode = false; // the AP Buffer road loaded a model without a chip
    bool completed = false;    // the model is loaded and its defaults were written
};

// The INI settings Read IC Info follows; none of them changes while it runs.
struct ReadIcInfoSettings {
    bool productionMode = false; // PRODUCTION_MODE
    bool apBufferCheck = false;  // AP_BUFFER_CHECK: no chip offers AP Buffer Mode
    QString iniFilePath;         // the INI file whose model list the AP Buffer road reads
    QString exeFolder; // the program folder, with a trailing separator: the model files are in its XML/
    bool bypassDisableWriteOnly = false; // BYPASS_DISABLE_WRITE_ONLY
};
ReadIcInfoSettings ReadIcInfoSettingsOf(const ConfigState& config, const BaseState& base);

// The state Read IC Info updates. The chip and device layers it calls share it while it runs (they
// read the busy flag, AP Buffer Mode and the model), so it is changed in place, not returned.
struct ReadIcInfoState {
    QString& modelSignature; // the identity of the chip last read; empty makes the next run identify afresh
    uint8_t& icChanged;      // 1 when the chip differs from the one last read
    DeviceState& device;     // AP Buffer Mode and its model; the adapter read only
    ChipState& chip;         // the model and the IC information grid
    ParametersState& parameters;   // the busy flags, the OTP address limit, the IC information combo rows
    DefinitionsState& definitions; // the image grid and the groups to refresh
    WaveformPresetTable& waveformTable; // read again when the AP Buffer road loads a model
};

// The connect action: finds the chip, loads its model, rebuilds the pages, reads the IC information,
// writes the DEF defaults and takes the chip's state as the reference for later edits. Without a chip
// and with AP_BUFFER_CHECK 1 it asks (through the dialog service) whether to work on a model without
// one. The same chip found again asks whether to reload, outside the production page.
ReadIcInfoOutcome RunReadIcInfo(const ReadIcInfoWindow& window, const ReadIcInfoSettings& settings,
                                const ReadIcInfoState& state);
