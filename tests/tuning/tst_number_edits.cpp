#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/number_edit_ui.h"
#include "base/text_utils.h"
#include "definitions/element_records.h"
#include "identification_fixture.h"
#include "monitor_opening_gui.h"
#include "scripted_dialogs.h"
#include "speed_curve_fixture_gui.h"
#include "tuning/real_monitor_form.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

// The number edits of the main window and the monitor, typed into as a user types: each takes only what
// its number can hold, so that no conversion error arises from typing; where one still ends a field's
// handler, the box names the field by the caption the user reads beside it.
class NumberEditsTest : public QObject {
    Q_OBJECT
private slots:
    void editsTakeOnlyWhatTheirNumberHolds_data();
    void editsTakeOnlyWhatTheirNumberHolds();
    void anglesTakeASignOnlyWhereTheMethodHasOne();
    void samplingTimeTakesAThirtyTwoBitCount();
    void conversionErrorNamesTheField();
    void captionSkipsAnotherFieldsUnit();
    void handlersNameTheFieldWhoseTextFailed_data();
    void handlersNameTheFieldWhoseTextFailed();
    void speedEntryNamesItsField();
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
    // The key filters already drop letters there; the range is the validator's alone.
    QTest::newRow("target speed: five digits") << "edit_target_rpm2"
                                               << "1234567"
                                               << "12345";
    QTest::newRow("scan interval: seven digits") << "edit_g_interval_time"
                                                 << "123456789"
                                                 << "1234567";
    QTest::newRow("shrink: up to 25500 %, two decimals") << "edit_shrink"
                                                         << "30000.555"
                                                         << "3000.55";
    QTest::newRow("shrink: letters and a minus") << "edit_shrink"
                                                 << "-1a2.5"
                                                 << "12.5";
    QTest::newRow("test duty: up to 100 %") << "edit_test_mode_duty"
                                            << "150"
                                            << "15";
    QTest::newRow("test duty: a second dot") << "edit_test_mode_duty"
                                             << "1.2.3"
                                             << "1.23";
    QTest::newRow("lead speed: whole RPM") << "edit_lead_angle_max_speed"
                                           << "3000.5x"
                                           << "30005";
    QTest::newRow("lead speed: five digits") << "edit_lead_angle_min_speed"
                                             << "1234567"
                                             << "12345";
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

// The angle edits follow the model's lead-angle method: whole degrees, with a leading minus only while the
// method takes a sign, so that the inner minus the exit check refuses cannot be typed.
void NumberEditsTest::anglesTakeASignOnlyWhereTheMethodHasOne() {
    IdentificationWindowFixture fixture;
    QLineEdit* angle = Forms().iStart->Ctl<QLineEdit>("edit_lead_angle_max_angle");
    angle->setEnabled(true);
    for (const float method : {0.0f, 1.0f}) {
        Element("vAutoLeadAngleMethod").value = method;
        angle->clear();
        QTest::keyClicks(angle, "-2-5.5x300");
        QCOMPARE(angle->text(), method == 0.0f ? QString("255") : QString("-255"));
    }
    QCOMPARE(fixture.dialogs->calls.size(), 0);
}

// The monitor's sampling period is read as a 32-bit count: a longer one would read as 0 and get the
// minimum-time message instead.
void NumberEditsTest::samplingTimeTakesAThirtyTwoBitCount() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    TiRealMonitor* monitor = OpenMonitorFromMotionPage();
    QVERIFY(monitor);
    QLineEdit* period = monitor->edit_sample_time;
    period->clear();
    QTest::keyClicks(period, "5x0.0000000000");
    QCOMPARE(period->text(), QString("500000000"));
    period->clear();
    QTest::keyClicks(period, "2147483648");
    QCOMPARE(period->text(), QString("214748364"));
    monitor->close();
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

// The speed's unit label stands nearest the angle edit; the angle's caption is the row's, with its
// ampersand as the label shows it.
void NumberEditsTest::captionSkipsAnotherFieldsUnit() {
    IdentificationWindowFixture fixture;
    TiStart* window = Forms().iStart;
    QCOMPARE(FieldCaption(window->Ctl<QLineEdit>("edit_lead_angle_max_angle")),
             QString("Set Max Speed & Phase Angle"));
    QCOMPARE(FieldCaption(window->Ctl<QLineEdit>("edit_lead_angle_min_speed")),
             QString("Set Min Speed & Phase Angle"));
    QCOMPARE(FieldCaption(window->Ctl<QLineEdit>("edit_shrink")), QString("Shrink"));
    // A result edit's row: the field's label, then its combo, then the edit.
    window->Ctl<QWidget>("lbl_aAutoLeadAngleStartSpeed")->setVisible(true);
    QCOMPARE(FieldCaption(window->Ctl<QLineEdit>("edit_aAutoLeadAngleStartSpeed")), QString("Start Speed"));
}

// Texts that can still be no number once typed (an empty edit, a lone dot) end a handler with the
// conversion error; the box names the field that held the text, among the fields the handler reads.
void NumberEditsTest::handlersNameTheFieldWhoseTextFailed_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("texts"); // name=text pairs set before the click
    QTest::addColumn<QStringList>("shown"); // captions the page shows with those rows
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty shrink at Refresh")
        << int(TiStart::kSheetPwm) << QStringList{"edit_shrink="} << QStringList{} << "btn_pwm_refresh"
        << "Shrink: '' is not a valid integer value";
    QTest::newRow("a lone dot in the start speed at Send")
        << int(TiStart::kSheetMotion)
        << QStringList{"edit_aAutoLeadAngleStartSpeed=.", "edit_aAutoLeadAngleStartAngle=5",
                       "edit_aAutoLeadAngleSpeedInterval=3"}
        << QStringList{"lbl_aAutoLeadAngleStartSpeed", "lbl_aAutoLeadAngleStartAngle",
                       "lbl_aAutoLeadAngleSpeedInterval"}
        << "btn_lead_angle_send"
        << "Start Speed: '.' is not a valid integer value";
}

void NumberEditsTest::handlersNameTheFieldWhoseTextFailed() {
    QFETCH(int, page);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, shown);
    QFETCH(QString, button);
    QFETCH(QString, message);
    IdentificationWindowFixture fixture;
    TiStart* window = Forms().iStart;
    window->SheetControl->setCurrentIndex(page);
    for (const QString& name : shown)
        window->Ctl<QWidget>(name)->setVisible(true);
    for (const QString& pair : texts) {
        const QStringList parts = pair.split('=');
        QLineEdit* edit = window->Ctl<QLineEdit>(parts[0]);
        edit->setVisible(true);
        edit->setEnabled(true);
        edit->clear();
        // A read-out takes no typing: its text stands there as the handler that fills it would leave it.
        if (edit->isReadOnly())
            edit->setText(parts[1]);
        else
            QTest::keyClicks(edit, parts[1]);
        QCOMPARE(edit->text(), parts[1]);
    }
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    auto* control = window->Ctl<QAbstractButton>(button);
    control->setEnabled(true);
    control->click();
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{message});
}

// An emptied speed entry still reaches its handler when the user leaves it; the box names the entry.
void NumberEditsTest::speedEntryNamesItsField() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    TiStart* window = Forms().iStart;
    QLineEdit* speed = window->Ctl<QLineEdit>("edit_g_control_speed_rpm");
    QVERIFY(speed->isEnabled());
    speed->setFocus();
    speed->selectAll();
    QTest::keyClick(speed, Qt::Key_Delete);
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    QTest::keyClick(speed, Qt::Key_Return);
    const QString caption = FieldCaption(speed);
    QVERIFY(!caption.startsWith("edit_"));
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{caption + ": '' is not a valid integer value"});
}

QTEST_MAIN(NumberEditsTest)
#include "tst_number_edits.moc"
