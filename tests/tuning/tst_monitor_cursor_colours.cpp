/*
 * Selects a measuring cursor by its radio button, places it through the speed chart's mouse
 * handler and reads back the colour of each of its points. The checks form one sequence on one
 * open window, so their order matters: cursor B stays selected from its first click to the end,
 * and the arrow button moves whichever cursor is selected.
 */
#include "app/forms_ui.h"
#include "app/secondary_forms_ui.h"
#include "identification_fixture.h"
#include "monitor_opening_gui.h"
#include "speed_curve_fixture_gui.h"
#include "tuning/tuning_state.h"

#include <QLineSeries>
#include <QRadioButton>
#include <QTest>

// The colours of the measuring cursors' points on the monitor window's speed chart.
class MonitorCursorColoursTest : public QObject {
    Q_OBJECT
private slots:
    void clickedCursorBHasABlueFoot();
};

namespace {
// A point with no colour entry of its own takes the series' colour, so the lookup falls back to
// that. A check therefore holds whether the colour was set on the point or on the whole series.
QColor PointColour(QLineSeries* series, int index) {
    const auto config = series->pointConfiguration(index);
    const auto colour = config.find(QXYSeries::PointConfiguration::Color);
    return colour == config.end() ? series->color() : colour->value<QColor>();
}
} // namespace

void MonitorCursorColoursTest::clickedCursorBHasABlueFoot() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    TiRealMonitor* w = OpenMonitorFromMotionPage();
    QVERIFY(w);
    // No sampling has run, so the ranges that the cursors are placed in are set by hand.
    Tuning().Monitor.SpeedAxes = {0, 600, 0, 2400};
    Tuning().Monitor.EqAxes = {0, 600, 0, 100};
    // The series keep their own colours against the chart's theme.
    QCOMPARE(w->Series1->color(), QColor(Qt::red));
    QCOMPARE(w->Series2->color(), QColor(Qt::red));
    QCOMPARE(w->Series3->color(), QColor(Qt::blue));
    QCOMPARE(w->Series4->color(), QColor(Qt::black));
    QCOMPARE(w->Series5->color(), QColor(Qt::blue));
    QCOMPARE(w->Series6->color(), QColor(Qt::black));
    w->rb_point_a->setChecked(true);
    w->chart_speedMouseDown(10);
    QCOMPARE(PointColour(w->Series3, 0), QColor(Qt::blue));
    QCOMPARE(PointColour(w->Series3, 1), QColor(Qt::blue));
    w->rb_point_b->setChecked(true);
    w->chart_speedMouseDown(20);
    QCOMPARE(PointColour(w->Series4, 0), QColor(Qt::blue)); // the foot at 0 RPM
    QCOMPARE(PointColour(w->Series4, 1), QColor(Qt::black));
    QCOMPARE(PointColour(w->Series6, 0), QColor(Qt::black));
    QCOMPARE(PointColour(w->Series6, 1), QColor(Qt::black));
    // Moved by an arrow, B is black throughout.
    w->spdbtn_leftClick();
    // One step left of the click: 20 - 1 = 19.
    QCOMPARE(w->Series4->points().front().x(), 19.0);
    QCOMPARE(PointColour(w->Series4, 0), QColor(Qt::black));
    QCOMPARE(PointColour(w->Series4, 1), QColor(Qt::black));
    // Clicked again, the foot is blue again.
    w->chart_speedMouseDown(30);
    // B is still selected, so the click at 30 places it again.
    QCOMPARE(PointColour(w->Series4, 0), QColor(Qt::blue));
}

QTEST_MAIN(MonitorCursorColoursTest)
#include "tst_monitor_cursor_colours.moc"
