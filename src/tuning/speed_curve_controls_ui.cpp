/*
 * Turns picks, clicks and typed text on the Speed Curve page into a row layout, default points and
 * a write of the curve mode. ConnectSpeedCurvePage wires the widgets; from then on a combo's pick
 * goes first into its FixedControl model, and the handlers read the modes from there, not from the
 * widget. Which point rows are in use is held in the widgets' own hidden state, so ShowRow and
 * RowShown steer the "+" and "-" clicks. UpdateSpeedPointButtons depends on that state and has to
 * run after the rows have changed. Texts set here reach the point model through
 * TrackSpeedCurvePoints.
 */
#include "tuning/speed_curve_controls_ui.h"

#include "base/caption_text_ui.h"
#include "base/device_operation.h"
#include "base/dialog_service.h"
#include "base/main_frame_ui.h"
#include "base/message_texts.h"
#include "base/number_edit_ui.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/text_utils.h"
#include "definitions/control_pools.h"
#include "definitions/element_records.h"
#include "definitions/page_layout_ui.h"
#include "device/register_access.h"
#include "parameters/parameters_state.h"
#include "tuning/feedback_mode_ui.h"
#include "tuning/pwm_page_ui.h"
#include "tuning/speed_chart_ui.h"
#include "tuning/speed_curve_8zone.h"
#include "tuning/speed_curve_calc.h"
#include "tuning/speed_curve_points.h"
#include "tuning/speed_curve_points_ui.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cmath>
#include <functional>
#include <vector>

namespace {
void Show(QWidget* widget, bool shown) {
    if (widget)
        widget->setVisible(shown);
}

void Enable(QWidget* widget, bool enabled) {
    if (widget)
        widget->setEnabled(enabled);
}

// Asks for the widget's own hidden flag, not isVisible(), so a row still counts as shown while its
// page is not the current tab.
bool Shown(const QWidget* widget) {
    return widget && !widget->isHidden();
}

void SetText(QLineEdit* edit, const QString& text) {
    if (edit)
        edit->setText(text);
}

// A caption slot's "&&" is the literal "&" of the caption.
void SetCaption(QLabel* label, const QString& text) {
    // The leading :: picks the global function; without it the call would find this one again and
    // recurse.
    if (label)
        ::SetCaption(label, text);
}

SpeedCurveConstants Defs() {
    return SpeedCurveConstantsFromDef();
}

int ComboIndex(const char* name) {
    return FixedControl(name).ItemIndex;
}

// The combo's item index is compared with the chip code itself, so the order of its items has to
// follow the codes.
bool OpenLoop() {
    return ComboIndex("cb_cOpenLoopSpeedControl") == Defs().openCode;
}

// Rows count from 1 here and from 0 in the array; n = 0 would wrap to a huge index.
const SpeedPointRowControls& Row(const SpeedCurveControls& page, int n) {
    return page.points[size_t(n - 1)];
}

// Leaves the target label and edit of the row alone; btn_rpm_subClick hides those itself.
void ShowRow(const SpeedCurveControls& page, int n, bool shown) {
    const SpeedPointRowControls& row = Row(page, n);
    for (QWidget* widget : {static_cast<QWidget*>(row.lbl_name), static_cast<QWidget*>(row.edit_val0),
                            static_cast<QWidget*>(row.lbl_unit0), static_cast<QWidget*>(row.edit_val1),
                            static_cast<QWidget*>(row.lbl_unit1)})
        Show(widget, shown);
}

// The name label stands for the whole row, because UpdateSpeedPointButtons can hide a row's duty
// edit and units on their own.
bool RowShown(const SpeedCurveControls& page, int n) {
    return Shown(Row(page, n).lbl_name);
}

// Input-duty edits: editable on the window colour, or read-only on the scroll-bar colour.
void SetDutyEditsEditable(const SpeedCurveControls& page, bool editable) {
    for (const SpeedPointRowControls& row : page.points) {
        QLineEdit* edit = row.edit_val1;
        if (!edit)
            continue;
        edit->setReadOnly(!editable);
        // A fixed duty has the button colour; a disabled edit keeps its style's disabled background, as
        // the colour marks keep its disabled text colour.
        const QPalette plain = QApplication::palette(edit);
        // Starts from the edit's current palette and replaces the Base role alone, so that text
        // colours set elsewhere survive.
        QPalette palette = edit->palette();
        const QPalette::ColorRole background = editable ? QPalette::Base : QPalette::Button;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::Base, plain.color(group, background));
        palette.setColor(QPalette::Disabled, QPalette::Base, plain.color(QPalette::Disabled, QPalette::Base));
        edit->setPalette(palette);
    }
}

// Guards FocusParams: the focus moves only when the Speed sheet is the current one and the tabs
// are enabled, so a handler run from another page does not pull the focus over.
bool SpeedPageShownAndEnabled() {
    const QTabWidget* pages = Frame().SheetControl;
    return pages && pages->currentIndex() == kSheetSpeed && pages->isEnabled();
}

void FocusParams(const SpeedCurveControls& page) {
    if (SpeedPageShownAndEnabled() && page.gb_spd_params)
        page.gb_spd_params->setFocus();
}

// Characters the page's numeric edits take when typed (FilterKey modes); other typed characters are
// dropped before the edit sees them. Every key that edits passes, so that the edit's shortcuts work.
class SpeedKeyFilter : public QObject {
public:
    explicit SpeedKeyFilter(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        // Returning true swallows the key press, so the edit never receives a refused character.
        return TypesRefusedText(static_cast<QKeyEvent*>(event), FilterKeyMode(ModeOf(watched->objectName())));
    }

private:
    // Works from the object name and asks OpenLoop() at each key press, so a change of feedback
    // mode applies at once without new filters.
    static uint8_t ModeOf(const QString& name) {
        // Speeds are whole RPM; output duties, input duties and the duty limits take a dot.
        if (name.endsWith("_val0"))
            return OpenLoop() ? 2 : 0;
        return 2;
    }
};

class ExitWatcher : public QObject {
public:
    ExitWatcher(QObject* parent, std::function<void()> handler)
        : QObject(parent), handler_(std::move(handler)) {}

    // Runs the handler before the edit itself sees the focus loss, then lets the event go on, so
    // the edit still finishes its own focus handling.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut)
            handler_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> handler_;
};

// A fixed combo's pick goes into its model before any handler reads it.
void TrackCombo(QObject* context, QComboBox* combo, const std::function<void()>& handler) {
    if (!combo)
        return;
    // The lambda keeps the name and looks the model up at each pick, so it holds no pointer to the
    // combo.
    const QString name = combo->objectName();
    // Qt sends activated for a user's pick, also when the same item is picked again, but not for
    // setCurrentIndex; filling the combo from code therefore runs no handler.
    QObject::connect(combo, &QComboBox::activated, context, [name, handler](int index) {
        FixedControl(name).ItemIndex = index;
        handler();
    });
}

void ConnectButton(QObject* context, QAbstractButton* button, const std::function<void()>& handler) {
    if (button)
        QObject::connect(button, &QAbstractButton::clicked, context, [handler] { handler(); });
}
} // namespace

// Derives the buttons from the rows now showing: with row 5 shown no more can be added, with row 3
// hidden the two remaining rows cannot be removed, and in between both buttons work. The
// single-slope and method 1 models then lose the widgets that they do not use.
void UpdateSpeedPointButtons(const SpeedCurveControls& page) {
    const SpeedCurveConstants k = Defs();
    // In this combination SetDefaultCurvePoints shows all nine rows with fixed duties, so there is
    // nothing to add or remove.
    if (k.method == 3 && ComboIndex("cb_speed_curve_mode") == 0 && OpenLoop()) {
        Enable(page.btn_rpm_add, false);
        Enable(page.btn_rpm_sub, false);
    } else if (RowShown(page, 5)) {
        Enable(page.btn_rpm_add, false);
        Enable(page.btn_rpm_sub, true);
    } else if (!RowShown(page, 3)) {
        Enable(page.btn_rpm_add, true);
        Enable(page.btn_rpm_sub, false);
    } else {
        Enable(page.btn_rpm_add, true);
        Enable(page.btn_rpm_sub, true);
    }
    if (k.slopeCount != 1 && k.method != 1)
        return;
    if (k.slopeCount == 1) {
        Show(page.btn_rpm_add, false);
        Show(page.btn_rpm_sub, false);
    }
    // Method 1 has its target entries hidden. The other branch is reached only with a single slope
    // and another method, and takes the duty entries off rows 6 to 9.
    if (k.method == 1) {
        for (int n = 1; n <= kSpeedTargetRows; ++n) {
            Show(Row(page, n).edit_target_rpm, false);
            Show(Row(page, n).lbl_target_rpm, false);
        }
    } else {
        for (int n = 6; n <= kSpeedPointRows; ++n) {
            Show(Row(page, n).lbl_unit0, false);
            Show(Row(page, n).edit_val1, false);
            Show(Row(page, n).lbl_unit1, false);
        }
    }
}

// Closed loop gets 500 RPM at 10 % and 2500 RPM at 100 %, a rise of 2000 RPM over 90 % of duty;
// open loop gets output equal to input at 10 % and 100 %. Only rows 1 and 2 are written, so values
// in other rows stay.
void SetDefaultSpeedPoints(const SpeedCurveControls& page) {
    if (!OpenLoop()) {
        SetText(Row(page, 1).edit_val0, "500");
        SetText(Row(page, 1).edit_val1, "10");
        SetText(Row(page, 2).edit_val0, "2500");
        SetText(Row(page, 2).edit_val1, "100");
        return;
    }
    // In open loop, method 3 takes these two points in curve mode 1 alone; otherwise the values
    // already in the rows stay, such as the nine that SetDefaultCurvePoints fills in for mode 0.
    if (Defs().method == 3 && ComboIndex("cb_speed_curve_mode") != 1)
        return;
    SetText(Row(page, 1).edit_val0, "10");
    SetText(Row(page, 1).edit_val1, "10");
    SetText(Row(page, 2).edit_val0, "100");
    SetText(Row(page, 2).edit_val1, "100");
}

// Sets the buttons for a plain two-row layout without looking at the slope count; a caller that
// needs the model's limits runs UpdateSpeedPointButtons afterwards, as cb_speed_curve_modeChange
// does.
void UnlockSpeedPointEdits(const SpeedCurveControls& page) {
    for (int n = kSpeedPointRows; n >= 3; --n)
        ShowRow(page, n, false);
    SetDutyEditsEditable(page, true);
    Enable(page.btn_rpm_add, true);
    Enable(page.btn_rpm_sub, false);
}

// The nine-row layout needs method 3, curve mode 0 and open loop together. It overwrites the value
// and duty of every row, so user entries do not survive it; the two-row branch leaves the texts as
// they are.
void SetDefaultCurvePoints(const SpeedCurveControls& page) {
    if (Defs().method != 3 || ComboIndex("cb_speed_curve_mode") != 0 || !OpenLoop()) {
        UnlockSpeedPointEdits(page);
        SetDutyEditsEditable(page, true);
        return;
    }
    for (int n = 1; n <= kSpeedPointRows; ++n) {
        SetText(Row(page, n).edit_val1, IntpolPointDutyText(n));
        SetText(Row(page, n).edit_val0, QString::number(kIntpolDefaultOutputs[size_t(n - 1)]));
        ShowRow(page, n, true);
    }
    SetDutyEditsEditable(page, false);
}

// The mode argument picks captions and units, while the closing SetDefaultCurvePoints reads the
// feedback combo's model. Both have to name the same mode, so the model must be set before this
// call.
void SetSpeedCurveAxisMode(int mode, const SpeedCurveControls& page) {
    const double closeCode = Defs().closeCode;
    const bool closed = mode == int(std::trunc(closeCode));
    SetSpeedChartAxisMode(closeCode, mode, Tuning().SpeedChart);
    for (int n = 1; n <= 5; ++n) {
        // The key changes with mode and row, for example speed_3_rpm or speed_3_duty; the English
        // text beside it carries the same row number.
        const QString key = QString(closed ? "speed_%1_rpm" : "speed_%1_duty").arg(n);
        const QString text =
            QString(closed ? "Set Point%1 RPM && InputDuty:" : "Set Point%1 Duty && InputDuty:").arg(n);
        SetCaption(Row(page, n).lbl_name, MessageText(key, text));
    }
    // Closed loop uses at most five rows, while the nine-row layout exists in open loop only, so
    // rows 6 to 9 need no RPM unit.
    const int unitRows = closed ? 5 : 9;
    for (int n = 1; n <= unitRows; ++n)
        SetCaption(Row(page, n).lbl_unit0,
                   closed ? MessageText("rpm_unit", "RPM  &&") : MessageText("duty_unit", "%  &&"));
    SetCaption(page.panel.lbl_g_control_rpm,
               closed ? MessageText("lbl_close_output_pwm_setting", "Control Speed(RPM)")
                      : MessageText("lbl_open_output_pwm_setting", "Output(Duty%)"));
    if (closed)
        SetDutyEditsEditable(page, true);
    ShowSpeedChart(page.panel.chart_g_speed_curve);
    SetDefaultCurvePoints(page);
}

void btn_rpm_addClick(const SpeedCurveControls& page) {
    // A curve of n slopes needs n + 1 points, which sets the limits below. With a slope count of
    // 3, the first click shows row 3 and the second row 4; a third shows nothing, because row 5
    // needs more than 3.
    const auto slopes = static_cast<uint8_t>(std::trunc(Defs().slopeCount));
    int row = 0;
    if (!RowShown(page, 3) && slopes >= 2)
        row = 3;
    else if (!RowShown(page, 4) && slopes > 2)
        row = 4;
    else if (!RowShown(page, 5) && slopes > 3)
        row = 5;
    if (row != 0) {
        ShowRow(page, row, true);
        // A new row starts where the row below it stands.
        const SpeedPointRowControls& below = Row(page, row - 1);
        // The copied point equals the one below it, so for methods under 3
        // ValidateSpeedCurvePoints refuses the pair until the user raises the new row, unless the
        // values are zero.
        SetText(Row(page, row).edit_val0, below.edit_val0 ? below.edit_val0->text() : QString());
        SetText(Row(page, row).edit_val1, below.edit_val1 ? below.edit_val1->text() : QString());
    }
    UpdateSpeedPointButtons(page);
    LayoutPage(kLayoutSpeedCurveRows);
}

void btn_rpm_subClick(const SpeedCurveControls& page) {
    // Searches from the top, so the highest row shown goes first and the rows in use stay without
    // a gap; the break limits a click to one row. Rows 1 and 2 are never reached, as a line needs
    // two points.
    for (int row = 5; row >= 3; --row) {
        if (!RowShown(page, row))
            continue;
        ShowRow(page, row, false);
        Show(Row(page, row).lbl_target_rpm, false);
        Show(Row(page, row).edit_target_rpm, false);
        break;
    }
    UpdateSpeedPointButtons(page);
    LayoutPage(kLayoutSpeedCurveRows);
}

// Lays out the rows before updating the buttons, which read them, and writes the register before
// the default points are filled in.
void cb_speed_curve_modeChange(const SpeedCurveControls& page) {
    SetDefaultCurvePoints(page);
    LayoutPage(kLayoutSpeedCurveRows);
    UpdateSpeedPointButtons(page);
    FocusParams(page);
    const int index = ComboIndex("cb_speed_curve_mode");
    {
        // The field is narrower than its register (read, merged, written): one device operation, so that an
        // adapter removed or arriving between the two fails the write instead of merging one chip's other
        // bits into another's register. It keeps the page enabled, as the combo keeps its focus.
        const DeviceOperation writing(LinkChange::EndsOperation, OperationControls::Kept);
        LogIfFailed(WriteRegisterValue(Element("aSpeedCurveMode"), uint8_t(index)),
                    FailedStep(Step::WriteField, "aSpeedCurveMode", Element("aSpeedCurveMode").name));
    }
    // Comes after the layout: in open loop with method 3, mode 1 gets its two default points here,
    // while mode 0 keeps the nine set above.
    SetDefaultSpeedPoints(page);
}

void cb_aZeroDutyModeChange(const SpeedCurveControls& page) {
    if (Defs().method < 2)
        return;
    // The item's text decides, not its index, so the wording of the "Max" items is part of the
    // logic.
    if (FixedControl("cb_aZeroDutyMode").CurrentText().contains("Max")) {
        Enable(page.edit_aZeroDutyOutputValue, true);
        FocusParams(page);
    } else {
        Enable(page.edit_aZeroDutyOutputValue, false);
    }
}

void edit_aZeroDutyOutputValueExit(const SpeedCurveControls& page) {
    QLineEdit* edit = page.edit_aZeroDutyOutputValue;
    if (!edit)
        return;
    // Empty or no number counts as invalid here, so that no conversion error ends the exit.
    const std::optional<double> value = ParseReal(edit->text());
    // 100 itself is accepted, and 100.5 is not. An accepted text stays exactly as typed.
    if (HasAtMostOneDot(edit->text()) && value && *value <= 100)
        return;
    ShowWarning(MessageTexts().warning,
                MessageText("zero_duty_output_invalid", "Zero Duty Output Value Incorrect!"));
    edit->setText("0");
}

// The lambdas copy the page, a set of widget pointers, so they do not depend on the caller's
// object. The page's root is the context, so the connections end when it is destroyed.
void ConnectSpeedCurvePage(const SpeedCurveControls& page) {
    QObject* context = page.root;
    TrackSpeedCurvePoints(page);
    ConnectButton(context, page.btn_spd_curve_refresh, [page] { btn_spd_curve_refreshClick(page); });
    ConnectButton(context, page.btn_spd_curve_wr2buf, [page] { btn_spd_curve_wr2bufClick(page); });
    ConnectButton(context, page.btn_rpm_add, [page] { btn_rpm_addClick(page); });
    ConnectButton(context, page.btn_rpm_sub, [page] { btn_rpm_subClick(page); });
    TrackCombo(context, page.cb_cOpenLoopSpeedControl, [page] { cb_cOpenLoopSpeedControlChange(page); });
    TrackCombo(context, page.cb_speed_curve_mode, [page] { cb_speed_curve_modeChange(page); });
    TrackCombo(context, page.cb_aZeroDutyMode, [page] { cb_aZeroDutyModeChange(page); });
    for (QComboBox* combo : {page.cb_aLowDutyMode, page.cb_aHighDutyMode, page.cb_aLowDutyOffMode1,
                             page.cb_aFullDutyMode, page.cb_vDefaultMotorPoleNum})
        TrackCombo(context, combo, [page] { FocusParams(page); });

    // One filter serves all the edits, since it tells them apart by name. Installing it passes no
    // ownership; its parent, the page root, deletes it.
    auto* keys = new SpeedKeyFilter(context);
    std::vector<QWidget*> filtered = {page.edit_aLowSpeedDutyIndex, page.edit_aLowSpeedOffDutyIndex,
                                      page.edit_aHighSpeedDutyIndex, page.edit_aZeroDutyOutputValue};
    for (const SpeedPointRowControls& row : page.points) {
        filtered.push_back(row.edit_val0);
        filtered.push_back(row.edit_val1);
    }
    for (QWidget* edit : filtered)
        if (edit)
            edit->installEventFilter(keys);
    // What each can hold: duties in percent with two decimals; a point's value is an output duty in open
    // loop and a speed in RPM in closed loop, so it holds either, with a dot only where typing takes one.
    for (QLineEdit* edit : {page.edit_aLowSpeedDutyIndex, page.edit_aLowSpeedOffDutyIndex,
                            page.edit_aHighSpeedDutyIndex, page.edit_aZeroDutyOutputValue})
        SetNumberRange(edit, {100, 2});
    for (const SpeedPointRowControls& row : page.points) {
        // Passed as a function because the number of decimals depends on the feedback mode, which
        // can change after connecting; the duty range is fixed.
        SetNumberRange(row.edit_val0, [] { return NumberRange{kMaxSpeedRpm, OpenLoop() ? 2 : 0}; });
        SetNumberRange(row.edit_val1, {100, 2});
    }
    if (page.edit_aZeroDutyOutputValue)
        page.edit_aZeroDutyOutputValue->installEventFilter(
            new ExitWatcher(context, [page] { edit_aZeroDutyOutputValueExit(page); }));
}

// Bundles page actions as callbacks, with a copy of the page inside. The flags and the OTP address
// are sampled now, so the hooks should be built for the run at hand and not kept.
NormalDefaultsHooks SpeedPageDefaultsHooks(const SpeedCurveControls& page) {
    NormalDefaultsHooks hooks;
    // Read IC Info builds these hooks while its operation has the pages disabled.
    hooks.zeroDutyOutputEditEnabled = OwnEnabled(page.edit_aZeroDutyOutputValue);
    hooks.readingIcInfo = Parameters().ReadingIcInfo == 1;
    hooks.maxOtpAddress = Parameters().MaxOtpAddress;
    hooks.setDefaultSpeedPoints = [page] { SetDefaultSpeedPoints(page); };
    hooks.setSpeedEditDefaults = [page] {
        SetText(page.edit_aLowSpeedDutyIndex, "20");
        SetText(page.edit_aLowSpeedOffDutyIndex, "15");
        SetText(page.edit_aHighSpeedDutyIndex, "100");
        SetText(page.edit_aZeroDutyOutputValue, "0");
    };
    hooks.speedCurveRefresh = [page] { btn_spd_curve_refreshClick(page); };
    hooks.speedCurveWrite = [page] { btn_spd_curve_wr2bufClick(page); };
    // Looks the PWM page up when the hook runs, not when it is built.
    hooks.pwmRefresh = [] { btn_pwm_refreshClick(PwmPage()); };
    hooks.pwmWrite = [] { btn_pwm_write_2_bufferClick(PwmPage()); };
    return hooks;
}
