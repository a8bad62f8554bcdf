/*
 * Runs the model identification for the main window and applies its result there. The hooks must
 * be filled before the first call. The run updates the program state in place, and its result then
 * drives the grid reset, the waveform menu and, last, the error box.
 */
#include "chip/model_identification_ui.h"

#include "base/base_state.h"
#include "base/design_table_ui.h"
#include "base/dialog_service.h"
#include "base/main_frame_ui.h"
#include "base/message_texts.h"
#include "base/scope_guards.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "config/waveform_menu_ui.h"
#include "definitions/definitions_state.h"
#include "device/device_state.h"

#include <QWidget>

ModelIdentificationFormHooks& ModelIdentificationHookSet() {
    static ModelIdentificationFormHooks hooks;
    return hooks;
}

uint8_t IdentifyModel(bool testerBoardSeen) {
    const ModelIdentificationFormHooks& hooks = ModelIdentificationHookSet();
    // Calling an empty std::function throws, so all three are checked before the run starts.
    if (!hooks.identification.resetSessionFlags || !hooks.identification.setIcReadProtected ||
        !hooks.resetIcInfoGrid) {
        ReportMissingControl(Frame().window, "identification", "hook");
        return 0;
    }
    IdentificationResult result;
    {
        // The model's pages are rebuilt with window updates held back, released on every way out.
        WindowUpdateLock lock(Frame().window);
        IdentificationSettings settings = IdentificationSettingsOf(Config(), Device(), Chip(), Base());
        settings.probes.testerBoardSeen = testerBoardSeen;
        result = RunModelIdentification(settings, IdentificationStateOf(Config(), Chip(), Definitions()),
                                        hooks.identification);
        if (result.icInfoViewReset)
            hooks.resetIcInfoGrid();
        // An empty list still counts as set and empties the menu; without a value the menu stays
        // as it is.
        if (result.waveformMenu)
            ShowWaveformMenu(*result.waveformMenu);
    }
    // Shown after the lock's scope ends, so the window can repaint behind the box.
    if (result.error)
        ShowError(MessageTexts().error, *result.error);
    return result.state;
}
