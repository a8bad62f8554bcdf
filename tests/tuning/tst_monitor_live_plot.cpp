#include "app/forms_ui.h"
#include "chip/chip_state.h"
#include "chip/speed_command.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "identification_fixture.h"
#include "monitor_opening_gui.h"
#include "speed_curve_fixture_gui.h"
#include "tuning/bg_thread.h"
#include "tuning/real_monitor_form.h"
#include "tuning/tuning_state.h"

#include <QChartView>
#include <QDir>
#include <QImage>
#include <QLineSeries>
#include <QTest>
#include <QToolButton>

// While the monitor samples, each chart's plot is painted on a surface over the chart's view, from a
// picture of the rest of the chart: the user must see what the chart itself draws once stopped, at every
// display scale, also after the left axis took a new range while sampling; and a new sample must not
// have the view paint the chart again.
class MonitorLivePlotTest : public QObject {
    Q_OBJECT
private slots:
    void liveChartsLookAsTheStoppedOnes();

private:
    // Until the charts show every sample taken: the grab that follows, with no event served between,
    // and the stop's own redraw then show the same samples.
    static bool ChartsCaughtUp(TiRealMonitor* w) {
        return QTest::qWaitFor(
            [w] {
                const MonitorState& m = Tuning().Monitor;
                return w->Series1->count() == qsizetype(m.Speed.size()) &&
                       w->Series2->count() == qsizetype(m.Eq.size());
            },
            ScaledTimeout(10000));
    }

    static QWidget* Surface(QChartView* view) { return view->findChild<QWidget*>("monitor_plot_surface"); }

    // The share of pixels that differ, the pictures kept under the build folder when any do.
    static QString Differences(const QImage& live, const QImage& stopped, const QString& name) {
        if (live.size() != stopped.size())
            return QString("%1: sizes differ, %2 x %3 and %4 x %5")
                .arg(name)
                .arg(live.width())
                .arg(live.height())
                .arg(stopped.width())
                .arg(stopped.height());
        int differing = 0;
        for (int y = 0; y < live.height(); ++y)
            for (int x = 0; x < live.width(); ++x)
                differing += live.pixel(x, y) != stopped.pixel(x, y);
        if (differing == 0)
            return {};
        const QString folder = QString(KESTRUM_BINARY_DIR) + "/screenshots";
        QDir().mkpath(folder);
        live.save(folder + "/" + name + "_live.png");
        stopped.save(folder + "/" + name + "_stopped.png");
        return QString("%1: %2 of %3 pixels differ (pictures in %4)")
            .arg(name)
            .arg(differing)
            .arg(live.width() * live.height())
            .arg(folder);
    }
};

void MonitorLivePlotTest::liveChartsLookAsTheStoppedOnes() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectMotorForMonitor(fixture));
    const SpeedScale scale = SpeedScaleOf(Definitions().FixedControls, Chip());
    TiRealMonitor* w = OpenMonitorFromMotionPage();
    QVERIFY(w);
    w->spdbtn_play->click();
    QVERIFY(SampleUntil(10));
    QVERIFY(ChartsCaughtUp(w));
    for (QChartView* view : {w->chart_speed, w->chart_eq})
        QVERIFY2(Surface(view) && Surface(view)->isVisible(), qPrintable(view->objectName()));

    // New samples paint the surfaces only.
    int viewPaints = 0;
    int surfacePaints = 0;
    struct PaintCount : QObject {
        int& count;
        PaintCount(int& c, QObject* parent) : QObject(parent), count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Paint;
            return false;
        }
    };
    for (QChartView* view : {w->chart_speed, w->chart_eq}) {
        view->viewport()->installEventFilter(new PaintCount(viewPaints, view));
        Surface(view)->installEventFilter(new PaintCount(surfacePaints, view));
    }
    const double yMax = Tuning().Monitor.SpeedAxes.yMax;
    QVERIFY(SampleUntil(10));
    QCOMPARE(Tuning().Monitor.SpeedAxes.yMax, yMax); // the chart itself did not change
    QVERIFY(surfacePaints > 0);
    QCOMPARE(viewPaints, 0);

    // A speed beyond the left axis: the chart takes a new range and labels while sampling.
    QVERIFY(SpeedCommand(0, 4000, scale) != -1);
    QVERIFY(QTest::qWaitFor([&] { return Tuning().Monitor.SpeedAxes.yMax > yMax; }, ScaledTimeout(20000)));
    QVERIFY(SampleUntil(4));
    QVERIFY(ChartsCaughtUp(w));
    // The scene's own change is taken into the surface's picture once the event loop has served it.
    QTest::qWait(50);
    QVERIFY(ChartsCaughtUp(w));
    const QImage liveSpeed = w->chart_speed->grab().toImage();
    const QImage liveEq = w->chart_eq->grab().toImage();
    w->spdbtn_play->click();
    QVERIFY(!(Tuning().JobMask & JobBit::Sampling));
    for (QChartView* view : {w->chart_speed, w->chart_eq})
        QVERIFY2(!Surface(view)->isVisible(), qPrintable(view->objectName()));
    const QImage stoppedSpeed = w->chart_speed->grab().toImage();
    const QImage stoppedEq = w->chart_eq->grab().toImage();
    const QString speed = Differences(liveSpeed, stoppedSpeed, "monitor_speed");
    QVERIFY2(speed.isEmpty(), qPrintable(speed));
    const QString eq = Differences(liveEq, stoppedEq, "monitor_eq");
    QVERIFY2(eq.isEmpty(), qPrintable(eq));
}

QTEST_MAIN(MonitorLivePlotTest)
#include "tst_monitor_live_plot.moc"
