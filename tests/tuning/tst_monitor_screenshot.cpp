#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "chip/chip_state.h"
#include "chip/speed_command.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "identification_fixture.h"
#include "monitor_opening_gui.h"
#include "speed_curve_fixture_gui.h"
#include "tuning/bg_thread.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QChartView>
#include <QDir>
#include <QFontMetricsF>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QSet>
#include <QTest>
#include <QToolButton>

// A picture of the monitor window after sampling the emulated motor through a duty step, kept under
// the build folder for a look by eye; the check makes sure both charts show their red trace.
class MonitorScreenshotTest : public QObject {
    Q_OBJECT
private slots:
    void bothChartsDrawnAfterSampling();

private:
    // Strongly red pixels of the picture inside a widget's area.
    static int RedPixels(const QImage& image, const QWidget* window, const QWidget* area) {
        const QRect r(area->mapTo(window, QPoint(0, 0)) * image.devicePixelRatio(),
                      area->size() * image.devicePixelRatio());
        int count = 0;
        for (int y = r.top(); y <= r.bottom() && y < image.height(); ++y)
            for (int x = r.left(); x <= r.right() && x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                    ++count;
            }
        return count;
    }
};

void MonitorScreenshotTest::bothChartsDrawnAfterSampling() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectMotorForMonitor(fixture));
    TiRealMonitor* w = OpenMonitorFromMotionPage();
    QVERIFY(w);
    w->spdbtn_play->click();
    QVERIFY(SampleUntil(40));
    QVERIFY(SpeedCommand(0, 800, SpeedScaleOf(Definitions().FixedControls, Chip())) !=
            -1); // a step up halfway
    QVERIFY(SampleUntil(40));
    w->spdbtn_play->click(); // the stop draws the charts at once
    QCOMPARE(fixture.dialogs->calls.size(), 0);
    // Every sample taken shows in both charts; how many came before the stop depends on the machine.
    const int taken = int(Tuning().Monitor.XCounter);
    QVERIFY(taken >= 80);
    QCOMPARE(w->Series1->count(), taken);
    QCOMPARE(w->Series2->count(), taken);

    const QImage image = w->grab().toImage();
    const QString folder = QString(KESTRUM_BINARY_DIR) + "/screenshots";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(folder + "/real_monitor.png"));

    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    QVERIFY2(colours.size() > 8, qPrintable(QString::number(colours.size())));
    QVERIFY2(RedPixels(image, w, w->chart_speed) > 100, "no speed trace");
    QVERIFY2(RedPixels(image, w, w->chart_eq) > 100, "no EQ trace");

    // Each chart shows its sample axis's title whole, below the axis's labels and inside the chart.
    for (QChartView* view : {w->chart_speed, w->chart_eq}) {
        const QRectF plot = view->chart()->plotArea();
        const QGraphicsTextItem* title = nullptr;
        for (QGraphicsItem* item : view->scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            if (text && text->isVisible() && text->toPlainText().startsWith("Sample"))
                title = text;
        }
        QVERIFY2(title, qPrintable(view->objectName()));
        QCOMPARE(title->toPlainText(), QString("Sample (1 = 50 ms)"));
        const QRectF at = title->sceneBoundingRect();
        const double labelsBottom =
            plot.bottom() + QFontMetricsF(view->chart()->axes(Qt::Horizontal)[0]->labelsFont()).height();
        QVERIFY2(at.top() >= labelsBottom && at.bottom() <= view->chart()->rect().bottom(),
                 qPrintable(QString("%1: title %2..%3, labels end %4, chart ends %5")
                                .arg(view->objectName())
                                .arg(at.top())
                                .arg(at.bottom())
                                .arg(labelsBottom)
                                .arg(view->chart()->rect().bottom())));
    }
}

QTEST_MAIN(MonitorScreenshotTest)
#include "tst_monitor_screenshot.moc"
