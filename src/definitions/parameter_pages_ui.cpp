/*
 * Builds the controls the parameter pages rely on in a fixed order: two grids, the window's
 * design, the few rows and menus added by hand, and last a walk over the named controls that
 * records their states. The steps find each other's widgets by object name, and a grid, row or
 * menu is added by hand just when its name is not there yet. The last walk can only record what
 * the earlier steps have placed, so it has to stay at the end.
 */
#include "definitions/parameter_pages_ui.h"

#include "base/design_table_ui.h"
#include "base/main_frame_ui.h"
#include "chip/chip_state.h"
#include "definitions/control_pools_ui.h"
#include "definitions/main_window_design_ui.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

namespace {
// Controls the page builders need that the window's design does not place.
struct ExtraRow {
    const char* label;
    // Null for a row that is a label alone; comboLeft and comboWidth are then not read.
    const char* combo;
    const char* parent;
    // Relative to the parent group box, since the widgets are created as its children.
    QRect labelGeometry;
    int comboLeft;
    int comboWidth;
};
const ExtraRow kExtraRows[] = {
    {"lbl_aEQMonitorSelect", "cb_aEQMonitorSelect", "gb_monitor", {10, 116, 170, 20}, 190, 150},
    {"lbl_aTSDErrorFlag", "cb_aTSDErrorFlag", "gb_monitor", {350, 92, 100, 20}, 460, 120},
    {"lbl_aTSDAlamFlag", "cb_aTSDAlamFlag", "gb_monitor", {350, 116, 100, 20}, 460, 120},
    {"lbl_aEQMonitorValue", nullptr, "gb_monitor", {590, 92, 100, 20}, 0, 0},
};

// The labels and combo boxes whose states the page builders keep.
const char* const kBoundControls[] = {
    "lbl_cOpenLoopSpeedControl",
    "cb_cOpenLoopSpeedControl",
    "lbl_vDefaultMotorPoleNum",
    "cb_vDefaultMotorPoleNum",
    "lbl_aLowDutyMode",
    "cb_aLowDutyMode",
    "lbl_aHighDutyMode",
    "cb_aHighDutyMode",
    "lbl_aLowDutyOffMode1",
    "cb_aLowDutyOffMode1",
    "lbl_aZeroDutyMode",
    "cb_aZeroDutyMode",
    "lbl_aFullDutyMode",
    "cb_aFullDutyMode",
    "lbl_speed_curve_mode",
    "cb_speed_curve_mode",
    "lbl_aZeroDutyOutputValue",
    "lbl_aEnableAutoLeadAngle",
    "cb_aEnableAutoLeadAngle",
    "lbl_aAutoLeadAngleModeSelect",
    "cb_aAutoLeadAngleModeSelect",
    "lbl_aLeadAnglePolarity",
    "cb_aLeadAnglePolarity",
    "lbl_aAutoLeadAngleChangeMode",
    "cb_aAutoLeadAngleChangeMode",
    "lbl_aAutoLeadAngleStartSpeed",
    "cb_aAutoLeadAngleStartSpeed",
    "lbl_aAutoLeadAngleStartAngle",
    "cb_aAutoLeadAngleStartAngle",
    "lbl_aAutoLeadAngleSpeedInterval",
    "cb_aAutoLeadAngleSpeedInterval",
    "lbl_aEQMonitorSelect",
    "cb_aEQMonitorSelect",
    "lbl_aChipTempValue",
    "cb_aChipTempValue",
    "lbl_aOverCurrentFlag",
    "cb_aOverCurrentFlag",
    "lbl_aUnderVoltageFlag",
    "cb_aUnderVoltageFlag",
    "lbl_aOverVoltageFlag",
    "cb_aOverVoltageFlag",
    "lbl_aTSDErrorFlag",
    "cb_aTSDErrorFlag",
    "lbl_aTSDAlamFlag",
    "cb_aTSDAlamFlag",
    "lbl_aEQMonitorValue",
};

// The window owns the new menu. One that already has this name is kept, so a second call adds no
// duplicate.
void MakeMenu(QWidget* window, const char* name) {
    if (FindCtl<QMenu>(window, name))
        return;
    auto* menu = new QMenu(window);
    menu->setObjectName(name);
}
} // namespace

void BuildParameterPageControls(const MainFrame& frame) {
    QWidget* window = frame.window;
    auto* view = new ControlPoolView(window);

    // The OTP page's grid, whose model the parameters' forms attach; it must exist before the design
    // would make a grid of its own under that name.
    if (!FindCtl<QWidget>(window, "otp_grid")) {
        auto* grid = new QTableView(frame.Sheet(kSheetOtp));
        grid->setObjectName("otp_grid");
        grid->setGeometry(0, 199, 529, 400);
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->hide();
    }
    if (!FindCtl<QWidget>(window, "ic_info_grid")) {
        auto* grid = new QTableView(frame.Sheet(kSheetOtp));
        grid->setObjectName("ic_info_grid");
        grid->setGeometry(533, 224, 250, 355);
        // A view does not take ownership of its model: the chip state keeps it.
        grid->setModel(Chip().ic_info_grid.get());
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->hide();
        // The grid grows to its rows (SetUpIcInfoGrid, Read IC Info): no bar takes its columns' room.
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // The loops below look widgets up by name, so the design has to be in place before them.
    BuildMainWindowDesign(frame);

    for (const ExtraRow& row : kExtraRows) {
        auto* parent = Ctl<QWidget>(window, row.parent);
        // A label that already exists skips the whole row, its combo box included.
        if (!parent || FindCtl<QWidget>(window, row.label))
            continue;
        auto* label = new QLabel(parent);
        label->setObjectName(row.label);
        label->setGeometry(row.labelGeometry);
        if (!row.combo)
            continue;
        auto* combo = new QComboBox(parent);
        combo->setObjectName(row.combo);
        // Starts 2 pixels above the label and is 2 pixels higher, so both end on the same line: a
        // label at y 116 with height 20 ends at 136, as does the combo box from 114 with height
        // 22.
        combo->setGeometry(row.comboLeft, row.labelGeometry.y() - 2, row.comboWidth, 22);
    }
    MakeMenu(window, "waveform_popup");
    MakeMenu(window, "empty_popup");

    for (const char* name : kBoundControls) {
        QWidget* widget = Ctl<QWidget>(window, name);
        if (!widget)
            continue;
        // Takes the state as the steps above left it; a change made to the widget earlier than
        // this line is included.
        FixedControl(name) = StateOfWidget(widget);
        // Labels fail this cast and only have their state stored.
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            view->TrackFixedCombo(combo);
    }
}
