#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_outcome_ui.h"
#include "base/action_sign_ui.h"
#include "base/action_steps.h"
#include "base/message_pump.h"
#include "base/program_log.h"
#include "config/config_state.h"
#include "demo_elements.h"
#include "device/quadrel_transport.h"
#include "emulator/quadrel_emulator.h"
#include "fault_matches.h"
#include "identification_fixture.h"
#include "log_listener.h"
#include "session_gui.h"
#include "speed_curve_fixture_gui.h"
#include "told_steps.h"
#include "tuning/bg_thread.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <optional>

// One record for every action the user starts. An action started in an event pumped inside another (a
// click queued behind the running one) keeps a record of its own: its end tells its own steps, and the
// outer action's verdict is neither taken over nor changed by it. Leaving PWM mode and the tester
// socket's "DOTP" button tell a failed step at their end like every other action. A feedback-mode change
// whose defaults' write failed shows "Write Parameters FAIL!" once, whether or not the speed-curve write
// inside it showed its own.
class ActionRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void aPumpedActionKeepsItsOwnRecord_data();
    void aPumpedActionKeepsItsOwnRecord();
    void aClickQueuedBehindPowerOff_data();
    void aClickQueuedBehindPowerOff();
    void leavingPwmMode_data();
    void leavingPwmMode();
    void dotpButton_data();
    void dotpButton();
    void feedbackModeChangeTellsAFailedWriteOnce_data();
    void feedbackModeChangeTellsAFailedWriteOnce();
    void stoppingTheScan_data();
    void stoppingTheScan();
};

namespace {
const std::pair<const char*, Persona> kPersonas[] = {{"full", Persona::Full}, {"lite", Persona::Lite}};

// Lines the action ends and signs logged: one line each, in the words of its failed step.
QStringList FailLines(const QStringList& lines) {
    QStringList fails;
    for (const QString& line : lines)
        if (line.contains(" failed"))
            fails << line;
    return fails;
}

// A click queued as the user's press and release are: handled whenever the events are next pumped.
void QueueClick(QWidget* control) {
    const QPointF at = QRectF(control->rect()).center();
    const QPointF global = control->mapToGlobal(at);
    QCoreApplication::postEvent(control, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                         Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(control, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                         Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// The 1-based place of the last command of the family in the run; 0 when none.
uint64_t LastOf(const std::vector<CommandRecord>& sent, CommandFamily family) {
    for (size_t i = sent.size(); i > 0; --i)
        if (sent[i - 1].family == family)
            return uint64_t(i);
    return 0;
}

uint64_t FirstOf(const std::vector<CommandRecord>& sent, CommandFamily family) {
    for (size_t i = 0; i < sent.size(); ++i)
        if (sent[i].family == family)
            return uint64_t(i + 1);
    return 0;
}
} // namespace

void ActionRecordsTest::aPumpedActionKeepsItsOwnRecord_data() {
    QTest::addColumn<bool>("outerFails");
    QTest::addColumn<bool>("innerFails");
    QTest::addColumn<QStringList>("told"); // the boxes, the pumped action's end first
    QTest::newRow("both went") << false << false << QStringList{"Inner Done.", "Outer Done."};
    QTest::newRow("the pumped one failed")
        << false << true
        << QStringList{ToldStep("WriteRegister") + "\n" + ToldStep("SendTestDuty"), "Outer Done."};
    QTest::newRow("the outer one failed")
        << true << false << QStringList{"Inner Done.", ToldStep("ReadRegister")};
    QTest::newRow("both failed") << true << true
                                 << QStringList{ToldStep("WriteRegister") + "\n" + ToldStep("SendTestDuty"),
                                                ToldStep("ReadRegister")};
}

void ActionRecordsTest::aPumpedActionKeepsItsOwnRecord() {
    QFETCH(bool, outerFails);
    QFETCH(bool, innerFails);
    QFETCH(QStringList, told);
    ScriptedDialogs dialogs;
    dialogs.AllowUnscriptedMessages(true);
    bool ran = false;
    {
        ActionSteps outer;
        QVERIFY(outer.Outermost());
        if (outerFails)
            LogIfFailed(ScsiStatus::CheckCondition, Step::ReadRegister);
        QTimer::singleShot(0, [&] {
            ActionSteps inner;
            QVERIFY(inner.Outermost());
            if (innerFails)
                LogIfFailed(ScsiStatus::CheckCondition, Step::WriteRegister);
            {
                // An action run inside the pumped one joins its record, not the outer one.
                ActionSteps joined;
                QVERIFY(!joined.Outermost());
                if (innerFails)
                    LogFailedStep(Step::SendTestDuty);
                QCOMPARE(EndAction(joined, {ActionTold::Box, "Joined Done.", nullptr}), !innerFails);
            }
            QCOMPARE(EndAction(inner, {ActionTold::Box, "Inner Done.", nullptr}), !innerFails);
            ran = true;
        });
        for (int i = 0; i < 500 && !ran; ++i) {
            ProcessMessages();
            QThread::msleep(2);
        }
        QVERIFY(ran);
        QCOMPARE(outer.AllWent(), !outerFails);
        QCOMPARE(outer.Untold(), outerFails ? QList<FailedStep>{Step::ReadRegister} : QList<FailedStep>{});
        QCOMPARE(EndAction(outer, {ActionTold::Box, "Outer Done.", nullptr}), !outerFails);
    }
    QCOMPARE(dialogs.MessageTexts(), told);
    QVERIFY(!ActionRunning());
}

void ActionRecordsTest::aClickQueuedBehindPowerOff_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("failing");  // 0 none, 1 the queued Buzzer Off's command, 2 Power Off's supply
    QTest::addColumn<QString>("line"); // the tester line after both
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("signs");
    for (const auto& [name, persona] : kPersonas) {
        QTest::addRow("%s, both went", name) << int(persona) << 0 << "Buzzer Off"
                                             << "Power On" << QStringList{};
        QTest::addRow("%s, the queued Buzzer Off failed", name)
            << int(persona) << 1 << "Turn Power Off!"
            << "Power On" << QStringList{ToldStep("SetTesterBoardBuzzer")};
        QTest::addRow("%s, Power Off failed", name)
            << int(persona) << 2 << "Buzzer Off"
            << "Power Off" << QStringList{ToldStep("SetTesterBoardPower")};
    }
}

void ActionRecordsTest::aClickQueuedBehindPowerOff() {
    QFETCH(int, persona);
    QFETCH(int, failing);
    QFETCH(QString, line);
    QFETCH(QString, caption);
    QFETCH(QStringList, signs);
    GuiSession session(SessionOptions{.persona = Persona(persona), .connect = true});
    session.Dialogs().AllowUnscriptedMessages(true);
    session.Emulator().SetTesterPresent(true);
    LogListener log;
    QVERIFY(log.Bound());
    log.StartReader();
    QVERIFY(session.ClickSheetTab(TiStart::kSheetOtp));
    auto* power = Forms().iStart->Ctl<QPushButton>("btn_pwr_off");
    auto* buzzer = Forms().iStart->Ctl<QPushButton>("btn_buzzer_off");
    auto* testerLine = Forms().iStart->Ctl<QLineEdit>("edit_velmora_msg");
    QVERIFY(power && buzzer && testerLine);
    for (QWidget* control : std::initializer_list<QWidget*>{power, buzzer, testerLine})
        control->show();
    // Power Off clicked with Buzzer Off queued behind it: the Buzzer Off runs in the event Power Off pumps
    // at its end. The row's command fails on every send: the supply switch is Power Off's only, the buzzer
    // command the queued click's only.
    TakeDownActionSign();
    power->setText("Power Off");
    testerLine->setText("kept");
    if (failing != 0)
        session.Emulator().Faults().FailWhere(
            FamilyOnly(failing == 1 ? CommandFamily::Buzzer : CommandFamily::Supply), kLinkSends);
    const qsizetype logged = log.Take().size();
    const uint64_t mark = session.Mark();
    QueueClick(buzzer);
    QTest::mouseClick(power, Qt::LeftButton);
    session.Emulator().Faults().Clear();
    const std::vector<CommandRecord> sent = session.Since(mark);
    // The queued click ran inside Power Off's click, after its supply switch.
    const uint64_t supply = FirstOf(sent, CommandFamily::Supply);
    const uint64_t buzzerOwn = LastOf(sent, CommandFamily::Buzzer);
    QVERIFY2(supply > 0 && buzzerOwn > supply, qPrintable(QString("%1 %2").arg(supply).arg(buzzerOwn)));
    QCOMPARE(sent[size_t(buzzerOwn - 1)].cdb[4], uint8_t(0x00));
    QCOMPARE(sent[size_t(buzzerOwn - 1)].status, uint8_t(failing == 1 ? 2 : 0));
    QCOMPARE(sent[size_t(supply - 1)].status, uint8_t(failing == 2 ? 2 : 0));
    QCOMPARE(testerLine->text(), line);
    QCOMPARE(power->text(), caption);
    // Each sign's log line.
    QTRY_COMPARE_WITH_TIMEOUT(FailLines(log.Take().mid(logged)), signs, 5000);
    QTest::qWait(20);
    QCOMPARE(FailLines(log.Take().mid(logged)), signs);
    if (failing == 1)
        QCOMPARE(ShownActionSign(), signs.first());
}

// The fixed text of what to do next stays when the supply switch failed; the step's words follow it.
void ActionRecordsTest::leavingPwmMode_data() {
    const QString kNext = "Please Press Read IC Info In [OTP] Page For Latest Info!";
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("fault"); // 0 none, 1 status 2 of the supply switch, 2 the switch refused
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("icon");
    for (const auto& [name, persona] : kPersonas) {
        QTest::addRow("%s, switched", name)
            << int(persona) << 0 << QStringList{"Please Press Read IC Info In [OTP] Page For Latest Info!"}
            << int(DialogIcon::Information);
        QTest::addRow("%s, switch answered status 2", name)
            << int(persona) << 1 << QStringList{kNext + "\n" + ToldStep("F8 0F 00 06 02")}
            << int(DialogIcon::Warning);
        QTest::addRow("%s, switch refused", name)
            << int(persona) << 2 << QStringList{kNext + "\n" + ToldStep("F8 0F 00 06 02")}
            << int(DialogIcon::Warning);
    }
}

void ActionRecordsTest::leavingPwmMode() {
    QFETCH(int, persona);
    QFETCH(int, fault);
    QFETCH(QStringList, boxes);
    QFETCH(int, icon);
    IdentificationWindowFixture fixture{Persona(persona)};
    QVERIFY(ConnectDemoChip(fixture));
    fixture.dialogs->AllowUnscriptedMessages(true);
    fixture.emulator->SetTesterPresent(true);
    Forms().iStart->SheetControl->setCurrentIndex(TiStart::kSheetMotion);
    auto* button = Forms().iStart->Ctl<QPushButton>("btn_duty_mode");
    QVERIFY(button);
    Config().PwmSupport = 1;
    // One click from PWM mode back, the supply switch's command n failing as the row asks (0: none).
    const auto leave = [&](uint64_t n) {
        button->setText("PWM Mode");
        button->show();
        fixture.dialogs->calls.clear();
        if (n != 0 && fault == 1)
            fixture.emulator->Faults().FailNth(n, 2, true);
        else if (n != 0)
            fixture.emulator->Faults().RefuseNth(n, ETIMEDOUT, true);
        const uint64_t mark = fixture.Mark();
        QTest::mouseClick(button, Qt::LeftButton);
        fixture.emulator->Faults().Clear();
        return fixture.Since(mark);
    };
    const std::vector<CommandRecord> clean = leave(0);
    const uint64_t supply = FirstOf(clean, CommandFamily::Supply);
    QVERIFY(supply > 0);
    QCOMPARE(clean[size_t(supply - 1)].cdb[4], uint8_t(0x02));
    if (fault != 0) {
        const std::vector<CommandRecord> sent = leave(supply);
        QVERIFY(sent.size() >= supply);
        QVERIFY(sent[size_t(supply - 1)].status != 0 || sent[size_t(supply - 1)].refused);
    }
    QCOMPARE(fixture.dialogs->MessageTexts(), boxes);
    QCOMPARE(int(fixture.dialogs->calls.last().icon), icon);
}

void ActionRecordsTest::dotpButton_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("failNth"); // which command of the write-only exit answers status 2; 0 none
    for (const auto& [name, persona] : kPersonas) {
        QTest::addRow("%s, clean", name) << int(persona) << 0;
        for (int n = 1; n <= 5; ++n)
            QTest::addRow("%s, exit command %d failed", name, n) << int(persona) << n;
    }
}

void ActionRecordsTest::dotpButton() {
    QFETCH(int, persona);
    QFETCH(int, failNth);
    GuiSession session(ConnectedTo(Persona(persona)));
    session.Dialogs().AllowUnscriptedMessages(true);
    // The main window's start-up empties the element records: the demo model's come back.
    FillDemoElements();
    QVERIFY(session.ClickSheetTab(TiStart::kSheetOtp));
    auto* socket = Forms().iStart->Ctl<QPushButton>("btn_socket_sw");
    QVERIFY(socket);
    QCOMPARE(socket->text(), QString("DOTP"));
    socket->show();
    QTemporaryDir folder;
    session.Dialogs().AnswerPath(folder.filePath("otp_check.txt"));
    // The command and its two repeats, back to back.
    for (uint64_t send = 0; failNth != 0 && send < uint64_t(kLinkSends); ++send)
        session.Emulator().Faults().FailNth(uint64_t(failNth) + send);
    const uint64_t mark = session.Mark();
    QTest::mouseClick(socket, Qt::LeftButton);
    session.Emulator().Faults().Clear();
    const std::vector<CommandRecord> sent = session.Since(mark);
    QVERIFY(!sent.empty());
    if (failNth != 0)
        QCOMPARE(sent[size_t(failNth - 1)].status, uint8_t(2));
    // The demo chip is not blank: the check's own result is in its window, not in a box.
    const QStringList boxes = session.Dialogs().MessageTexts();
    QCOMPARE(boxes, failNth == 0 ? QStringList{} : QStringList{ToldStep("DisableWriteOnly")});
    if (failNth != 0)
        QCOMPARE(session.Dialogs().calls.last().icon, DialogIcon::Warning);
}

void ActionRecordsTest::feedbackModeChangeTellsAFailedWriteOnce_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("family"); // every command of it answers status 2
    for (const auto& [name, persona] : kPersonas)
        QTest::addRow("%s, register writes failing", name) << int(persona) << int(CommandFamily::RegWrite8);
    // The Lite adapter's defaults go through the IC Buffer.
    QTest::newRow("lite, buffer writes failing") << int(Persona::Lite) << int(CommandFamily::BufWrite);
    QTest::newRow("lite, buffer reads failing") << int(Persona::Lite) << int(CommandFamily::BufRead);
}

void ActionRecordsTest::feedbackModeChangeTellsAFailedWriteOnce() {
    QFETCH(int, persona);
    QFETCH(int, family);
    IdentificationWindowFixture fixture{Persona(persona)};
    fixture.dialogs->AllowUnscriptedMessages(true);
    Forms().iStart->Ctl<QAbstractButton>("btn_read_ic_info")->click();
    Forms().iStart->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    QVERIFY(Forms().iStart->SheetControl->isTabVisible(TiStart::kSheetSpeed));
    fixture.dialogs->calls.clear();
    auto* combo = Forms().iStart->Ctl<QComboBox>("cb_cOpenLoopSpeedControl");
    QVERIFY(combo && combo->count() > 1);
    const int other = combo->currentIndex() == 1 ? 0 : 1;
    fixture.emulator->Faults().FailWhere(FamilyOnly(CommandFamily(family)));
    const uint64_t mark = fixture.Mark();
    // The user's pick: the activated signal, as a click in the list sends it.
    combo->setCurrentIndex(other);
    emit combo->activated(other);
    fixture.emulator->Faults().Clear();
    bool fired = false;
    for (const CommandRecord& r : fixture.Since(mark))
        fired = fired || (r.family == CommandFamily(family) && r.status == 2);
    QVERIFY(fired);
    const QStringList boxes = fixture.dialogs->MessageTexts();
    QVERIFY2(boxes.count("Write Parameters FAIL!\nThe chip's buffer holds only part of the new speed curve. "
                         "Press Wr Param To Buffer again.") == 1,
             qPrintable(boxes.join(" / ")));
    // No step told twice either.
    QStringList lines;
    for (const QString& box : boxes)
        lines << box.split('\n');
    for (const QString& line : lines)
        QVERIFY2(!line.contains(" failed") || lines.count(line) == 1, qPrintable(boxes.join(" / ")));
}

void ActionRecordsTest::stoppingTheScan_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<bool>("failing"); // the stop's duty 0 answers status 2
    for (const auto& [name, persona] : kPersonas) {
        QTest::addRow("%s, stopped", name) << int(persona) << false;
        QTest::addRow("%s, the stop's duty failed", name) << int(persona) << true;
    }
}

void ActionRecordsTest::stoppingTheScan() {
    QFETCH(int, persona);
    QFETCH(bool, failing);
    IdentificationWindowFixture fixture{Persona(persona)};
    QVERIFY(ConnectDemoChip(fixture));
    auto* scan = Forms().iStart->Ctl<QPushButton>("btn_g_scan");
    QVERIFY(scan);
    Forms().iStart->Ctl<QLineEdit>("edit_g_interval_time")->setText("0");
    QTest::mouseClick(scan, Qt::LeftButton);
    QCOMPARE(Tuning().JobMask, uint8_t(JobBit::DutyScan));
    TakeDownActionSign();
    if (failing)
        fixture.emulator->Faults().FailWhere(FaultMatch{});
    const uint64_t mark = fixture.Mark();
    QTest::mouseClick(scan, Qt::LeftButton);
    fixture.emulator->Faults().Clear();
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    QVERIFY(!fixture.Since(mark).empty());
    QCOMPARE(ShownActionSign(), failing ? ToldStep("SendSpeedStep") : QString());
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{});
}

QTEST_MAIN(ActionRecordsTest)
#include "tst_action_records.moc"
