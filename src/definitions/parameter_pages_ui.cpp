#include "definitions/parameter_pages_ui.h"

#include "app/main_window_form.h"
#include "definitions/control_pools_ui.h"
#include "definitions/definitions_state.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

namespace {
struct BoxSpec {
    int sheet;
    const char* name;
    const char* caption;
    QRect geometry;
};

const BoxSpec kBoxes[] = {
    {TiStart::kSheetPwm, "gb_pwm", "Output PWM Control", {8, 8, 1840, 266}},
    {TiStart::kSheetPwm, "gb_waveform", "Waveform Control", {8, 282, 620, 390}},
    {TiStart::kSheetMotion, "gb_pi_parameter", "PI Parameter", {8, 8, 410, 191}},
    {TiStart::kSheetMotion, "gb_hall_interface", "Hall Interface", {424, 8, 410, 241}},
    {TiStart::kSheetMotion, "gb_fg_pwm_pin_setting", "FG and PWM Pin Setting", {840, 8, 410, 191}},
    {TiStart::kSheetMotion, "gb_soft_start", "Soft-Start", {8, 260, 410, 266}},
    {TiStart::kSheetMotion, "gb_lead_angle", "Lead Angle", {424, 260, 410, 220}},
    {TiStart::kSheetMotion, "gb_monitor", "Monitor", {840, 260, 410, 250}},
    {TiStart::kSheetProtection,
     "gb_current_protect_parameter",
     "Current Protect Parameter",
     {8, 8, 620, 291}},
    {TiStart::kSheetProtection, "gb_tsd_protect_parameter", "TSD Protect Parameter", {8, 305, 620, 166}},
    {TiStart::kSheetProtection, "gb_lock_control_parameter", "Lock Control Parameter", {8, 477, 620, 141}},
    {TiStart::kSheetProtection,
     "gb_voltage_protect_parameter",
     "Voltage Protect Parameter",
     {636, 8, 620, 241}},
    {TiStart::kSheetProtection, "gb_others_mode_parameter", "Others Mode Parameter", {636, 255, 620, 766}},
    {TiStart::kSheetInitParam, "gb_tools", "Tools", {8, 8, 600, 560}},
    {TiStart::kSheetInitParam, "gb_comm_trim", "Common Trim", {616, 8, 660, 560}},
};

// Speed Curve controls bound to DEF names, with the captions the form shows before a DEF sets them.
struct RowSpec {
    const char* label;
    const char* caption;
    const char* combo;
    bool visible;
};
const RowSpec kSpeedRows[] = {
    {"lbl_cOpenLoopSpeedControl", "Speed Feedback Mode:", "cb_cOpenLoopSpeedControl", true},
    {"lbl_vDefaultMotorPoleNum", "Motor Pole Number:", "cb_vDefaultMotorPoleNum", true},
    {"lbl_aLowDutyMode", "Low Duty Mode(LD_MOD):", "cb_aLowDutyMode", true},
    {"lbl_aHighDutyMode", "High Duty Mode(HD_MOD):", "cb_aHighDutyMode", true},
    {"lbl_aLowDutyOffMode1", "Low Duty Off Mode(LDOFF_MOD):", "cb_aLowDutyOffMode1", true},
    {"lbl_aZeroDutyMode", "Zero Duty Mode:", "cb_aZeroDutyMode", true},
    {"lbl_aFullDutyMode", "Full Duty Mode:", "cb_aFullDutyMode", true},
    {"lbl_speed_curve_mode", "Speed Curve Mode Select:", "cb_speed_curve_mode", false},
    {"lbl_aZeroDutyOutputValue", "Zero Duty Output:", nullptr, false},
};

const char* const kLeadAngleNames[] = {"aEnableAutoLeadAngle",       "aAutoLeadAngleModeSelect",
                                       "aLeadAnglePolarity",         "aAutoLeadAngleChangeMode",
                                       "aAutoLeadAngleStartSpeed",   "aAutoLeadAngleStartAngle",
                                       "aAutoLeadAngleSpeedInterval"};
const char* const kMonitorComboNames[] = {"aEQMonitorSelect",  "aChipTempValue",   "aOverCurrentFlag",
                                          "aUnderVoltageFlag", "aOverVoltageFlag", "aTSDErrorFlag",
                                          "aTSDAlamFlag"};

template <class T> T* Make(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* widget = new T(parent);
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

// A fixed label and combo box whose states the page builders set.
void MakeBoundRow(ControlPoolView& view, QWidget* parent, const QString& label, const QString& caption,
                  const QString& comboName, int top, int labelWidth, int comboWidth, bool visible) {
    auto* lbl = Make<QLabel>(parent, label, {8, top, labelWidth, 17});
    lbl->setText(caption);
    lbl->setVisible(visible);
    FixedControl(label) = StateOfWidget(lbl);
    if (comboName.isEmpty())
        return;
    auto* combo = Make<QComboBox>(parent, comboName, {8 + labelWidth, top - 2, comboWidth, 22});
    combo->setVisible(visible);
    FixedControl(comboName) = StateOfWidget(combo);
    view.TrackFixedCombo(combo);
}
} // namespace

void BuildParameterPageControls(TiStart* window) {
    auto* view = new ControlPoolView(window);
    for (const BoxSpec& spec : kBoxes) {
        auto* box = Make<QGroupBox>(window->Sheet(spec.sheet), spec.name, spec.geometry);
        box->setTitle(spec.caption);
    }

    QWidget* otpSheet = window->Sheet(TiStart::kSheetOtp);
    auto* otpGrid = Make<QTableView>(otpSheet, "otp_grid", {8, 8, 540, 600});
    otpGrid->setModel(Definitions().otp_grid.get());
    otpGrid->verticalHeader()->hide();
    otpGrid->horizontalHeader()->hide();
    if (!window->Ctl<QTableView>("ic_info_grid")) {
        auto* icGrid = Make<QTableView>(otpSheet, "ic_info_grid", {560, 8, 330, 16 * 24 + 4});
        icGrid->verticalHeader()->setDefaultSectionSize(24);
    }

    QWidget* speedSheet = window->Sheet(TiStart::kSheetSpeed);
    int top = 16;
    for (const RowSpec& row : kSpeedRows) {
        MakeBoundRow(*view, speedSheet, row.label, row.caption, row.combo ? row.combo : "", top, 200, 220,
                     row.visible);
        top += 27;
    }

    auto* leadBox = window->Ctl<QGroupBox>("gb_lead_angle");
    for (int i = 0; i < 7; ++i) {
        const QString name = kLeadAngleNames[i];
        MakeBoundRow(*view, leadBox, "lbl_" + name, QString(), "cb_" + name, 20 + i * 27, 180, 200, true);
    }
    auto* monitorBox = window->Ctl<QGroupBox>("gb_monitor");
    for (int i = 0; i < 7; ++i) {
        const QString name = kMonitorComboNames[i];
        MakeBoundRow(*view, monitorBox, "lbl_" + name, QString(), "cb_" + name, 20 + i * 27, 180, 200, true);
    }
    MakeBoundRow(*view, monitorBox, "lbl_aEQMonitorValue", QString(), QString(), 20 + 7 * 27, 180, 0, true);

    auto* waveformBox = window->Ctl<QGroupBox>("gb_waveform");
    auto* shrinkLabel = Make<QLabel>(waveformBox, "lbl_shrink", {400, 16, 40, 17});
    shrinkLabel->setText("Ratio:");
    auto* shrinkEdit = Make<QLineEdit>(waveformBox, "edit_shrink", {450, 14, 60, 22});
    shrinkEdit->setText("100.0");
    auto* shrinkUnit = Make<QLabel>(waveformBox, "lbl_shrink_unit", {515, 16, 20, 17});
    shrinkUnit->setText("%");
    auto* waveformPopup = new QMenu(window);
    waveformPopup->setObjectName("waveform_popup");
    auto* emptyPopup = new QMenu(window);
    emptyPopup->setObjectName("empty_popup");

    auto* toolsBox = window->Ctl<QGroupBox>("gb_tools");
    auto* hBridge = Make<QPushButton>(toolsBox, "btn_enable_h_bridge_test_mode", {8, 112, 220, 25});
    hBridge->setText("Enable H-Bridge Test Mode");
    auto* trimBox = window->Ctl<QGroupBox>("gb_comm_trim");
    for (int trim = 0; trim < 4; ++trim) {
        auto* button =
            Make<QPushButton>(trimBox, QString("btn_comm%1_trim").arg(trim), {600, 16 + trim * 120, 50, 25});
        button->setText("Trim");
    }
}
