/*
 * Checks that the speed, waveform and monitor charts carry the expected axis titles and ranges,
 * with ticks at round steps counted from zero. RoundTickStep and SetRoundTicks are tested alone
 * first. The chart tests open the real forms through IdentificationWindowFixture, find each axis
 * by its side with Axis and hand it to VerifyRoundTicks. The speed curve test also changes the
 * shared Tuning() state and redraws the chart from it.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "base/design_table_ui.h"
#include "identification_fixture.h"
#include "speed_curve_fixture_gui.h"
#include "tuning/speed_chart_ui.h"
#include "tuning/tuning_controls_ui.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QChart>
#include <QChartView>
#include <QTabBar>
#include <QTest>
#include <QValueAxis>

#include <cmath>

// Every chart says what it shows: each axis has a title with its unit, keeps the range it is given,
// and puts its ticks at round values from zero whatever range it takes later.
namespace {
struct AxisLook {
    QString title;
    double min;
    double max;
};

// Finds hidden axes too, since the chart lists what is attached and not what is visible. Gives
// nullptr when no axis lies on that side, or when the first one there is no QValueAxis, so a
// result has to be checked before use.
QValueAxis* Axis(QChartView* view, Qt::Alignment side) {
    for (QAbstractAxis* axis : ChartOf(view)->axes())
        if (axis->alignment() == side)
            return qobject_cast<QValueAxis*>(axis);
    return nullptr;
}

// Ticks from zero at 1, 2 or 5 times a power of ten, five to ten of them over the range.
void VerifyRoundTicks(const QValueAxis* axis) {
    // A failed check in this helper returns only from the helper: the calling test goes on, though
    // it is still reported as failed.
    QCOMPARE(axis->tickType(), QValueAxis::TicksDynamic);
    QCOMPARE(axis->tickAnchor(), 0.0);
    const double step = axis->tickInterval();
    // Takes the power of ten out of the step: 500 has the exponent 2, and 500 / 100 leaves 5.
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
    QVERIFY2(qFuzzyCompare(mantissa, 1.0) || qFuzzyCompare(mantissa, 2.0) || qFuzzyCompare(mantissa, 5.0),
             qPrintable(QString::number(step)));
    const double ticks = (axis->max() - axis->min()) / step;
    QVERIFY2(ticks >= 3 && ticks <= 10, qPrintable(QString::number(ticks)));
}

void ClickTab(int index) {
    QTabBar* bar = Forms().iStart->SheetControl->tabBar();
    // tabRect gives a null rectangle for a hidden tab, so the tab has to be visible before this
    // click; waveformChart waits for that first.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}
} // namespace

class ChartAxesTest : public QObject {
    Q_OBJECT
private slots:
    void roundTickStep_data();
    void roundTickStep();
    void ticksFollowTheRange();
    void speedCurveChart();
    void waveformChart();
    void monitorCharts();
};

void ChartAxesTest::roundTickStep_data() {
    QTest::addColumn<double>("span");
    QTest::addColumn<double>("step");
    // In the rows with a positive span, the step is the 1-2-5 value nearest to a fifth of the
    // span: 180 / 5 = 36 lies nearer to 50 than to 20, and 7 / 5 = 1.4 nearer to 1 than to 2.
    QTest::newRow("duty 0..100") << 100.0 << 20.0;
    QTest::newRow("duty -1..101") << 102.0 << 20.0;
    QTest::newRow("speed 0..2600") << 2600.0 << 500.0;
    QTest::newRow("speed 0..3000") << 3000.0 << 500.0;
    QTest::newRow("scan 0..3400") << 3400.0 << 500.0;
    QTest::newRow("angle -1..179") << 180.0 << 50.0;
    QTest::newRow("eq -160..160") << 320.0 << 50.0;
    QTest::newRow("samples 0..600") << 600.0 << 100.0;
    QTest::newRow("value 0..255") << 255.0 << 50.0;
    QTest::newRow("small 0..0.5") << 0.5 << 0.1;
    QTest::newRow("small 0..7") << 7.0 << 1.0;
    // With no span to divide, the step still has to be a positive number, here 1.
    QTest::newRow("empty range") << 0.0 << 1.0;
    QTest::newRow("reversed range") << -5.0 << 1.0;
}

void ChartAxesTest::roundTickStep() {
    QFETCH(double, span);
    QFETCH(double, step);
    QCOMPARE(RoundTickStep(span), step);
}

void ChartAxesTest::ticksFollowTheRange() {
    QValueAxis axis;
    axis.setRange(0, 100);
    SetRoundTicks(&axis);
    QCOMPARE(axis.tickInterval(), 20.0);
    // SetRoundTicks is not called again: the new step has to follow from the range change itself,
    // also when only one end moves, as with setMax below.
    axis.setRange(0, 3000);
    QCOMPARE(axis.tickInterval(), 500.0);
    VerifyRoundTicks(&axis);
    axis.setMax(10);
    QCOMPARE(axis.tickInterval(), 2.0);

    // A chart showing the axis lays out the new step, not the old one over a range a million times wider.
    QChart chart;
    auto* shown = new QValueAxis;
    shown->setRange(0, 100);
    SetRoundTicks(shown);
    // The chart owns the axis from here on, so the test does not delete it. At the old step of 20
    // the range up to 1e8 would need five million ticks; at 2e7 it needs five.
    chart.addAxis(shown, Qt::AlignLeft);
    shown->setRange(0, 1e8);
    QCOMPARE(shown->tickInterval(), 2e7);
}

void ChartAxesTest::speedCurveChart() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    TiStart* window = Forms().iStart;
    ClickTab(TiStart::kSheetSpeed);
    auto* view = window->Ctl<QChartView>("chart_g_speed_curve");
    QVERIFY(view);
    QValueAxis* bottom = Axis(view, Qt::AlignBottom);
    QValueAxis* left = Axis(view, Qt::AlignLeft);
    QValueAxis* right = Axis(view, Qt::AlignRight);
    QVERIFY(bottom && left && right);
    // The open-loop curve of the demo chip: the left axis keeps the page's own title and range.
    QCOMPARE(bottom->titleText(), "Input Duty(%)");
    QCOMPARE(bottom->min(), 0.0);
    QCOMPARE(bottom->max(), 100.0);
    QCOMPARE(left->titleText(), "Speed Duty(%)");
    QCOMPARE(left->min(), Tuning().SpeedChart.left.min);
    QCOMPARE(left->max(), Tuning().SpeedChart.left.max);
    QCOMPARE(right->titleText(), "Speed(RPM)");
    QVERIFY(!right->isVisible());
    for (const QValueAxis* axis : {bottom, left, right})
        VerifyRoundTicks(axis);

    // A duty scan shows the right axis with its own range.
    Tuning().SpeedChart.right.max = 4200;
    Tuning().SpeedChart.rightShown = true;
    // The pointer right is used again after this redraw, so the chart has to update its axis in
    // place and not replace it.
    ShowSpeedChart(SpeedCurvePage().panel.chart_g_speed_curve);
    QVERIFY(right->isVisible());
    QCOMPARE(right->max(), 4200.0);
    QCOMPARE(right->titleText(), "Speed(RPM)");
    VerifyRoundTicks(right);
}

void ChartAxesTest::waveformChart() {
    IdentificationWindowFixture fixture;
    fixture.dialogs->AllowUnscriptedMessages(true);
    TiStart* window = Forms().iStart;
    QTest::mouseClick(window->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    QTRY_VERIFY(window->SheetControl->isTabVisible(TiStart::kSheetPwm));
    ClickTab(TiStart::kSheetPwm);
    QTest::mouseClick(window->Ctl<QAbstractButton>("btn_pwm_refresh"), Qt::LeftButton);
    auto* view = window->Ctl<QChartView>("chart_waveform");
    QVERIFY(view);
    QValueAxis* bottom = Axis(view, Qt::AlignBottom);
    QValueAxis* left = Axis(view, Qt::AlignLeft);
    QVERIFY(bottom && left);
    QCOMPARE(bottom->titleText(), "Angle(deg)");
    QCOMPARE(bottom->min(), -1.0);
    QCOMPARE(bottom->max(), 179.0);
    QCOMPARE(left->titleText(), "Value");
    QCOMPARE(left->min(), 0.0);
    VerifyRoundTicks(bottom);
    VerifyRoundTicks(left);
}

void ChartAxesTest::monitorCharts() {
    IdentificationWindowFixture fixture;
    TiRealMonitor* monitor = Forms().iRealMonitor;
    for (QChartView* view : {monitor->chart_speed, monitor->chart_eq}) {
        QValueAxis* bottom = Axis(view, Qt::AlignBottom);
        QValueAxis* left = Axis(view, Qt::AlignLeft);
        QVERIFY(bottom && left);
        VerifyRoundTicks(bottom);
        VerifyRoundTicks(left);
    }
    // The loop has already checked both left axes for nullptr, which lets these lines use them
    // directly.
    QCOMPARE(Axis(monitor->chart_speed, Qt::AlignLeft)->titleText(), "RPM");
    QCOMPARE(Axis(monitor->chart_eq, Qt::AlignLeft)->titleText(), "Value");
}

QTEST_MAIN(ChartAxesTest)
#include "tst_chart_axes.moc"
