#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "tuning/real_monitor_form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// The built program in a desktop with a window manager: the monitor's duty A sends 70 %, then a typed 150
// is refused with its box. However the user closes the box (Return held down until the box has gone,
// the keypad's Enter, Space, Escape, a click on its button), nothing more reaches the motor, and duty A
// shows the 70 % the motor keeps. Return and Enter close the box on their press, and duty A acts on a
// key's release: the release must not reach the edit as a key typed there.
class SessionDutyKeysTest : public QObject {
    Q_OBJECT
private slots:
    void closingTheRefusalSendsNothing_data();
    void closingTheRefusalSendsNothing();
    void bothWindowsShowTheDutyTheMotorGotLast_data();
    void bothWindowsShowTheDutyTheMotorGotLast();
};

namespace {
constexpr char kBoxTitle[] = "Stop";
constexpr char kRefusal[] = "Input Format Is Invalid!(0.0~100.0)";
// The refusal box's OK button, placed in a box built here as the program builds it, with the same fonts.
QPoint OkButtonCentre(QSize& boxSize) {
    QMessageBox box(QMessageBox::Critical, kBoxTitle, kRefusal, QMessageBox::NoButton);
    QAbstractButton* ok = box.addButton(QMessageBox::Ok);
    box.setAttribute(Qt::WA_DontShowOnScreen);
    box.show();
    boxSize = box.size();
    const QPoint centre = ok->mapTo(&box, ok->rect().center());
    box.hide();
    return centre;
}

// The monitor's duty A: where the user clicks it, and the reference's own, which reads what the program's
// shows.
struct DutyA {
    QPoint centre;
    QLineEdit* reference = nullptr;
};

// What an edit of the program shows on the screen, placed by the reference's same edit (in the main
// window when no title is given).
QString ShownText(RealSession& session, QLineEdit* reference, const QString& title = {}) {
    return session.ShownEditText(reference, title).value_or("(no text read: " + session.LastProblem() + ")");
}

// What the program's duty A shows on the screen.
QString DutyAText(RealSession& session, const DutyA& dutyA) {
    return ShownText(session, dutyA.reference, "Speed Monitor");
}

// No message box of the program is on screen once it is idle (the monitor is a window of its own, which
// the harness's own look for boxes counts).
bool NoMessageBox(RealSession& session) {
    if (!session.WaitIdle().isEmpty())
        return false;
    for (const char* title : {"Stop", "Warning", "Error", "Information"})
        if (!session.ShownWindowNamed(title).isEmpty())
            return false;
    return true;
}

// The duty typed into duty A in full, and Enter.
bool TypeDutyA(RealSession& session, const DutyA& dutyA, const QString& duty) {
    return session.ClickInWindowNamed("Speed Monitor", dutyA.centre) &&
           session.Keys({"ctrl+a", "BackSpace"}) && session.Type(duty) && session.Keys({"Return"});
}

// The emulator's record of the commands the program sends, in a folder of its own.
struct SentCommands {
    QTemporaryDir folder;
    QString path = folder.filePath("commands.txt");

    SessionOpening Opening(bool lite) const {
        return {.lite = lite, .environment = {{QString(), "KESTRUM_EMULATOR_RECORD", path}}};
    }
};

// The last duty code written to the input-duty register; -1 before any.
int LastDutyCode(const QString& recordPath) {
    const QList<int> codes = InputDutyCodes(recordPath);
    return codes.isEmpty() ? -1 : codes.last();
}

// The Motion Control page shown and the Speed Monitor opened by the user's clicks; duty A, placed by the
// reference's own monitor, shown but never mapped. Fails the test function when not.
void OpenMonitorOnMotionPage(RealSession& session, TiStart* ref, DutyA& dutyA) {
    QTRY_VERIFY_WITH_TIMEOUT(ref->SheetControl->isTabVisible(TiStart::kSheetMotion), ScaledTimeout(30000));
    SHOW_PAGE(session, ref, TiStart::kSheetMotion);
    CLICK(session, ref, "btn_real_time_monitor");
    QVERIFY2(!session.GrabWindowNamed("Speed Monitor", 20000).isNull(), "the monitor window opens");
    QWidget* refMonitor = OpenRealMonitorWindow();
    QVERIFY(refMonitor);
    refMonitor->setAttribute(Qt::WA_DontShowOnScreen);
    refMonitor->show();
    QCoreApplication::processEvents();
    const std::optional<QPoint> at = ControlCentre(refMonitor, "edit_cmd_a_duty");
    QVERIFY(at);
    dutyA = {*at, refMonitor->findChild<QLineEdit*>("edit_cmd_a_duty")};
}
} // namespace

void SessionDutyKeysTest::closingTheRefusalSendsNothing_data() {
    QTest::addColumn<bool>("lite");
    QTest::addColumn<QString>("close");
    for (const bool lite : {false, true})
        for (const char* close : {"Return held", "KP_Enter", "space", "Escape", "mouse"})
            QTest::addRow("%s, %s", lite ? "emulator-lite" : "emulator", close) << lite << QString(close);
}

void SessionDutyKeysTest::closingTheRefusalSendsNothing() {
    QFETCH(bool, lite);
    QFETCH(QString, close);
    const SentCommands record;
    QVERIFY(record.folder.isValid());
    const QString& recordPath = record.path;
    OPEN_SESSION_BESIDE(session, ref, (record.Opening(lite)));
    DutyA dutyA;
    OpenMonitorOnMotionPage(session, ref, dutyA);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(TypeDutyA(session, dutyA, "70"));
    // trunc(1023 * 0.7)
    const auto lastCode = [&recordPath] { return LastDutyCode(recordPath); };
    QTRY_VERIFY2_WITH_TIMEOUT(lastCode() == 716, "the motor takes 70 %", ScaledTimeout(20000));
    QVERIFY2(NoMessageBox(session), qPrintable(session.LastLog(8).join('\n')));

    const qsizetype mark = RecordedCommandLines(recordPath).size();
    QVERIFY(TypeDutyA(session, dutyA, "150"));
    if (close == "Return held") {
        // Down on the box, which closes at once; up only once it has gone, over the edit behind it.
        QVERIFY2(session.KeyDownInWindowNamed(kBoxTitle, 20000, "Return"), "the refusal box shows");
        const bool gone = QTest::qWaitFor([&] { return session.ShownWindowNamed(kBoxTitle).isEmpty(); },
                                          ScaledTimeout(10000));
        QVERIFY(session.KeyUp("Return"));
        QVERIFY2(gone, "Return closes the box on its press");
    } else if (close == "mouse") {
        QSize boxSize;
        const QPoint ok = OkButtonCentre(boxSize);
        QTRY_VERIFY2_WITH_TIMEOUT(!session.ShownWindowNamed(kBoxTitle).isEmpty(), "the refusal box shows",
                                  ScaledTimeout(20000));
        QCOMPARE(session.WindowSizeNamed(kBoxTitle), boxSize);
        QVERIFY2(session.ClickInWindowNamed(kBoxTitle, ok), qPrintable(session.LastProblem()));
    } else {
        QVERIFY2(session.AnswerBox(kBoxTitle, 20000, close), "the refusal box shows");
    }
    QTRY_VERIFY2_WITH_TIMEOUT(NoMessageBox(session), "the box closes", ScaledTimeout(10000));

    const QStringList after = RecordedCommandLines(recordPath).mid(mark);
    QVERIFY2(after.isEmpty(), qPrintable("sent after the refusal:\n" + after.join('\n')));
    QCOMPARE(DutyAText(session, dutyA), QString("70"));
    QVERIFY(NoMessageBox(session));
    QVERIFY(RecordedCommandLines(recordPath).mid(mark).isEmpty());
}

void SessionDutyKeysTest::bothWindowsShowTheDutyTheMotorGotLast_data() {
    QTest::addColumn<bool>("lite");
    QTest::addColumn<bool>("monitorLast");
    for (const bool lite : {false, true}) {
        const char* adapter = lite ? "emulator-lite" : "emulator";
        QTest::addRow("%s, page 30 then monitor 70", adapter) << lite << true;
        QTest::addRow("%s, monitor 70 then page 30", adapter) << lite << false;
    }
}

// The Motion Control page's test duty and the monitor's duty A send to the one motor: whichever sent last,
// both show the duty the motor got, the page still after the monitor is closed, and a duty the page
// refuses puts that duty back and sends nothing.
void SessionDutyKeysTest::bothWindowsShowTheDutyTheMotorGotLast() {
    QFETCH(bool, lite);
    QFETCH(bool, monitorLast);
    const SentCommands record;
    QVERIFY(record.folder.isValid());
    const QString& recordPath = record.path;
    OPEN_SESSION_BESIDE(session, ref, (record.Opening(lite)));
    DutyA dutyA;
    OpenMonitorOnMotionPage(session, ref, dutyA);
    if (QTest::currentTestFailed())
        return;
    const std::optional<QPoint> pageDuty = ControlCentre(ref, "edit_test_mode_duty");
    auto* pageEdit = ref->findChild<QLineEdit*>("edit_test_mode_duty");
    QVERIFY(pageDuty && pageEdit);
    // The monitor aside, right of the page's edit, so that both windows take the user's clicks.
    const QPoint aside(session.WindowRect().x() + pageDuty->x() + 80, 0);
    QVERIFY2(aside.x() + dutyA.centre.x() + 40 < QGuiApplication::primaryScreen()->geometry().right(),
             "duty A stays on the screen beside the page's edit");
    QVERIFY(session.MoveWindowNamed("Speed Monitor", aside));

    const auto lastCode = [&recordPath] { return LastDutyCode(recordPath); };
    const auto typeOnPage = [&](const QString& duty) {
        return session.ClickAt(*pageDuty) && session.Keys({"ctrl+a", "BackSpace"}) && session.Type(duty) &&
               session.Keys({"Return"});
    };
    const auto pageText = [&] { return ShownText(session, pageEdit); };
    // trunc(1023 * 0.3) and trunc(1023 * 0.7)
    constexpr int k30 = 306, k70 = 716;
    if (monitorLast) {
        QVERIFY(typeOnPage("30"));
        QTRY_VERIFY2_WITH_TIMEOUT(lastCode() == k30, "the motor takes 30 %", ScaledTimeout(20000));
        QVERIFY(TypeDutyA(session, dutyA, "70"));
        QTRY_VERIFY2_WITH_TIMEOUT(lastCode() == k70, "the motor takes 70 %", ScaledTimeout(20000));
    } else {
        QVERIFY(TypeDutyA(session, dutyA, "70"));
        QTRY_VERIFY2_WITH_TIMEOUT(lastCode() == k70, "the motor takes 70 %", ScaledTimeout(20000));
        QVERIFY(typeOnPage("30"));
        QTRY_VERIFY2_WITH_TIMEOUT(lastCode() == k30, "the motor takes 30 %", ScaledTimeout(20000));
    }
    QVERIFY2(NoMessageBox(session), qPrintable(session.LastLog(8).join('\n')));
    const QString motor = monitorLast ? "70" : "30";
    QCOMPARE(DutyAText(session, dutyA), motor);
    QCOMPARE(pageText(), motor);

    // The monitor closed by the window manager's key, the page still shows the motor's duty.
    QVERIFY(session.ClickInWindowNamed("Speed Monitor", dutyA.centre) && session.Keys({"alt+F4"}));
    QTRY_VERIFY2_WITH_TIMEOUT(session.ShownWindowNamed("Speed Monitor").isEmpty(), "the monitor closes",
                              ScaledTimeout(10000));
    QCOMPARE(pageText(), motor);

    // A refusal on the page puts the motor's duty back and sends the motor nothing (the tester board is
    // polled all the while).
    const qsizetype mark = RecordedCommandLines(recordPath).size();
    QVERIFY(typeOnPage("150"));
    QVERIFY2(session.AnswerBox(kBoxTitle, 20000, "Return"), "the refusal box shows");
    QTRY_VERIFY2_WITH_TIMEOUT(NoMessageBox(session), "the box closes", ScaledTimeout(10000));
    QCOMPARE(pageText(), motor);
    const QStringList after = RecordedCommandLines(recordPath).mid(mark);
    QVERIFY2(InputDutyCodesOf(after).isEmpty(), qPrintable("sent after the refusal:\n" + after.join('\n')));
}

REAL_SESSION_MAIN(SessionDutyKeysTest)
#include "tst_session_duty_keys.moc"
