#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/main_frame_ui.h"
#include "base/number_edit_ui.h"
#include "base/text_utils.h"
#include "chip/chip_state.h"
#include "definitions/element_records.h"
#include "definitions/string_grid_model.h"
#include "identification_fixture.h"
#include "monitor_opening_gui.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameters_state.h"
#include "parameters/setting_file_ui.h"
#include "scripted_dialogs.h"
#include "speed_curve_fixture_gui.h"
#include "tuning/real_monitor_form.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

// The number edits of the main window and the monitor, typed into as a user types: each takes the
// characters its number is written with and keeps every one typed; the handler that takes the value
// refuses one out of range, and where a conversion error still ends a field's handler, the box names the
// field by the caption the user reads beside it.
class NumberEditsTest : public QObject {
    Q_OBJECT
private slots:
    void editsRefuseLettersAndKeepEveryDigitTyped_data();
    void editsRefuseLettersAndKeepEveryDigitTyped();
    void anglesTakeASignOnlyWhereTheMethodHasOne();
    void mainWindowRefusesOutOfRangeWhereTheValueIsTaken_data();
    void mainWindowRefusesOutOfRangeWhereTheValueIsTaken();
    void monitorRefusesOutOfRangeWhereTheValueIsTaken_data();
    void monitorRefusesOutOfRangeWhereTheValueIsTaken();
    void loadedAngleIsCheckedOnLeaving();
    void conversionErrorNamesTheField();
    void captionSkipsAnotherFieldsUnit();
    void handlersNameTheFieldWhoseTextFailed_data();
    void handlersNameTheFieldWhoseTextFailed();
    void speedEntryNamesItsField();
};

// Typing keeps every digit: a value out of range is the handler's to refuse, never shortened as it is
// typed; letters, and a minus where the number takes none, are dropped.
void NumberEditsTest::editsRefuseLettersAndKeepEveryDigitTyped_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    const auto row = [](const char* name, const char* edit, const char* typed, const char* kept) {
        QTest::newRow(name) << edit << typed << kept;
    };
    row("control speed: letters", "edit_g_control_speed_rpm", "x9z", "9");
    row("control speed: seven digits", "edit_g_control_speed_rpm", "1234567", "1234567");
    row("input duty: above 100 %, three decimals", "edit_g_input_pwm_duty", "150.255", "150.255");
    row("LD: a letter and a second dot", "edit_aLowSpeedDutyIndex", "2x0.5.5", "20.5.5");
    row("point duty: above 100 %", "edit_point1_val1", "101", "101");
    row("target speed: whole RPM", "edit_target_rpm1", "12.5a", "125");
    row("scan interval: digits", "edit_g_interval_time", "-2000ms", "2000");
    row("scan interval: nine digits", "edit_g_interval_time", "123456789", "123456789");
    row("shrink: above 25500 %", "edit_shrink", "30000.555", "30000.555");
    row("shrink: letters and a minus", "edit_shrink", "-1a2.5", "12.5");
    row("test duty: above 100 %", "edit_test_mode_duty", "150", "150");
    row("test duty: a second dot", "edit_test_mode_duty", "1.2.3", "1.2.3");
    row("lead speed: whole RPM", "edit_lead_angle_max_speed", "3000.5x", "30005");
    row("lead speed: seven digits", "edit_lead_angle_min_speed", "1234567", "1234567");
}

void NumberEditsTest::editsRefuseLettersAndKeepEveryDigitTyped() {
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

namespace {
// What a number edit's refusal names: "%1" in an expected text stands for the field's caption.
QString Expected(const QString& message, const QLineEdit* field) {
    return message.contains("%1") ? message.arg(FieldCaption(field)) : message;
}

// Sets name=text pairs as the user or the handler that fills them would leave them.
void SetTexts(QWidget* window, const QStringList& pairs) {
    for (const QString& pair : pairs) {
        const QStringList parts = pair.split('=');
        auto* edit = window->findChild<QLineEdit*>(parts[0]);
        QVERIFY2(edit, qPrintable(parts[0]));
        edit->setEnabled(true);
        edit->setText(parts[1]);
    }
}

// Commits the typed value as the user does: Enter in the edit, the Tab key leaving it, or a click on a
// button.
void Commit(QWidget* window, QLineEdit* field, const QString& how) {
    if (how == "Return") {
        QTest::keyClick(field, Qt::Key_Return);
    } else if (how == "Tab") {
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field, Qt::Key_Tab);
    } else {
        auto* button = window->findChild<QAbstractButton*>(how);
        QVERIFY2(button, qPrintable(how));
        button->setEnabled(true);
        button->click();
    }
}
} // namespace

// Each range-checked edit of the main window takes a value out of its range as typed; where its value is
// taken (Enter, leaving, the button that reads it) the fixed refusal text or a box naming the field answers
// it, and nothing reaches the chip.
void NumberEditsTest::mainWindowRefusesOutOfRangeWhereTheValueIsTaken_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("commit");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("after");
    const QString range = "%1: %2 Is Out Of Range!(%3)";
    const QString pointCheck = "Speed/Percent/Duty Value Incorrect, Please Check!";
    const QStringList lead{"edit_lead_angle_max_speed=3000", "edit_lead_angle_max_angle=20",
                           "edit_lead_angle_min_speed=600", "edit_lead_angle_min_angle=5"};
    const QStringList results{"edit_aAutoLeadAngleStartSpeed=10", "edit_aAutoLeadAngleStartAngle=5",
                              "edit_aAutoLeadAngleSpeedInterval=3"};
    const auto row = [&](const char* name, int page, const QString& edit, const QString& typed,
                         const QStringList& setup, const QString& commit, const QString& message,
                         const QString& after) {
        QTest::newRow(name) << page << edit << typed << setup << commit << message
                            << (after.isNull() ? typed : after);
    };
    row("speed entry: input duty", kSheetSpeed, "edit_g_input_pwm_duty", "150", {}, "Return",
        range.arg("%1", "150", "0~100"), {});
    row("speed entry: control speed", kSheetSpeed, "edit_g_control_speed_rpm", "123456", {}, "Return",
        range.arg("%1", "123456", "0~99999"), {});
    row("scan interval at Scan", kSheetSpeed, "edit_g_interval_time", "12345678", {}, "btn_g_scan",
        range.arg("%1", "12345678", "0~9999999"), {});
    row("point input duty at Refresh", kSheetSpeed, "edit_point2_val1", "150", {}, "btn_spd_curve_refresh",
        pointCheck, {});
    row("point speed at Refresh", kSheetSpeed, "edit_point2_val0", "123456", {}, "btn_spd_curve_refresh",
        pointCheck, {});
    row("HD at Refresh", kSheetSpeed, "edit_aHighSpeedDutyIndex", "150", {}, "btn_spd_curve_refresh",
        pointCheck, {});
    row("LD Off at Refresh", kSheetSpeed, "edit_aLowSpeedOffDutyIndex", "100.5", {}, "btn_spd_curve_refresh",
        pointCheck, {});
    row("zero-duty output on leaving", kSheetSpeed, "edit_aZeroDutyOutputValue", "150", {}, "Tab",
        "Zero Duty Output Value Incorrect!", "0");
    row("shrink at Refresh", kSheetPwm, "edit_shrink", "30000", {}, "btn_pwm_refresh",
        range.arg("%1", "30000", "0~25500"), {});
    // The edit goes back to the duty the motor keeps: none, as nothing was sent.
    row("test duty on Enter", kSheetMotion, "edit_test_mode_duty", "150", {}, "Return",
        "Input Format Is Invalid!(0.0~100.0)", "");
    row("lead max speed at Calculate", kSheetMotion, "edit_lead_angle_max_speed", "123456", lead,
        "btn_lead_angle_calculate", range.arg("%1", "123456", "0~99999"), {});
    row("lead min angle at Calculate", kSheetMotion, "edit_lead_angle_min_angle", "300", lead,
        "btn_lead_angle_calculate", range.arg("%1", "300", "0~255"), {});
    row("start speed at Send", kSheetMotion, "edit_aAutoLeadAngleStartSpeed", "300", results,
        "btn_lead_angle_send", range.arg("%1", "300", "0~255"), {});
    row("speed interval at Send", kSheetMotion, "edit_aAutoLeadAngleSpeedInterval", "255.5", results,
        "btn_lead_angle_send", range.arg("%1", "255.5", "0~255"), {});
}

void NumberEditsTest::mainWindowRefusesOutOfRangeWhereTheValueIsTaken() {
    QFETCH(int, page);
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QStringList, setup);
    QFETCH(QString, commit);
    QFETCH(QString, message);
    QFETCH(QString, after);
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    Element("vAutoLeadAngleMethod").value = 0;
    TiStart* window = Forms().iStart;
    window->SheetControl->setCurrentIndex(page);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    SetTexts(window, setup);
    QLineEdit* field = window->Ctl<QLineEdit>(edit);
    field->setVisible(true);
    field->setEnabled(true);
    field->clear();
    // A read-out takes no typing: its text stands there as Calculate would leave it.
    if (field->isReadOnly())
        field->setText(typed);
    else
        QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), typed);
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    const uint64_t mark = fixture.Mark();
    Commit(window, field, commit);
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{Expected(message, field)});
    QCOMPARE(field->text(), after);
    QCOMPARE(fixture.Since(mark).size(), size_t(0));
}

// The monitor window's edits likewise: the sampling period at play, the speed-change group at Execute and
// the typed duty A on Enter.
void NumberEditsTest::monitorRefusesOutOfRangeWhereTheValueIsTaken_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("commit");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("after");
    const auto row = [](const char* name, const char* edit, const QString& typed, const char* commit,
                        const QString& caption, const QString& range, const QString& after) {
        const QString message =
            range.isEmpty() ? caption : QString("%1: %2 Is Out Of Range!(%3)").arg(caption, typed, range);
        QTest::newRow(name) << edit << typed << commit << message << (after.isNull() ? typed : after);
    };
    const char* execute = "btn_speed_change_cmd";
    row("sampling period at play", "edit_sample_time", "2147483648", "spdbtn_play", "Sampling Time(ms)",
        "0~2147483647", {});
    row("duty B at Execute", "edit_cmd_b_duty", "150", execute, "CMD B", "0~100", {});
    row("criteria A at Execute", "edit_cmd_a_criteria", "100.5", execute, "Criteria", "0~100", {});
    row("time B at Execute", "edit_time_cmd_b", "12345678", execute, "Time(CMD A/B)", "0~9999999", {});
    row("cycles at Execute", "edit_kick_cycle_time", "12345", execute, "Kick Start Cycle", "0~9999", {});
    // Duty A goes back to the duty the motor keeps: none, as no duty was sent.
    row("duty A on Enter", "edit_cmd_a_duty", "150", "Return", "Input Format Is Invalid!(0.0~100.0)", {}, "");
}

void NumberEditsTest::monitorRefusesOutOfRangeWhereTheValueIsTaken() {
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, commit);
    QFETCH(QString, message);
    QFETCH(QString, after);
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    TiRealMonitor* monitor = OpenMonitorFromMotionPage();
    QVERIFY(monitor);
    FillSpeedChangeGroup(monitor, "30", "1");
    QLineEdit* field = monitor->findChild<QLineEdit*>(edit);
    QVERIFY(field);
    field->clear();
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), typed);
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    const uint64_t mark = fixture.Mark();
    Commit(monitor, field, commit);
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{Expected(message, field)});
    QCOMPARE(field->text(), after);
    QCOMPARE(fixture.Since(mark).size(), size_t(0));
    QVERIFY(!monitor->spdbtn_play->isChecked());
    QCOMPARE(Tuning().JobMask, uint8_t{0});
    monitor->close();
}

// A setting-file load puts its angle text into the edit without a check; leaving the edit checks it as it
// checks a typed one.
void NumberEditsTest::loadedAngleIsCheckedOnLeaving() {
    IdentificationWindowFixture fixture;
    fixture.Identify();
    StringGridModel& info = *Chip().ic_info_grid;
    info.SetRowCount(std::max(info.RowCount(), 3));
    info.SetCell(1, 2, "6");
    TiStart* window = Forms().iStart;
    QLineEdit* angle = window->Ctl<QLineEdit>("edit_lead_angle_max_angle");
    QLineEdit* other = window->Ctl<QLineEdit>("edit_lead_angle_min_speed");
    // A file whose angle holds an inner minus, as a hand-edited file may.
    StringGridModel& grid = *Parameters().otp_grid;
    for (int i = 1; i < grid.RowCount() && !grid.Cell(0, i).trimmed().isEmpty(); ++i)
        grid.SetCell(kOtpColBuffer, i, "0x00");
    angle->setText("5-");
    const QString path = fixture.home->File("angle.Set");
    QVERIFY(IsGood(SaveSettingFileFromWindow(path, kOtpColBuffer, SettingFilePage().edit_file_cs).result));
    ClearImageCells(grid);
    angle->setText("10");
    fixture.dialogs->AnswerPath(path);
    window->Ctl<QAbstractButton>("btn_from_setting_file")->click();
    QCOMPARE(fixture.dialogs->calls.size(), 1);
    QCOMPARE(angle->text(), QString("5-"));

    window->SheetControl->setCurrentIndex(kSheetMotion);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::mouseClick(angle, Qt::LeftButton);
    QVERIFY(angle->hasFocus());
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    QTest::keyClick(angle, Qt::Key_Tab);
    QVERIFY(!angle->hasFocus());
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"Lead Angle Incorrect!"});
    QVERIFY(angle->text().isEmpty());
    // Clicked away from, the same.
    angle->setText("7-");
    QTest::mouseClick(angle, Qt::LeftButton);
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    QTest::mouseClick(other, Qt::LeftButton);
    QCOMPARE(fixture.dialogs->calls.size(), 3);
    QCOMPARE(fixture.dialogs->calls[2].text, QString("Lead Angle Incorrect!"));
    QVERIFY(angle->text().isEmpty());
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
        QCOMPARE(angle->text(), method == 0.0f ? QString("255300") : QString("-255300"));
    }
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
    // In the monitor, time B stands behind the slash between the times, and the delay behind the cycle
    // count: the row's caption and the delay's check box name them.
    QVERIFY(ConnectDemoChip(fixture));
    TiRealMonitor* monitor = OpenMonitorFromMotionPage();
    QVERIFY(monitor);
    QCOMPARE(FieldCaption(monitor->edit_time_cmd_b), QString("Time(CMD A/B)"));
    QCOMPARE(FieldCaption(monitor->edit_power_delay), monitor->chkbox_power_sw->text());
    monitor->close();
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
        << "Shrink: '' is not a valid floating point value";
    QTest::newRow("a lone dot in the start speed at Send")
        << int(TiStart::kSheetMotion)
        << QStringList{"edit_aAutoLeadAngleStartSpeed=.", "edit_aAutoLeadAngleStartAngle=5",
                       "edit_aAutoLeadAngleSpeedInterval=3"}
        << QStringList{"lbl_aAutoLeadAngleStartSpeed", "lbl_aAutoLeadAngleStartAngle",
                       "lbl_aAutoLeadAngleSpeedInterval"}
        << "btn_lead_angle_send"
        << "Start Speed: '.' is not a valid floating point value";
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
    QCOMPARE(fixture.dialogs->MessageTexts(),
             QStringList{caption + ": '' is not a valid floating point value"});
}

QTEST_MAIN(NumberEditsTest)
#include "tst_number_edits.moc"
