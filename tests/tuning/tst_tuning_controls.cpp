#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "definitions/def_field_names.h"
#include "session_gui.h"
#include "tuning/tuning_controls_ui.h"

#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The tuning pages reach their controls through structs bound once under the main window: a field that
// holds another control than its name says, or a page that outlives its window, breaks every handler.
class TuningControlsTest : public QObject {
    Q_OBJECT
private slots:
    void pointRowsHoldTheirNumberedControls();
    void leadAngleCombosFollowTheDefOrder();
    void pagesBelongToTheLivingWindow();
};

void TuningControlsTest::pointRowsHoldTheirNumberedControls() {
    GuiSession session({}, WindowStart::Hidden);
    const SpeedCurveControls& page = SpeedCurvePage();
    for (int n = 1; n <= kSpeedPointRows; ++n) {
        const SpeedPointRowControls& row = page.points[size_t(n - 1)];
        QCOMPARE(row.lbl_name->objectName(), QString("lbl_point%1_name").arg(n));
        QCOMPARE(row.edit_val0->objectName(), QString("edit_point%1_val0").arg(n));
        QCOMPARE(row.lbl_unit0->objectName(), QString("lbl_point%1_unit0").arg(n));
        QCOMPARE(row.edit_val1->objectName(), QString("edit_point%1_val1").arg(n));
        QCOMPARE(row.lbl_unit1->objectName(), QString("lbl_point%1_unit1").arg(n));
        // Only the first five rows have a target speed.
        QCOMPARE(row.edit_target_rpm != nullptr, n <= kSpeedTargetRows);
        if (row.edit_target_rpm) {
            QCOMPARE(row.edit_target_rpm->objectName(), QString("edit_target_rpm%1").arg(n));
            QCOMPARE(row.lbl_target_rpm->objectName(), QString("lbl_point%1_target_rpm").arg(n));
        }
    }
}

void TuningControlsTest::leadAngleCombosFollowTheDefOrder() {
    GuiSession session({}, WindowStart::Hidden);
    // A combo's position is the DEF entry its change writes: a swapped pair writes the wrong field.
    const std::array<QComboBox*, 8> combos = MotionPage().LeadAngleMonitorCombos();
    for (int position = 0; position < int(combos.size()); ++position)
        QCOMPARE(combos[size_t(position)]->objectName(),
                 QString("cb_") + DefFieldName(kSliceLeadAngleMonitorCombo, position));
}

void TuningControlsTest::pagesBelongToTheLivingWindow() {
    {
        GuiSession session({}, WindowStart::Hidden);
        QWidget* window = Forms().iStart;
        QCOMPARE(SpeedCurvePage().root, window);
        QCOMPARE(SpeedCurvePage().panel.chart_g_speed_curve,
                 window->findChild<QChartView*>("chart_g_speed_curve"));
        QCOMPARE(SpeedReadbackPage().root, window);
        QCOMPARE(PwmPage().root, window);
        QCOMPARE(MotionPage().root, window);
    }
    // Hooks and timers that run after the window went find empty pages, not its deleted controls.
    QVERIFY(!SpeedCurvePage().root);
    QVERIFY(!SpeedCurvePage().panel.btn_g_scan);
    QVERIFY(!SpeedCurvePage().points[0].edit_val0);
    QVERIFY(!SpeedReadbackPage().btn_read_back_speed_avg);
    QVERIFY(!PwmPage().edit_shrink);
    QVERIFY(!MotionPage().gb_monitor);
}

QTEST_MAIN(TuningControlsTest)
#include "tst_tuning_controls.moc"
