#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "chip/chip_state.h"
#include "chip/speed_command.h"
#include "config/config_state.h"
#include "definitions/definitions_state.h"
#include "device/adapter_controls_form.h"
#include "device/adapter_discovery.h"
#include "emulator/quadrel_emulator.h"
#include "otp_fault_sweep.h"
#include "speed_curve_fixture_gui.h"
#include "told_steps.h"
#include "tuning/bg_thread.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

// The Motion Control page's buttons that send several commands ("Read Back Speed" in duty mode, "Disable
// All Test Mode", "Enable Duty Test Mode"), clicked on the real window with one fault at a time swept
// over every command of a clean run, the adapter's removal and arrival also served between two commands:
// once the adapter went away or came anew no further command of the click reaches an adapter; a click
// that fails shows its box and leaves the display as it was; one that shows no box showed one chip's
// speed over that chip's target.
class MotionButtonsFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void singleFaultSweep_data();
    void singleFaultSweep();
    void averageEndsWhenTheAdapterComesAnew();
};

namespace {
enum class Button { ReadBackSpeed, DisableTestModes, EnableDutyTestMode, EnterPwmMode, LeavePwmMode };

const char* ButtonName(Button button) {
    switch (button) {
    case Button::ReadBackSpeed:
        return "btn_read_back_speed";
    case Button::DisableTestModes:
        return "btn_disable_all_test_mode";
    case Button::EnableDutyTestMode:
        return "btn_enable_duty_test_mode";
    case Button::EnterPwmMode:
    case Button::LeavePwmMode:
        return "btn_duty_mode";
    }
    return "";
}

QLineEdit* SpeedDisplay() {
    return Forms().iStart->Ctl<QLineEdit>("edit_current_target_speed");
}

// 50 % input duty on the written demo curve: a target of 1250 RPM, give or take the monitor's rounding.
constexpr int kTargetLow = 1240;
constexpr int kTargetHigh = 1260;
} // namespace

void MotionButtonsFaultsTest::singleFaultSweep_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("failTexts");
    QTest::newRow("read back speed") << int(Button::ReadBackSpeed)
                                     << QStringList{"Get Target RPM Command Fail!",
                                                    "Get Current RPM Command Fail!"};
    QTest::newRow("disable all test modes")
        << int(Button::DisableTestModes) << QStringList{"Operation Fail!"};
    QTest::newRow("enable duty test mode")
        << int(Button::EnableDutyTestMode) << QStringList{"Operation Fail!"};
    QTest::newRow("duty mode to PWM mode")
        << int(Button::EnterPwmMode) << QStringList{"Switch To PWM Mode Fail!"};
    // Leaving PWM mode tells the user what to do next; a step that failed is named after that text.
    const QString powerOffOn = "Please Power OFF/ON IC And Press Read IC Info in [OTP] Page!";
    const QString latest = "Please Press Read IC Info In [OTP] Page For Latest Info!";
    QTest::newRow("PWM mode back") << int(Button::LeavePwmMode)
                                   << QStringList{powerOffOn, latest,
                                                  latest + "\n" + ToldStep("F8 0F 00 06 02"),
                                                  powerOffOn + "\n" + ToldStep("Read Tester Board Status")};
}

void MotionButtonsFaultsTest::singleFaultSweep() {
    QFETCH(int, button);
    QFETCH(QStringList, failTexts);
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    fixture.dialogs->AllowUnscriptedMessages(true);
    Forms().iStart->SheetControl->setCurrentIndex(TiStart::kSheetMotion);
    QAbstractButton* control = Forms().iStart->Ctl<QAbstractButton>(ButtonName(Button(button)));
    QuadrelEmulator& emulator = *fixture.emulator;
    PlugEventsBetweenCommands plug(emulator);
    uint64_t generation = emulator.Generation();
    size_t firedBefore = 0;
    uint64_t runMark = 0;
    const auto runOnce = [&](const std::function<void(FaultPlan&)>& arm) {
        plug.on = false;
        firedBefore = StartFaultedRun(emulator, generation);
        // As the arrival handler shows the adapter found again: the page control enabled.
        ShowAdapterConnection(1);
        // The fresh chip holds the demo curve, and the adapter drives 50 % input duty.
        StoreDemoSpeedCurve(emulator.Chip());
        emulator.Motor().Settings().instant = true;
        if (SpeedCommand(0, 500, SpeedScaleOf(Definitions().FixedControls, Chip())) == -1)
            QTest::qFail("the input duty was not set", __FILE__, __LINE__);
        SpeedDisplay()->setText("kept");
        // The mode switch: the INI's PWM support on, the button naming the mode the run starts from.
        Config().PwmSupport = 1;
        Tuning().PwmModeFlag = 0;
        control->setText(Button(button) == Button::LeavePwmMode ? "PWM Mode" : "Duty Mode");
        fixture.dialogs->calls.clear();
        runMark = fixture.Mark();
        if (arm)
            arm(emulator.Faults());
        control->click();
        SweepCase run;
        run.fired = emulator.FaultsFired().size() > firedBefore;
        QStringList shown = fixture.dialogs->MessageTexts();
        if (Button(button) == Button::LeavePwmMode)
            shown.removeAll("Please Press Read IC Info In [OTP] Page For Latest Info!");
        run.success = shown.isEmpty();
        run.problem = CommandAfterAdapterChange(emulator, firedBefore, runMark);
        const QString display = SpeedDisplay()->text();
        if (!run.problem.isEmpty())
            return run;
        if (shown.size() > 1 || (shown.size() == 1 && !failTexts.contains(shown.first())))
            run.problem = "boxes: " + shown.join(" / ");
        else if (!control->isEnabled())
            run.problem = "the button was not enabled";
        else if (!run.success && display != "kept")
            run.problem = "a failed read showed " + display;
        else if (run.success && Button(button) == Button::ReadBackSpeed &&
                 !SupplyDropFired(emulator, firedBefore)) {
            const QRegularExpressionMatch match = QRegularExpression(R"(^(\d+)/(\d+)$)").match(display);
            if (!match.hasMatch() || match.captured(2).toInt() < kTargetLow ||
                match.captured(2).toInt() > kTargetHigh || qAbs(match.captured(1).toInt() - 1250) > 12)
                run.problem = "shown without a box: " + display;
        } else if (Button(button) == Button::EnterPwmMode &&
                   (control->text() == "PWM Mode") != (run.success && Tuning().PwmModeFlag == 1)) {
            run.problem = QString("the button shows %1 with the flag at %2")
                              .arg(control->text())
                              .arg(Tuning().PwmModeFlag);
        }
        return run;
    };
    QVERIFY(runOnce(nullptr).success);
    const std::vector<CommandRecord> sent = fixture.Since(runMark);
    qInfo("clean run: %d commands", int(sent.size()));
    emulator.SetLogCapacity(1024);
    const SweepCounts counts = RunSweep(PositionAndFoundAgainKinds(sent.size(), plug), runOnce);
    const QString problems = ReportSweep(counts);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// "Average Speed" runs across many ticks, each reading on its own: the adapter re-plugged with a fresh chip
// and found again between two readings ends the job with the failed-reading box, before any reading of
// the new chip is averaged or shown.
void MotionButtonsFaultsTest::averageEndsWhenTheAdapterComesAnew() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    fixture.dialogs->AllowUnscriptedMessages(true);
    Forms().iStart->SheetControl->setCurrentIndex(TiStart::kSheetMotion);
    QuadrelEmulator& emulator = *fixture.emulator;
    QVERIFY(SpeedCommand(0, 500, SpeedScaleOf(Definitions().FixedControls, Chip())) != -1);
    SpeedDisplay()->setText("kept");
    Forms().iStart->Ctl<QAbstractButton>("btn_read_back_speed_avg")->click();
    QCOMPARE(Tuning().JobMask, uint8_t(JobBit::AverageSpeed));

    QVERIFY(ReplugWithFreshChip(emulator));
    const uint64_t replugged = fixture.Mark();
    QTRY_COMPARE_WITH_TIMEOUT(Tuning().JobMask, uint8_t(0), ScaledTimeout(5000));
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"Get Current RPM Command Fail!"});
    QCOMPARE(SpeedDisplay()->text(), QString("kept"));
    // The window's own look at the tester board aside, nothing reached the new chip.
    for (const CommandRecord& r : fixture.Since(replugged))
        QVERIFY2(r.refused || r.family == CommandFamily::Inquiry || r.family == CommandFamily::TesterStatus,
                 qPrintable(FamilyName(r.family)));
}

QTEST_MAIN(MotionButtonsFaultsTest)
#include "tst_motion_buttons_faults.moc"
