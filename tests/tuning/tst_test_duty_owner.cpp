#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "identification_fixture.h"
#include "monitor_opening_gui.h"
#include "speed_curve_fixture_gui.h"
#include "told_steps.h"
#include "tuning/bg_thread.h"
#include "tuning/job_steps.h"
#include "tuning/job_tick_ui.h"
#include "tuning/real_monitor_form.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cmath>

// The Motion Control page and the monitor both send test duties to the one motor: every control that
// shows the test duty (the page's edit and track bar, the monitor's duty A) shows the duty the motor took
// last, whichever of them sent it, and a refusal on either side puts that duty back.
class TestDutyOwnerTest : public QObject {
    Q_OBJECT
private slots:
    void everyControlShowsTheDutyTheMotorTookLast_data();
    void everyControlShowsTheDutyTheMotorTookLast();
    void speedChangeDutiesShowOnThePageAndLeaveDutyA();
    void monitorOpensOnTheMotorsDuty_data();
    void monitorOpensOnTheMotorsDuty();
    void scanDutiesShowOnEveryControl_data();
    void scanDutiesShowOnEveryControl();
    void typedDutyNotSentWaitsForEnterOrLeaving_data();
    void typedDutyNotSentWaitsForEnterOrLeaving();
    void typedDutyIsAnsweredAlikeInEitherEdit_data();
    void typedDutyIsAnsweredAlikeInEitherEdit();
    void aDutyTheMotorDidNotTakeIsNeitherSentNorShown_data();
    void aDutyTheMotorDidNotTakeIsNeitherSentNorShown();

private:
    static TiStart* Window() { return Forms().iStart; }
    static QLineEdit* PageEdit() { return Window()->Ctl<QLineEdit>("edit_test_mode_duty"); }
    static QSlider* Trackbar() { return Window()->Ctl<QSlider>("trackbar_duty"); }
    static TiRealMonitor* Monitor() { return Forms().iRealMonitor; }
};

namespace {
// The 10-bit codes the chip's input-duty register took since a mark (a write answered with a failure
// left it as it was).
QList<int> DutyCodes(IdentificationWindowFixture& fixture, uint64_t mark) {
    QList<int> codes;
    for (const CommandRecord& r : fixture.Since(mark))
        if (r.cdb[0] == 0xF7 && r.cdb[1] == 0x03 && r.cdb[6] == 0x12 && r.out.size() >= 2 && r.status == 0 &&
            !r.refused)
            codes << ((uint8_t(r.out[1]) & 0x03) << 8 | uint8_t(r.out[0]));
    return codes;
}

int Code(double duty) {
    return static_cast<int>(std::trunc(1023 * duty / 100));
}

void TypeAndEnter(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QCOMPARE(edit->text(), text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The user moves the track bar with its keys to a multiple of ten: Home, then Page Up; each step sends.
void MoveTrackbar(QSlider* slider, int position) {
    QTest::keyClick(slider, Qt::Key_Home);
    for (int i = 0; i < position / slider->pageStep(); ++i)
        QTest::keyClick(slider, Qt::Key_PageUp);
    QCOMPARE(slider->value(), position);
}

void ShowSheet(int index) {
    QTabBar* bar = Forms().iStart->SheetControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    QCOMPARE(Forms().iStart->SheetControl->currentIndex(), index);
}

// Sends control=duty from the Motion Control page or the open monitor, as the user does.
void Send(const QString& send) {
    const QStringList parts = send.split('=');
    if (parts[0] == "edit")
        TypeAndEnter(Forms().iStart->Ctl<QLineEdit>("edit_test_mode_duty"), parts[1]);
    else if (parts[0] == "testMode")
        QTest::mouseClick(Forms().iStart->Ctl<QPushButton>("btn_enable_duty_test_mode"), Qt::LeftButton);
    else if (parts[0] == "dutyA")
        TypeAndEnter(Forms().iRealMonitor->edit_cmd_a_duty, parts[1]);
    else
        MoveTrackbar(Forms().iStart->Ctl<QSlider>("trackbar_duty"), parts[1].toInt());
}
} // namespace

void TestDutyOwnerTest::everyControlShowsTheDutyTheMotorTookLast_data() {
    QTest::addColumn<QStringList>("sends"); // control=duty, in the order the user sends them
    QTest::addColumn<QString>("shown");     // what every edit shows after the last
    QTest::newRow("page edit, then duty A") << QStringList{"edit=30", "dutyA=70"} << "70";
    QTest::newRow("duty A, then page edit") << QStringList{"dutyA=70", "edit=30"} << "30";
    QTest::newRow("track bar, then duty A") << QStringList{"bar=40", "dutyA=70"} << "70";
    QTest::newRow("duty A, then track bar") << QStringList{"dutyA=70", "bar=40"} << "40";
    QTest::newRow("page edit, track bar, duty A with decimals")
        << QStringList{"edit=37.5", "bar=20", "dutyA=55.5"} << "55.5";
    QTest::newRow("duty A, page edit with decimals, track bar")
        << QStringList{"dutyA=12", "edit=81.25", "bar=10"} << "10";
    QTest::newRow("track bar, duty A, page edit with decimals")
        << QStringList{"bar=90", "dutyA=5", "edit=64.5"} << "64.5";
    // Switching the duty test mode on writes the input duty 0: the motor stops, and so do the controls.
    QTest::newRow("page edit, then the duty test mode switched on")
        << QStringList{"edit=30", "testMode=0"} << "0";
    QTest::newRow("duty A, then the duty test mode switched on")
        << QStringList{"dutyA=70", "testMode=0"} << "0";
}

void TestDutyOwnerTest::everyControlShowsTheDutyTheMotorTookLast() {
    QFETCH(QStringList, sends);
    QFETCH(QString, shown);
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(OpenMonitorFromMotionPage());
    const uint64_t mark = fixture.Mark();
    uint64_t lastSend = mark;
    for (const QString& send : sends) {
        lastSend = fixture.Mark();
        Send(send);
    }
    QCOMPARE(fixture.dialogs->calls.size(), 0);
    const double duty = shown.toDouble();
    QCOMPARE(DutyCodes(fixture, mark).constLast(), Code(duty));
    // The controls that follow send nothing of their own: a typed duty reaches the motor alone (besides
    // the clearing write of the duty test mode that duty A switches on).
    if (!sends.constLast().startsWith("bar") && !sends.constLast().startsWith("testMode")) {
        QList<int> written = DutyCodes(fixture, lastSend);
        written.removeAll(0);
        QCOMPARE(written, QList<int>{Code(duty)});
    }
    const auto showsTheMotorsDuty = [&] {
        QCOMPARE(PageEdit()->text(), shown);
        QCOMPARE(Trackbar()->value(), int(std::trunc(duty)));
        QCOMPARE(Monitor()->edit_cmd_a_duty->text(), shown);
    };
    showsTheMotorsDuty();

    // Refused on either side: nothing sent, and every control still shows the motor's duty.
    const uint64_t refused = fixture.Mark();
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    TypeAndEnter(PageEdit(), "150");
    showsTheMotorsDuty();
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    TypeAndEnter(Monitor()->edit_cmd_a_duty, "1.2.3");
    showsTheMotorsDuty();
    QCOMPARE(fixture.dialogs->MessageTexts(),
             (QStringList{"Input Format Is Invalid!(0.0~100.0)", "Only Accept 1 Dot."}));
    QCOMPARE(fixture.Since(refused).size(), size_t(0));
}

// The speed-change test's own duties are the motor's too, so the page follows them; duty A is that
// test's parameter and keeps what the user typed.
void TestDutyOwnerTest::speedChangeDutiesShowOnThePageAndLeaveDutyA() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(OpenMonitorFromMotionPage());
    TypeAndEnter(PageEdit(), "20");
    FillSpeedChangeGroup(Monitor(), "600000", "1");
    Monitor()->edit_cmd_a_duty->setText("45.5");
    const uint64_t mark = fixture.Mark();
    QTest::mouseClick(Monitor()->btn_speed_change_cmd, Qt::LeftButton);
    QCOMPARE(Tuning().JobMask, uint8_t(JobBit::SpeedChange));
    QCOMPARE(DutyCodes(fixture, mark).constLast(), Code(45.5));
    QCOMPARE(PageEdit()->text(), QString("45.5"));
    QCOMPARE(Trackbar()->value(), 45);
    QCOMPARE(Monitor()->edit_cmd_a_duty->text(), QString("45.5"));
    // Execute again stops the motor: duty 0 on the page, duty A as typed.
    QTest::mouseClick(Monitor()->btn_speed_change_cmd, Qt::LeftButton);
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    QCOMPARE(DutyCodes(fixture, mark).constLast(), 0);
    QCOMPARE(PageEdit()->text(), QString("0"));
    QCOMPARE(Trackbar()->value(), 0);
    QCOMPARE(Monitor()->edit_cmd_a_duty->text(), QString("45.5"));
    QCOMPARE(fixture.dialogs->calls.size(), 0);
}

void TestDutyOwnerTest::monitorOpensOnTheMotorsDuty_data() {
    QTest::addColumn<QStringList>("sends"); // on the page, before the monitor was ever opened
    QTest::addColumn<QString>("shown");     // in duty A once it opens
    QTest::newRow("nothing sent: the motor's duty is not known") << QStringList{} << "";
    QTest::newRow("page edit") << QStringList{"edit=30"} << "30";
    QTest::newRow("page edit with decimals") << QStringList{"edit=37.5"} << "37.5";
    QTest::newRow("track bar") << QStringList{"bar=40"} << "40";
    QTest::newRow("track bar, then page edit") << QStringList{"bar=40", "edit=62.25"} << "62.25";
}

// The monitor is built at its first opening: duty A starts on the duty the motor took, and the opening
// sends no duty.
void TestDutyOwnerTest::monitorOpensOnTheMotorsDuty() {
    QFETCH(QStringList, sends);
    QFETCH(QString, shown);
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(!Forms().iRealMonitor.Built());
    ShowSheet(TiStart::kSheetMotion);
    const uint64_t mark = fixture.Mark();
    for (const QString& send : sends)
        Send(send);
    const uint64_t opening = fixture.Mark();
    QVERIFY(OpenMonitorFromMotionPage());
    QCOMPARE(Monitor()->edit_cmd_a_duty->text(), shown);
    // The opening reads the tester board's status, and writes no duty.
    QCOMPARE(DutyCodes(fixture, opening), QList<int>{});
    if (!sends.isEmpty()) {
        QCOMPARE(DutyCodes(fixture, mark).constLast(), Code(shown.toDouble()));
        QCOMPARE(PageEdit()->text(), shown);
    }
    QCOMPARE(fixture.dialogs->calls.size(), 0);
}

void TestDutyOwnerTest::scanDutiesShowOnEveryControl_data() {
    QTest::addColumn<QString>("before"); // the duty sent before the scan
    QTest::addColumn<bool>("stopped");   // Scan pressed again during the third step, else run to 100 %
    QTest::newRow("page edit, scan finished") << "edit=70" << false;
    QTest::newRow("page edit, scan stopped") << "edit=70" << true;
    QTest::newRow("duty A with decimals, scan finished") << "dutyA=70.5" << false;
    QTest::newRow("track bar, scan stopped") << "bar=70" << true;
}

// The duty scan writes the same input-duty register: each of its steps, and the 0 % its end or its stop
// sends, is what every test-duty control shows, and none of them sends anything of its own.
void TestDutyOwnerTest::scanDutiesShowOnEveryControl() {
    QFETCH(QString, before);
    QFETCH(bool, stopped);
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(OpenMonitorFromMotionPage());
    Send(before);
    ShowSheet(TiStart::kSheetSpeed);
    // A short scan: from LD 95 in six steps, no wait between readings.
    Window()->Ctl<QLineEdit>("edit_aLowSpeedDutyIndex")->setText("95");
    Window()->Ctl<QWidget>("lbl_point3_name")->hide();
    Window()->Ctl<QLineEdit>("edit_g_interval_time")->setText("0");
    auto* scan = Window()->Ctl<QAbstractButton>("btn_g_scan");
    const auto showsTheMotorsDuty = [&](int duty) {
        QCOMPARE(PageEdit()->text(), QString::number(duty));
        QCOMPARE(Trackbar()->value(), duty);
        QCOMPARE(Monitor()->edit_cmd_a_duty->text(), QString::number(duty));
    };
    const uint64_t mark = fixture.Mark();
    QTest::mouseClick(scan, Qt::LeftButton);
    QCOMPARE(Tuning().JobMask, uint8_t(JobBit::DutyScan));
    showsTheMotorsDuty(95);
    if (QTest::currentTestFailed())
        return;
    QList<int> expected{0, Code(95)}; // the duty test mode's clearing write, then LD
    for (int n = 0; n < 20000 && Tuning().JobMask != 0; ++n) {
        const double step = Tuning().DutyScan.Duty;
        JobTick();
        if (Tuning().DutyScan.Duty != step && Tuning().JobMask != 0) {
            expected << Code(Tuning().DutyScan.Duty);
            showsTheMotorsDuty(int(Tuning().DutyScan.Duty));
            if (QTest::currentTestFailed())
                return;
        }
        if (stopped && Tuning().DutyScan.Duty == 97) {
            QTest::mouseClick(scan, Qt::LeftButton);
            QCOMPARE(Tuning().JobMask, uint8_t(0));
        }
    }
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    JobTick(); // gives the page back
    expected << 0;
    QCOMPARE(DutyCodes(fixture, mark), expected);
    QCOMPARE(expected.size(), stopped ? 5 : 8);
    showsTheMotorsDuty(0);
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{});
}

void TestDutyOwnerTest::typedDutyNotSentWaitsForEnterOrLeaving_data() {
    QTest::addColumn<bool>("enter"); // Enter in the page's edit, else Tab out of it
    QTest::newRow("Enter sends the typed duty") << true;
    QTest::newRow("leaving shows the scan's duty") << false;
}

// A duty typed into the page's edit and not sent yet is the user's: the scan's steps, running meanwhile,
// leave it until Enter sends it or the focus leaves the edit, which then shows the motor's duty.
void TestDutyOwnerTest::typedDutyNotSentWaitsForEnterOrLeaving() {
    QFETCH(bool, enter);
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(OpenMonitorFromMotionPage());
    ShowSheet(TiStart::kSheetSpeed);
    Window()->Ctl<QLineEdit>("edit_aLowSpeedDutyIndex")->setText("95");
    Window()->Ctl<QWidget>("lbl_point3_name")->hide();
    Window()->Ctl<QLineEdit>("edit_g_interval_time")->setText("0");
    auto* scan = Window()->Ctl<QAbstractButton>("btn_g_scan");
    QTest::mouseClick(scan, Qt::LeftButton);
    QCOMPARE(Tuning().JobMask, uint8_t(JobBit::DutyScan));

    ShowSheet(TiStart::kSheetMotion);
    Window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Window()));
    QTest::mouseClick(PageEdit(), Qt::LeftButton);
    QVERIFY(PageEdit()->hasFocus());
    PageEdit()->selectAll();
    QTest::keyClicks(PageEdit(), "45.5");
    for (int n = 0; n < 100 && Tuning().DutyScan.Duty == 95; ++n)
        JobTick();
    QCOMPARE(Tuning().DutyScan.Duty, 96.0);
    QCOMPARE(PageEdit()->text(), QString("45.5"));
    QCOMPARE(Trackbar()->value(), 96);
    QCOMPARE(Monitor()->edit_cmd_a_duty->text(), QString("96"));

    const uint64_t mark = fixture.Mark();
    QTest::keyClick(PageEdit(), enter ? Qt::Key_Return : Qt::Key_Tab);
    QCOMPARE(PageEdit()->hasFocus(), enter);
    const QString shown = enter ? "45.5" : "96";
    QCOMPARE(PageEdit()->text(), shown);
    QCOMPARE(Trackbar()->value(), int(shown.toDouble()));
    QCOMPARE(Monitor()->edit_cmd_a_duty->text(), shown);
    QCOMPARE(DutyCodes(fixture, mark), enter ? QList<int>{Code(45.5)} : QList<int>{});

    // Nothing typed any more: the edit follows the scan's next step at once.
    const double step = Tuning().DutyScan.Duty;
    for (int n = 0; n < 100 && Tuning().DutyScan.Duty == step; ++n)
        JobTick();
    QCOMPARE(PageEdit()->text(), QString::number(step + 1));
    ShowSheet(TiStart::kSheetSpeed);
    QTest::mouseClick(scan, Qt::LeftButton);
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    QCOMPARE(PageEdit()->text(), QString("0"));
    QCOMPARE(fixture.dialogs->calls.size(), 0);
}

void TestDutyOwnerTest::typedDutyIsAnsweredAlikeInEitherEdit_data() {
    QTest::addColumn<QString>("control"); // the edit typed into: the page's "edit" or the monitor's "dutyA"
    QTest::addColumn<QString>("before");  // a duty sent from the other edit first, or none
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // the box, or none for a duty sent
    QTest::addColumn<QString>("shown");   // in the edit typed into afterwards, the same for both
    const QString range = "Input Format Is Invalid!(0.0~100.0)";
    const QString dots = "Only Accept 1 Dot.";
    for (const auto& [control, other] : {std::pair{"edit", "dutyA"}, std::pair{"dutyA", "edit"}}) {
        const auto row = [control](const char* name, const QString& before, const QString& typed,
                                   const QString& message, const QString& shown) {
            QTest::addRow("%s, %s", control, name) << QString(control) << before << typed << message << shown;
        };
        row("accepted", {}, "30", {}, "30");
        row("accepted after the other edit's", QString(other) + "=70", "30", {}, "30");
        // The motor's duty is not known: the edit goes empty (the page's showed its track bar's 0).
        row("above 100, none sent before", {}, "150", range, "");
        row("a second dot, none sent before", {}, "1.2.3", dots, "");
        row("above 100 after a duty sent", QString(other) + "=70", "150", range, "70");
        row("a second dot after a duty sent", QString(other) + "=37.5", "1.2.3", dots, "37.5");
    }
}

// The page's edit and duty A take a typed duty alike: what is sent, the box of a refusal, and the duty the
// edit shows afterwards. The other edit shows the motor's duty where one was sent, and is left as it was.
void TestDutyOwnerTest::typedDutyIsAnsweredAlikeInEitherEdit() {
    QFETCH(QString, control);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(OpenMonitorFromMotionPage());
    if (!before.isEmpty())
        Send(before);
    QLineEdit* typedInto = control == "edit" ? PageEdit() : Monitor()->edit_cmd_a_duty;
    QLineEdit* other = control == "edit" ? Monitor()->edit_cmd_a_duty : PageEdit();
    const QString otherBefore = other->text();
    const uint64_t mark = fixture.Mark();
    if (!message.isEmpty())
        fixture.dialogs->AnswerButton(DialogButton::Ok);
    Send(control + "=" + typed);
    QCOMPARE(fixture.dialogs->MessageTexts(), message.isEmpty() ? QStringList{} : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(fixture.dialogs->calls.constLast().icon, DialogIcon::Error);
    QList<int> written = DutyCodes(fixture, mark);
    written.removeAll(0); // duty A's clearing write of the duty test mode
    QCOMPARE(written, message.isEmpty() ? QList<int>{Code(typed.toDouble())} : QList<int>{});
    QCOMPARE(typedInto->text(), shown);
    QCOMPARE(other->text(), message.isEmpty() ? shown : otherBefore);
}

QTEST_MAIN(TestDutyOwnerTest)
#include "tst_test_duty_owner.moc"

void TestDutyOwnerTest::aDutyTheMotorDidNotTakeIsNeitherSentNorShown_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<bool>("start"); // the speed-change test's start, else duty A sent on Enter
    for (const auto& [adapter, persona] :
         {std::pair{"full", Persona::Full}, std::pair{"lite", Persona::Lite}}) {
        QTest::addRow("duty A, %s", adapter) << int(persona) << false;
        QTest::addRow("speed-change start, %s", adapter) << int(persona) << true;
    }
}

// Duty A and the speed-change test switch the chip to its duty test mode, then send the duty. Each
// command of that failing in turn: a failed switch sends no duty (the chip outside its test mode would not
// run at it) and is told in its words, a failed send is told in its fixed words, and every control still
// shows the duty the motor had.
void TestDutyOwnerTest::aDutyTheMotorDidNotTakeIsNeitherSentNorShown() {
    QFETCH(int, persona);
    QFETCH(bool, start);
    IdentificationWindowFixture fixture{Persona(persona)};
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(OpenMonitorFromMotionPage());
    fixture.dialogs->AllowUnscriptedMessages(true);
    if (start)
        FillSpeedChangeGroup(Monitor(), "600000", "1");
    const auto act = [&] {
        if (!start) {
            TypeAndEnter(Monitor()->edit_cmd_a_duty, "55");
            return;
        }
        Monitor()->edit_cmd_a_duty->setText("45.5");
        QTest::mouseClick(Monitor()->btn_speed_change_cmd, Qt::LeftButton);
    };
    const int sent = Code(start ? 45.5 : 55);

    // The clean run: the switch's commands, then the duty's read and write.
    TypeAndEnter(PageEdit(), "20");
    uint64_t mark = fixture.Mark();
    act();
    QCOMPARE(fixture.dialogs->calls.size(), 0);
    const std::vector<CommandRecord> clean = fixture.Since(mark);
    const auto dutyWrite = std::find_if(clean.rbegin(), clean.rend(), [&](const CommandRecord& r) {
        return r.cdb[0] == 0xF7 && r.cdb[1] == 0x03 && r.cdb[6] == 0x12 && r.out.size() >= 2 &&
               ((uint8_t(r.out[1]) & 0x03) << 8 | uint8_t(r.out[0])) == sent;
    });
    QVERIFY(dutyWrite != clean.rend());
    const size_t sendWrite = size_t(clean.rend() - dutyWrite); // 1-based: the duty's write
    QVERIFY2(sendWrite > 3, "no duty test mode switched on before the duty");

    const QString switchFailed = ToldStep("EnableDutyTestMode");
    const QString sendFailed = "Send Duty Command Fail";
    for (size_t n = 1; n <= sendWrite; ++n) {
        if (start && Tuning().JobMask != 0)
            QTest::mouseClick(Monitor()->btn_speed_change_cmd, Qt::LeftButton); // stops the clean run
        TypeAndEnter(PageEdit(), "20");
        QCOMPARE(Tuning().JobMask, uint8_t(0));
        const int boxes = int(fixture.dialogs->calls.size());
        mark = fixture.Mark();
        fixture.emulator->Faults().FailNth(n, 2, true);
        act();
        fixture.emulator->Faults().Clear();
        const QString at = QString("command %1 of %2 failing").arg(n).arg(sendWrite);
        const QStringList shown = fixture.dialogs->MessageTexts().mid(boxes);
        const QString expected = n + 1 >= sendWrite ? sendFailed : switchFailed;
        QVERIFY2(shown == QStringList{expected},
                 qPrintable(at + ": shown \"" + shown.join("\" \"") + "\", due \"" + expected + "\""));
        QList<int> written = DutyCodes(fixture, mark);
        written.removeAll(0);
        QVERIFY2(written.isEmpty(), qPrintable(at + ": a duty was sent"));
        QVERIFY2(PageEdit()->text() == "20", qPrintable(at + ": the page shows " + PageEdit()->text()));
        QVERIFY2(Tuning().JobMask == 0, qPrintable(at + ": the test runs"));
    }
}
