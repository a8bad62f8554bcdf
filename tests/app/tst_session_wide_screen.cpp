#include "app/main_window_form.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "session_window_gui.h"

#include <QTest>

// The built program at a display scale of 2 on a screen of 3200 x 2000 pixels, which holds the design size
// at that scale: the window opens at the design size, and maximised by a double click on its title bar or
// put into full screen before any Read IC Info, its pages fill it as they do at scale 1; restored, it comes
// back to the design size.
class SessionWideScreenTest : public QObject {
    Q_OBJECT
private slots:
    void pagesFillTheWindowBeforeRead_data();
    void pagesFillTheWindowBeforeRead();
};

void SessionWideScreenTest::pagesFillTheWindowBeforeRead_data() {
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("maximised by the title bar") << false;
    QTest::newRow("full screen") << true;
}

void SessionWideScreenTest::pagesFillTheWindowBeforeRead() {
    QFETCH(bool, fullScreen);
    const double scale = 2.0;
    OPEN_SESSION_BESIDE(session, ref, {.readIcInfo = false, .scale = scale});
    QVERIFY(!session.MainWindowMaximised());
    const QSize earlier = session.MainWindowSize();
    QCOMPARE(earlier, DesignWindowSize() * scale);

    if (fullScreen)
        QVERIFY2(session.SetMainWindowFullScreen(true), qPrintable(session.LastProblem()));
    else
        QVERIFY2(session.DoubleClickTitle(), qPrintable(session.LastProblem()));
    // Still so once the program has had a second to undo it.
    QTest::qWait(1000);
    QVERIFY2(session.WaitIdle().isEmpty(), "the program stays busy");
    QVERIFY(fullScreen ? session.MainWindowFullScreen() : session.MainWindowMaximised());
    QCOMPARE(session.MainWindowFrame(), session.WorkArea());
    const QString pages = PagesFillTheWindow(
        session, ref, scale,
        QString("session_wide_screen_%1.png").arg(fullScreen ? "full_screen" : "maximised"));
    QVERIFY2(pages.isEmpty(), qPrintable(pages));

    if (fullScreen)
        QVERIFY2(session.SetMainWindowFullScreen(false), qPrintable(session.LastProblem()));
    else
        QVERIFY2(session.DoubleClickTitle(), qPrintable(session.LastProblem()));
    QVERIFY2(session.WaitIdle().isEmpty(), "the program stays busy");
    QCOMPARE(session.MainWindowSize(), earlier);
}

int main(int argc, char** argv) {
    SetDesktopScreenSize({3200, 2000});
    return RunUnderDesktop(argc, argv, [] { return static_cast<QObject*>(new SessionWideScreenTest); });
}

#include "tst_session_wide_screen.moc"
