/*
 * Lays out the speed curve page from the speed-curve method, the loop mode and the visibility of
 * the curve points. One row counter runs through the points, the duty rows and the mode rows, and
 * a row that is left out moves up everything after it. The buttons and the parameter grid are then
 * placed from the counter's final value, so they must come after the last row. The remaining
 * panels are fitted to the size of the tab widget, which should therefore be set before this runs.
 */
#include "base/design_table_ui.h"
#include "base/main_frame_ui.h"
#include "definitions/page_layout_parts_ui.h"
#include "definitions/page_layout_ui.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

using namespace page_layout;

namespace {
struct DutyRow {
    const char* label;
    // The unit is null for rows whose field is a combo box.
    const char* field; // its edit or combo
    const char* unit;
};
constexpr DutyRow kDutyRows[] = {
    {"lbl_aLowSpeedDutyIndex", "edit_aLowSpeedDutyIndex", "lbl_aLowSpeedDutyIndex_unit"},
    {"lbl_aLowSpeedOffDutyIndex", "edit_aLowSpeedOffDutyIndex", "lbl_aLowSpeedOffDutyIndex_unit"},
    {"lbl_aHighSpeedDutyIndex", "edit_aHighSpeedDutyIndex", "lbl_aHighSpeedDutyIndex_unit"},
    {"lbl_aLowDutyMode", "cb_aLowDutyMode", nullptr},
    {"lbl_aHighDutyMode", "cb_aHighDutyMode", nullptr},
    {"lbl_aLowDutyOffMode1", "cb_aLowDutyOffMode1", nullptr},
};

// The design's point row: the name 70 wide, its first edit at 80.
constexpr int kPointNameWidth = 70;
constexpr int kPointValueLeft = 80;

// Hands out rows from top to bottom: placing one advances the counter, and there is no way back,
// so the order of the calls is the order on the page. It holds the frame by reference and must not
// outlive it.
class SpeedRows {
public:
    SpeedRows(const MainFrame& w, int pitch) : w_(w), pitch_(pitch) {}

    QWidget* C(const QString& name) const { return Ctl<QWidget>(w_.window, name); }
    // With a pitch of 30, row 3 has its top at 18 + 90 = 108.
    int RowTop() const { return 18 + pitch_ * r_; }
    // The index of the next free row, which is also the number of rows placed so far.
    int Next() const { return r_; }

    // One row: the label at the row top, edits and combo boxes 2 above it, unit labels level with it.
    void Place(QWidget* label, QWidget* field, QWidget* unit) {
        const int top = RowTop();
        SetTop(label, top);
        SetTop(field, top - 2);
        SetTop(unit, top);
        ++r_;
    }

    // The point's name takes the width its caption needs; its edits and units follow it, keeping their
    // design spacing.
    void PlacePoint(int n) {
        QWidget* name = C(QString("lbl_point%1_name").arg(n));
        QWidget* val0 = C(QString("edit_point%1_val0").arg(n));
        QWidget* unit0 = C(QString("lbl_point%1_unit0").arg(n));
        QWidget* val1 = C(QString("edit_point%1_val1").arg(n));
        QWidget* unit1 = C(QString("lbl_point%1_unit1").arg(n));
        const int top = RowTop();
        SetTop(name, top);
        // The width is set before the right edge is read below. A name ending at 95 puts the first
        // edit at 97, its unit at 159, the second edit at 202 and its unit at 264; a shorter name
        // leaves them at 80, 142, 185 and 247.
        SetWidth(name, std::max(kPointNameWidth, TextWidthOf(name)));
        const int left = std::max(kPointValueLeft, RightOf(name) + 2);
        Move(val0, left, top - 2);
        Move(unit0, left + 62, top);
        Move(val1, left + 105, TopOf(val0));
        Move(unit1, left + 167, TopOf(unit0));
        ++r_;
    }

    // A mode row of attribute class 0 or 1 is hidden and takes no row; class 2 shows it read-only.
    void ModeRow(const QString& field, bool hideLowClass) {
        QWidget* label = C("lbl_" + field);
        // The zero duty output value is the one mode row with an edit and a unit; the others have
        // a combo box.
        QWidget* control = field == "aZeroDutyOutputValue" ? C("edit_" + field) : C("cb_" + field);
        QWidget* unit = field == "aZeroDutyOutputValue" ? C("lbl_" + field + "_unit") : nullptr;
        const uint8_t cls = ElementClass(field);
        if (cls <= 1) {
            // With hideLowClass false, a row of low class keeps the visibility it has and still
            // takes no row.
            if (hideLowClass) {
                for (QWidget* c : {label, control, unit})
                    SetShown(c, false);
            }
            return;
        }
        Place(label, control, unit);
        for (QWidget* c : {label, control, unit}) {
            SetShown(c, true);
            SetEnabled(c, true);
        }
        // Has to follow the loop, which enables the control along with its label and unit; the
        // other way round, class 2 would end up editable.
        SetEnabled(control, cls != 2);
    }

private:
    const MainFrame& w_;
    int pitch_;
    int r_ = 0;
};
} // namespace

namespace page_layout {
void LayOutSpeedCurvePage(const MainFrame& w) {
    const int method = Truncated(ElementDefault("vSpeedCurveMethod"));
    // The same pitch goes into the row counter and into the button and grid positions further
    // down, which would slip off the rows if the two differed.
    const int pitch = method == 3 ? 29 : 30;
    SpeedRows rows(w, pitch);
    auto C = [&w](const QString& name) { return Ctl<QWidget>(w.window, name); };

    // Runs before the loop below reads which points are shown, so a hook that changes this takes
    // effect in the same pass.
    RunHook(PageLayoutHookSet().updateSpeedPointButtons, "updateSpeedPointButtons");

    QWidget* loopLabel = C("lbl_cOpenLoopSpeedControl");
    QWidget* loopCombo = C("cb_cOpenLoopSpeedControl");
    Move(loopLabel, 8, 12);
    Move(loopCombo, RightOf(loopLabel) + 10, TopOf(loopLabel) - 2);
    // Open loop is recognised by comparing the combo box's index with the element's default value,
    // not with a fixed index.
    const bool openLoop = ComboIndex(loopCombo) == Truncated(ElementDefault("cOpenLoopSpeedControl"));
    QWidget* closeToOpen = C("btn_close_2_open");
    QWidget* fitting = C("btn_curve_fitting");
    SetShown(closeToOpen, !openLoop);
    SetShown(fitting, openLoop);
    // One of the two buttons is shown at a time. The visible one is placed, and its left edge
    // later lines up the mode combo box.
    QWidget* loopButton = openLoop ? fitting : closeToOpen;
    Move(loopButton, RightOf(loopCombo) + 9, TopOf(loopCombo) - 1);

    QWidget* poleCombo = C("cb_vDefaultMotorPoleNum");
    QWidget* modeLabel = C("lbl_speed_curve_mode");
    QWidget* modeCombo = C("cb_speed_curve_mode");
    if (method == 3) {
        // Narrowed before the mode label is placed, since the label starts at this combo box's
        // right edge. The other methods hide the label and give the combo box 200 pixels.
        SetWidth(poleCombo, 50);
        SetShown(modeLabel, true);
        SetShown(modeCombo, true);
        Move(modeLabel, RightOf(poleCombo) + 9, TopOf(C("lbl_vDefaultMotorPoleNum")));
        SetLeft(modeCombo, LeftOf(loopButton));
    } else {
        SetWidth(poleCombo, 200);
        SetShown(modeLabel, false);
        SetShown(modeCombo, false);
    }

    // Points 1 and 2 always; the first hidden point from 3 on ends the list.
    int points = 0;
    for (int n = 1; n <= 9; ++n) {
        if (n > 2 && !IsShown(C(QString("lbl_point%1_name").arg(n))))
            break;
        rows.PlacePoint(n);
        // Ends up between 2 and 9, because the first two points skip the visibility check. The
        // target column below uses this count.
        points = n;
    }

    // These six rows are placed whether or not their controls are shown, so they take six rows in
    // each case.
    for (const DutyRow& row : kDutyRows)
        rows.Place(C(row.label), C(row.field), row.unit ? C(row.unit) : nullptr);

    // Method 0 hides the three mode rows, method 1 hides the output value alone, and from 2 on the
    // element's class decides about each of them.
    if (method != 0) {
        rows.ModeRow("aZeroDutyMode", true);
        rows.ModeRow("aFullDutyMode", true);
        if (method >= 2) {
            rows.ModeRow("aZeroDutyOutputValue", false);
        } else {
            for (const char* name :
                 {"lbl_aZeroDutyOutputValue", "edit_aZeroDutyOutputValue", "lbl_aZeroDutyOutputValue_unit"})
                SetShown(C(name), false);
        }
    } else {
        for (const char* name :
             {"lbl_aZeroDutyMode", "cb_aZeroDutyMode", "lbl_aFullDutyMode", "cb_aFullDutyMode",
              "lbl_aZeroDutyOutputValue", "edit_aZeroDutyOutputValue", "lbl_aZeroDutyOutputValue_unit"})
            SetShown(C(name), false);
    }

    QWidget* add = C("btn_rpm_add");
    QWidget* sub = C("btn_rpm_sub");
    if (openLoop) {
        if (method < 3) {
            // At most five points get a target speed, so seven points still give five targets. The
            // column starts at the add button's left edge, which stays the same because this code
            // moves that button vertically only.
            for (int n = 1; n <= std::min(points, 5); ++n) {
                QWidget* target = C(QString("lbl_point%1_target_rpm").arg(n));
                QWidget* edit = C(QString("edit_target_rpm%1").arg(n));
                for (QWidget* c : {target, edit}) {
                    SetShown(c, true);
                    SetEnabled(c, true);
                }
                Move(target, LeftOf(add), TopOf(C(QString("lbl_point%1_name").arg(n))));
                // The width grows to fit the caption but does not shrink back on a later pass.
                SetWidth(target, std::max(WidthOf(target), TextWidthOf(target)));
                Move(edit, RightOf(target) + 7, TopOf(C(QString("edit_point%1_val1").arg(n))));
            }
        }
        // The target column takes the buttons' place, so they go down to the duty rows.
        const bool targets = IsShown(C("edit_target_rpm1"));
        SetTop(add, TopOf(C(targets ? "edit_aLowSpeedDutyIndex" : "edit_point1_val1")));
    } else {
        SetTop(add, TopOf(C("edit_point1_val0")));
        for (int n = 1; n <= 5; ++n) {
            SetShown(C(QString("lbl_point%1_target_rpm").arg(n)), false);
            SetShown(C(QString("edit_target_rpm%1").arg(n)), false);
        }
    }
    SetTop(sub, TopOf(add));

    const int r = rows.Next();
    // The two buttons sit level with the fields of the last two rows. With r = 13 and a pitch of
    // 30 they land at 346 and 376, while those rows have their tops at 348 and 378.
    SetTop(C("btn_spd_curve_refresh"), 16 + pitch * (r - 2));
    SetTop(C("btn_spd_curve_wr2buf"), 16 + pitch * (r - 1));

    SetLeft(C("edit_g_input_pwm_duty"), RightOf(C("lbl_g_input_pwm_setting")) + 10);

    QWidget* params = C("gb_spd_params");
    const int sheetWidth = WidthOf(w.SheetControl);
    const int sheetHeight = HeightOf(w.SheetControl);
    SetHeight(params, sheetHeight - TopOf(params) - 35);
    if (auto* grid = Ctl<QTableView>(w.window, "grid_speed_params")) {
        const int width = RightOf(C("cb_aFullDutyMode")) - LeftOf(C("lbl_aFullDutyMode"));
        // Starts at the first row not taken, so with r = 13 and a pitch of 30 the grid's top is
        // 408.
        grid->setGeometry(grid->x(), 18 + pitch * r, width, 173);
        SetGridColumns(grid, 2);
        SetGridRows(grid, 14);
        // QHeaderView keeps the default section size at or above the minimum, so the minimum is
        // lowered first to let the 20 pixel rows through.
        grid->verticalHeader()->setMinimumSectionSize(1);
        grid->verticalHeader()->setDefaultSectionSize(20);
        grid->setColumnWidth(0, width / 2);
        grid->setColumnWidth(1, width / 2);
        // Depends on the box height set above. A grid from 408 with height 173 reaches 581, so a
        // box 560 high turns the scroll bar on.
        grid->setVerticalScrollBarPolicy(HeightOf(params) < BottomOf(grid) ? Qt::ScrollBarAlwaysOn
                                                                           : Qt::ScrollBarAlwaysOff);
    }

    QWidget* panel = C("panel_spd_curve");
    SetHeight(panel, sheetHeight - TopOf(panel) - 35);
    SetWidth(panel, sheetWidth - LeftOf(panel) - 10);
    QWidget* chart = C("chart_g_speed_curve");
    // Measured inside the panel, so the panel's height and width have to be set first.
    SetHeight(chart, HeightOf(panel) - TopOf(chart) - 5);
    SetWidth(chart, WidthOf(panel) - LeftOf(chart) - 5);
    if (chart)
        chart->update();
    QWidget* saveLog = C("tntedit_g_save_log");
    // The 35 pixels before the import button leave room for the file selection button, which goes
    // 5 to the right of this edit.
    SetWidth(saveLog, LeftOf(C("btn_g_import")) - LeftOf(saveLog) - 35);
    SetLeft(C("btn_scan_select_file"), RightOf(saveLog) + 5);

    QWidget* otpGrid = C("otp_grid");
    SetHeight(otpGrid, sheetHeight - TopOf(otpGrid) - 35);
}
} // namespace page_layout
