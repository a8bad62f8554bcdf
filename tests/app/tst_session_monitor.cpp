#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "real_session_gui.h"
#include "session_gui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

// The built program in a desktop with a window manager, driven by mouse and keys: the Motion Control
// page's duty test mode at a low duty, the Real Time Monitor sampling the emulated motor, then a duty
// step typed into the page while the monitor samples. The monitor goes on reading speeds (its log lines)
// through the step without a box, the speed it reads rises with the duty, and its window shows the charts.
class SessionMonitorTest : public QObject {
    Q_OBJECT
private slots:
    void sampledSpeedFollowsADutyStep();
};

namespace {
// The speeds the monitor sampled, in the order of its log lines.
QList<double> SampledSpeeds(const QStringList& lines) {
    static const QRegularExpression speed("^dCurrentRPM(-?[0-9.]+)");
    QList<double> speeds;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = speed.match(line);
        if (m.hasMatch())
            speeds << m.captured(1).toDouble();
    }
    return speeds;
}

double MeanOfLast(const QList<double>& values, int count) {
    double sum = 0;
    const int n = std::min<int>(count, int(values.size()));
    for (int i = int(values.size()) - n; i < values.size(); ++i)
        sum += values[i];
    return n > 0 ? sum / n : 0;
}

// The duty typed into the page's edit; Enter sends it.
void TypeDuty(RealSession& session, TiStart* ref, const QString& duty) {
    CLICK(session, ref, "edit_test_mode_duty");
    QVERIFY(session.Keys({"ctrl+a", "BackSpace"}));
    QVERIFY(session.Type(duty));
    QVERIFY(session.Keys({"Return"}));
}
} // namespace

void SessionMonitorTest::sampledSpeedFollowsADutyStep() {
    OPEN_SESSION_BESIDE(session, ref, {});
    QTRY_VERIFY_WITH_TIMEOUT(ref->SheetControl->isTabVisible(TiStart::kSheetMotion), ScaledTimeout(30000));

    // The speed curve the motor follows: Refresh, then Wr Param To Buffer into the chip.
    SHOW_PAGE(session, ref, TiStart::kSheetSpeed);
    const int refreshMark = session.LogCount();
    CLICK(session, ref, "btn_spd_curve_refresh");
    QTRY_VERIFY_WITH_TIMEOUT(session.LogSeenSince(refreshMark, "parameters calculate!"),
                             ScaledTimeout(20000));
    // The write holds its "In Process" popup two seconds while it pumps messages; a page tab clicked
    // then is taken, finds the curve not yet marked as sent and warns under the window lock, so the
    // page never shows. The harness waits for the program to be idle before each click and picture.
    CLICK(session, ref, "btn_spd_curve_wr2buf");
    QTRY_VERIFY2_WITH_TIMEOUT(session.NoBoxShown(), "Wr Param To Buffer gives no box", ScaledTimeout(15000));

    // Motion Control: the duty test mode at 30 %.
    const QImage otpPage = session.Grab();
    SHOW_PAGE(session, ref, TiStart::kSheetMotion);
    QTRY_VERIFY2_WITH_TIMEOUT(DifferingShare(otpPage, session.Grab()) > 0.05, "the Motion Control page shows",
                              ScaledTimeout(10000));
    CLICK(session, ref, "btn_enable_duty_test_mode");
    TypeDuty(session, ref, "30");
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(session.NoBoxShown(), qPrintable(session.LastLog(12).join('\n')));

    // The monitor, placed by the reference's own monitor window (shown, never mapped).
    CLICK(session, ref, "btn_real_time_monitor");
    QVERIFY2(!session.GrabWindowNamed("Speed Monitor", 20000).isNull(), "the monitor window opens");
    QWidget* refMonitor = Forms().iRealMonitor;
    QVERIFY(refMonitor);
    refMonitor->setAttribute(Qt::WA_DontShowOnScreen);
    refMonitor->show();
    QCoreApplication::processEvents();
    const std::optional<QPoint> play = ControlCentre(refMonitor, "spdbtn_play");
    QVERIFY(play);

    // Sampling at the low duty, then the step to 80 % typed into the page.
    const int mark = session.LogCount();
    QVERIFY(session.ClickInWindowNamed("Speed Monitor", *play));
    QTRY_VERIFY2_WITH_TIMEOUT(SampledSpeeds(session.LogSince(mark)).size() >= 20, "the monitor samples",
                              ScaledTimeout(30000));
    // On a loaded machine the first samples may still show the motor standing.
    QTRY_VERIFY2_WITH_TIMEOUT(MeanOfLast(SampledSpeeds(session.LogSince(mark)), 5) > 0,
                              "the motor turns at the low duty", ScaledTimeout(30000));
    const double low = MeanOfLast(SampledSpeeds(session.LogSince(mark)), 5);
    const int stepMark = session.LogCount();
    // The monitor stays above the main window and opens over the page's duty edit: the user drags it to
    // the screen's left edge and the main window to the right until the edit shows beside it.
    const QSize monitorSize = session.WindowSizeNamed("Speed Monitor");
    QVERIFY(!monitorSize.isEmpty());
    QVERIFY(session.MoveWindowNamed("Speed Monitor", QPoint(0, 0)));
    const std::optional<QPoint> edit = ControlCentre(ref, "edit_test_mode_duty");
    QVERIFY(edit);
    const int editLeft = edit->x() - ref->Ctl<QWidget>("edit_test_mode_duty")->width() / 2;
    QVERIFY(session.MoveMainWindow(QPoint(monitorSize.width() + 40 - editLeft, 0)));
    QVERIFY(session.Activate());
    TypeDuty(session, ref, "80");
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY2_WITH_TIMEOUT(SampledSpeeds(session.LogSince(stepMark)).size() >= 20,
                              "the monitor goes on sampling through the step", ScaledTimeout(30000));
    // The emulated motor settles within about a second (its time constant is 0.3 s).
    QTRY_VERIFY2_WITH_TIMEOUT(MeanOfLast(SampledSpeeds(session.LogSince(stepMark)), 5) > 1.5 * low,
                              "the sampled speed rises with the duty step", ScaledTimeout(30000));
    const double high = MeanOfLast(SampledSpeeds(session.LogSince(stepMark)), 5);
    qInfo() << "sampled speed before the step" << low << "RPM, after it" << high << "RPM";
    QVERIFY2(low > 0, "the motor turns at the low duty");
    const QImage sampled = session.GrabWindowNamed("Speed Monitor", 10000);
    QVERIFY(!sampled.isNull());
    QVERIFY(RealSession::SaveShot(sampled, "session_monitor_duty_step.png"));
    QVERIFY2(ColourCount(sampled) > 20, "the monitor window is painted");
    QVERIFY(session.ClickInWindowNamed("Speed Monitor", *play));
    // The monitor window stays open; no box came beside it.
    for (const char* box : {"Information", "Warning", "Stop", "Error"}) {
        if (!session.WindowSizeNamed(box).isEmpty())
            RealSession::SaveShot(session.GrabWindowNamed(box, 1000), "session_monitor_unexpected_box.png");
        QVERIFY2(session.WindowSizeNamed(box).isEmpty(), box);
    }
}

REAL_SESSION_MAIN(SessionMonitorTest)
#include "tst_session_monitor.moc"
