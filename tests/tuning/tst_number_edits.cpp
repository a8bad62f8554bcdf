#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/number_edit_ui.h"
#include "base/text_utils.h"
#include "identification_fixture.h"
#include "scripted_dialogs.h"

#include <QLineEdit>
#include <QTest>

// The number edits of the Speed Curve page, typed into as a user types: each takes only what its number
// can hold, so that no conversion error arises from typing; where one still ends a field's handler, the
// box names the field by the caption the user reads beside it.
class NumberEditsTest : public QObject {
    Q_OBJECT
private slots:
    void editsTakeOnlyWhatTheirNumberHolds_data();
    void editsTakeOnlyWhatTheirNumberHolds();
    void conversionErrorNamesTheField();
};

void NumberEditsTest::editsTakeOnlyWhatTheirNumberHolds_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("control speed: letters") << "edit_g_control_speed_rpm"
                                            << "x9z"
                                            << "9";
    QTest::newRow("control speed: five digits") << "edit_g_control_speed_rpm"
                                                << "1234567"
                                                << "12345";
    QTest::newRow("input duty: up to 100 %") << "edit_g_input_pwm_duty"
                                             << "150.255"
                                             << "15.25";
    QTest::newRow("LD: a second dot") << "edit_aLowSpeedDutyIndex"
                                      << "2x0.5.5"
                                      << "20.55";
    QTest::newRow("point duty: above 100 %") << "edit_point1_val1"
                                             << "101"
                                             << "10";
    QTest::newRow("target speed: whole RPM") << "edit_target_rpm1"
                                             << "12.5a"
                                             << "125";
    QTest::newRow("scan interval: digits") << "edit_g_interval_time"
                                           << "-2000ms"
                                           << "2000";
}

void NumberEditsTest::editsTakeOnlyWhatTheirNumberHolds() {
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    IdentificationWindowFixture fixture;
    QLineEdit* field = Forms().iStart->Ctl<QLineEdit>(edit);
    field->setEnabled(true);
    field->clear();
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), kept);
    QCOMPARE(fixture.dialogs->calls.size(), 0);
}

void NumberEditsTest::conversionErrorNamesTheField() {
    IdentificationWindowFixture fixture;
    QLineEdit* speed = Forms().iStart->Ctl<QLineEdit>("edit_g_control_speed_rpm");
    QCOMPARE(FieldCaption(speed), QString("Control Speed(RPM)"));
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    QVERIFY(!RunFieldAtEdge(speed, [] { StrToInt("x9z"); }));
    QCOMPARE(fixture.dialogs->MessageTexts(),
             QStringList{"Control Speed(RPM): 'x9z' is not a valid integer value"});
}

QTEST_MAIN(NumberEditsTest)
#include "tst_number_edits.moc"
