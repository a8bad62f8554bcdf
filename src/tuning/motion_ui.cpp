#include "tuning/motion_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "chip/chip_probes.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/def_field_names.h"
#include "definitions/element_records.h"
#include "parameters/ic_info.h"
#include "tuning/chip_readback.h"
#include "tuning/lead_angle.h"
#include "tuning/pwm_page_ui.h"
#include "tuning/real_monitor_form.h"
#include "tuning/speed_curve_controls_ui.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/test_modes.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSlider>

#include <array>

namespace {
bool MotionPageActive(TiStart* window) {
    return window && window->SheetControl && window->SheetControl->currentIndex() == TiStart::kSheetMotion;
}

void FocusGroup(TiStart* window, const char* name) {
    if (auto* group = window ? window->FindCtl<QWidget>(name) : nullptr)
        group->setFocus();
}

void CommandFail(DialogIcon icon) {
    ShowMessageBox(MessageTexts().stop, MessageText("cbo_change_command_fail", "Command Fail!"), icon);
}

void Warn(const QString& text) {
    ShowWarning(MessageTexts().warning, text);
}

// Red marks a value that failed its check (edits) or that Send moved (combos).
void ShowRed(QWidget* widget, bool red) {
    QPalette palette = widget->palette();
    const QColor colour = red ? QColor(Qt::red) : QColor(Qt::black);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

bool IsRed(const QWidget* widget) {
    return widget->palette().color(QPalette::Text) == QColor(Qt::red);
}

constexpr std::array<const char*, kLeadEditCount> kLeadEditNames{
    "edit_aAutoLeadAngleStartSpeed", "edit_aAutoLeadAngleStartAngle", "edit_aAutoLeadAngleSpeedInterval",
    "edit_aLeadAnglePolarity",       "edit_aAutoLeadAngleChangeMode", "edit_lead_angle_max_angle",
    "edit_lead_angle_min_angle"};

LeadAngleEdits ReadLeadEdits(TiStart* window) {
    LeadAngleEdits edits;
    for (size_t i = 0; i < kLeadEditNames.size(); ++i) {
        auto* edit = window->Ctl<QLineEdit>(kLeadEditNames[i]);
        edits.text[i] = edit ? edit->text() : QString();
        edits.red[i] = edit && IsRed(edit);
    }
    return edits;
}

void ShowLeadEdits(TiStart* window, const LeadAngleEdits& edits) {
    for (size_t i = 0; i < kLeadEditNames.size(); ++i) {
        if (auto* edit = window->Ctl<QLineEdit>(kLeadEditNames[i])) {
            edit->setText(edits.text[i]);
            ShowRed(edit, edits.red[i]);
        }
    }
}

QString EditText(TiStart* window, const char* name) {
    auto* edit = window->Ctl<QLineEdit>(name);
    return edit ? edit->text() : QString();
}

int ComboItems(const char* name) {
    return static_cast<int>(FixedControl(name).Items.size());
}

LeadAngleConstants LeadConstants() {
    LeadAngleConstants k;
    k.rpsc = ZoneResultRow(0).nRPSC;
    k.poleText = FixedControl("cb_vDefaultMotorPoleNum").CurrentText();
    k.defaultPole = Element("vDefaultMotorPoleNum").value;
    k.startGain4 = Element("vLeadAngleStartSpeedGainFor4RPS").value;
    k.startGain16 = Element("vLeadAngleStartSpeedGainFor16RPS").value;
    k.intervalGain4 = Element("vLeadAngleIntervalSpeedGainFor4RPS").value;
    k.intervalGain16 = Element("vLeadAngleIntervalSpeedGainFor16RPS").value;
    k.method = Element("vAutoLeadAngleMethod").value;
    k.modeIndex = FixedControl("cb_aAutoLeadAngleModeSelect").ItemIndex;
    k.outputBits = Element("vOutputPWMDutyResolutionBit").value;
    k.startSpeedItems = ComboItems("cb_aAutoLeadAngleStartSpeed");
    k.startAngleItems = ComboItems("cb_aAutoLeadAngleStartAngle");
    k.intervalItems = ComboItems("cb_aAutoLeadAngleSpeedInterval");
    return k;
}

void SetTestDutyEdit(TiStart* window, const QString& text) {
    if (auto* edit = window->Ctl<QLineEdit>("edit_test_mode_duty"))
        edit->setText(text);
}

// The track bar's range is 0 to 100 %: a duty above 100 moves it to its maximum.
constexpr int kTrackbarMaximum = 100;

// Moves the track bar from code; a new position runs its change handler as a user's move does.
void SetTrackbar(TiStart* window, int position) {
    auto* slider = window->Ctl<QSlider>("trackbar_duty");
    if (!slider || slider->value() == position)
        return;
    slider->setValue(position);
    trackbar_dutyChange(window, slider->value());
}

// The angle edits take a minus sign only while the chip's lead-angle method has signed angles.
class AngleKeyValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& text, int&) const override {
        const bool signedAngles = Element("vAutoLeadAngleMethod").value != 0.0f;
        for (const QChar c : text)
            if (!c.isDigit() && !(signedAngles && c == '-'))
                return Invalid;
        return Acceptable;
    }
};

// The monitor group's display edits never keep the focus: the group takes it as soon as one gets it.
class MonitorDisplayFocus : public QObject {
public:
    MonitorDisplayFocus(TiStart* window, QObject* parent) : QObject(parent), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            FocusGroup(window_, "gb_monitor");
        return QObject::eventFilter(watched, event);
    }

private:
    TiStart* window_;
};

void SendDuty(double duty) {
    const bool pwm = Tuning().PwmModeFlag != 0;
    if (!SendTestDuty(duty, pwm))
        Warn(TestDutyFailMessage(pwm));
}
} // namespace

void btn_disable_all_test_modeClick(TiStart*) {
    if (!IsGood(DisableAllTestModes()))
        Warn(MessageText("btn_disable_all_test_mode_ng", "Operation Fail!"));
}

void btn_enable_duty_test_modeClick(TiStart*) {
    if (!IsGood(EnableDutyTestMode()))
        Warn(MessageText("btn_enable_duty_test_mode_ng", "Operation Fail!"));
}

void btn_duty_modeClick(TiStart* window) {
    if (Config().PwmSupport == 0)
        return;
    auto* button = window->Ctl<QAbstractButton>("btn_duty_mode");
    if (!button)
        return;
    if (button->text() == MessageText("btn_duty_pwm_mode0", "Duty Mode")) {
        if (SetInterfaceMode(1) != 1) {
            Warn("Switch To PWM Mode Fail!");
            return;
        }
        button->setText(MessageText("btn_duty_pwm_mode1", "PWM Mode"));
        Tuning().PwmModeFlag = 1;
        ApplyLoopModeToMonitor(Forms().iRealMonitor, FixedControl("cb_cOpenLoopSpeedControl").ItemIndex);
        return;
    }
    ShowInformation(MessageTexts().information, LeavePwmMode());
}

void edit_test_mode_dutyKeyUp(TiStart* window) {
    RunAtEdge([window] {
        const TestDutyEntry entry = ParseTestDutyEntry(EditText(window, "edit_test_mode_duty"));
        switch (entry.kind) {
        case TestDutyEntry::Ignore:
            return;
        case TestDutyEntry::OutOfRange:
            // The track bar takes the typed duty first, then falls back with the edit.
            SetTrackbar(window, kTrackbarMaximum);
            [[fallthrough]];
        case TestDutyEntry::TooManyDots:
            SetTestDutyEdit(window, QString::number(kTestDutyFallback));
            SetTrackbar(window, kTestDutyFallback);
            ShowMessageBox(
                MessageTexts().stop,
                entry.kind == TestDutyEntry::TooManyDots
                    ? MessageText("edit_test_mode_duty_ng_00", "Only Accept 1 Dot.")
                    : MessageText("edit_test_mode_duty_ng_01", "Input Format Is Invalid!(0.0~100.0)"),
                DialogIcon::Error);
            return;
        case TestDutyEntry::Send:
            SetTrackbar(window, entry.trackPosition);
            SendDuty(entry.duty);
            return;
        }
    });
}

void trackbar_dutyChange(TiStart* window, int position) {
    SetTestDutyEdit(window, QString::number(position));
    SendDuty(position);
}

void btn_read_back_eqClick() {
    TiStart* window = Forms().iStart;
    const std::optional<uint8_t> value = ReadEqMonitorByte();
    if (!value) {
        CommandFail(DialogIcon::Error);
        return;
    }
    if (!window)
        return;
    auto* sign = window->FindCtl<QCheckBox>("chkbox_eq_sign");
    const bool percent = FixedControl("cb_aEQMonitorSelect").ItemIndex == 3;
    if (auto* edit = window->Ctl<QLineEdit>("edit_aEQMonitorValue"))
        edit->setText(EqMonitorText(*value, sign && sign->isChecked(), percent));
    if (MotionPageActive(window))
        FocusGroup(window, "gb_monitor");
}

void btn_read_back_flagClick() {
    if (ReadBackFlags() < kFlagCount)
        CommandFail(DialogIcon::Error);
    TiStart* window = Forms().iStart;
    if (MotionPageActive(window))
        FocusGroup(window, "gb_monitor");
}

void btn_clear_error_flagClick(TiStart* window) {
    if (!IsGood(ClearErrorFlags()))
        CommandFail(DialogIcon::Error);
    FocusGroup(window, "gb_monitor");
}

void btn_read_back_angleClick(TiStart* window) {
    if (HasSpeedCurvePoints()) {
        if (const std::optional<QString> text = ReadCurrentLeadAngleText()) {
            if (auto* edit = window->Ctl<QLineEdit>("edit_aCurrentLeadAngleValue"))
                edit->setText(*text);
        } else {
            CommandFail(DialogIcon::Error);
        }
    }
    FocusGroup(window, "gb_monitor");
}

void btn_lead_angle_calculateClick(TiStart* window) {
    RunAtEdge([window] {
        LeadAngleEdits edits = ReadLeadEdits(window);
        edits.red.fill(false);
        ShowLeadEdits(window, edits);
        const bool active = MotionPageActive(window);
        const LeadAnglePoints points{
            EditText(window, "edit_lead_angle_max_speed"), EditText(window, "edit_lead_angle_max_angle"),
            EditText(window, "edit_lead_angle_min_speed"), EditText(window, "edit_lead_angle_min_angle")};
        if (!LeadAnglePointsPresent(points)) {
            if (active)
                Warn(MessageText("btn_lead_angle_need_value_ng", "Min & Max's Speed & Angle Need Values!"));
            return;
        }
        if (!HasSpeedCurvePoints())
            return;
        LeadAngleOutcome outcome;
        // A conversion error leaves the edits filled so far on show.
        try {
            outcome = CalculateLeadAngle(points, LeadConstants(), edits);
        } catch (...) {
            ShowLeadEdits(window, edits);
            throw;
        }
        ShowLeadEdits(window, edits);
        if (!outcome.logLine.isEmpty())
            LogLine(outcome.logLine);
        if (outcome.stop != LeadAngleStop::Done && active)
            Warn(LeadAngleStopMessage(outcome));
    });
}

void btn_lead_angle_sendClick(TiStart* window) {
    RunAtEdge([window] {
        const bool active = MotionPageActive(window);
        const LeadAngleEdits edits = ReadLeadEdits(window);
        const QString refusal = LeadAngleSendRefusal(edits);
        if (!refusal.isEmpty()) {
            if (active)
                Warn(refusal);
            return;
        }
        auto* polarity = window->Ctl<QWidget>("edit_aLeadAnglePolarity");
        auto* changeMode = window->Ctl<QWidget>("lbl_aAutoLeadAngleChangeMode");
        const LeadAngleSendResult result =
            SendLeadAngle(edits, polarity && !polarity->isHidden(), changeMode && !changeMode->isHidden());
        if (result.done) {
            if (active)
                ShowInformation(MessageTexts().information,
                                MessageText("btn_angle_send_ok", "Send Lead Angle Parameters OK!"));
        } else {
            Warn(result.failMessage);
        }
        if (active)
            FocusGroup(window, "gb_lead_angle");
    });
}

void btn_real_time_monitorClick() {
    TiRealMonitor* monitor = Forms().iRealMonitor;
    if (!monitor)
        return;
    if (monitor->isMinimized())
        monitor->showNormal();
    else
        monitor->show();
    monitor->raise();
    monitor->activateWindow();
}

void MotionComboChange(TiStart* window, int position, int index) {
    if (!IsGood(WriteMotionCombo(position, index)))
        CommandFail(DialogIcon::Stop);
    FocusGroup(window, position == 7 ? "gb_monitor" : "gb_lead_angle");
}

void edit_lead_angle_angleExit(TiStart* window, const char* name) {
    auto* edit = window->Ctl<QLineEdit>(name);
    if (!edit)
        return;
    const QString text = edit->text();
    if (!text.isEmpty() && text.indexOf('-') > 0) {
        ShowMessageBox(MessageTexts().stop,
                       MessageText("edit_lead_angle_max_angle_exit_ng", "Lead Angle Incorrect!"),
                       DialogIcon::Stop);
        edit->clear();
    }
}

void ConnectMotionPage(TiStart* window) {
    auto button = [window](const char* name, void (*handler)(TiStart*)) {
        if (auto* b = window->Ctl<QAbstractButton>(name))
            QObject::connect(b, &QAbstractButton::clicked, window, [window, handler] { handler(window); });
    };
    button("btn_disable_all_test_mode", btn_disable_all_test_modeClick);
    button("btn_enable_duty_test_mode", btn_enable_duty_test_modeClick);
    button("btn_duty_mode", btn_duty_modeClick);
    button("btn_clear_error_flag", btn_clear_error_flagClick);
    button("btn_read_back_angle", btn_read_back_angleClick);
    button("btn_lead_angle_calculate", btn_lead_angle_calculateClick);
    button("btn_lead_angle_send", btn_lead_angle_sendClick);
    if (auto* b = window->Ctl<QAbstractButton>("btn_read_back_eq"))
        QObject::connect(b, &QAbstractButton::clicked, window, [] { btn_read_back_eqClick(); });
    if (auto* b = window->Ctl<QAbstractButton>("btn_read_back_flag"))
        QObject::connect(b, &QAbstractButton::clicked, window, [] { btn_read_back_flagClick(); });
    if (auto* b = window->Ctl<QAbstractButton>("btn_real_time_monitor"))
        QObject::connect(b, &QAbstractButton::clicked, window, [] { btn_real_time_monitorClick(); });
    for (const char* name : {"edit_aEQMonitorValue", "edit_current_target_speed", "edit_error_ratio"})
        if (auto* edit = window->Ctl<QLineEdit>(name))
            edit->installEventFilter(new MonitorDisplayFocus(window, edit));

    if (auto* slider = window->Ctl<QSlider>("trackbar_duty")) {
        slider->setRange(0, 100);
        slider->setValue(0);
        slider->setSingleStep(1);
        // Only the user's moves and this page's own duty entry send: the page layout also sets the
        // position, to follow the edit, and must not drive the motor.
        QObject::connect(slider, &QSlider::actionTriggered, window, [window, slider](int) {
            if (slider->sliderPosition() != slider->value())
                trackbar_dutyChange(window, slider->sliderPosition());
        });
    }
    if (auto* edit = window->Ctl<QLineEdit>("edit_test_mode_duty")) {
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), edit));
        QObject::connect(edit, &QLineEdit::returnPressed, window,
                         [window] { edit_test_mode_dutyKeyUp(window); });
    }
    for (const char* name : {"edit_lead_angle_max_speed", "edit_lead_angle_min_speed"})
        if (auto* edit = window->Ctl<QLineEdit>(name))
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    for (const char* name : {"edit_lead_angle_max_angle", "edit_lead_angle_min_angle"}) {
        if (auto* edit = window->Ctl<QLineEdit>(name)) {
            edit->setValidator(new AngleKeyValidator(edit));
            QObject::connect(edit, &QLineEdit::editingFinished, window,
                             [window, name] { edit_lead_angle_angleExit(window, name); });
        }
    }
    for (int position = 0; position < 8; ++position) {
        const QString name = QString("cb_") + DefFieldName(kSliceLeadAngleMonitorCombo, position);
        if (auto* combo = window->Ctl<QComboBox>(name))
            QObject::connect(combo, &QComboBox::activated, window,
                             [window, position](int index) { MotionComboChange(window, position, index); });
    }
}
