#include "app/main_window_form.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "session_window_gui.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <utility>

// Read IC Info in the real program in a desktop with a window manager: the built program is started as a
// user starts it, against the emulated adapter, and driven from outside with xdotool; screenshots of the
// IC OTP page before and after and of the Speed Curve and Output PWM pages after go into
// build/screenshots/.
class ReadIcInfoScreenshotsTest : public QObject {
    Q_OBJECT
private slots:
    void readIcInfoInTheRealWindow();
};

void ReadIcInfoScreenshotsTest::readIcInfoInTheRealWindow() {
    // The reference reads nothing: its pages stand for a window that has not been filled.
    OPEN_SESSION_BESIDE(session, ref, {.readIcInfo = false});

    const QImage before = session.Grab();
    QVERIFY(RealSession::SaveShot(before, "1_ic_otp_before.png"));

    CLICK(session, ref, "btn_read_ic_info");
    QVERIFY2(QTest::qWaitFor(
                 [&session] {
                     return session.LogSeen("Total Read IC time(ms)=") || session.LogSeen("ReadICInfoError");
                 },
                 ScaledTimeout(60000)),
             qPrintable("no end of Read IC Info; the log ends:\n" + session.LastLog(12).join('\n')));
    QVERIFY2(!session.LogSeen("ReadICInfoError"), qPrintable(session.LastLog(12).join('\n')));
    QVERIFY2(session.LogSeen("Total Read IC time(ms)="), qPrintable(session.LastLog(12).join('\n')));
    QTRY_VERIFY2_WITH_TIMEOUT(session.NoBoxShown(), "no box stays after Read IC Info", ScaledTimeout(10000));
    const QImage otpAfter = session.Grab();
    QVERIFY(RealSession::SaveShot(otpAfter, "2_ic_otp_after.png"));
    // The IC information and the burn table columns were filled in.
    QVERIFY(DifferingShare(before, otpAfter) > 0.01);

    // The tabs a read model shows, in the reference window too, so that their places agree.
    QTabWidget* pages = ref->SheetControl;
    for (int sheet :
         {TiStart::kSheetSpeed, TiStart::kSheetPwm, TiStart::kSheetMotion, TiStart::kSheetProtection})
        pages->setTabVisible(sheet, true);
    QCoreApplication::processEvents();
    const std::pair<int, const char*> shots[] = {{TiStart::kSheetSpeed, "3_speed_curve_after.png"},
                                                 {TiStart::kSheetPwm, "4_output_pwm_after.png"}};
    QList<QImage> taken{otpAfter};
    for (const auto& [sheet, name] : shots) {
        QVERIFY2(session.ClickAt(SheetTabCentre(ref, sheet)), qPrintable(session.LastProblem()));
        // Another page is shown: much of the window changed from every page shot before.
        QVERIFY2(PictureChanges(session, taken.last(), 0.05, 10000), name);
        const QImage shot = session.Grab();
        QVERIFY(RealSession::SaveShot(shot, name));
        for (const QImage& earlier : taken)
            QVERIFY2(DifferingShare(earlier, shot) > 0.05, name);
        // Filled: the program's page differs from the same page of a window that read nothing.
        pages->setCurrentIndex(sheet);
        QCoreApplication::processEvents();
        const QImage empty = ref->grab().toImage();
        QVERIFY2(DifferingShare(empty.scaled(shot.size()), shot) > 0.02, name);
        taken << shot;
    }
    // Still running after it all.
    const QString idle = session.WaitIdle();
    QVERIFY2(idle.isEmpty(), qPrintable(idle));
}

REAL_SESSION_MAIN(ReadIcInfoScreenshotsTest)
#include "tst_read_ic_info_screenshots.moc"
