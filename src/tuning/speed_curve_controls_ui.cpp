#include "tuning/speed_curve_controls_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "definitions/control_pools.h"
#include "definitions/element_records.h"
#include "definitions/page_layout_ui.h"
#include "device/register_access.h"
#include "tuning/feedback_mode_ui.h"
#include "tuning/speed_chart_ui.h"
#include "tuning/speed_curve_8zone.h"
#include "tuning/speed_curve_points.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>

namespace {
TiStart* Window() {
    return Forms().iStart;
}

QWidget* W(const QString& name) {
    TiStart* window = Window();
    return window ? window->FindCtl<QWidget>(name) : nullptr;
}

QLineEdit* Edit(const QString& name) {
    TiStart* window = Window();
    return window ? window->FindCtl<QLineEdit>(name) : nullptr;
}

void Show(const QString& name, bool shown) {
    if (QWidget* widget = W(name))
        widget->setVisible(shown);
}

void Enable(const QString& name, bool enabled) {
    if (QWidget* widget = W(name))
        widget->setEnabled(enabled);
}

bool Shown(const QString& name) {
    QWidget* widget = W(name);
    return widget && !widget->isHidden();
}

void SetText(const QString& name, const QString& text) {
    if (QLineEdit* edit = Edit(name))
        edit->setText(text);
    else if (QWidget* widget = W(name))
        widget->setProperty("text", text);
}

// A caption slot's "&&" is the literal "&" of the caption.
void SetCaption(const QString& name, const QString& text) {
    SetText(name, QString(text).replace("&&", "&"));
}

double Def(const char* name) {
    return double(Element(name).value);
}

int ComboIndex(const char* name) {
    return FixedControl(name).ItemIndex;
}

bool OpenLoop() {
    return ComboIndex("cb_cOpenLoopSpeedControl") == Def("cOpenLoopSpeedControl");
}

QString RowControl(const char* pattern, int n) {
    return QString::asprintf(pattern, n);
}

const char* const kRowControls[] = {"lbl_point%d_name", "edit_point%d_val0", "lbl_point%d_unit0",
                                    "edit_point%d_val1", "lbl_point%d_unit1"};

void ShowRow(int n, bool shown) {
    for (const char* pattern : kRowControls)
        Show(RowControl(pattern, n), shown);
}

bool RowShown(int n) {
    return Shown(RowControl("lbl_point%d_name", n));
}

// Input-duty edits: editable on the window colour, or read-only on the scroll-bar colour.
void SetDutyEditsEditable(bool editable) {
    for (int n = 1; n <= 9; ++n) {
        QLineEdit* edit = Edit(RowControl("edit_point%d_val1", n));
        if (!edit)
            continue;
        edit->setReadOnly(!editable);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base,
                         editable ? QPalette().color(QPalette::Base) : QPalette().color(QPalette::Button));
        edit->setPalette(palette);
    }
}

bool SpeedPageShownAndEnabled() {
    TiStart* window = Window();
    return window && window->SheetControl && window->SheetControl->currentIndex() == TiStart::kSheetSpeed &&
           window->SheetControl->isEnabled();
}

void FocusParams() {
    if (!SpeedPageShownAndEnabled())
        return;
    if (QWidget* box = W("gb_spd_params"))
        box->setFocus();
}

// Keys the page's numeric edits take (FilterKey modes); other keys are dropped before the edit sees
// them. Control characters other than backspace pass, so that the edit's shortcuts still work.
class SpeedKeyFilter : public QObject {
public:
    explicit SpeedKeyFilter(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() != 1)
            return false;
        const QChar ch = text.front();
        if (ch.unicode() < 32 && ch.unicode() != 8)
            return false;
        const char key = ch.unicode() < 128 ? char(ch.unicode()) : char(0x7F);
        return FilterKey(key, ModeOf(watched->objectName())) == 0;
    }

private:
    static uint8_t ModeOf(const QString& name) {
        // Speeds are whole RPM; output duties, input duties and the duty limits take a dot.
        if (name.endsWith("_val0"))
            return OpenLoop() ? 2 : 0;
        return 2;
    }
};

void ZeroDutyModeChanged() {
    if (Def("vSpeedCurveMethod") < 2)
        return;
    if (FixedControl("cb_aZeroDutyMode").CurrentText().contains("Max")) {
        Enable("edit_aZeroDutyOutputValue", true);
        FocusParams();
    } else {
        Enable("edit_aZeroDutyOutputValue", false);
    }
}

class ExitWatcher : public QObject {
public:
    ExitWatcher(QObject* parent, void (*handler)()) : QObject(parent), handler_(handler) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut)
            handler_();
        return QObject::eventFilter(watched, event);
    }

private:
    void (*handler_)();
};

// A fixed combo's pick goes into its model before any handler reads it.
void TrackCombo(TiStart* window, const char* name, const std::function<void()>& handler) {
    auto* combo = window->FindCtl<QComboBox>(name);
    if (!combo)
        return;
    QObject::connect(combo, &QComboBox::activated, window, [name, handler](int index) {
        FixedControl(name).ItemIndex = index;
        handler();
    });
}

void ConnectButton(TiStart* window, const char* name, void (*handler)()) {
    if (auto* button = window->FindCtl<QAbstractButton>(name))
        QObject::connect(button, &QAbstractButton::clicked, window, [handler] { handler(); });
}
} // namespace

void UpdateSpeedPointButtons() {
    const double method = Def("vSpeedCurveMethod");
    const double slopes = Def("vSupportSpeedSlopeNumber");
    if (method == 3 && ComboIndex("cb_speed_curve_mode") == 0 && OpenLoop()) {
        Enable("btn_rpm_add", false);
        Enable("btn_rpm_sub", false);
    } else if (RowShown(5)) {
        Enable("btn_rpm_add", false);
        Enable("btn_rpm_sub", true);
    } else if (!RowShown(3)) {
        Enable("btn_rpm_add", true);
        Enable("btn_rpm_sub", false);
    } else {
        Enable("btn_rpm_add", true);
        Enable("btn_rpm_sub", true);
    }
    if (slopes != 1 && method != 1)
        return;
    if (slopes == 1) {
        Show("btn_rpm_add", false);
        Show("btn_rpm_sub", false);
    }
    if (method == 1) {
        for (int n = 1; n <= 5; ++n) {
            Show(RowControl("edit_target_rpm%d", n), false);
            Show(RowControl("lbl_point%d_target_rpm", n), false);
        }
    } else {
        for (int n = 6; n <= 9; ++n)
            for (const char* pattern : {"lbl_point%d_unit0", "edit_point%d_val1", "lbl_point%d_unit1"})
                Show(RowControl(pattern, n), false);
    }
}

void SetDefaultSpeedPoints() {
    if (!OpenLoop()) {
        SetText("edit_point1_val0", "500");
        SetText("edit_point1_val1", "10");
        SetText("edit_point2_val0", "2500");
        SetText("edit_point2_val1", "100");
        return;
    }
    if (Def("vSpeedCurveMethod") == 3 && ComboIndex("cb_speed_curve_mode") != 1)
        return;
    SetText("edit_point1_val0", "10");
    SetText("edit_point1_val1", "10");
    SetText("edit_point2_val0", "100");
    SetText("edit_point2_val1", "100");
}

void UnlockSpeedPointEdits() {
    for (int n = 9; n >= 3; --n)
        ShowRow(n, false);
    SetDutyEditsEditable(true);
    Enable("btn_rpm_add", true);
    Enable("btn_rpm_sub", false);
}

void SetDefaultCurvePoints() {
    if (Def("vSpeedCurveMethod") != 3 || ComboIndex("cb_speed_curve_mode") != 0 || !OpenLoop()) {
        UnlockSpeedPointEdits();
        SetDutyEditsEditable(true);
        return;
    }
    for (int n = 1; n <= 9; ++n) {
        SetText(RowControl("edit_point%d_val1", n), IntpolPointDutyText(n));
        SetText(RowControl("edit_point%d_val0", n), QString::number(kIntpolDefaultOutputs[size_t(n - 1)]));
        ShowRow(n, true);
    }
    SetDutyEditsEditable(false);
}

void SetSpeedCurveAxisMode(int mode) {
    const bool closed = mode == int(std::trunc(Def("cCloseLoopSpeedControl")));
    SetSpeedChartAxisMode(Def("cCloseLoopSpeedControl"), mode, Tuning().SpeedChart);
    for (int n = 1; n <= 5; ++n) {
        const QString key = QString(closed ? "speed_%1_rpm" : "speed_%1_duty").arg(n);
        const QString text =
            QString(closed ? "Set Point%1 RPM && InputDuty:" : "Set Point%1 Duty && InputDuty:").arg(n);
        SetCaption(RowControl("lbl_point%d_name", n), MessageText(key, text));
    }
    const int unitRows = closed ? 5 : 9;
    for (int n = 1; n <= unitRows; ++n)
        SetCaption(RowControl("lbl_point%d_unit0", n),
                   closed ? MessageText("rpm_unit", "RPM  &&") : MessageText("duty_unit", "%  &&"));
    SetCaption("lbl_g_control_rpm", closed ? MessageText("lbl_close_output_pwm_setting", "Control Speed(RPM)")
                                           : MessageText("lbl_open_output_pwm_setting", "Output(Duty%)"));
    if (closed)
        SetDutyEditsEditable(true);
    ShowSpeedChart(Window());
    SetDefaultCurvePoints();
}

void btn_rpm_addClick() {
    const auto slopes = static_cast<uint8_t>(std::trunc(Def("vSupportSpeedSlopeNumber")));
    int row = 0;
    if (!RowShown(3) && slopes >= 2)
        row = 3;
    else if (!RowShown(4) && slopes > 2)
        row = 4;
    else if (!RowShown(5) && slopes > 3)
        row = 5;
    if (row != 0) {
        ShowRow(row, true);
        // A new row starts where the row below it stands.
        for (const char* pattern : {"edit_point%d_val0", "edit_point%d_val1"}) {
            QLineEdit* below = Edit(RowControl(pattern, row - 1));
            SetText(RowControl(pattern, row), below ? below->text() : QString());
        }
    }
    UpdateSpeedPointButtons();
    LayoutPage(3);
}

void btn_rpm_subClick() {
    for (int row = 5; row >= 3; --row) {
        if (!RowShown(row))
            continue;
        ShowRow(row, false);
        Show(RowControl("lbl_point%d_target_rpm", row), false);
        Show(RowControl("edit_target_rpm%d", row), false);
        break;
    }
    UpdateSpeedPointButtons();
    LayoutPage(3);
}

void cb_speed_curve_modeChange() {
    SetDefaultCurvePoints();
    LayoutPage(3);
    UpdateSpeedPointButtons();
    FocusParams();
    const int index = ComboIndex("cb_speed_curve_mode");
    LogIfFailed(WriteRegisterValue(Element("aSpeedCurveMode"), uint8_t(index)), "Write aSpeedCurveMode");
    SetDefaultSpeedPoints();
}

void TiStart::cb_aZeroDutyModeChange(QObject*) {
    ZeroDutyModeChanged();
}

void edit_aZeroDutyOutputValueExit() {
    QLineEdit* edit = Edit("edit_aZeroDutyOutputValue");
    if (!edit)
        return;
    // Empty or no number counts as invalid here, so that no conversion error ends the exit.
    const std::optional<double> value = ParseReal(edit->text());
    if (HasAtMostOneDot(edit->text()) && value && *value <= 100)
        return;
    ShowWarning(MessageTexts().warning,
                MessageText("zero_duty_output_invalid", "Zero Duty Output Value Incorrect!"));
    edit->setText("0");
}

void ConnectSpeedCurvePage(TiStart* window) {
    ConnectButton(window, "btn_spd_curve_refresh", btn_spd_curve_refreshClick);
    ConnectButton(window, "btn_spd_curve_wr2buf", btn_spd_curve_wr2bufClick);
    ConnectButton(window, "btn_rpm_add", btn_rpm_addClick);
    ConnectButton(window, "btn_rpm_sub", btn_rpm_subClick);
    TrackCombo(window, "cb_cOpenLoopSpeedControl", [] { cb_cOpenLoopSpeedControlChange(); });
    TrackCombo(window, "cb_speed_curve_mode", [] { cb_speed_curve_modeChange(); });
    TrackCombo(window, "cb_aZeroDutyMode", [window] { window->cb_aZeroDutyModeChange(window); });
    for (const char* name : {"cb_aLowDutyMode", "cb_aHighDutyMode", "cb_aLowDutyOffMode1", "cb_aFullDutyMode",
                             "cb_vDefaultMotorPoleNum"})
        TrackCombo(window, name, FocusParams);

    auto* keys = new SpeedKeyFilter(window);
    QStringList filtered = {"edit_aLowSpeedDutyIndex", "edit_aLowSpeedOffDutyIndex",
                            "edit_aHighSpeedDutyIndex", "edit_aZeroDutyOutputValue"};
    for (int n = 1; n <= 9; ++n)
        filtered << RowControl("edit_point%d_val0", n) << RowControl("edit_point%d_val1", n);
    for (const QString& name : filtered)
        if (QWidget* edit = window->FindCtl<QWidget>(name))
            edit->installEventFilter(keys);
    if (QWidget* zero = window->FindCtl<QWidget>("edit_aZeroDutyOutputValue"))
        zero->installEventFilter(new ExitWatcher(window, edit_aZeroDutyOutputValueExit));
}
