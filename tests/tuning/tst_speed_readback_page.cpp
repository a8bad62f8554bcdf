/*
 * Drives the speed read-back, averaging and speed entry handlers and checks what reaches the page.
 * Each test builds its own window fixture and connects the demo chip before anything else, then
 * triggers a handler by a button click or a direct call. Results are read from the edits, from the
 * shared job mask in Tuning() and from the dialogs the fixture recorded.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "chip/chip_state.h"
#include "chip/speed_command.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "identification_fixture.h"
#include "speed_curve_fixture_gui.h"
#include "tuning/bg_thread.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/speed_readback_ui.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

// "Read Back Speed", "Average Speed" and the speed entry on the real window against the emulated chip.
class SpeedReadbackPageTest : public QObject {
    Q_OBJECT
private slots:
    void readBackShowsSpeedOverTarget();
    void failedReadWarnsAndKeepsTheDisplay();
    void averageRefusedWhileAnotherJobRuns();
    void averageStartsAndStops();
    void speedEntryConvertsBothWays();

private:
    // The control is found by its object name at run time, so the compiler does not catch a
    // renamed edit.
    static QString Text(const char* name) { return Forms().iStart->Ctl<QLineEdit>(name)->text(); }
};

void SpeedReadbackPageTest::readBackShowsSpeedOverTarget() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(SpeedCommand(0, 500, SpeedScaleOf(Definitions().FixedControls, Chip())) !=
            -1); // the adapter drives 50 % input duty
    Forms().iStart->Ctl<QAbstractButton>("btn_read_back_speed")->click();
    // Anchored at both ends: "1250/1248" yields 1250 and 1248, while a sign, a decimal point or a
    // missing half fails the match.
    const QRegularExpressionMatch match =
        QRegularExpression(R"(^(\d+)/(\d+)$)").match(Text("edit_current_target_speed"));
    QVERIFY2(match.hasMatch(), qPrintable(Text("edit_current_target_speed")));
    const int current = match.captured(1).toInt();
    const int target = match.captured(2).toInt();
    QVERIFY2(target >= 1240 && target <= 1260, qPrintable(match.captured(0))); // 511 counts on the demo curve
    // The motor follows at once, so speed and target differ only by the monitor's rounding.
    QVERIFY(qAbs(current - target) <= 2);
    QVERIFY(Text("edit_error_ratio").toDouble() <= 0.2);
    QCOMPARE(fixture.dialogs->calls.size(), 0);
}

void SpeedReadbackPageTest::failedReadWarnsAndKeepsTheDisplay() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    // A marker no read-back would produce, so even a blanked display is noticed.
    Forms().iStart->Ctl<QLineEdit>("edit_current_target_speed")->setText("kept");
    // Unplugged only after connecting, so the read is what fails.
    fixture.emulator->Unplug();
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    btn_read_back_speedClick();
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"Get Target RPM Command Fail!"});
    QCOMPARE(Text("edit_current_target_speed"), QString("kept"));
}

void SpeedReadbackPageTest::averageRefusedWhileAnotherJobRuns() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    // The bit is set by hand with no scan behind it; the handler has to refuse on the mask alone.
    Tuning().JobMask = JobBit::DutyScan;
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    btn_read_back_speed_avgClick();
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"Another Request Is Running, Please Stop It!"});
    QCOMPARE(Tuning().JobMask, uint8_t(JobBit::DutyScan));
    // No job exists that would clear the bit at its end.
    Tuning().JobMask = 0;
}

void SpeedReadbackPageTest::averageStartsAndStops() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(SpeedCommand(0, 500, SpeedScaleOf(Definitions().FixedControls, Chip())) !=
            -1); // the adapter drives 50 % input duty
    btn_read_back_speed_avgClick();
    QCOMPARE(Tuning().JobMask, uint8_t(JobBit::AverageSpeed));
    QVERIFY(Tuning().AverageSpeed.Target > 0);
    // The same handler stops its own job: with AverageSpeed set it ends the run instead of
    // refusing.
    btn_read_back_speed_avgClick();
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    QCOMPARE(fixture.dialogs->calls.size(), 0);
}

void SpeedReadbackPageTest::speedEntryConvertsBothWays() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    auto* duty = Forms().iStart->Ctl<QLineEdit>("edit_g_input_pwm_duty");
    auto* speed = Forms().iStart->Ctl<QLineEdit>("edit_g_control_speed_rpm");
    duty->setText("50");
    edit_g_input_pwm_dutyExit();
    const double rpm = speed->text().toDouble();
    QVERIFY2(rpm > 0, qPrintable(speed->text()));
    // Overwritten so that 50 can only come back from the speed. The 0.2 tolerance is about two
    // steps of a 10-bit duty (100 / 1023 = 0.098).
    duty->setText("0");
    edit_g_control_speed_rpmExit();
    QVERIFY2(qAbs(duty->text().toDouble() - 50) < 0.2, qPrintable(duty->text()));
    QCOMPARE(fixture.dialogs->calls.size(), 0);
}

QTEST_MAIN(SpeedReadbackPageTest)
#include "tst_speed_readback_page.moc"
