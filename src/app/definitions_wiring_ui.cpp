/*
 * Places the tab control, builds the pages and the design on it, then fills two program-wide hook
 * sets. Code in the definitions folder calls upward through these sets, so it needs no header of
 * the forms it reaches.
 */
#include "app/definitions_wiring_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "base/main_frame_ui.h"
#include "definitions/control_pools_ui.h"
#include "definitions/main_window_design_ui.h"
#include "definitions/page_layout_ui.h"
#include "definitions/parameter_pages_ui.h"
#include "parameters/group_sync_ui.h"
#include "tools/register_access_page_ui.h"
#include "tools/self_test_ui.h"
#include "tuning/pwm_page_ui.h"
#include "tuning/real_monitor_form.h"
#include "tuning/speed_curve_controls_ui.h"

namespace {
void FillHooks(TiStart* window) {
    ControlPoolHookSet() = {
        .groupParamChange = GroupParamChange,
        .commTrimParamSelect = CommTrimParamSelect,
        .waveformGroupFocus = [] { WaveformGroupFocus(); },
    };
    PageLayoutHookSet() = {
        .applyLoopModeToMonitor =
            [](int loopMode) { ApplyLoopModeToMonitor(Forms().iRealMonitor.Built(), loopMode); },
        .monitorPowerSwitch = []() -> QWidget* {
            // Built() gives null while the monitor has not been opened, and the hook then answers
            // null; going through the form's arrow operator would build the window just to look
            // for its switch.
            TiRealMonitor* monitor = Forms().iRealMonitor.Built();
            return monitor ? monitor->findChild<QWidget*>("chkbox_power_sw") : nullptr;
        },
        .zeroDutyModeChanged = [] { cb_aZeroDutyModeChange(); },
        .fillTableGrid = FillTableGrid,
        .updateSpeedPointButtons = [] { UpdateSpeedPointButtons(); },
        .layoutRegisterGrid = [] { LayoutRegisterGrid(); },
    };
    // The signal comes from a base class destructor, after ~TiStart has run, so the handler
    // touches only the global sets. It empties them whichever window filled them: wire a new
    // window only after the old one is gone.
    QObject::connect(window, &QObject::destroyed, [] {
        ControlPoolHookSet() = {};
        PageLayoutHookSet() = {};
    });
}
} // namespace

void WireDefinitionsForms(TiStart* window) {
    // Frame() must be filled before this call, as SheetControl is used at once. Top kHeaderHeight
    // plus the height ends at kMinHeight - 5; left 5 plus the width ends at kMinWidth - 30.
    const MainFrame& frame = Frame();
    // Its bottom edge inside the window, as the layout keeps it.
    frame.SheetControl->setGeometry(5, TiStart::kHeaderHeight, TiStart::kMinWidth - 35,
                                    TiStart::kMinHeight - TiStart::kHeaderHeight - 5);
    BuildParameterPageControls(frame);
    BuildMainWindowDesign(frame);
    FillHooks(window);
}
