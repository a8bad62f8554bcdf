#include "tuning/motion_ui.h"

#include "base/action_outcome_ui.h"
#include "base/action_steps.h"
#include "base/caption_text_ui.h"
#include "base/device_operation.h"
#include "base/dialog_service.h"
#include "base/main_frame_ui.h"
#include "base/message_texts.h"
#include "base/number_edit_ui.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "chip/chip_probes.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/device_state.h"
#include "parameters/ic_info.h"
#include "tuning/chip_readback.h"
#include "tuning/duty_test_edit_ui.h"
#include "tuning/duty_test_mode.h"
#include "tuning/lead_angle.h"
#include "tuning/pwm_page_ui.h"
#include "tuning/speed_curve_calc.h"
#include "tuning/speed_curve_controls_ui.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

#include <array>
#include <cmath>

namespace {
bool MotionPageActive() {
    const QTabWidget* pages = Frame().SheetControl;
    return pages && pages->currentIndex() == kSheetMotion;
}

void FocusGroup(QWidget* group) {
    if (group)
        group->setFocus();
}

void CommandFail(DialogIcon icon) {
    ShowMessageBox(MessageTexts().stop, MessageText("cbo_change_command_fail", "Command Fail!"), icon);
}

void Warn(const QString& text) {
    ShowWarning(MessageTexts().warning, text);
}

// Red marks a value that failed its check (edits) or that Send moved (combos).
// A disabled control keeps its style's disabled colour, red or not, so that it looks disabled.
void ShowRed(QWidget* widget, bool red) {
    QPalette palette = widget->palette();
    const QColor colour = red ? QColor(Qt::red) : QColor(Qt::black);
    const QPalette plain = QApplication::palette(widget);
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, colour);
        palette.setColor(QPalette::Inactive, role, colour);
        palette.setColor(QPalette::Disabled, role, plain.color(QPalette::Disabled, role));
    }
    widget->setPalette(palette);
}

// The mark, whether or not the control is enabled now.
bool IsRed(const QWidget* widget) {
    return widget->palette().color(QPalette::Active, QPalette::Text) == QColor(Qt::red);
}

// The edits of the lead-angle calculation, in the order of LeadAngleEdits.
std::array<QLineEdit*, kLeadEditCount> LeadEditControls(const MotionControls& page) {
    return {page.edit_aAutoLeadAngleStartSpeed,    page.edit_aAutoLeadAngleStartAngle,
            page.edit_aAutoLeadAngleSpeedInterval, page.edit_aLeadAnglePolarity,
            page.edit_aAutoLeadAngleChangeMode,    page.edit_lead_angle_max_angle,
            page.edit_lead_angle_min_angle};
}

LeadAngleEdits ReadLeadEdits(const MotionControls& page) {
    LeadAngleEdits edits;
    const auto controls = LeadEditControls(page);
    for (size_t i = 0; i < controls.size(); ++i) {
        const QLineEdit* edit = controls[i];
        edits.text[i] = edit ? edit->text() : QString();
        edits.red[i] = edit && IsRed(edit);
    }
    return edits;
}

void ShowLeadEdits(const MotionControls& page, const LeadAngleEdits& edits) {
    const auto controls = LeadEditControls(page);
    for (size_t i = 0; i < controls.size(); ++i) {
        if (QLineEdit* edit = controls[i]) {
            edit->setText(edits.text[i]);
            ShowRed(edit, edits.red[i]);
        }
    }
}

QString EditText(const QLineEdit* edit) {
    return edit ? edit->text() : QString();
}

int ComboItems(const char* name) {
    return static_cast<int>(FixedControl(name).Items.size());
}

LeadAngleConstants LeadConstants() {
    const SpeedCurveConstants curve = SpeedCurveConstantsFromDef();
    LeadAngleConstants k;
    k.rpsc = ZoneResultRow(0).nRPSC;
    k.poleText = FixedControl("cb_vDefaultMotorPoleNum").CurrentText();
    k.defaultPole = curve.defaultPole;
    k.startGain4 = Element("vLeadAngleStartSpeedGainFor4RPS").value;
    k.startGain16 = Element("vLeadAngleStartSpeedGainFor16RPS").value;
    k.intervalGain4 = Element("vLeadAngleIntervalSpeedGainFor4RPS").value;
    k.intervalGain16 = Element("vLeadAngleIntervalSpeedGainFor16RPS").value;
    k.method = Element("vAutoLeadAngleMethod").value;
    k.modeIndex = FixedControl("cb_aAutoLeadAngleModeSelect").ItemIndex;
    k.outputBits = curve.outBits;
    k.startSpeedItems = ComboItems("cb_aAutoLeadAngleStartSpeed");
    k.startAngleItems = ComboItems("cb_aAutoLeadAngleStartAngle");
    k.intervalItems = ComboItems("cb_aAutoLeadAngleSpeedInterval");
    return k;
}

// Moves the track bar to a duty's whole part without sending the position: setValue runs no action, and
// only the user's actions send.
void FollowDuty(const MotionControls& page, double duty) {
    if (QSlider* slider = page.trackbar_duty)
        slider->setValue(static_cast<int>(std::trunc(duty)));
}

// The lead-angle and monitor boxes keep the focus a handler parks on them. A group box without a focus
// policy hands a focus it gets on to its first control that takes one, a combo box here, whose items the
// arrow keys then picked and wrote to the chip. The boxes keep no policy of their own (a click on a label
// in the lead-angle box would take the focus from an angle edit and run its exit handler; the Tab key
// passes them by): the focus-in that the box would hand on goes no further.
class KeepParkedFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::FocusIn; }
};

// The monitor group's display edits never keep the focus: the group takes it as soon as one gets it.
class MonitorDisplayFocus : public QObject {
public:
    MonitorDisplayFocus(QWidget* group, QObject* parent) : QObject(parent), group_(group) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            FocusGroup(group_);
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* group_;
};

// Enter in the test duty edit runs its handler whatever the edit holds: the validator keeps typing to
// digits and dots, and the handler's refusals answer a duty above 100, a second dot or a dot alone.
class DutyEnter : public QObject {
public:
    DutyEnter(const MotionControls& page, QObject* parent) : QObject(parent), page_(page) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                edit_test_mode_dutyKeyUp(page_);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const MotionControls page_;
};

// Leaving an angle edit runs its check on whatever text it holds, typed or put there by a setting-file
// load (the edit's own editingFinished comes only for a text its validator accepts). A box or menu that
// takes the focus for a moment is no leaving.
class AngleExit : public QObject {
public:
    explicit AngleExit(QLineEdit* edit) : QObject(edit), edit_(edit) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                edit_lead_angle_angleExit(edit_);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* edit_;
};

// A duty the motor took becomes the one every test-duty control shows; the sender is not given it back.
void SendDuty(double duty, TestDutySender sender) {
    const bool pwm = Tuning().PwmModeFlag != 0;
    if (!SendTestDuty(duty, pwm)) {
        Warn(TestDutyFailMessage(pwm));
        return;
    }
    Tuning().TestDuty->Set(duty, sender);
}

} // namespace

namespace {
// A test-mode switch writes several fields: an adapter removed or arriving between two of them fails the
// rest, so that the switch is never reported done with its later fields on another chip.
Success SwitchTestModes(Success (*writeFields)()) {
    const DeviceOperation switching;
    return writeFields();
}
} // namespace

void btn_disable_all_test_modeClick(const MotionControls&) {
    if (!IsGood(SwitchTestModes(DisableAllTestModes)))
        Warn(MessageText("btn_disable_all_test_mode_ng", "Operation Fail!"));
}

void btn_enable_duty_test_modeClick(const MotionControls&) {
    if (!IsGood(SwitchTestModes(EnableDutyTestMode)))
        Warn(MessageText("btn_enable_duty_test_mode_ng", "Operation Fail!"));
    else
        Tuning().TestDuty->Set(0, TestDutySender::TestModeSwitch);
}

void btn_duty_modeClick(const MotionControls& page) {
    if (Config().PwmSupport == 0)
        return;
    QPushButton* button = page.btn_duty_mode;
    if (!button)
        return;
    ActionSteps steps;
    if (ShowsCaption(button, MessageText("btn_duty_pwm_mode0", "Duty Mode"))) {
        uint8_t switched = 0;
        {
            // Test modes, I2C and the interface switched on one chip: an adapter removed or arriving
            // between them fails the rest, so PWM mode is never entered half switched.
            const DeviceOperation switching;
            switched = SetInterfaceMode(Device(), 1);
        }
        if (switched != 1) {
            Warn("Switch To PWM Mode Fail!");
            return;
        }
        SetCaption(button, MessageText("btn_duty_pwm_mode1", "PWM Mode"));
        Tuning().PwmModeFlag = 1;
        EndAction(steps, {ActionTold::Box, QString(), nullptr});
        return;
    }
    // What to do next is the leaving's success text; a step that failed is named after it.
    const QString next = LeavePwmMode(Config().ModelSignature);
    EndAction(steps, {ActionTold::Box, next, nullptr, next});
}

void edit_test_mode_dutyKeyUp(const MotionControls& page) {
    RunFieldAtEdge(page.edit_test_mode_duty, [&page] {
        if (const std::optional<double> duty =
                TakeTypedTestDuty(page.edit_test_mode_duty, *Tuning().TestDuty))
            SendDuty(*duty, TestDutySender::PageEdit);
    });
}

void trackbar_dutyChange(int position, const MotionControls&) {
    SendDuty(position, TestDutySender::PageTrackBar);
}

void btn_read_back_eqClick(const MotionControls& page) {
    const std::optional<uint8_t> value = ReadEqMonitorByte();
    if (!value) {
        CommandFail(DialogIcon::Error);
        return;
    }
    if (!page.root)
        return;
    const QCheckBox* sign = page.chkbox_eq_sign;
    const bool percent = FixedControl("cb_aEQMonitorSelect").ItemIndex == 3;
    if (page.edit_aEQMonitorValue)
        page.edit_aEQMonitorValue->setText(EqMonitorText(*value, sign && sign->isChecked(), percent));
    if (MotionPageActive())
        FocusGroup(page.gb_monitor);
}

void btn_read_back_flagClick(const MotionControls& page) {
    if (ReadBackFlags(Definitions().MotionComboPrevIndex) < kFlagCount)
        CommandFail(DialogIcon::Error);
    if (MotionPageActive())
        FocusGroup(page.gb_monitor);
}

void btn_clear_error_flagClick(const MotionControls& page) {
    if (!IsGood(ClearErrorFlags()))
        CommandFail(DialogIcon::Error);
    FocusGroup(page.gb_monitor);
}

void btn_read_back_angleClick(const MotionControls& page) {
    if (HasSpeedCurvePoints()) {
        if (const std::optional<QString> text = ReadCurrentLeadAngleText()) {
            if (page.edit_aCurrentLeadAngleValue)
                page.edit_aCurrentLeadAngleValue->setText(*text);
        } else {
            CommandFail(DialogIcon::Error);
        }
    }
    FocusGroup(page.gb_monitor);
}

void btn_lead_angle_calculateClick(const MotionControls& page) {
    const std::vector<const QLineEdit*> read{page.edit_lead_angle_max_speed, page.edit_lead_angle_min_speed,
                                             page.edit_lead_angle_max_angle, page.edit_lead_angle_min_angle};
    RunFieldsAtEdge(read, [&page] {
        LeadAngleEdits edits = ReadLeadEdits(page);
        edits.red.fill(false);
        ShowLeadEdits(page, edits);
        const bool active = MotionPageActive();
        const LeadAnglePoints points{
            EditText(page.edit_lead_angle_max_speed), EditText(page.edit_lead_angle_max_angle),
            EditText(page.edit_lead_angle_min_speed), EditText(page.edit_lead_angle_min_angle)};
        if (!LeadAnglePointsPresent(points)) {
            if (active)
                Warn(MessageText("btn_lead_angle_need_value_ng", "Min & Max's Speed & Angle Need Values!"));
            return;
        }
        if (RefuseOutOfRange({page.edit_lead_angle_max_speed, page.edit_lead_angle_max_angle,
                              page.edit_lead_angle_min_speed, page.edit_lead_angle_min_angle}))
            return;
        if (!HasSpeedCurvePoints())
            return;
        // A refused calculation (or one that a conversion error ends) changes no edit: the results of the
        // last good calculation stay, and only the red marks show which value failed, so that Send refuses.
        const LeadAngleEdits before = edits;
        const auto keepTexts = [&page, &before](const LeadAngleEdits& computed) {
            LeadAngleEdits shown = before;
            shown.red = computed.red;
            ShowLeadEdits(page, shown);
        };
        LeadAngleOutcome outcome;
        try {
            outcome = CalculateLeadAngle(points, LeadConstants(), edits);
        } catch (...) {
            keepTexts(edits);
            throw;
        }
        if (outcome.stop == LeadAngleStop::Done)
            ShowLeadEdits(page, edits);
        else
            keepTexts(edits);
        if (!outcome.logLine.isEmpty())
            LogLine(outcome.logLine);
        if (outcome.stop != LeadAngleStop::Done && active)
            Warn(LeadAngleStopMessage(outcome));
    });
}

void btn_lead_angle_sendClick(const MotionControls& page) {
    // The result edits in the order Send reads them.
    const std::vector<const QLineEdit*> read{
        page.edit_aAutoLeadAngleStartSpeed, page.edit_aAutoLeadAngleStartAngle,
        page.edit_aAutoLeadAngleSpeedInterval, page.edit_aLeadAnglePolarity,
        page.edit_aAutoLeadAngleChangeMode};
    RunFieldsAtEdge(read, [&page] {
        const bool active = MotionPageActive();
        const LeadAngleEdits edits = ReadLeadEdits(page);
        const QString refusal = LeadAngleSendRefusal(edits);
        if (!refusal.isEmpty()) {
            if (active)
                Warn(refusal);
            return;
        }
        const QWidget* polarity = page.edit_aLeadAnglePolarity;
        const QWidget* changeMode = page.lbl_aAutoLeadAngleChangeMode;
        const bool writePolarity = polarity && !polarity->isHidden();
        const bool writeChangeMode = changeMode && !changeMode->isHidden();
        // Each value goes into one byte: one out of its edit's range is refused before the first write,
        // rather than cut to its low eight bits.
        std::vector<const QLineEdit*> written{page.edit_aAutoLeadAngleStartSpeed,
                                              page.edit_aAutoLeadAngleStartAngle,
                                              page.edit_aAutoLeadAngleSpeedInterval};
        if (writePolarity)
            written.push_back(page.edit_aLeadAnglePolarity);
        if (writeChangeMode)
            written.push_back(page.edit_aAutoLeadAngleChangeMode);
        if (RefuseOutOfRange(written))
            return;
        const LeadAngleSendResult result = SendLeadAngle(edits, writePolarity, writeChangeMode);
        if (result.done) {
            if (active)
                ShowInformation(MessageTexts().information,
                                MessageText("btn_angle_send_ok", "Send Lead Angle Parameters OK!"));
        } else {
            Warn(result.failMessage);
        }
        if (active)
            FocusGroup(page.gb_lead_angle);
    });
}

void MotionComboChange(const MotionControls& page, int position, int index) {
    if (!IsGood(WriteMotionCombo(position, index, Definitions().MotionComboPrevIndex)))
        CommandFail(DialogIcon::Stop);
    FocusGroup(position == 7 ? page.gb_monitor : page.gb_lead_angle);
}

void edit_lead_angle_angleExit(QLineEdit* edit) {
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

void ConnectMotionPage(const MotionControls& page) {
    QObject* context = page.root;
    auto button = [context, &page](QAbstractButton* b, void (*handler)(const MotionControls&)) {
        if (b)
            QObject::connect(b, &QAbstractButton::clicked, context, [page, handler] { handler(page); });
    };
    button(page.btn_disable_all_test_mode, btn_disable_all_test_modeClick);
    button(page.btn_enable_duty_test_mode, btn_enable_duty_test_modeClick);
    button(page.btn_duty_mode, btn_duty_modeClick);
    button(page.btn_clear_error_flag, btn_clear_error_flagClick);
    button(page.btn_read_back_angle, btn_read_back_angleClick);
    button(page.btn_lead_angle_calculate, btn_lead_angle_calculateClick);
    button(page.btn_lead_angle_send, btn_lead_angle_sendClick);
    button(page.btn_read_back_eq, btn_read_back_eqClick);
    button(page.btn_read_back_flag, btn_read_back_flagClick);
    for (QWidget* box : {static_cast<QWidget*>(page.gb_lead_angle), static_cast<QWidget*>(page.gb_monitor)})
        if (box)
            box->installEventFilter(new KeepParkedFocus(box));
    for (QLineEdit* edit : {page.edit_aEQMonitorValue, page.edit_current_target_speed, page.edit_error_ratio})
        if (edit)
            edit->installEventFilter(new MonitorDisplayFocus(page.gb_monitor, edit));

    TestDutyOwner& testDuty = *Tuning().TestDuty;
    if (QSlider* slider = page.trackbar_duty) {
        slider->setRange(0, 100);
        slider->setValue(0);
        slider->setSingleStep(1);
        // Only the user's moves send: the page layout and the duty owner also set the position, and must
        // not drive the motor.
        QObject::connect(slider, &QSlider::actionTriggered, context, [page, slider](int) {
            if (slider->sliderPosition() != slider->value())
                trackbar_dutyChange(slider->sliderPosition(), page);
        });
        QObject::connect(&testDuty, &TestDutyOwner::changed, slider,
                         [page](double duty, TestDutySender sender) {
                             if (sender != TestDutySender::PageTrackBar)
                                 FollowDuty(page, duty);
                         });
        if (const std::optional<double> duty = testDuty.Value())
            FollowDuty(page, *duty);
    }
    if (QLineEdit* edit = page.edit_test_mode_duty) {
        SetNumberRange(edit, {100, 2});
        edit->installEventFilter(new DutyEnter(page, edit));
        FollowTestDuty(edit, testDuty, TestDutySender::PageEdit);
    }
    // Speeds in whole RPM; angles in whole degrees, signed while the model's lead-angle method takes a sign.
    // The results are what Send writes: byte fields, speeds and intervals with three decimals, the start
    // angle signed, polarity and change mode 0 or 1.
    for (QLineEdit* edit : {page.edit_lead_angle_max_speed, page.edit_lead_angle_min_speed})
        SetNumberRange(edit, {kMaxSpeedRpm, 0});
    SetNumberRange(page.edit_aAutoLeadAngleStartSpeed, {255, 3});
    SetNumberRange(page.edit_aAutoLeadAngleSpeedInterval, {255, 3});
    SetNumberRange(page.edit_aAutoLeadAngleStartAngle, {kMaxLeadAngle, 0, true});
    SetNumberRange(page.edit_aLeadAnglePolarity, {1, 0});
    SetNumberRange(page.edit_aAutoLeadAngleChangeMode, {1, 0});
    // The results are read-outs of Calculate: grey, bold, and passed over by the Tab key.
    for (QLineEdit* edit : {page.edit_aAutoLeadAngleStartSpeed, page.edit_aAutoLeadAngleStartAngle,
                            page.edit_aAutoLeadAngleSpeedInterval, page.edit_aLeadAnglePolarity,
                            page.edit_aAutoLeadAngleChangeMode}) {
        if (!edit)
            continue;
        QFont bold = edit->font();
        bold.setBold(true);
        edit->setFont(bold);
        QPalette grey = edit->palette();
        grey.setColor(QPalette::Base, grey.color(QPalette::Button));
        edit->setPalette(grey);
        edit->setFocusPolicy(Qt::ClickFocus);
    }
    // An angle edit's nearest label is the speed's unit; its caption is the row's.
    if (page.edit_lead_angle_max_angle)
        page.edit_lead_angle_max_angle->setProperty(kCaptionLabel, "lbl_lead_angle_max_speed");
    if (page.edit_lead_angle_min_angle)
        page.edit_lead_angle_min_angle->setProperty(kCaptionLabel, "lbl_lead_angle_min_speed");
    for (QLineEdit* edit : {page.edit_lead_angle_max_angle, page.edit_lead_angle_min_angle}) {
        if (edit) {
            SetNumberRange(edit, [] {
                return NumberRange{kMaxLeadAngle, 0, Element("vAutoLeadAngleMethod").value != 0.0f};
            });
            edit->installEventFilter(new AngleExit(edit));
        }
    }
    const std::array<QComboBox*, 8> combos = page.LeadAngleMonitorCombos();
    for (int position = 0; position < int(combos.size()); ++position)
        if (QComboBox* combo = combos[size_t(position)])
            QObject::connect(combo, &QComboBox::activated, context,
                             [page, position](int index) { MotionComboChange(page, position, index); });
}
