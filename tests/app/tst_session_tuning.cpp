#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "real_session_gui.h"
#include "session_gui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

// The built program in a desktop with a window manager, driven by mouse: Read IC Info, then the Speed
// Curve page's Refresh and Wr Param To Buffer, then the monitor window from the Motion Control page.
// After each step the window must show its current state (its picture equals the picture after a
// forced repaint); a screenshot per step goes into build/screenshots/.
class SessionTuningTest : public QObject {
    Q_OBJECT
private slots:
    void readIcInfoSpeedCurveAndMonitor();
};

namespace {
// Where a page's tab lies in the reference window.
QPoint TabCentre(TiStart* reference, int sheet) {
    QTabBar* bar = reference->SheetControl->tabBar();
    return bar->mapTo(reference, bar->tabRect(sheet).center());
}

} // namespace

void SessionTuningTest::readIcInfoSpeedCurveAndMonitor() {
    // The reference: the program's window built here and brought to the same state, never mapped.
    OPEN_SESSION_BESIDE(session, ref, {.readIcInfo = false});
    const QImage before = session.Grab();
    QVERIFY(RealSession::SaveShot(before, "session_tuning_0_start.png"));

    // Read IC Info: its closing log line, no box, and the read chip's pages on screen.
    const std::optional<QPoint> read = ControlCentre(ref, "btn_read_ic_info");
    QVERIFY(read);
    qInfo() << "read at" << *read << session.WindowRect();
    QVERIFY(session.ClickAt(*read));
    QVERIFY2(session.WaitLog("Total Read IC time(ms)=", 60000), qPrintable(session.LastLog(12).join('\n')));
    CHECK_CURRENT(session, "session_tuning_1_read_ic_info");
    QVERIFY(session.NoBoxShown());
    QVERIFY(DifferingShare(before, session.Grab()) > 0.05);
    QTest::mouseClick(ref->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(ref->SheetControl->isTabVisible(TiStart::kSheetSpeed), ScaledTimeout(30000));
    ref->resize(session.WindowRect().size());
    QCoreApplication::processEvents();

    // Speed Curve: Refresh computes the curve again (its calculation lines), Wr Param To Buffer
    // writes it without a box.
    QVERIFY(session.ClickAt(TabCentre(ref, TiStart::kSheetSpeed)));
    ref->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    QCoreApplication::processEvents();
    const int mark = session.LogCount();
    const std::optional<QPoint> refresh = ControlCentre(ref, "btn_spd_curve_refresh");
    QVERIFY(refresh);
    QVERIFY(session.ClickAt(*refresh));
    QTRY_VERIFY_WITH_TIMEOUT(session.LogSeenSince(mark, "parameters calculate!"), ScaledTimeout(20000));
    CHECK_CURRENT(session, "session_tuning_2_speed_curve_refresh");
    QVERIFY(session.NoBoxShown());
    const std::optional<QPoint> write = ControlCentre(ref, "btn_spd_curve_wr2buf");
    QVERIFY(write);
    const int writeMark = session.LogCount();
    QVERIFY(session.ClickAt(*write));
    // The "In Process" popup stays up at least two seconds; then no box may be left.
    QTRY_VERIFY_WITH_TIMEOUT(session.LogCount() > writeMark, ScaledTimeout(10000));
    QTRY_VERIFY2_WITH_TIMEOUT(session.NoBoxShown(), "Wr Param To Buffer after Refresh gives no box",
                              ScaledTimeout(15000));
    CHECK_CURRENT(session, "session_tuning_3_wr_param_to_buffer");

    // Motion Control -> Real Time Monitor opens the monitor window.
    const QImage speedPage = session.Grab();
    QVERIFY(session.ClickAt(TabCentre(ref, TiStart::kSheetMotion)));
    QTRY_VERIFY2_WITH_TIMEOUT(DifferingShare(speedPage, session.Grab()) > 0.05,
                              "the Motion Control page shows", ScaledTimeout(10000));
    ref->SheetControl->setCurrentIndex(TiStart::kSheetMotion);
    QCoreApplication::processEvents();
    const std::optional<QPoint> monitor = ControlCentre(ref, "btn_real_time_monitor");
    QVERIFY(monitor);
    QVERIFY(session.ClickAt(*monitor));
    const QImage monitorShot = session.GrabWindowNamed("Speed Monitor", 20000);
    QVERIFY2(!monitorShot.isNull(), "the monitor window opens");
    QVERIFY(RealSession::SaveShot(monitorShot, "session_tuning_4_monitor.png"));
    // Filled: charts, captions and controls, not one flat colour of a window never painted.
    QVERIFY2(ColourCount(monitorShot) > 20, "the monitor window is painted");
}

REAL_SESSION_MAIN(SessionTuningTest)
#include "tst_session_tuning.moc"
