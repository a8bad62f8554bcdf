#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "session_window_gui.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

// The harness's steps in a real session go on only once the program shows what they did: a radio is seen
// chosen only after its click took, a page's tab seen taken only after its click, a button seen live only
// while enabled, and the program's process id is found from its window. Each wait tells what the window
// shows when it is not what the step expects.
class SessionStepsTest : public QObject {
    Q_OBJECT
private slots:
    void radioShowsChosenOnlyOnceClicked();
    void tabShowsTakenOnlyOnceClicked();
    void buttonShowsLiveOnlyWhenEnabled();
    void programPidComesFromItsWindow();
};

void SessionStepsTest::radioShowsChosenOnlyOnceClicked() {
    OPEN_SESSION_BESIDE(session, ref, {});

    // A fresh window has File -> IC Buffer chosen.
    QCOMPARE(WaitChosen(session, ref, "rdo_from_file", 1.0, 0), QString());
    QCOMPARE(WaitChosen(session, ref, "rdo_to_buffer", 1.0, 0), QString());
    QCOMPARE(WaitChosen(session, ref, "rdo_from_buffer", 1.0, 0),
             QString("the window does not show it chosen within 0 ms; it shows it not chosen"));
    QCOMPARE(WaitChosen(session, ref, "rdo_to_otp", 1.0, 0),
             QString("the window does not show it chosen within 0 ms; it shows it not chosen"));
    QCOMPARE(WaitRadioLive(session, ref, "rdo_from_buffer", 1.0, 0), QString());

    CHOOSE(session, ref, "rdo_from_buffer");
    CHOOSE(session, ref, "rdo_to_otp");
    QCOMPARE(WaitChosen(session, ref, "rdo_from_file", 1.0, 0),
             QString("the window does not show it chosen within 0 ms; it shows it not chosen"));
    QCOMPARE(WaitChosen(session, ref, "rdo_to_buffer", 1.0, 0),
             QString("the window does not show it chosen within 0 ms; it shows it not chosen"));
    QCOMPARE(WaitChosen(session, ref, "rdo_from_buffer", 1.0, 0), QString());
    QCOMPARE(WaitChosen(session, ref, "rdo_to_otp", 1.0, 0), QString());
}

void SessionStepsTest::tabShowsTakenOnlyOnceClicked() {
    OPEN_SESSION_BESIDE(session, ref, {});
    const int first = ref->SheetControl->currentIndex();
    QCOMPARE(first, int(TiStart::kSheetOtp));
    QVERIFY(ref->SheetControl->isTabVisible(TiStart::kSheetSpeed));

    QCOMPARE(WaitPageTaken(session, ref, TiStart::kSheetOtp, 1.0, 0), QString());
    QCOMPARE(WaitPageTaken(session, ref, TiStart::kSheetSpeed, 1.0, 0),
             QString("the window does not show it taken within 0 ms; it shows it not taken"));

    SHOW_PAGE(session, ref, TiStart::kSheetSpeed);
    QCOMPARE(ref->SheetControl->currentIndex(), int(TiStart::kSheetSpeed));
    QCOMPARE(WaitPageTaken(session, ref, TiStart::kSheetSpeed, 1.0, 0), QString());
    QCOMPARE(WaitPageTaken(session, ref, TiStart::kSheetOtp, 1.0, 0),
             QString("the window does not show it taken within 0 ms; it shows it not taken"));
}

// After Read IC Info the chip's identity may be read again, not yet written: Write IC Info stays greyed.
void SessionStepsTest::buttonShowsLiveOnlyWhenEnabled() {
    OPEN_SESSION_BESIDE(session, ref, {});
    QCOMPARE(WaitButtonLive(session, ref, "btn_read_ic_info", 1.0, 0), QString());
    QCOMPARE(WaitButtonLive(session, ref, "btn_write_ic_info", 1.0, 0),
             QString("the window does not show it live within 0 ms; it shows it disabled"));
}

void SessionStepsTest::programPidComesFromItsWindow() {
    OPEN_SESSION_BESIDE(session, ref, {.readIcInfo = false});
    const std::optional<qint64> pid = ProgramPid();
    QVERIFY2(pid, "no process id came from the program's window");
    QCOMPARE(*pid, session.ProgramPid());
    Q_UNUSED(ref);
}

REAL_SESSION_MAIN(SessionStepsTest)
#include "tst_session_steps.moc"
