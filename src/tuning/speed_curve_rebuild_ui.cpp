/*
 * Puts the speed curve read from the chip into the page's controls. ReverseCurveFromChip reads the
 * zones, runs the inverse maths and hands both to ReverseZoneParameters, which selects the loop
 * mode, has the page values computed for it and then fills combos, edits and point rows.
 * Selections go to the shared control state as well as to the widgets, and the loop mode is read
 * back from that state.
 */
#include "tuning/speed_curve_rebuild_ui.h"

#include "base/scope_guards.h"
#include "chip/chip_probes.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/page_layout_ui.h"
#include "device/device_state.h"
#include "tuning/feedback_mode_ui.h"
#include "tuning/speed_curve_rebuild.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace {
// The shared state is set even when the widget is null, so code that reads FixedControl sees the
// new index either way.
void SelectCombo(QComboBox* combo, const char* name, int index) {
    FixedControl(name).Select(index);
    if (combo)
        combo->setCurrentIndex(index);
}

void SetEdit(QLineEdit* edit, const QString& text) {
    if (edit)
        edit->setText(text);
}

// This call shows a row but does not hide one; rows without a show flag are not passed to it.
void ShowPoint(const SpeedPointRowControls& row) {
    for (QWidget* widget : std::initializer_list<QWidget*>{row.lbl_name, row.edit_val0, row.lbl_unit0,
                                                           row.edit_val1, row.lbl_unit1})
        if (widget)
            widget->setVisible(true);
}

void ReverseZoneParameters(const SpeedCurveControls& page, const SpeedCurveConstants& c,
                           const ChipCurve& chip, const ZoneReverseTable& results, const CurveSource& src) {
    // The duty and mode fields are taken before the loop-mode change writes its defaults into the chip.
    const CurvePageRegisters regs = ReadCurvePageRegisters(src);
    SelectCombo(page.cb_cOpenLoopSpeedControl, "cb_cOpenLoopSpeedControl", chip.loopMode);
    cb_cOpenLoopSpeedControlChange(page);
    // Taken after the change handler has run, so the speeds are formatted for the mode the page
    // now has. The enabled state of the zero-duty edit is sampled after it too.
    const int loopIndex = FixedControl("cb_cOpenLoopSpeedControl").ItemIndex;
    const ReversedPage reversed = ComputeReversedPage(c, regs, chip, results, loopIndex, src,
                                                      OwnEnabled(page.edit_aZeroDutyOutputValue));

    SetEdit(page.edit_aLowSpeedDutyIndex, reversed.ld);
    SetEdit(page.edit_aLowSpeedOffDutyIndex, reversed.ldOff);
    SetEdit(page.edit_aHighSpeedDutyIndex, reversed.hd);
    SelectCombo(page.cb_aLowDutyMode, "cb_aLowDutyMode", reversed.lowDutyMode);
    SelectCombo(page.cb_aHighDutyMode, "cb_aHighDutyMode", reversed.highDutyMode);
    SelectCombo(page.cb_aLowDutyOffMode1, "cb_aLowDutyOffMode1", reversed.lowDutyOffMode);
    // An empty optional leaves the combo at its present selection.
    if (reversed.zeroDutyMode)
        SelectCombo(page.cb_aZeroDutyMode, "cb_aZeroDutyMode", *reversed.zeroDutyMode);
    if (reversed.fullDutyMode)
        SelectCombo(page.cb_aFullDutyMode, "cb_aFullDutyMode", *reversed.fullDutyMode);
    if (reversed.zeroDutyOutput)
        SetEdit(page.edit_aZeroDutyOutputValue, *reversed.zeroDutyOutput);
    for (int n = 1; n <= 5; ++n) {
        const SpeedPointRowControls& row = page.points[size_t(n - 1)];
        if (reversed.show[size_t(n - 1)])
            ShowPoint(row);
        if (const auto& values = reversed.rows[size_t(n - 1)]) {
            SetEdit(row.edit_val1, values->val1);
            SetEdit(row.edit_val0, values->val0);
        }
    }
    // Comes after the loop because the row visibility is settled only then.
    LayoutPage(kLayoutSpeedCurveRows);
}
} // namespace

uint8_t ReverseCurveFromChip(uint8_t source, const SpeedCurveControls& page) {
    // Without a page nothing is read from the chip, and the result is still 1.
    if (!page.root)
        return 1;
    const SpeedCurveConstants c = SpeedCurveConstantsFromDef();
    const CurveSource src = CurveSourceOf(source);
    const ChipCurve chip = ReadZoneRegisters(src, c, ChipProbeSettingsOf(Config(), Device(), Chip()));
    ZoneReverseTable results{};
    // Passing the default pole count makes the pole ratio 1 when that default is a whole number,
    // so the zone-end speeds are for the default motor.
    ReadSpeedGainRegisters(c, chip.zones, results, int(std::trunc(c.defaultPole)), chip.loopMode, src,
                           chip.endMark);
    ReverseZoneParameters(page, c, chip, results, src);
    LogReverseResults(chip.zones, results, chip.endMark);
    return 1;
}
