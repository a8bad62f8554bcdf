/*
 * Carries the tuning pages' settings from the controls into a SettingPageValues and from loaded
 * structures back onto the controls. Collecting reads edits from their widgets but combo boxes
 * from their models in FixedControls. Showing goes through SetEdit, SelectFixed and ShowPointRow,
 * which change the model and report it with TouchFixedControl, so that both sides stay in step.
 * Optional values that a loaded file does not hold are skipped, and the page keeps what it showed.
 */
#include "tuning/setting_pages_ui.h"

#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/page_layout_ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {
QString EditText(const QLineEdit* edit) {
    return edit ? edit->text() : QString();
}

bool Shown(const QWidget* widget) {
    return widget && !widget->isHidden();
}

// value() looks the name up without adding an entry, so an unknown name just yields the ItemIndex
// of a default control.
int ItemIndex(const char* name) {
    return Definitions().FixedControls.value(name).ItemIndex;
}

// The edit and its model take the text; the model alone when the page has no such edit.
void SetEdit(QLineEdit* edit, const QString& name, const QString& text) {
    if (edit)
        edit->setText(text);
    // Tested first because not every edit has a model; without one, only the widget takes the
    // text.
    if (Definitions().FixedControls.contains(name)) {
        FixedControl(name).Caption = text;
        TouchFixedControl(name);
    }
}

// A combo box's item set from code: its model selects it, the widget follows, no handler runs.
void SelectFixed(const QString& name, int index) {
    // Unlike SetEdit, this does not ask whether the model exists, so pass only names that are
    // fixed controls.
    FixedControl(name).Select(index);
    TouchFixedControl(name);
}

void ShowPointRow(const SpeedPointRowControls& row, int point) {
    // The point number completes each name: "lbl_point%1_name" with point 3 becomes
    // "lbl_point3_name". The names must match the models' keys, or the widget is shown while its
    // model stays hidden.
    const std::array<std::pair<const char*, QWidget*>, 5> parts{{{"lbl_point%1_name", row.lbl_name},
                                                                 {"edit_point%1_val0", row.edit_val0},
                                                                 {"lbl_point%1_unit0", row.lbl_unit0},
                                                                 {"edit_point%1_val1", row.edit_val1},
                                                                 {"lbl_point%1_unit1", row.lbl_unit1}}};
    for (const auto& [part, widget] : parts) {
        const QString name = QString(part).arg(point);
        if (widget)
            widget->show();
        if (Definitions().FixedControls.contains(name)) {
            FixedControl(name).Visible = true;
            TouchFixedControl(name);
        }
    }
}
} // namespace

SettingPageValues CollectSettingPageValues(const SpeedCurveControls& speed, const PwmPageControls& pwm,
                                           const MotionControls& motion) {
    SettingPageValues pages;
    pages.motorSpeedMode = ItemIndex("cb_cOpenLoopSpeedControl");
    pages.motorPoleNumber = ItemIndex("cb_vDefaultMotorPoleNum");
    for (size_t p = 0; p < 5; ++p) {
        const SpeedPointRowControls& row = speed.points[p];
        pages.points[p] = {EditText(row.edit_val0), EditText(row.edit_val1)};
        // Points 1 and 2 always count as shown; from p = 2, which is point 3, the name label
        // decides for its row.
        pages.pointShown[p] = p < 2 || Shown(row.lbl_name);
    }
    pages.ld = EditText(speed.edit_aLowSpeedDutyIndex);
    pages.ldOff = EditText(speed.edit_aLowSpeedOffDutyIndex);
    pages.hd = EditText(speed.edit_aHighSpeedDutyIndex);
    pages.ldMod = ItemIndex("cb_aLowDutyMode");
    pages.hdMod = ItemIndex("cb_aHighDutyMode");
    pages.ldOffMod = ItemIndex("cb_aLowDutyOffMode1");
    // These three fields are filled only while their control is shown; otherwise they keep their
    // initial value, so a hidden control's content is not saved.
    if (Shown(speed.cb_aZeroDutyMode))
        pages.zeroDutyMod = ItemIndex("cb_aZeroDutyMode");
    if (Shown(speed.cb_aFullDutyMode))
        pages.fullDutyMod = ItemIndex("cb_aFullDutyMode");
    if (Shown(speed.edit_aZeroDutyOutputValue))
        pages.zeroDutyOutputValue = EditText(speed.edit_aZeroDutyOutputValue);
    pages.waveformRatio = EditText(pwm.edit_shrink);
    pages.motion = {EditText(motion.edit_lead_angle_max_speed), EditText(motion.edit_lead_angle_max_angle),
                    EditText(motion.edit_lead_angle_min_speed), EditText(motion.edit_lead_angle_min_angle)};
    // A page without the check box saves the same as one with the box unchecked.
    pages.eqSigned = motion.chkbox_eq_sign && motion.chkbox_eq_sign->isChecked();
    return pages;
}

void ShowLoadedSpeedCurve(const SpeedCurveControls& speed, const LoadedSpeedCurve& loaded) {
    SelectFixed("cb_cOpenLoopSpeedControl", loaded.motorSpeedMode);
    SelectFixed("cb_vDefaultMotorPoleNum", loaded.motorPoleNumber);
    // The arrays count from 0 and the control names from 1, so p = 0 fills "edit_point1_val0" from
    // firstPoints[0].
    for (int p = 0; p < 2; ++p) {
        const SpeedPointRowControls& row = speed.points[size_t(p)];
        SetEdit(row.edit_val0, QString("edit_point%1_val0").arg(p + 1), loaded.firstPoints[size_t(p)].rpm);
        SetEdit(row.edit_val1, QString("edit_point%1_val1").arg(p + 1), loaded.firstPoints[size_t(p)].duty);
    }
    // morePoints[0] is point 3, hence points[p + 2] for the row and p + 3 for the names. A missing
    // point is skipped, not hidden, so a row that was already on the page stays there.
    for (int p = 0; p < 3; ++p) {
        const auto& point = loaded.morePoints[size_t(p)];
        if (!point)
            continue;
        const SpeedPointRowControls& row = speed.points[size_t(p + 2)];
        ShowPointRow(row, p + 3);
        SetEdit(row.edit_val0, QString("edit_point%1_val0").arg(p + 3), point->rpm);
        SetEdit(row.edit_val1, QString("edit_point%1_val1").arg(p + 3), point->duty);
    }
    // The table holds pointers to the loaded optionals, so **value first follows the pointer and
    // then unwraps the text; the test before it keeps an empty optional from being unwrapped.
    const std::array<std::tuple<QLineEdit*, const char*, const std::optional<QString>*>, 4> edits{
        {{speed.edit_aLowSpeedDutyIndex, "edit_aLowSpeedDutyIndex", &loaded.ld},
         {speed.edit_aLowSpeedOffDutyIndex, "edit_aLowSpeedOffDutyIndex", &loaded.ldOff},
         {speed.edit_aHighSpeedDutyIndex, "edit_aHighSpeedDutyIndex", &loaded.hd},
         {speed.edit_aZeroDutyOutputValue, "edit_aZeroDutyOutputValue", &loaded.zeroDutyOutputValue}}};
    for (const auto& [edit, name, value] : edits) {
        if (*value)
            SetEdit(edit, name, **value);
    }
    // The order must match loaded.mods: mods[0] goes to cb_aLowDutyMode and mods[4] to
    // cb_aFullDutyMode. A reordering on one side alone would put modes into the wrong boxes.
    const std::array<const char*, 5> combos{"cb_aLowDutyMode", "cb_aHighDutyMode", "cb_aLowDutyOffMode1",
                                            "cb_aZeroDutyMode", "cb_aFullDutyMode"};
    for (size_t i = 0; i < combos.size(); ++i) {
        if (loaded.mods[i])
            SelectFixed(combos[i], *loaded.mods[i]);
    }
}

void ShowLoadedPwmMotion(const PwmPageControls& pwm, const MotionControls& motion,
                         const LoadedMotion& loaded) {
    LayoutPage(kLayoutSpeedCurveRows);
    SetEdit(pwm.edit_shrink, "edit_shrink", loaded.waveformRatio);
    // Same order as pages.motion in CollectSettingPageValues: maximum speed and angle, then
    // minimum speed and angle. Both lists have to change together, since the values carry no
    // names.
    const std::array<std::pair<QLineEdit*, const char*>, 4> edits{
        {{motion.edit_lead_angle_max_speed, "edit_lead_angle_max_speed"},
         {motion.edit_lead_angle_max_angle, "edit_lead_angle_max_angle"},
         {motion.edit_lead_angle_min_speed, "edit_lead_angle_min_speed"},
         {motion.edit_lead_angle_min_angle, "edit_lead_angle_min_angle"}}};
    for (size_t i = 0; i < edits.size(); ++i)
        SetEdit(edits[i].first, edits[i].second, loaded.motion[i]);
    // The mark is only ever set here; a loaded value of false leaves the box as it stands.
    if (loaded.eqSigned && motion.chkbox_eq_sign) {
        // Keeps setChecked from emitting toggled, so no connected handler runs during loading;
        // signals are let through again at the end of the block.
        const QSignalBlocker quiet(motion.chkbox_eq_sign);
        motion.chkbox_eq_sign->setChecked(true);
    }
}

void ClearAutoLeadAngleEdits(const MotionControls& motion) {
    // Only the widgets are emptied, not their models, in contrast to SetEdit.
    for (QLineEdit* edit : {motion.edit_aLeadAnglePolarity, motion.edit_aAutoLeadAngleChangeMode,
                            motion.edit_aAutoLeadAngleStartSpeed, motion.edit_aAutoLeadAngleStartAngle,
                            motion.edit_aAutoLeadAngleSpeedInterval}) {
        if (edit)
            edit->clear();
    }
}
