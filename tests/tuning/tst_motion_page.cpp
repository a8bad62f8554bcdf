#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "config/option_flags_ui.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "emulator/quadrel_emulator.h"
#include "fault_matches.h"
#include "session_gui.h"
#include "tuning/motion_ui.h"
#include "tuning/tuning_state.h"

#include "tst_motion_elements.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSlider>

#include <QTest>

#include <array>
#include <optional>

namespace {} // namespace

// The Motion Control page's test duty, read-backs and lead-angle Send on the real window.
class MotionPageTest : public QObject {
    Q_OBJECT
private:
    std::optional<GuiSession> session;

    static TiStart* Window() { return Forms().iStart; }
    static QLineEdit* DutyEdit() { return Window()->Ctl<QLineEdit>("edit_test_mode_duty"); }
    static QSlider* Trackbar() { return Window()->Ctl<QSlider>("trackbar_duty"); }

    // The chip duty register values written since a mark, in percent of the 10-bit range.
    QList<int> DutyWrites(uint64_t mark) {
        QList<int> duties;
        for (const CommandRecord& r : session->Since(mark))
            if (r.cdb[0] == 0xF7 && r.cdb[1] == 0x03 && r.cdb[6] == 0x12 && r.out.size() >= 2)
                duties.append(((uint8_t(r.out[1]) & 0x03) << 8) | uint8_t(r.out[0]));
        return duties;
    }

    // Typed as a user types, Enter pressed: the edit keeps the whole text.
    void TypeDuty(const QString& text) {
        DutyEdit()->clear();
        QTest::keyClicks(DutyEdit(), text);
        QCOMPARE(DutyEdit()->text(), text);
        QTest::keyClick(DutyEdit(), Qt::Key_Return);
    }

    // The user moves the track bar to a multiple of ten with its keys: Home, then Page Up; each step sends.
    void MoveTrackbarByKeys(int position) {
        QTest::keyClick(Trackbar(), Qt::Key_Home);
        for (int i = 0; i < position / Trackbar()->pageStep(); ++i)
            QTest::keyClick(Trackbar(), Qt::Key_PageUp);
        QCOMPARE(Trackbar()->value(), position);
    }

    void SetTrackbarQuietly(int position) {
        QSignalBlocker quiet(Trackbar());
        Trackbar()->setValue(position);
    }

private slots:
    void init() {
        session.emplace(SessionOptions{.connect = true, .demoElements = true});
        // The window's start-up empties the records: the demo model's come back as its DEF has them.
        FillDemoElements();
        FillMotionElements();
        Window()->SheetControl->setCurrentIndex(TiStart::kSheetMotion);
    }
    void cleanup() { session.reset(); }

    // The motor gets the typed duty alone: the track bar follows its whole part without sending it, and
    // the edit keeps what was typed.
    void decimalDutyIsSentAloneAndTheTrackbarFollows() {
        SetTrackbarQuietly(0);
        const uint64_t mark = session->Mark();
        TypeDuty("37.5");
        QCOMPARE(Trackbar()->value(), 37);
        QCOMPARE(DutyEdit()->text(), QString("37.5"));
        // trunc(1023 * 0.375) = 383, and no 37 % (378) before it.
        QCOMPARE(DutyWrites(mark), (QList<int>{383}));
        QCOMPARE(session->Dialogs().calls.size(), 0);
    }

    // Refused texts, typed in full and entered, each after the user has moved the track bar (which sent
    // its duty): the box, nothing sent (no 100 %, no 50 %, no part of the typed text), and the edit and the
    // track bar both at the duty the motor keeps.
    void refusedDutyShowsTheDutyTheMotorKeeps_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("message");
        const QString range = "Input Format Is Invalid!(0.0~100.0)";
        const QString dots = "Only Accept 1 Dot.";
        const QString noNumber = "Set Input Duty: '.' is not a valid floating point value";
        for (const int sent : {100, 30}) {
            const auto row = [sent](const QString& typed, const QString& message) {
                QTest::addRow("%s after %d", qPrintable(typed), sent) << typed << sent << message;
            };
            row("150", range);
            row("100.01", range);
            row("1.2.3", dots);
            row(".", noNumber);
        }
        QTest::newRow("400 digits after 30") << QString(400, '9') << 30 << range;
    }
    void refusedDutyShowsTheDutyTheMotorKeeps() {
        QFETCH(QString, typed);
        QFETCH(int, sent);
        QFETCH(QString, message);
        const uint64_t before = session->Mark();
        MoveTrackbarByKeys(sent);
        QCOMPARE(DutyWrites(before).constLast(), int(1023 * sent / 100));
        QCOMPARE(DutyEdit()->text(), QString::number(sent));
        session->Dialogs().AnswerButton(DialogButton::Ok);
        const uint64_t mark = session->Mark();
        TypeDuty(typed);
        QCOMPARE(session->Dialogs().MessageTexts(), QStringList{message});
        QCOMPARE(session->Dialogs().calls[0].icon, DialogIcon::Error);
        QCOMPARE(DutyEdit()->text(), QString::number(sent));
        QCOMPARE(Trackbar()->value(), sent);
        QCOMPARE(session->Since(mark).size(), size_t(0));
    }

    // A typed duty with decimals is what the motor keeps: a refusal shows it whole, not the track bar's
    // whole part.
    void refusalAfterATypedDecimalShowsIt() {
        const uint64_t mark = session->Mark();
        TypeDuty("37.5");
        QCOMPARE(DutyWrites(mark), (QList<int>{383}));
        session->Dialogs().AnswerButton(DialogButton::Ok);
        TypeDuty("150");
        QCOMPARE(DutyEdit()->text(), QString("37.5"));
        QCOMPARE(Trackbar()->value(), 37);
        QCOMPARE(DutyWrites(mark), (QList<int>{383}));
    }

    // A duty the chip did not take is not the motor's: the track bar stays on the duty last sent, and a
    // refusal after it goes back to that duty in the edit too.
    void refusalAfterAFailedSendShowsTheDutyBefore() {
        MoveTrackbarByKeys(30);
        session->Emulator().Faults().FailNth(1, 2, true);
        session->Dialogs().AnswerButton(DialogButton::Ok);
        TypeDuty("80");
        QCOMPARE(session->Dialogs().MessageTexts(), QStringList{"Send Duty Command Fail"});
        QCOMPARE(Trackbar()->value(), 30);
        session->Dialogs().AnswerButton(DialogButton::Ok);
        const uint64_t mark = session->Mark();
        TypeDuty("1.2.3");
        QCOMPARE(DutyEdit()->text(), QString("30"));
        QCOMPARE(Trackbar()->value(), 30);
        QCOMPARE(session->Since(mark).size(), size_t(0));
    }

    // Before any duty was sent the motor's duty is not known: a refusal empties the edit, as duty A's
    // does, and leaves the track bar where it stands.
    void refusalBeforeAnySendEmptiesTheEdit() {
        SetTrackbarQuietly(20);
        session->Dialogs().AnswerButton(DialogButton::Ok);
        const uint64_t mark = session->Mark();
        TypeDuty("150");
        QCOMPARE(DutyEdit()->text(), QString());
        QCOMPARE(Trackbar()->value(), 20);
        QCOMPARE(session->Since(mark).size(), size_t(0));
    }

    // Typing sends nothing: only Enter does, once, with the whole text.
    void typingSendsNothingUntilEnter() {
        const uint64_t mark = session->Mark();
        DutyEdit()->clear();
        QTest::keyClicks(DutyEdit(), "62.25");
        QCOMPARE(session->Since(mark).size(), size_t(0));
        QTest::keyClick(DutyEdit(), Qt::Key_Return);
        QCOMPARE(DutyWrites(mark), (QList<int>{636})); // trunc(1023 * 0.6225)
    }

    void trackbarSendsOnUserMovesOnly() {
        const uint64_t mark = session->Mark();
        Trackbar()->setValue(20); // the page layout following the edit
        QVERIFY(DutyWrites(mark).isEmpty());
        QTest::keyClick(Trackbar(), Qt::Key_Right);
        QCOMPARE(Trackbar()->value(), 21);
        QCOMPARE(DutyEdit()->text(), QString("21"));
        QCOMPARE(DutyWrites(mark), (QList<int>{214})); // trunc(1023 * 0.21)
    }

    void readBackEqShowsSignedPercent() {
        ControlState& select = FixedControl("cb_aEQMonitorSelect");
        select.SetItems({"0", "1", "2", "3"});
        select.Select(3);
        session->Emulator().Chip().SetStored(0x18, 0x03);
        Window()->Ctl<QCheckBox>("chkbox_eq_sign")->setChecked(true);
        Window()->Ctl<QAbstractButton>("btn_read_back_eq")->click();
        QVERIFY(Window()->Ctl<QLineEdit>("edit_aEQMonitorValue")->text().endsWith('%'));
        QCOMPARE(session->Dialogs().calls.size(), 0);

        session->Emulator().Faults().FailNth(1, 2, true);
        session->Dialogs().AnswerButton(DialogButton::Ok);
        Window()->Ctl<QAbstractButton>("btn_read_back_eq")->click();
        QCOMPARE(session->Dialogs().MessageTexts(), QStringList{"Command Fail!"});
    }

    void sendRefusesBeforeCalculate() {
        session->Dialogs().AnswerButton(DialogButton::Ok);
        Window()->Ctl<QAbstractButton>("btn_lead_angle_send")->click();
        QCOMPARE(session->Dialogs().MessageTexts(), QStringList{"Press [Calculate] First!"});
    }

    // A refused Calculate leaves every result of the last good one as it was; only the red mark tells
    // which value failed, and it keeps Send from sending the old results. Here the start speed is out of
    // its combo's range (the combo has no items).
    void refusedCalculateChangesNoEdit() {
        Window()->SheetControl->setTabVisible(TiStart::kSheetMotion, true);
        Window()->SheetControl->setCurrentIndex(TiStart::kSheetMotion);
        // A computed speed curve, in either curve mode.
        Tuning().grid_speed_params->SetCell(1, 1, "16");
        Tuning().AsicPoints[0] = 16;
        ControlState& pole = FixedControl("cb_vDefaultMotorPoleNum");
        pole.SetItems({"4"});
        pole.Select(0);
        const char* const results[] = {"edit_aAutoLeadAngleStartSpeed", "edit_aAutoLeadAngleStartAngle",
                                       "edit_aAutoLeadAngleSpeedInterval", "edit_aLeadAnglePolarity",
                                       "edit_aAutoLeadAngleChangeMode"};
        QStringList before;
        for (const char* name : results) {
            Window()->Ctl<QLineEdit>(name)->setText(QString("%1.5").arg(before.size() + 1));
            before << Window()->Ctl<QLineEdit>(name)->text();
        }
        for (const auto& [name, text] :
             {std::pair{"edit_lead_angle_max_speed", "3000"}, std::pair{"edit_lead_angle_max_angle", "20"},
              std::pair{"edit_lead_angle_min_speed", "600"}, std::pair{"edit_lead_angle_min_angle", "5"}})
            Window()->Ctl<QLineEdit>(name)->setText(text);
        session->Dialogs().AnswerButton(DialogButton::Ok);
        Window()->Ctl<QAbstractButton>("btn_lead_angle_calculate")->click();
        QCOMPARE(
            session->Dialogs().MessageTexts(),
            QStringList{"Lead Angle Start Speed Not Correct!\nCalculate Value(0) Large Than Max Value(-1)!"});
        QStringList after;
        for (const char* name : results)
            after << Window()->Ctl<QLineEdit>(name)->text();
        QCOMPARE(after, before);
        QCOMPARE(Window()->Ctl<QLineEdit>("edit_aAutoLeadAngleStartSpeed")->palette().color(QPalette::Text),
                 QColor(Qt::red));
        // Send refuses the old results while the mark stands.
        session->Dialogs().AnswerButton(DialogButton::Ok);
        Window()->Ctl<QAbstractButton>("btn_lead_angle_send")->click();
        QCOMPARE(session->Dialogs().MessageTexts().size(), 2);
    }

    // The five results are read-outs of Calculate: nothing typed, deleted, cut or pasted changes one, so
    // Send writes what Calculate showed.
    void resultEditsKeepTheirTextWhateverIsTyped_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::newRow("start speed") << "edit_aAutoLeadAngleStartSpeed"
                                     << "12.34567";
        QTest::newRow("speed interval") << "edit_aAutoLeadAngleSpeedInterval"
                                        << "300";
        QTest::newRow("start angle") << "edit_aAutoLeadAngleStartAngle"
                                     << "-20-";
        QTest::newRow("polarity") << "edit_aLeadAnglePolarity"
                                  << "21";
        QTest::newRow("change mode") << "edit_aAutoLeadAngleChangeMode"
                                     << "x0";
    }

    void resultEditsKeepTheirTextWhateverIsTyped() {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QLineEdit* field = Window()->Ctl<QLineEdit>(edit);
        field->setVisible(true);
        field->setEnabled(true);
        field->setText("1");
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
        QApplication::clipboard()->setText("7");
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text(), QString("1"));
        QVERIFY(session->Dialogs().calls.empty());
    }

    // They look like read-outs and the Tab key passes them by: grey, bold, and from the combo of the same
    // field the focus moves on to another control.
    void resultEditsLookLikeReadOutsAndTabPassesThem() {
        for (const char* field :
             {"aAutoLeadAngleStartSpeed", "aAutoLeadAngleStartAngle", "aAutoLeadAngleSpeedInterval",
              "aLeadAnglePolarity", "aAutoLeadAngleChangeMode"}) {
            QLineEdit* edit = Window()->Ctl<QLineEdit>(QString("edit_") + field);
            QComboBox* combo = Window()->Ctl<QComboBox>(QString("cb_") + field);
            QVERIFY2(edit->font().bold(), field);
            QCOMPARE(edit->palette().color(QPalette::Base), edit->palette().color(QPalette::Button));
            for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo)}) {
                w->setVisible(true);
                w->setEnabled(true);
            }
            combo->setFocus();
            QCOMPARE(Window()->focusWidget(), combo);
            QTest::keyClick(combo, Qt::Key_Tab);
            QVERIFY2(Window()->focusWidget() != combo, field);
            QVERIFY2(Window()->focusWidget() != edit, field);
        }
    }

    // Leaving an angle edit checks whatever it holds, also a text its validator would not take as typed;
    // a box or menu taking the focus for a moment is no leaving.
    void angleWithInnerMinusIsEmptiedOnLeaving() {
        Window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Window()));
        QLineEdit* edit = Window()->Ctl<QLineEdit>("edit_lead_angle_max_angle");
        QLineEdit* next = Window()->Ctl<QLineEdit>("edit_lead_angle_min_speed");
        edit->setText("5-");
        edit->setFocus(Qt::MouseFocusReason);
        QVERIFY(edit->hasFocus());
        QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(edit, &away);
        QCOMPARE(session->Dialogs().calls.size(), 0);
        session->Dialogs().AnswerButton(DialogButton::Ok);
        QTest::mouseClick(next, Qt::LeftButton);
        QVERIFY(next->hasFocus());
        QVERIFY(edit->text().isEmpty());
        QCOMPARE(session->Dialogs().MessageTexts(), QStringList{"Lead Angle Incorrect!"});
        QCOMPARE(session->Dialogs().calls[0].icon, DialogIcon::Stop);
        edit->setText("-5");
        edit->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(edit, Qt::Key_Tab);
        QVERIFY(!edit->hasFocus());
        QCOMPARE(edit->text(), QString("-5"));
        QCOMPARE(session->Dialogs().calls.size(), 1);
    }

    void dutyModeOfferedOnlyWithPwmSupport_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("shown");
        QTest::newRow("PWM_SUPPORT=0") << "PWM_SUPPORT=0" << false;
        QTest::newRow("PWM_SUPPORT=1") << "PWM_SUPPORT=1" << true;
        QTest::newRow("no key") << "" << false;
    }
    void dutyModeOfferedOnlyWithPwmSupport() {
        QFETCH(QString, line);
        QFETCH(bool, shown);
        QStringList ini = LoadIniText(Config().IniFilePath);
        ini.replaceInStrings(QRegularExpression("^PWM_SUPPORT=.*$"), line);
        SaveIniText(Config().IniFilePath, ini);
        auto* dutyMode = Window()->Ctl<QAbstractButton>("btn_duty_mode");
        dutyMode->setVisible(!shown);
        ReadIniSettings(Config().IniFilePath);
        QCOMPARE(!dutyMode->isHidden(), shown);
    }

    void failedComboWriteReturnsToReference() {
        ControlState& combo = FixedControl("cb_aAutoLeadAngleStartSpeed");
        combo.SetItems({"0", "1", "2", "3"});
        combo.Select(1);
        TouchFixedControl("cb_aAutoLeadAngleStartSpeed");
        Definitions().MotionComboPrevIndex[4] = 1;
        session->Emulator().Faults().FailWhere(FamilyOnly(CommandFamily::RegWrite8));
        session->Dialogs().AnswerButton(DialogButton::Ok);
        MotionComboChange(MotionPage(), 4, 3);
        QCOMPARE(Window()->Ctl<QComboBox>("cb_aAutoLeadAngleStartSpeed")->currentIndex(), 1);
        QCOMPARE(session->Dialogs().calls.size(), 1);
        QCOMPARE(session->Dialogs().calls[0].icon, DialogIcon::Stop);
    }

    void displayEditsHandTheFocusToTheMonitorGroup_data() {
        QTest::addColumn<QString>("edit");
        for (const char* name : {"edit_aEQMonitorValue", "edit_current_target_speed", "edit_error_ratio"})
            QTest::newRow(name) << name;
    }
    void displayEditsHandTheFocusToTheMonitorGroup() {
        QFETCH(QString, edit);
        Window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Window()));
        auto* display = Window()->Ctl<QLineEdit>(edit);
        auto* group = Window()->Ctl<QWidget>("gb_monitor");
        QVERIFY(display->isVisible());
        // The group hands the focus on to its first control that takes it, never back to a display edit.
        const auto inGroup = [group] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == group || group->isAncestorOf(focus));
        };
        DutyEdit()->setFocus();
        QTest::mouseClick(display, Qt::LeftButton);
        QVERIFY(!display->hasFocus());
        QVERIFY(inGroup());
        // Reached by the keyboard, it hands the focus on all the same.
        DutyEdit()->setFocus();
        display->setFocus(Qt::TabFocusReason);
        QVERIFY(!display->hasFocus());
        QVERIFY(inGroup());
    }
};

QTEST_MAIN(MotionPageTest)
#include "tst_motion_page.moc"
