#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "real_session_gui.h"
#include "session_gui.h"
#include "session_window_gui.h"
#include "tuning/real_monitor_form.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <optional>

// The speed monitor of the built program at a display scale of 2 on the session's 1600 x 1000 screen,
// where the window cannot be as wide as its speed-change rows on one line: the monitor opens with
// "Execute" and both pass/fail counts with their captions whole in its view, unscrolled. This program runs
// at the same scale as the program it drives, so that its reference monitor lays its controls out for the
// same screen and the same fonts.
class SessionMonitorScaleTest : public QObject {
    Q_OBJECT
private slots:
    void speedChangeControlsInView();
};

namespace {
constexpr double kScale = 2.0;

// Read IC Info in the program and in the reference (whose canvas takes the design size, as the program's
// does before it scrolls), the Motion Control page through its tab, and "Real Time Monitor" on it. Which
// step failed; empty when the monitor window is on screen.
QString OpenMonitorScaled(RealSession& session, TiStart* ref) {
    ref->resize(DesignWindowSize());
    QCoreApplication::processEvents();
    if (!ClickScaled(session, ref, "btn_read_ic_info", kScale))
        return "Read IC Info not clicked";
    if (!session.WaitLog("Total Read IC time(ms)=", 60000))
        return "no read logged: " + session.LastLog(12).join('\n');
    if (!QTest::qWaitFor([&] { return session.NoBoxShown(); }, ScaledTimeout(15000)))
        return "a box stays after the read";
    QTest::mouseClick(ref->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return ref->SheetControl->isTabVisible(TiStart::kSheetMotion); },
                         ScaledTimeout(30000)))
        return "the reference did not bring the page up";
    ref->resize(DesignWindowSize());
    QCoreApplication::processEvents();
    const QImage before = session.Grab();
    if (!ClickTabScaled(session, ref, TiStart::kSheetMotion, kScale))
        return "the tab was not clicked";
    if (!PictureChanges(session, before, 0.02, 10000))
        return "the page did not show";
    ref->SheetControl->setCurrentIndex(TiStart::kSheetMotion);
    QCoreApplication::processEvents();
    // The button lies right of the page's view: the page is scrolled to its right end first, by clicks
    // into the trough of the bottom scroll bar until the picture stops changing.
    const QSize client = session.WindowRect().size();
    const int bar = ref->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int view = int(client.width() / kScale) - bar;
    const int shift = std::max(0, DesignWindowSize().width() - view);
    for (int click = 0; shift > 0 && click < 10; ++click) {
        const QImage shown = session.Grab();
        if (!session.ClickAt({client.width() - int(40 * kScale), client.height() - int(6 * kScale)}))
            return "the scroll bar was not clicked";
        if (!PictureChanges(session, shown, 0.01, 2000))
            break;
    }
    const std::optional<QPoint> button = ControlCentre(ref, "btn_real_time_monitor");
    if (!button)
        return "the reference has no monitor button";
    if (!session.ClickAt(ScaledPoint(*button - QPoint(shift, 0), kScale)))
        return "the monitor button was not clicked: " + session.LastProblem();
    if (session.GrabWindowNamed("Speed Monitor", 20000).isNull())
        return "the monitor window did not open";
    return {};
}

QRect ScaledRect(const QRect& rect, double scale) {
    return QRect(ScaledPoint(rect.topLeft(), scale), ScaledPoint(rect.bottomRight() + QPoint(1, 1), scale))
        .adjusted(0, 0, -1, -1);
}
} // namespace

void SessionMonitorScaleTest::speedChangeControlsInView() {
    OPEN_SESSION_BESIDE(session, ref, {.readIcInfo = false, .scale = kScale});
    const QString opened = OpenMonitorScaled(session, ref);
    QVERIFY2(opened.isEmpty(), qPrintable(opened));
    const QImage shown = session.GrabWindowNamed("Speed Monitor", 10000);
    QVERIFY(!shown.isNull());
    QVERIFY(RealSession::SaveShot(shown, "session_monitor_scale_200.png"));

    // The reference monitor, shown but never mapped, at the program's monitor's size.
    TiRealMonitor* refMonitor = Forms().iRealMonitor;
    QVERIFY(refMonitor);
    refMonitor->setAttribute(Qt::WA_DontShowOnScreen);
    refMonitor->show();
    refMonitor->resize(shown.size() / kScale);
    QCoreApplication::processEvents();
    QCOMPARE(ScaledRect(refMonitor->rect(), kScale).size(), shown.size());
    auto* scroller = refMonitor->findChild<QScrollArea*>("monitor_scroller");
    QVERIFY(scroller);
    const QRect view(scroller->viewport()->mapTo(refMonitor, QPoint(0, 0)), scroller->viewport()->size());
    // The screen is narrower than the rows on one line: the case this test is about.
    QVERIFY2(view.width() < 920, qPrintable(QString("the monitor's view is %1 wide").arg(view.width())));

    const QImage reference = refMonitor->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(reference.size(), shown.size());
    for (const char* name : {"btn_speed_change_cmd", "lbl_pass_fail_count_cmd_a", "edit_pass_fail_cmd_a",
                             "lbl_pass_fail_count_cmd_b", "edit_pass_fail_cmd_b"}) {
        auto* control = refMonitor->findChild<QWidget*>(name);
        QVERIFY2(control && control->isVisible(), name);
        const QRect place(control->mapTo(refMonitor, QPoint(0, 0)), control->size());
        QVERIFY2(view.contains(place), qPrintable(QString("%1 lies at %2,%3 %4x%5, the view at %6,%7 %8x%9")
                                                      .arg(name)
                                                      .arg(place.x())
                                                      .arg(place.y())
                                                      .arg(place.width())
                                                      .arg(place.height())
                                                      .arg(view.x())
                                                      .arg(view.y())
                                                      .arg(view.width())
                                                      .arg(view.height())));
        // The program shows it there as the reference draws it.
        const QRect scaled = ScaledRect(place, kScale);
        const double differs = DifferingShare(shown.copy(scaled), reference.copy(scaled));
        QVERIFY2(
            differs < 0.1,
            qPrintable(
                QString("%1: %2 of its pixels differ from the reference's picture").arg(name).arg(differs)));
    }
}

int main(int argc, char** argv) {
    // This process's own windows at the scale of the program it drives: read by its application object.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(kScale));
    return RunUnderDesktop(argc, argv, [] { return static_cast<QObject*>(new SessionMonitorScaleTest); });
}

#include "tst_session_monitor_scale.moc"
