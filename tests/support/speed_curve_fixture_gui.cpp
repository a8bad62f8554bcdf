/*
 * Brings the demo chip to a finished closed-loop speed curve, mostly through the main window's own
 * controls. ConnectDemoChip reads the chip, fills in the speed page and sets the values of other
 * pages directly in the chip model. Only then does it call SendSpeedPageToBuffer, which needs the
 * speed page to be the current one.
 */
#include "speed_curve_fixture_gui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "definitions/control_pools.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMenu>

bool SendSpeedPageToBuffer() {
    TiStart* window = Forms().iStart;
    if (!window || window->SheetControl->currentIndex() != TiStart::kSheetSpeed)
        return false;
    QAction* send = window->Ctl<QMenu>("sheet_popup")->findChild<QAction*>("SendToBuffer1");
    if (!send)
        return false;
    send->trigger();
    return true;
}

bool ConnectDemoChip(IdentificationWindowFixture& fixture) {
    fixture.dialogs->AllowUnscriptedMessages(true);
    fixture.emulator->Motor().Settings().instant = true;
    TiStart* window = Forms().iStart;
    window->Ctl<QAbstractButton>("btn_read_ic_info")->click();
    window->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    FixedControl("cb_cOpenLoopSpeedControl").Select(1);
    for (const auto& [name, text] : {std::pair{"edit_point1_val0", "500"},
                                     {"edit_point1_val1", "20"},
                                     {"edit_point2_val0", "2500"},
                                     {"edit_point2_val1", "100"}}) {
        window->Ctl<QLineEdit>(name)->setText(text);
        window->Ctl<QLineEdit>(name)->show();
    }
    for (int n = 3; n <= 9; ++n)
        window->Ctl<QLineEdit>(QString("edit_point%1_val1").arg(n))->hide();
    // The loop mode and the duty limits are other pages' fields: closed loop at 16 RPS, LD 20 %,
    // LD Off 15 %, HD 100 %, straight into the chip.
    ChipModel& chip = fixture.emulator->Chip();
    const ChipProfile& profile = chip.Profile();
    // The duties are stored on a scale of 255: 51 / 255 is 20 %, 38 / 255 is 14.9 %, the nearest
    // step to 15 %, and 255 is 100 %.
    chip.SetStored(profile.modeOffset, 0x03);
    chip.SetStored(profile.lowDutyOffset, 51);
    chip.SetStored(profile.lowDutyOffOffset, 38);
    chip.SetStored(profile.highDutyOffset, 255);
    if (!SendSpeedPageToBuffer())
        return false;
    // Calls recorded during the set-up are dropped, so the test starts with an empty list.
    fixture.dialogs->calls.clear();
    fixture.dialogs->AllowUnscriptedMessages(false);
    return HasSpeedCurvePoints() && Tuning().SpeedCurveUnsent == 0;
}
