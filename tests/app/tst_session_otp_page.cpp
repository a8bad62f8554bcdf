#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "real_session_gui.h"
#include "session_gui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

// The built program in a desktop with a window manager, driven by mouse and keys: Read IC Info, then the
// IC Buffer loaded into the grid. The box that reports the load comes while the operation still holds the
// window's updates back; it paints its body, and the window shows its current state after each step.
class SessionOtpPageTest : public QObject {
    Q_OBJECT
private slots:
    void icBufferLoadShowsAPaintedBoxAndTheFilledColumn();
};

void SessionOtpPageTest::icBufferLoadShowsAPaintedBoxAndTheFilledColumn() {
    OPEN_SESSION_BESIDE(session, ref, {});

    // The IC Buffer column filled from the chip.
    const QImage beforeLoad = session.Grab();
    CLICK(session, ref, "btn_from_ic_buffer");
    const QImage loadedBox = session.GrabWindowNamed("Information", 20000);
    QVERIFY2(!loadedBox.isNull(), qPrintable(session.LastLog(12).join('\n')));
    QVERIFY(RealSession::SaveShot(loadedBox, "session_otp_page_1_ic_buffer_loaded_box.png"));
    // The box comes in the middle of the operation, under the window-update lock: its body is painted
    // (icon, text and button), not one flat colour.
    QVERIFY2(ColourCount(loadedBox) > 8, "the box's body is painted");
    // Its text cannot be read from outside; an information box (not a warning or stop box) is the
    // load's success, and Return closes it.
    QVERIFY(session.AnswerBox("Information", 20000));
    QTRY_VERIFY_WITH_TIMEOUT(session.NoBoxShown(), ScaledTimeout(15000));
    CHECK_CURRENT(session, "session_otp_page_1_ic_buffer_loaded");
    // Only the texts of one grid column change.
    QVERIFY2(DifferingShare(beforeLoad, session.Grab()) > 0.0005, "the IC Buffer column fills");
}

REAL_SESSION_MAIN(SessionOtpPageTest)
#include "tst_session_otp_page.moc"
