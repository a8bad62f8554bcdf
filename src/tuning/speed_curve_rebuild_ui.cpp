#include "tuning/speed_curve_rebuild_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "definitions/control_pools.h"
#include "definitions/page_layout_ui.h"
#include "tuning/feedback_mode_ui.h"
#include "tuning/speed_curve_rebuild.h"

#include <QComboBox>
#include <QLineEdit>

#include <cmath>

namespace {
void SelectCombo(TiStart* window, const char* name, int index) {
    FixedControl(name).Select(index);
    if (auto* combo = window->FindCtl<QComboBox>(name))
        combo->setCurrentIndex(index);
}

void SetEdit(TiStart* window, const QString& name, const QString& text) {
    if (auto* edit = window->FindCtl<QLineEdit>(name))
        edit->setText(text);
}

void ShowPoint(TiStart* window, int n) {
    for (const char* pattern : {"lbl_point%d_name", "edit_point%d_val0", "lbl_point%d_unit0",
                                "edit_point%d_val1", "lbl_point%d_unit1"})
        if (QWidget* widget = window->FindCtl<QWidget>(QString::asprintf(pattern, n)))
            widget->setVisible(true);
}

void ReverseZoneParameters(TiStart* window, const RebuildConstants& c, const ChipCurve& chip,
                           const ZoneReverseTable& results, const CurveSource& src) {
    // The duty and mode fields are taken before the loop-mode change writes its defaults into the chip.
    const CurvePageRegisters regs = ReadCurvePageRegisters(src);
    SelectCombo(window, "cb_cOpenLoopSpeedControl", chip.loopMode);
    cb_cOpenLoopSpeedControlChange();
    const int loopIndex = FixedControl("cb_cOpenLoopSpeedControl").ItemIndex;
    auto* zeroEdit = window->FindCtl<QWidget>("edit_aZeroDutyOutputValue");
    const ReversedPage page =
        ComputeReversedPage(c, regs, chip, results, loopIndex, src, zeroEdit && zeroEdit->isEnabled());

    SetEdit(window, "edit_aLowSpeedDutyIndex", page.ld);
    SetEdit(window, "edit_aLowSpeedOffDutyIndex", page.ldOff);
    SetEdit(window, "edit_aHighSpeedDutyIndex", page.hd);
    SelectCombo(window, "cb_aLowDutyMode", page.lowDutyMode);
    SelectCombo(window, "cb_aHighDutyMode", page.highDutyMode);
    SelectCombo(window, "cb_aLowDutyOffMode1", page.lowDutyOffMode);
    if (page.zeroDutyMode)
        SelectCombo(window, "cb_aZeroDutyMode", *page.zeroDutyMode);
    if (page.fullDutyMode)
        SelectCombo(window, "cb_aFullDutyMode", *page.fullDutyMode);
    if (page.zeroDutyOutput)
        SetEdit(window, "edit_aZeroDutyOutputValue", *page.zeroDutyOutput);
    for (int n = 1; n <= 5; ++n) {
        if (page.show[size_t(n - 1)])
            ShowPoint(window, n);
        if (const auto& row = page.rows[size_t(n - 1)]) {
            SetEdit(window, QString("edit_point%1_val1").arg(n), row->val1);
            SetEdit(window, QString("edit_point%1_val0").arg(n), row->val0);
        }
    }
    LayoutPage(3);
}
} // namespace

uint8_t ReverseCurveFromChip(uint8_t source) {
    TiStart* window = Forms().iStart;
    if (!window)
        return 1;
    const RebuildConstants c = RebuildConstantsFromDef();
    const CurveSource src = CurveSourceOf(source);
    const ChipCurve chip = ReadZoneRegisters(src, c);
    ZoneReverseTable results{};
    ReadSpeedGainRegisters(c, chip.zones, results, int(std::trunc(c.P)), chip.loopMode, src, chip.endMark);
    ReverseZoneParameters(window, c, chip, results, src);
    LogReverseResults(chip.zones, results, chip.endMark);
    return 1;
}
