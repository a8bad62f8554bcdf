/*
 * Drives the speed page of the main window and checks the chart drawn after a refresh. Each test
 * opens a GuiSession, fills the inputs through FillPage, calls btn_spd_curve_refreshClick and then
 * reads back the chart's series, marker arrows and axis. That order matters, because expected
 * heights are computed from the zone results and constants held by the program at that moment. The
 * chart keeps its content between refreshes within a session, which the failure test relies on.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/design_table_ui.h"
#include "chip/chip_state.h"
#include "definitions/control_pools.h"
#include "definitions/element_records.h"
#include "definitions/page_layout_ui.h"
#include "session_gui.h"
#include "tuning/speed_chart_ui.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/tuning_state.h"

#include <QChart>
#include <QChartView>
#include <QDir>
#include <QLineEdit>
#include <QLineSeries>
#include <QTabWidget>
#include <QTest>
#include <QValueAxis>

namespace {
// QVERIFY2 returns from this helper only, so after a missing control the calling test still runs
// on. The show() undoes a hide() from an earlier FillPage in the same session.
void SetEdit(TiStart* window, const QString& name, const QString& text) {
    auto* edit = window->Ctl<QLineEdit>(name);
    QVERIFY2(edit, qPrintable(name));
    edit->setText(text);
    edit->show();
}

// Writes straight into the element records, so a GuiSession has to exist first. The open loop
// value 0 and closed loop value 1 are the same numbers used for the feedback combo index and for
// the mode given to TargetAt.
void SetConstants(float method, float outbits) {
    const std::pair<const char*, float> constants[] = {{"vOutputPWMDutyResolutionBit", outbits},
                                                       {"vZoneOffsetResolutionBit", 8},
                                                       {"vSpeedSlopeResolutionBit", 16},
                                                       {"vSpeedGainResolutionBit", 16},
                                                       {"vSlopeGain", 1},
                                                       {"vSpeedResolutionBit", 16},
                                                       {"vLDResolutionBit", 8},
                                                       {"vLDoffResolutionBit", 8},
                                                       {"vHDResolutionBit", 8},
                                                       {"cOpenLoopSpeedControl", 0},
                                                       {"cCloseLoopSpeedControl", 1},
                                                       {"vDefaultMotorPoleNum", 4},
                                                       {"vSpeedCurveMethod", method},
                                                       {"vInputPWMDutyResolutionBit", 10}};
    for (const auto& [name, value] : constants)
        Element(name).value = value;
}

void SelectCombo(const char* name, const QStringList& items, int index) {
    ControlState& combo = FixedControl(name);
    // The items go in first because the index refers to the new list.
    combo.SetItems(items);
    combo.Select(index);
}

// One set of page inputs. The defaults describe a closed loop line that calculates without a
// message, so a test changes just the fields it is about.
struct PageSetup {
    float method = 1;
    float outbits = 9;
    int feedback = 1; // closed loop
    int curveMode = 1;
    // Each entry is "speed,duty", so "500,20" means 500 at 20 % duty. On the chart the duty
    // becomes x and the speed becomes y. The speed is in rpm for closed loop and in percent for
    // open loop.
    QStringList points = {"500,20", "2500,100"};
    QString ld = "20";
    QString ldOff = "15";
    QString hd = "100";
    int lowDutyMode = 0; // "Stop At Low Duty"
    int lowDutyOffMode = 0;
    int highDutyMode = 0; // "Keep HD Output"
};

// Index 1 of the pole list selects "4", which agrees with vDefaultMotorPoleNum above and with the
// pole number passed in TargetAt.
void FillPage(TiStart* window, const PageSetup& s) {
    SetConstants(s.method, s.outbits);
    SelectCombo("cb_vDefaultMotorPoleNum", {"2", "4", "6"}, 1);
    SelectCombo("cb_cOpenLoopSpeedControl", {"Open", "Close"}, s.feedback);
    SelectCombo("cb_speed_curve_mode", {"Intpol", "Slope"}, s.curveMode);
    SelectCombo("cb_aLowDutyMode", {"Stop At Low Duty", "Keep LD Output"}, s.lowDutyMode);
    SelectCombo("cb_aLowDutyOffMode1", {"Disable", "Enable"}, s.lowDutyOffMode);
    SelectCombo("cb_aHighDutyMode", {"Keep HD Output", "Full Output"}, s.highDutyMode);
    // The page has nine point rows and all are rewritten on every call, so a setup with two points
    // leaves nothing behind from one with nine. An entry without a comma would break the access to
    // values[1].
    for (int n = 1; n <= 9; ++n) {
        const bool shown = n <= s.points.size();
        const QStringList values = shown ? s.points[n - 1].split(',') : QStringList{"", ""};
        SetEdit(window, QString("edit_point%1_val0").arg(n), values[0]);
        SetEdit(window, QString("edit_point%1_val1").arg(n), values[1]);
        // Hiding has to come after SetEdit, which shows each field it fills.
        if (!shown) {
            window->Ctl<QWidget>(QString("edit_point%1_val1").arg(n))->hide();
            window->Ctl<QWidget>(QString("lbl_point%1_name").arg(n))->hide();
        } else {
            window->Ctl<QWidget>(QString("lbl_point%1_name").arg(n))->show();
        }
    }
    SetEdit(window, "edit_aLowSpeedDutyIndex", s.ld);
    SetEdit(window, "edit_aLowSpeedOffDutyIndex", s.ldOff);
    SetEdit(window, "edit_aHighSpeedDutyIndex", s.hd);
}

// Returns an empty list both for a missing series and for one without points, so an isEmpty()
// check covers either case.
QList<QPointF> Points(TiStart* window, uint8_t series) {
    QLineSeries* line = SpeedChartSeries(SpeedCurvePage().panel.chart_g_speed_curve, series);
    return line ? line->points() : QList<QPointF>{};
}

// Expected height of the stored curve at a duty, with mode 0 for open loop and 1 for closed loop.
// It reads the zone's current result row, so call it after the refresh. Since it uses the
// program's own conversion, arrow checks built on it test where the markers go, not whether the
// conversion is right.
double TargetAt(double duty, int zone, int mode) {
    return DutyToTargetSpeed(SpeedCurveConstantsFromDef(), 4, mode, duty, ZoneResultRow(zone));
}

// Gives null when the chart has no vertical axis or when the first one is not a value axis.
QValueAxis* LeftAxis(TiStart* window) {
    auto* view = window->Ctl<QChartView>("chart_g_speed_curve");
    const auto axes = ChartOf(view)->axes(Qt::Vertical);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.first());
}

// The tolerance is absolute, so it also works for coordinates that are 0, and it absorbs rounding
// in differences such as 20 - 3.12.
bool Near(const QPointF& a, const QPointF& b) {
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}

// The caller owns the result and must free it with delete[]. %g prints six significant digits, so
// two points that Near tells apart can still look the same in the text.
char* ArrowText(const ChartArrow& a) {
    return qstrdup(qPrintable(
        QString::asprintf("(%g,%g)->(%g,%g) 0x%06X", a.from.x(), a.from.y(), a.to.x(), a.to.y(), a.colour)));
}

// Order counts: arrows are compared index by index. The size check returns on a mismatch, which
// keeps expected[i] within range in the loop.
void CompareArrows(const std::vector<ChartArrow>& actual, const std::vector<ChartArrow>& expected) {
    QCOMPARE(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        const bool same = Near(actual[i].from, expected[i].from) && Near(actual[i].to, expected[i].to) &&
                          actual[i].colour == expected[i].colour;
        if (!same) {
            char* a = ArrowText(actual[i]);
            char* e = ArrowText(expected[i]);
            // The QString takes its own copy of both texts, so they can be freed before QFAIL,
            // which returns at once.
            const QString text = QString("arrow %1: %2, expected %3").arg(i).arg(a, e);
            delete[] a;
            delete[] e;
            QFAIL(qPrintable(text));
        }
    }
}
} // namespace

// Qt Test runs each private slot as a test, in the order declared. There is no init() or cleanup()
// slot, so every test creates its own session and fills the page itself.
class SpeedChartTest : public QObject {
    Q_OBJECT

private slots:
    void closedLoopCurveWithStopMarkers();
    void openLoopLowDutyOffAndFullOutputMarkers();
    void eightZoneCurve();
    void failedCalculationDrawsOnlyTheRealLine();
    void screenshotAfterRefresh();
};

void SpeedChartTest::closedLoopCurveWithStopMarkers() {
    GuiSession session(DemoHomeElements());
    TiStart* window = Forms().iStart;
    QVERIFY(window);
    window->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    FillPage(window, {});
    btn_spd_curve_refreshClick();
    QCOMPARE(session.Dialogs().MessageTexts(), QStringList{});
    QVERIFY(window->Ctl<QWidget>("chart_g_speed_curve")->isEnabled());

    // The real line through 500 rpm at 20 % and 2500 rpm at 100 %, one point per percent.
    const QList<QPointF> real = Points(window, kRealSpeedCurve);
    // Duties 0 to 100 give 101 points. The slope is (2500 - 500) / (100 - 20) = 25 rpm per
    // percent, so the line meets 0 % at 500 - 20 * 25 = 0 rpm.
    QCOMPARE(real.size(), 101);
    QCOMPARE(real[0], QPointF(0, 0)); // 0 rpm at 0 %: the line's -0 is drawn as 0
    QVERIFY(std::abs(real[20].y() - 500) < 1e-6);
    QVERIFY(std::abs(real[100].y() - 2500) < 1e-6);

    // The zone's curve from LD (20 %) to HD (100 %), then the HD hold to 100 %.
    const QList<QPointF> asic = Points(window, kAsicSpeedCurve);
    // 20 to 100 % in steps of one makes 81 points, and the hold adds 2. With HD at 100 % the hold
    // has no length, so both of its points fall on the same spot.
    QCOMPARE(asic.size(), 81 + 2);
    QCOMPARE(asic.first().x(), 20.0);
    QCOMPARE(asic[80].x(), 100.0);
    // This compares with the typed speeds and not with TargetAt, so it is the check on the
    // conversion itself. The curve comes from the stored zone result, hence the margin of 10 rpm.
    QVERIFY(std::abs(asic[0].y() - 500) < 10);
    QVERIFY(std::abs(asic[80].y() - 2500) < 10);
    const double yHd = TargetAt(100, 0, 1);
    QCOMPARE(asic[81], QPointF(100, yHd));
    QCOMPARE(asic[82], QPointF(100, yHd));

    // "Stop" below LD: along the axis to LD, up to the curve, across to LD Off and down.
    const double yLd = TargetAt(20, 0, 1);
    const double yOff = TargetAt(15, 0, 1);
    CompareArrows(SpeedChartArrows(SpeedCurvePage().panel.chart_g_speed_curve, kLdArrow),
                  {{{0, 0}, {20, 0}, 0x4080FF},
                   {{20, 0}, {20, yLd}, 0x4080FF},
                   {{20, yLd}, {15, yOff}, 0x4080FF},
                   {{15, yOff}, {15, 0}, 0x4080FF}});
    QVERIFY(SpeedChartArrows(SpeedCurvePage().panel.chart_g_speed_curve, kLdOffArrow).empty());
    QVERIFY(Points(window, kOthers).isEmpty());

    QValueAxis* left = LeftAxis(window);
    QVERIFY(left);
    // The axis reaches 100 rpm above the highest point and 30 below zero, so the arrow along y = 0
    // is not drawn on the chart's edge.
    QCOMPARE(left->max(), 2600.0);
    QCOMPARE(left->min(), -30.0);
}

void SpeedChartTest::openLoopLowDutyOffAndFullOutputMarkers() {
    GuiSession session(DemoHomeElements());
    TiStart* window = Forms().iStart;
    QVERIFY(window);
    window->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    PageSetup s;
    s.feedback = 0;
    // Speed equals duty on this line, so the curve's heights stay close to their x values.
    s.points = {"10,10", "100,100"};
    s.ld = "20";
    s.ldOff = "10";
    s.hd = "90";
    s.lowDutyMode = 1;
    s.highDutyMode = 1;
    FillPage(window, s);
    btn_spd_curve_refreshClick();
    QCOMPARE(session.Dialogs().MessageTexts(), QStringList{});

    // Open loop: duty axis, the curve from 20 % to 90 %.
    QValueAxis* left = LeftAxis(window);
    QCOMPARE(left->min(), -1.0);
    QCOMPARE(left->max(), 101.0);
    QCOMPARE(left->titleText(), QString("Speed Duty(%)"));
    const QList<QPointF> asic = Points(window, kAsicSpeedCurve);
    // 90 - 20 + 1 = 71 points. With "Full Output" selected, the two hold points seen in the closed
    // loop test are not added.
    QCOMPARE(asic.size(), 71);
    QCOMPARE(asic.first().x(), 20.0);
    QCOMPARE(asic.last().x(), 90.0);

    // Low-duty-off disabled, method 1: the off step sits 3.12 below LD.
    const double yLd = TargetAt(20, 0, 0);
    // These are two separate steps, not one path: up at 20 - 3.12 = 16.88, then from LD back to LD
    // Off at 10 and down. Both use the height at LD.
    CompareArrows(SpeedChartArrows(SpeedCurvePage().panel.chart_g_speed_curve, kLdOffArrow),
                  {{{0, 0}, {16.88, 0}, 0x8607F8},
                   {{16.88, 0}, {16.88, yLd}, 0x8607F8},
                   {{20, yLd}, {10, yLd}, 0x8607F8},
                   {{10, yLd}, {10, 0}, 0x8607F8}});

    // Full output above HD: up at HD, along at full duty, down 3.12 below HD (to the curve at HD - 3).
    const double yHd = std::min(TargetAt(90, 0, 0), 100.0);
    // The cap of 101 is the top of the open loop axis checked above.
    const double y100 = std::min(TargetAt(100, 0, 0), 101.0);
    const double w = TargetAt(87, 0, 0);
    // kLdArrow holds the full output markers here, while in the closed loop test it held the stop
    // markers. The colour tells them apart.
    CompareArrows(SpeedChartArrows(SpeedCurvePage().panel.chart_g_speed_curve, kLdArrow),
                  {{{90, yHd}, {90, y100}, 0xFF0000}, {{86.88, y100}, {86.88, w}, 0xFF0000}});
    // The level part at full duty is a plain series and not an arrow, and it runs from right to
    // left.
    QCOMPARE(Points(window, kOthers), (QList<QPointF>{{100, y100}, {86.88, y100}}));
}

void SpeedChartTest::eightZoneCurve() {
    GuiSession session(DemoHomeElements());
    TiStart* window = Forms().iStart;
    QVERIFY(window);
    window->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    PageSetup s;
    s.method = 3;
    s.feedback = 0;
    s.curveMode = 0;
    // Nine points bound eight zones. The speed falls from 70 to 55 at 87.5 % and the setup is
    // still accepted without a message, unlike the falling two-point line in the failure test.
    s.points = {"10,0", "20,12.4", "40,24.9", "42,37.4", "50,50", "55,62.5", "70,75", "55,87.5", "100,100"};
    s.ld = "20";
    s.ldOff = "15";
    s.hd = "100";
    FillPage(window, s);
    btn_spd_curve_refreshClick();
    QCOMPARE(session.Dialogs().MessageTexts(), QStringList{});
    QCOMPARE(Tuning().AsicPoints, (std::array<uint8_t, 9>{26, 26, 51, 5, 20, 13, 38, 166, 115}));

    // The straight line from the first to the last point.
    QCOMPARE(Points(window, kRealSpeedCurve), (QList<QPointF>{{0, 10}, {100, 100}}));
    // The stored curve starts at LD with its own value, then follows the points up to HD.
    const QList<QPointF> asic = Points(window, kAsicSpeedCurve);
    QVERIFY(asic.size() >= 3);
    QCOMPARE(asic[0].x(), 20.0);
    // The points at 0 and 12.4 % lie below LD at 20 %, so the first typed point on the curve is
    // the third one, "40,24.9".
    QCOMPARE(asic[1], QPointF(24.9, 40));
    // Just the number of arrows and their ends on the duty axis are checked: start at 0, LD at 20
    // and LD Off at 15.
    const std::vector<ChartArrow> stop =
        SpeedChartArrows(SpeedCurvePage().panel.chart_g_speed_curve, kLdArrow);
    QCOMPARE(stop.size(), size_t(4));
    QCOMPARE(stop[0].from, QPointF(0, 0));
    QCOMPARE(stop[0].to, QPointF(20, 0));
    QCOMPARE(stop[3].to, QPointF(15, 0));
    QCOMPARE(LeftAxis(window)->max(), 101.0);
}

void SpeedChartTest::failedCalculationDrawsOnlyTheRealLine() {
    GuiSession session(DemoHomeElements());
    TiStart* window = Forms().iStart;
    QVERIFY(window);
    window->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    // A good refresh comes first, so that the chart has a curve and an axis range that the later
    // failures can keep or clear.
    FillPage(window, {});
    btn_spd_curve_refreshClick();
    QVERIFY(!Points(window, kAsicSpeedCurve).isEmpty());

    // A curve falling with rising duty gives a negative slope: the calculation fails.
    PageSetup s;
    s.feedback = 0;
    s.points = {"90,20", "10,100"};
    FillPage(window, s);
    session.Dialogs().AllowUnscriptedMessages(true);
    // Cleared after filling and just before the refresh, so the list compared below holds the
    // messages of that one click. The permission for unscripted messages stays on for the second
    // failure.
    session.Dialogs().calls.clear();
    btn_spd_curve_refreshClick();
    QCOMPARE(session.Dialogs().MessageTexts(),
             QStringList{"Speed/Percent/Duty Value Incorrect, Please Check!"});
    // The point check stopped it: the chart keeps the last curve.
    QVERIFY(!Points(window, kAsicSpeedCurve).isEmpty());

    s.points = {"0,20", "0,100"}; // no zone from a speed of 0
    s.feedback = 1;
    FillPage(window, s);
    session.Dialogs().calls.clear();
    btn_spd_curve_refreshClick();
    QCOMPARE(session.Dialogs().MessageTexts(),
             QStringList{"Speed Curve Calculate FAIL, Please Check Your Input Values!"});
    // This failure comes later than the point check: the real line is redrawn with all 101 points,
    // while the stored curve and its arrows are removed and the chart is disabled.
    QCOMPARE(Points(window, kRealSpeedCurve).size(), 101);
    QVERIFY(Points(window, kAsicSpeedCurve).isEmpty());
    QVERIFY(SpeedChartArrows(SpeedCurvePage().panel.chart_g_speed_curve, kLdArrow).empty());
    QVERIFY(!window->Ctl<QWidget>("chart_g_speed_curve")->isEnabled());
    // The line stays at 0 rpm: the axis keeps the range of the last curve.
    QCOMPARE(LeftAxis(window)->max(), 2600.0);
}

void SpeedChartTest::screenshotAfterRefresh() {
    GuiSession session(DemoHomeElements());
    TiStart* window = Forms().iStart;
    QVERIFY(window);
    window->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    FillPage(window, {});
    LayoutPage(kLayoutSpeedCurveRows);
    btn_spd_curve_refreshClick();
    QCOMPARE(session.Dialogs().MessageTexts(), QStringList{});
    QVERIFY(!Points(window, kRealSpeedCurve).isEmpty());
    QVERIFY(!Points(window, kAsicSpeedCurve).isEmpty());
    QVERIFY(!SpeedChartArrows(SpeedCurvePage().panel.chart_g_speed_curve, kLdArrow).empty());

    QWidget* page = window->Sheet(TiStart::kSheetSpeed);
    const QPixmap shot = page->grab();
    QVERIFY(!shot.isNull());
    const QString folder = QString(KESTRUM_BINARY_DIR) + "/screenshots";
    // mkpath also succeeds when the folder is already there, so repeated runs work and replace the
    // picture.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(shot.save(folder + "/speed_curve.png"));
    // The chart area is drawn: its pixels are not all one colour.
    auto* chart = window->Ctl<QChartView>("chart_g_speed_curve");
    const QImage image = chart->grab().toImage();
    QVERIFY(!image.isNull());
    // The reference pixel is the centre of the image. The scan looks at every third pixel in both
    // directions, about one in nine, and stops at the first that differs.
    const QRgb corner = image.pixel(image.width() / 2, image.height() / 2);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 3)
        for (int x = 0; x < image.width() && !varied; x += 3)
            varied = image.pixel(x, y) != corner;
    QVERIFY(varied);
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(SpeedChartTest)
#include "tst_speed_chart.moc"
