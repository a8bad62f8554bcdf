#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "base/stopwatch.h"
#include "chip/speed_command.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "identification_fixture.h"
#include "monitor_opening_gui.h"
#include "speed_curve_fixture_gui.h"
#include "told_steps.h"
#include "tuning/bg_thread.h"
#include "tuning/job_tick_ui.h"
#include "tuning/real_monitor_form.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The speed-change group of the monitor window on real widgets, against the emulated chip and motor.
class SpeedChangePageTest : public QObject {
    Q_OBJECT
private slots:
    void runsOnTheChipUntilTheLastCycle();
    void hiddenTargetsBandFromTheChipTarget();
    void startRefused_data();
    void startRefused();
    void refusedOverwriteLeavesCommandASent();
    void failedReadAtPhaseEndStopsEveryJob();
    void eqLogGetsItsHeaderOnly();
    void emptyLogNameEndsTheStartSilently();
    void readbackClickFocusesTheGroup();
    void executeAgainStops();
    void emptyEditWhileRunningKeepsTheTest();
    void enterSendsDutyA_data();
    void enterSendsDutyA();
    void keyFiltersOfTheEdits();
    void layoutFollowsTheLoopMode();
    void pwmModeEnteredOnThePageShowsTheTargetRows();

private:
    static TiRealMonitor* Monitor() { return Forms().iRealMonitor; }

    // Short phases, both targets and criteria filled.
    static void FillGroup(const QString& cycles) {
        FillSpeedChangeGroup(Monitor(), "30", cycles);
        Monitor()->chkbox_power_sw->setChecked(false);
    }

    static void Execute() { Monitor()->btn_speed_change_cmd->click(); }

    // Ticks the job ticker until the test's bit is clear. The test keeps the phases' clock, and the
    // window's own ticker waits meanwhile: a logged phase's clock stays at its start until the phase has
    // a sample, then its time is over (at once, when nothing is logged); a wait for the supply runs on
    // from there in real time. On a loaded machine a tick that came only after the real 30 ms had run
    // out left the phase without the sample its log lines report.
    static bool TickUntilStopped() {
        SpeedChangeState& s = Tuning().SpeedChange;
        for (int n = 0; n < 20000 && (Tuning().JobMask & JobBit::SpeedChange); ++n) {
            if (Tuning().Thread)
                Tuning().Thread->Suspend();
            if (s.RpmLogOn && s.MaxTimeText == "0")
                StopwatchStart(s.TestStopwatch);
            else if (!s.WaitingForPower)
                s.TestStopwatch = StopwatchNow() - uint32_t(s.Time[s.RunningCmdB ? 1 : 0]) - 1;
            JobTick();
            QTest::qWait(1);
        }
        if (Tuning().JobMask & JobBit::SpeedChange)
            return false;
        JobTick(); // the empty mask restores the captions
        return true;
    }

    // The low ten bits of each write of the chip's input-duty register, without the register's clearing
    // that switching the duty test mode on does just before it sets the mode.
    static QList<int> DutyCodes(IdentificationWindowFixture& fixture, uint64_t since) {
        QList<int> codes;
        bool clearing = false;
        for (const CommandRecord& r : fixture.Since(since)) {
            if (r.family == CommandFamily::RegWrite8 && r.cdb[6] == 0x10 && (uint8_t(r.out[0]) & 1)) {
                if (clearing)
                    codes.removeLast();
                clearing = false;
            }
            if (r.family != CommandFamily::RegWrite16 || r.cdb[6] != 0x12)
                continue;
            // F7 03 00 80 08 00 12 00 00 04 00 00, two data bytes low first.
            if (QByteArray(reinterpret_cast<const char*>(r.cdb.data()), 12) !=
                QByteArray::fromHex("F70300800800120000040000"))
                return {-1};
            codes << ((uint8_t(r.out[0]) | uint8_t(r.out[1]) << 8) & 0x3FF);
            clearing = codes.last() == 0;
        }
        return codes;
    }

    static QStringList FileLines(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split("\r\n");
    }
};

void SpeedChangePageTest::runsOnTheChipUntilTheLastCycle() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    FixedControl("cb_cOpenLoopSpeedControl").Select(0); // open loop: the target rows are shown
    ApplyLoopModeToMonitor(Monitor(), 0);
    QVERIFY(!Monitor()->edit_target_cmd_a_rpm->isHidden());
    FillGroup("2");
    const uint64_t mark = fixture.Mark();
    Execute();
    QCOMPARE(Tuning().JobMask, uint8_t(JobBit::SpeedChange));
    QCOMPARE(Monitor()->edit_pass_fail_cmd_a->text(), QString("0/0"));
    QVERIFY(TickUntilStopped());
    QCOMPARE(fixture.dialogs->calls.size(), 0);
    // 50 % reads 1248 RPM against 1250 ± 125: A passes. 30 % reads 748 RPM against 750 ± 75.
    const QRegularExpression readback(R"(^(\d+)/(\d+)\(\+-(\d+)\)$)");
    const QRegularExpressionMatch a = readback.match(Monitor()->edit_readback_cmd_a->text());
    QVERIFY2(a.hasMatch(), qPrintable(Monitor()->edit_readback_cmd_a->text()));
    QVERIFY2(qAbs(a.captured(1).toInt() - 1249) <= 3, qPrintable(a.captured(0)));
    QCOMPARE(a.captured(2), QString("1250"));
    QCOMPARE(a.captured(3), QString("125"));
    const QRegularExpressionMatch b = readback.match(Monitor()->edit_readback_cmd_b->text());
    QVERIFY2(b.hasMatch(), qPrintable(Monitor()->edit_readback_cmd_b->text()));
    QCOMPARE(b.captured(2), QString("750"));
    QCOMPARE(b.captured(3), QString("75"));
    QCOMPARE(Monitor()->edit_pass_fail_cmd_a->text(), QString("2/0"));
    QCOMPARE(Monitor()->edit_pass_fail_cmd_b->text(), QString("2/0"));
    QCOMPARE(Monitor()->btn_speed_change_cmd->text(), QString("Execute"));
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    // The chip's duty register: A at the start, B, A, B, then 0 after the last B (10-bit codes).
    QCOMPARE(DutyCodes(fixture, mark), (QList<int>{511, 306, 511, 306, 0}));
}

void SpeedChangePageTest::hiddenTargetsBandFromTheChipTarget() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    ApplyLoopModeToMonitor(Monitor(), 0); // closed loop in chip mode: no target rows
    QVERIFY(Monitor()->edit_target_cmd_a_rpm->isHidden());
    FillGroup("2");
    Monitor()->edit_target_cmd_a_rpm->clear(); // hidden edits are not obligatory
    Monitor()->edit_target_cmd_b_rpm->clear();
    QTemporaryDir dir;
    const QString log = dir.filePath("rpm.log");
    Monitor()->edit_save_rpm->setText(log);
    Monitor()->chkbox_save_rpm->setChecked(true);
    Execute();
    QVERIFY(TickUntilStopped());
    QCOMPARE(fixture.dialogs->calls.size(), 0);
    QCOMPARE(Monitor()->edit_pass_fail_cmd_a->text(), QString("2/0"));
    QCOMPARE(Monitor()->edit_pass_fail_cmd_b->text(), QString("2/0"));
    const QStringList lines = FileLines(log);
    QVERIFY2(lines.size() > 3, qPrintable(lines.join('|')));
    QVERIFY(lines[0].endsWith("\tITEM:RPM Speed Change Test(Close Loop),Duty Mode"));
    QVERIFY(lines[1].endsWith("\tTIME(CMD_A/CMD_B)ms:30/30,Test Cycle:2\n"));
    // Before its first evaluation a command's band is 0..0, so the first A and B phases compose no reach
    // line; the second A tracks against the band of the chip's target.
    QStringList phases;
    for (const QString& line : lines) {
        if (line.contains("\tCycle="))
            phases << line.section('\t', 2, 2).left(4);
        else if (line.contains("\tReach Criteria Time="))
            phases.last() += "+reach";
    }
    QCOMPARE(phases, (QStringList{"CmdA", "CmdB", "CmdA+reach"}));
    const QRegularExpression first(
        R"(Cycle=2,\tCmdA Start Time=[\d:.]+,\tCurrent\(RPM:(\d+)\),Target\(RPM:(\d+)\))");
    bool found = false;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = first.match(line);
        if (!m.hasMatch())
            continue;
        found = true;
        // The target the log reports is the chip's own, read again: about the speed at 50 %.
        QVERIFY2(qAbs(m.captured(2).toInt() - 1249) <= 3, qPrintable(line));
    }
    QVERIFY(found);
}

void SpeedChangePageTest::startRefused_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty criteria") << "criteria"
                                    << "Test Parameters Not Valid!";
    QTest::newRow("empty cycle count") << "cycles"
                                       << "Test Parameters Not Valid!";
    QTest::newRow("average speed runs") << "job"
                                        << "Another Request Is Running, Please Stop It!";
    // The duty register refusing every write refuses the clearing write of the duty test mode's switch
    // first: no duty is sent, and the switch is told (a refused duty itself: tst_test_duty_owner).
    QTest::newRow("duty register refused") << "send" << ToldStep("EnableDutyTestMode");
}

void SpeedChangePageTest::startRefused() {
    QFETCH(QString, situation);
    QFETCH(QString, message);
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    FixedControl("cb_cOpenLoopSpeedControl").Select(0);
    ApplyLoopModeToMonitor(Monitor(), 0);
    FillGroup("2");
    uint8_t mask = 0;
    if (situation == "criteria")
        Monitor()->edit_cmd_b_criteria->clear();
    else if (situation == "cycles")
        Monitor()->edit_kick_cycle_time->clear();
    else if (situation == "job")
        mask = JobBit::AverageSpeed;
    if (situation == "send") {
        FaultMatch duty;
        duty.registerOffset = 0x12;
        fixture.emulator->Faults().FailWhere(duty);
    }
    Tuning().JobMask = mask;
    const uint64_t mark = fixture.Mark();
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    Execute();
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{message});
    QCOMPARE(Tuning().JobMask, mask);
    if (situation != "send")
        QCOMPARE(DutyCodes(fixture, mark), QList<int>());
    QCOMPARE(Monitor()->edit_pass_fail_cmd_a->text(), QString());
    Tuning().JobMask = 0;
}

void SpeedChangePageTest::refusedOverwriteLeavesCommandASent() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    FixedControl("cb_cOpenLoopSpeedControl").Select(0);
    ApplyLoopModeToMonitor(Monitor(), 0);
    FillGroup("2");
    QTemporaryDir dir;
    const QString log = dir.filePath("rpm.log");
    {
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept\r\n");
    }
    Monitor()->edit_save_rpm->setText(log);
    Monitor()->chkbox_save_rpm->setChecked(true);
    const uint64_t mark = fixture.Mark();
    fixture.dialogs->AnswerButton(DialogButton::No);
    Execute();
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"File Exist, Overwrite It?"});
    QCOMPARE(fixture.dialogs->calls.front().defaultButton, int(DialogButton::No));
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    QCOMPARE(DutyCodes(fixture, mark), QList<int>{511});
    QCOMPARE(FileLines(log), (QStringList{"kept", ""}));
}

void SpeedChangePageTest::failedReadAtPhaseEndStopsEveryJob() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    FixedControl("cb_cOpenLoopSpeedControl").Select(0);
    ApplyLoopModeToMonitor(Monitor(), 0);
    FillGroup("0");
    Execute();
    QCOMPARE(Tuning().JobMask, uint8_t(JobBit::SpeedChange));
    const uint64_t mark = fixture.Mark();
    fixture.emulator->Unplug();
    fixture.dialogs->AllowUnscriptedMessages(true);
    QVERIFY(TickUntilStopped());
    QVERIFY(fixture.dialogs->MessageTexts().contains("Read Duty Command Fail!"));
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    QCOMPARE(Tuning().SpeedChange.RunningCmdB, uint8_t(0));
    QCOMPARE(Monitor()->edit_pass_fail_cmd_a->text(), QString("0/0"));
    QCOMPARE(DutyCodes(fixture, mark), QList<int>()); // no B, no stop: the motor keeps command A
    QCOMPARE(Monitor()->btn_speed_change_cmd->text(), QString("Execute"));
}

void SpeedChangePageTest::eqLogGetsItsHeaderOnly() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    FixedControl("cb_cOpenLoopSpeedControl").Select(0);
    ApplyLoopModeToMonitor(Monitor(), 0);
    FillGroup("1");
    Monitor()->chkbox_power_sw->setChecked(true);
    Monitor()->edit_power_delay->setText("0");
    QTemporaryDir dir;
    const QString eqLog = dir.filePath("eq.log");
    Monitor()->edit_save_eq->setText(eqLog);
    Monitor()->chkbox_save_eq->setChecked(true);
    Execute();
    QVERIFY(TickUntilStopped());
    QCOMPARE(fixture.dialogs->calls.size(), 0);
    const QStringList lines = FileLines(eqLog);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(QRegularExpression(
                 R"(^\d\d:\d\d:\d\d\.\d{3}\tITEM:EQ Speed Change Test\(Open Loop\),Duty Mode,Power ON/OFF$)")
                 .match(lines[0])
                 .hasMatch(),
             qPrintable(lines[0]));
    QVERIFY(lines[1].endsWith("\tTIME(CMD_A/CMD_B)ms:30/30,Test Cycle:1"));
    QCOMPARE(lines[2], QString());
    QCOMPARE(Tuning().SpeedChange.EqLogOn, uint8_t(1));
}

void SpeedChangePageTest::emptyLogNameEndsTheStartSilently() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    FixedControl("cb_cOpenLoopSpeedControl").Select(0);
    ApplyLoopModeToMonitor(Monitor(), 0);
    FillGroup("1");
    Monitor()->edit_save_rpm->clear();
    Monitor()->chkbox_save_rpm->setChecked(true);
    const uint64_t mark = fixture.Mark();
    Execute();
    QCOMPARE(fixture.dialogs->calls.size(), 0);
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    QCOMPARE(DutyCodes(fixture, mark), QList<int>{511}); // command A stays applied
}

void SpeedChangePageTest::readbackClickFocusesTheGroup() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    TiRealMonitor* w = OpenMonitorFromMotionPage();
    QVERIFY(w);
    for (QLineEdit* edit : {w->edit_readback_cmd_a, w->edit_readback_cmd_b}) {
        w->edit_cmd_b_duty->setFocus();
        QTest::mouseClick(edit, Qt::LeftButton);
        // The group box hands its focus on to its first child that takes it; never the read-only edit.
        // The window's own focus is asked, whichever window the system keeps active.
        QWidget* focus = w->focusWidget();
        QVERIFY(focus && focus != edit);
        QVERIFY(focus == w->gb_speed_change_test || w->gb_speed_change_test->isAncestorOf(focus));
    }
}

void SpeedChangePageTest::executeAgainStops() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    FixedControl("cb_cOpenLoopSpeedControl").Select(0);
    ApplyLoopModeToMonitor(Monitor(), 0);
    FillGroup("0");
    Monitor()->edit_time_cmd_a->setText("600000"); // A holds until stopped
    Tuning().JobMask = JobBit::Sampling;           // sampling may run alongside
    Execute();
    QCOMPARE(Tuning().JobMask, uint8_t(JobBit::SpeedChange | JobBit::Sampling));
    const uint64_t mark = fixture.Mark();
    Execute();
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    QCOMPARE(DutyCodes(fixture, mark), QList<int>{0});
    JobTick();
    QCOMPARE(Monitor()->btn_speed_change_cmd->text(), QString("Execute"));
    QCOMPARE(fixture.dialogs->calls.size(), 0);
}

void SpeedChangePageTest::emptyEditWhileRunningKeepsTheTest() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    FixedControl("cb_cOpenLoopSpeedControl").Select(0);
    ApplyLoopModeToMonitor(Monitor(), 0);
    FillGroup("0");
    Monitor()->edit_time_cmd_a->setText("600000");
    Execute();
    Monitor()->edit_cmd_a_criteria->clear();
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    Execute();
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"Test Parameters Not Valid!"});
    QCOMPARE(Tuning().JobMask, uint8_t(JobBit::SpeedChange));
    Tuning().JobMask = 0;
}

void SpeedChangePageTest::enterSendsDutyA_data() {
    QTest::addColumn<bool>("pwm");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("pwmOutput"); // -1: none sent
    QTest::addColumn<int>("dutyCode");  // -1: none sent
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("after");
    QTest::newRow("PWM mode 12.5 %") << true << "12.5" << 125 << -1 << QString() << "12.5";
    QTest::newRow("chip 40 %") << false << "40" << -1 << 409 << QString() << "40";
    // A refusal sends nothing and shows the duty the motor keeps: none was sent, so no duty, as duty A
    // showed when the monitor opened.
    QTest::newRow("above 100") << false << "100.5" << -1 << -1 << "Input Format Is Invalid!(0.0~100.0)"
                               << "";
    QTest::newRow("20 digits") << false << QString(20, '9') << -1 << -1
                               << "Input Format Is Invalid!(0.0~100.0)"
                               << "";
    QTest::newRow("two dots") << false << "1.2.3" << -1 << -1 << "Only Accept 1 Dot."
                              << "";
    QTest::newRow("a dot alone") << false << "." << -1 << -1
                                 << "CMD A: '.' is not a valid floating point value"
                                 << "";
}

void SpeedChangePageTest::enterSendsDutyA() {
    QFETCH(bool, pwm);
    QFETCH(QString, typed);
    QFETCH(int, pwmOutput);
    QFETCH(int, dutyCode);
    QFETCH(QString, message);
    QFETCH(QString, after);
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    Tuning().PwmModeFlag = pwm ? 1 : 0;
    QVERIFY(OpenMonitorFromMotionPage());
    const uint64_t mark = fixture.Mark();
    Monitor()->edit_cmd_a_duty->clear();
    QTest::keyClicks(Monitor()->edit_cmd_a_duty, typed);
    QCOMPARE(Monitor()->edit_cmd_a_duty->text(), typed);
    if (!message.isEmpty())
        fixture.dialogs->AnswerButton(DialogButton::Ok);
    QTest::keyClick(Monitor()->edit_cmd_a_duty, Qt::Key_Return);
    QCOMPARE(fixture.dialogs->MessageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(fixture.dialogs->calls.front().icon, DialogIcon::Error);
    QCOMPARE(Monitor()->edit_cmd_a_duty->text(), after);
    QList<int> outputs;
    for (const CommandRecord& r : fixture.emulator->Log().Find({0xF8, 0x0C, 0x10, 0x10}))
        if (r.seq >= mark)
            outputs << (r.cdb[8] << 8 | r.cdb[9]);
    QCOMPARE(outputs, pwmOutput < 0 ? QList<int>() : QList<int>{pwmOutput});
    QCOMPARE(DutyCodes(fixture, mark), dutyCode < 0 ? QList<int>() : QList<int>{dutyCode});
    Tuning().PwmModeFlag = 0;
}

void SpeedChangePageTest::keyFiltersOfTheEdits() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    TiRealMonitor* w = OpenMonitorFromMotionPage();
    QVERIFY(w);
    for (QLineEdit* edit : {w->edit_cmd_a_duty, w->edit_cmd_b_criteria, w->edit_target_cmd_a_rpm,
                            w->edit_time_cmd_b, w->edit_power_delay, w->edit_kick_cycle_time}) {
        edit->clear();
        QTest::keyClicks(edit, "1a.5-");
    }
    QCOMPARE(w->edit_cmd_a_duty->text(), QString("1.5"));
    QCOMPARE(w->edit_cmd_b_criteria->text(), QString("1.5"));
    QCOMPARE(w->edit_target_cmd_a_rpm->text(), QString("15"));
    QCOMPARE(w->edit_time_cmd_b->text(), QString("15"));
    QCOMPARE(w->edit_power_delay->text(), QString("15"));
    QCOMPARE(w->edit_kick_cycle_time->text(), QString("15")); // a count takes a whole number like the rest
    // Every digit typed stays: a duty above 100 % or a count of six digits is refused where it is taken
    // (Enter, Execute), not cut as it is typed.
    w->edit_cmd_a_duty->clear();
    QTest::keyClicks(w->edit_cmd_a_duty, "250.555");
    QCOMPARE(w->edit_cmd_a_duty->text(), QString("250.555"));
    w->edit_kick_cycle_time->clear();
    QTest::keyClicks(w->edit_kick_cycle_time, "123456");
    QCOMPARE(w->edit_kick_cycle_time->text(), QString("123456"));
    QVERIFY(w->edit_readback_cmd_a->isReadOnly());
    QVERIFY(w->edit_pass_fail_cmd_b->isReadOnly());
}

void SpeedChangePageTest::layoutFollowsTheLoopMode() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    TiRealMonitor* w = Monitor();
    const auto at = [w](const char* name) { return w->gb_speed_change_test->findChild<QWidget*>(name); };
    const auto right = [](QWidget* c) { return c->x() + c->width(); };
    FixedControl("cb_cOpenLoopSpeedControl").Select(0);
    ApplyLoopModeToMonitor(w, 0);
    QCOMPARE(at("lbl_cmd_a")->pos(), QPoint(8, 28));
    QCOMPARE(w->edit_cmd_a_duty->pos(), QPoint(right(at("lbl_cmd_a")) + 9, 26));
    QCOMPARE(at("lbl_target_cmd_a")->x(), right(at("lbl_cmd_a_unit")) + 12);
    QCOMPARE(w->edit_target_cmd_a_rpm->x(), right(at("lbl_target_cmd_a")) + 11);
    QCOMPARE(at("lbl_cmd_a_criteria")->x(), right(at("lbl_target_cmd_a_rpm_unit")) + 6);
    QCOMPARE(w->edit_readback_cmd_a->pos(), QPoint(right(at("lbl_readback_cmd_a")) + 6, 24));
    QCOMPARE(w->edit_pass_fail_cmd_b->pos(), QPoint(right(at("lbl_pass_fail_count_cmd_b")) + 4, 52));
    QCOMPARE(at("lbl_cmd_b")->pos(), QPoint(8, 56));
    QCOMPARE(w->edit_time_cmd_a->pos(),
             QPoint(std::max(w->edit_cmd_a_duty->x(), right(at("lbl_t_cmd_a")) + 6), 82));
    QCOMPARE(w->edit_kick_cycle_time->x(), right(at("lbl_kick_cycle_time")) + 6);
    QCOMPARE(at("lbl_power_delay_unit")->isHidden(), w->chkbox_power_sw->isHidden());

    // Closed loop in chip mode: the target rows go and the criteria move up to the duty's unit.
    ApplyLoopModeToMonitor(w, 0);
    FixedControl("cb_cOpenLoopSpeedControl").Select(1);
    ApplyLoopModeToMonitor(w, 0);
    for (const char* name : {"lbl_target_cmd_a", "edit_target_cmd_b_rpm", "lbl_target_cmd_b_rpm_unit"})
        QVERIFY2(at(name)->isHidden(), name);
    QCOMPARE(at("lbl_cmd_a_criteria")->x(), right(at("lbl_cmd_a_unit")) + 6);
    // PWM mode shows them again.
    Tuning().PwmModeFlag = 1;
    ApplyLoopModeToMonitor(w, 0);
    QVERIFY(!at("lbl_target_cmd_b")->isHidden());
    Tuning().PwmModeFlag = 0;

    // The power switch follows the main window's tester power-off button.
    auto* powerOff = Forms().iStart->FindCtl<QWidget>("btn_pwr_off");
    QVERIFY(powerOff);
    for (bool shown : {true, false}) {
        powerOff->setVisible(shown);
        ApplyLoopModeToMonitor(w, 0);
        QCOMPARE(w->chkbox_power_sw->isHidden(), !shown);
        QCOMPARE(w->edit_power_delay->isHidden(), !shown);
        QWidget* last = shown ? at("lbl_power_delay_unit") : static_cast<QWidget*>(w->edit_kick_cycle_time);
        QCOMPARE(w->btn_speed_change_cmd->pos(), QPoint(right(last) + 18, 82));
        if (!shown)
            continue;
        QCOMPARE(w->chkbox_power_sw->x(), right(w->edit_kick_cycle_time) + 18);
        // Every caption of the time row sits on the middle of its edits, the check box's as well: a check
        // box is taller than a label, so at the labels' top its caption sat lower than theirs.
        const int middle = w->edit_power_delay->geometry().center().y();
        for (QWidget* caption : {at("lbl_t_cmd_a"), at("lbl_kick_cycle_time"),
                                 static_cast<QWidget*>(w->chkbox_power_sw), at("lbl_power_delay_unit")})
            QVERIFY2(std::abs(caption->geometry().center().y() - middle) <= 1,
                     qPrintable(caption->objectName() + QString(" middle %1, edits' middle %2")
                                                            .arg(caption->geometry().center().y())
                                                            .arg(middle)));
    }
}

// The Motion Control page's switch to PWM mode reaches the open monitor, which knows nothing of the page:
// in closed loop its target rows come back.
void SpeedChangePageTest::pwmModeEnteredOnThePageShowsTheTargetRows() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(OpenMonitorFromMotionPage());
    QVERIFY(Monitor()->edit_target_cmd_a_rpm->isHidden());
    Config().PwmSupport = 1;
    auto* dutyMode = Forms().iStart->Ctl<QAbstractButton>("btn_duty_mode");
    dutyMode->show();
    QTest::mouseClick(dutyMode, Qt::LeftButton);
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{});
    QCOMPARE(Tuning().PwmModeFlag, uint8_t(1));
    QVERIFY(!Monitor()->edit_target_cmd_a_rpm->isHidden());
    QVERIFY(!Monitor()->edit_target_cmd_b_rpm->isHidden());
}

QTEST_MAIN(SpeedChangePageTest)
#include "tst_speed_change_page.moc"
