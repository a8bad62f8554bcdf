#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "definitions/control_pools.h"
#include "identification_fixture.h"
#include "parameters/parameters_state.h"
#include "speed_curve_fixture_gui.h"
#include "tuning/speed_curve_controls_ui.h"
#include "tuning/speed_curve_rebuild_ui.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

Q_DECLARE_METATYPE(Persona)

namespace {
QLineEdit* Edit(const QString& name) {
    return Forms().iStart->Ctl<QLineEdit>(name);
}
} // namespace

// The rebuild on the real window with the demo model, as a setting-file load would run it.
class SpeedCurveRebuildPageTest : public QObject {
    Q_OBJECT

private slots:
    void pageComesBackFromTheChip_data();
    void pageComesBackFromTheChip();
};

void SpeedCurveRebuildPageTest::pageComesBackFromTheChip_data() {
    QTest::addColumn<Persona>("persona");
    QTest::newRow("full adapter") << Persona::Full;
    // On the Lite adapter the loop-mode change runs Refresh and the write on the page as it stands,
    // so the duties and modes must have been read from the chip before it.
    QTest::newRow("Lite adapter") << Persona::Lite;
}

void SpeedCurveRebuildPageTest::pageComesBackFromTheChip() {
    QFETCH(Persona, persona);
    IdentificationWindowFixture fixture(persona);
    fixture.dialogs->AllowUnscriptedMessages(true);
    Forms().iStart->Ctl<QAbstractButton>("btn_read_ic_info")->click();
    Forms().iStart->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    fixture.dialogs->calls.clear();
    // An open-loop curve on the chip: 10 % output at 10 %, 100 % at 100 %, LD 20, LD Off 15, HD 100.
    const std::pair<const char*, const char*> page[] = {
        {"edit_point1_val0", "10"},         {"edit_point1_val1", "10"},
        {"edit_point2_val0", "100"},        {"edit_point2_val1", "100"},
        {"edit_aLowSpeedDutyIndex", "20"},  {"edit_aLowSpeedOffDutyIndex", "15"},
        {"edit_aHighSpeedDutyIndex", "100"}};
    UnlockSpeedPointEdits(); // two rows
    for (const auto& [name, text] : page)
        Edit(name)->setText(text);
    QVERIFY(SendSpeedPageToBuffer());
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{});
    // The page is then typed over with another curve.
    const std::pair<const char*, const char*> other[] = {
        {"edit_point1_val0", "30"},        {"edit_point1_val1", "30"},
        {"edit_point2_val0", "90"},        {"edit_point2_val1", "90"},
        {"edit_aLowSpeedDutyIndex", "25"}, {"edit_aLowSpeedOffDutyIndex", "20"},
        {"edit_aHighSpeedDutyIndex", "90"}};
    for (const auto& [name, text] : other)
        Edit(name)->setText(text);

    Parameters().LoadingSetFile = 1;
    QCOMPARE(ReverseCurveFromChip(1), uint8_t(1));
    Parameters().LoadingSetFile = 0;
    QCOMPARE(FixedControl("cb_cOpenLoopSpeedControl").ItemIndex, 0);
    QCOMPARE(Edit("edit_aLowSpeedDutyIndex")->text(), QString("20"));
    QCOMPARE(Edit("edit_aLowSpeedOffDutyIndex")->text(), QString("15"));
    QCOMPARE(Edit("edit_aHighSpeedDutyIndex")->text(), QString("100"));
    QCOMPARE(Edit("edit_point1_val1")->text(), QString("20"));
    QCOMPARE(Edit("edit_point2_val1")->text(), QString("100"));
    QVERIFY(std::abs(Edit("edit_point1_val0")->text().toDouble() - 20) <= 1);
    QVERIFY(std::abs(Edit("edit_point2_val0")->text().toDouble() - 100) <= 1);
    QVERIFY(Forms().iStart->SheetControl->isEnabled());
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{});

    // The caller's Refresh takes the rebuilt points.
    btn_spd_curve_refreshClick();
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{});
    QCOMPARE(Tuning().SpeedCurveUnsent, uint8_t(1));
}

QTEST_MAIN(SpeedCurveRebuildPageTest)
#include "tst_speed_curve_rebuild_page.moc"
