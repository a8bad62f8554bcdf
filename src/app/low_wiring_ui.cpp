/*
 * Connects the config, device and chip folders to the main window through program-wide hook sets
 * and control bindings. UnwireLowForms empties the two bindings but not the hooks, so hooks that
 * need a form ask Forms() when they run.
 */
#include "app/low_wiring_ui.h"

#include "app/forms_ui.h"
#include "app/identification_hooks.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "chip/model_identification_ui.h"
#include "config/language_ui.h"
#include "config/options_editor_form.h"
#include "config/options_gate_ui.h"
#include "config/waveform_menu_ui.h"
#include "definitions/tab_sets_ui.h"
#include "device/adapter_controls_form.h"
#include "device/ap_buffer_form.h"
#include "parameters/ic_info_grid_ui.h"
#include "parameters/init_sw_tools_ui.h"
#include "parameters/production_page_ui.h"
#include "tuning/pwm_page_ui.h"

void WireConfigForms(TiStart* window) {
    // The windows built so far: one built later gets its texts when it is built.
    LanguageHookSet().forms = [] {
        const FormSet& f = Forms();
        // Entries can be null, as Built() returns null for an unopened window. Listing a deferred
        // form bare would convert it to a pointer and thereby build it.
        return QList<QWidget*>{
            f.iStart,      f.iAPBuffer.Built(), f.ini_options.Built(), f.iRealMonitor.Built(),
            f.iSelectPage, f.iAdrInfo};
    };
    WaveformMenuHookSet().presetChosen = [](QAction* item) { waveformClick(item); };
    OptionsGatePage() = BindOptionsGateControls(window);
    // Takes the binding stored just above, so the two lines keep this order.
    ConnectOptionsGates(OptionsGatePage());
}

void WireDeviceForms(TiStart* window) {
    AdapterControlHooks& hooks = AdapterControlHookSet();
    hooks.checkOtpBlank = [] {
        // iStart begins as null; until it is set, a blank check does nothing.
        if (Forms().iStart)
            InitSwTools::btn_check_otp_blankClick();
    };
    hooks.showFlashTabOnly = ShowFlashTabOnly;
    hooks.productionLogLine = [](const QString& text, Qt::GlobalColor colour, int size, bool newLine) {
        ProductionLogLine(1, text, colour, size, newLine ? 1 : 0);
    };
    // The logo and the OTP sheet must already exist on the window.
    AdapterControlsPage() = BuildAdapterControls(window, window->img_logo, window->Sheet(TiStart::kSheetOtp));
}

void WireChipForms(TiStart* window) {
    ModelIdentificationHookSet() = {ProgramIdentificationHooks(), SetUpIcInfoGrid};
}

// Runs from ~TiStart, while the child controls still exist, so neither binding is left pointing at
// deleted ones.
void UnwireLowForms() {
    AdapterControlsPage() = {};
    OptionsGatePage() = {};
}
