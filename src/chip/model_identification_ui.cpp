#include "chip/model_identification_ui.h"

#include "app/forms_ui.h"
#include "app/identification_hooks.h"
#include "app/main_window_form.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/scope_guards.h"
#include "config/waveform_menu_ui.h"
#include "parameters/ic_info_grid_ui.h"

uint8_t IdentifyModel() {
    IdentificationResult result;
    {
        // The model's pages are rebuilt with window updates held back, released on every way out.
        WindowUpdateLock lock(Forms().iStart);
        result = RunModelIdentification(ProgramIdentificationHooks());
        if (result.icInfoViewReset)
            SetUpIcInfoGrid();
        if (result.waveformMenu)
            ShowWaveformMenu(*result.waveformMenu);
    }
    if (result.error)
        ShowError(MessageTexts().error, *result.error);
    return result.state;
}
