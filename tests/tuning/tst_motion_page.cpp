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

    void EnterDuty(const QString& text) {
        DutyEdit()->setText(text);
        QTest::keyClick(DutyEdit(), Qt::Key_Return);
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

    void decimalDutyMovesTrackbarThenSendsInFull() {
        QSignalBlocker quiet(Trackbar());
        Trackbar()->setValue(0);
        quiet.unblock();
        const uint64_t mark = session->Mark();
        EnterDuty("37.5");
        QCOMPARE(Trackbar()->value(), 37);
        QCOMPARE(DutyEdit()->text(), QString("37"));
        // trunc(1023 * 0.37) = 378, then trunc(1023 * 0.375) = 383.
        QCOMPARE(DutyWrites(mark), (QList<int>{378, 383}));
        QCOMPARE(session->Dialogs().calls.size(), 0);
    }

    // 150 typed with the track bar at 30: the bar first moves to its maximum, which sends 100 %, then edit
    // and bar fall back to 50, which sends 50 %, and the error box follows.
    void dutyAbove100MovesTrackbarToMaximumThenFifty() {
        QSignalBlocker quiet(Trackbar());
        Trackbar()->setValue(30);
        quiet.unblock();
        session->Dialogs().AnswerButton(DialogButton::Ok);
        // The edit takes no more than 100 as typed; the handler's own refusal still guards a text put there
        // another way.
        DutyEdit()->clear();
        QTest::keyClicks(DutyEdit(), "150");
        QCOMPARE(DutyEdit()->text(), QString("15"));
        DutyEdit()->setText("150");
        const uint64_t mark = session->Mark();
        QTest::keyClick(DutyEdit(), Qt::Key_Return);
        QCOMPARE(Trackbar()->value(), 50);
        QCOMPARE(DutyEdit()->text(), QString("50"));
        // Each duty is a read-modify-write of the 16-bit duty register at 0x12: trunc(1023 * 1.0) = 1023
        // (0x3FF), then trunc(1023 * 0.5) = 511 (0x1FF).
        const std::vector<CommandRecord> sent = session->Since(mark);
        QCOMPARE(sent.size(), size_t(4));
        const std::array<uint8_t, 12> read{0xF7, 0x02, 0x00, 0x80, 0x08, 0x00,
                                           0x12, 0x00, 0x00, 0x04, 0x00, 0x00};
        const std::array<uint8_t, 12> write{0xF7, 0x03, 0x00, 0x80, 0x08, 0x00,
                                            0x12, 0x00, 0x00, 0x04, 0x00, 0x00};
        QCOMPARE(sent[0].cdb, read);
        QCOMPARE(sent[1].cdb, write);
        QCOMPARE(uint8_t(sent[1].out[0]), uint8_t(0xFF));
        QCOMPARE(uint8_t(sent[1].out[1]) & 0x03, 0x03);
        QCOMPARE(sent[2].cdb, read);
        QCOMPARE(sent[3].cdb, write);
        QCOMPARE(uint8_t(sent[3].out[0]), uint8_t(0xFF));
        QCOMPARE(uint8_t(sent[3].out[1]) & 0x03, 0x01);
        QCOMPARE(DutyWrites(mark), (QList<int>{1023, 511}));
        QCOMPARE(session->Dialogs().MessageTexts(), QStringList{"Input Format Is Invalid!(0.0~100.0)"});
        QCOMPARE(session->Dialogs().calls[0].icon, DialogIcon::Error);
    }

    // A track bar already at its maximum does not move, so only the fallback is sent.
    void dutyAbove100WithTrackbarAtMaximumSendsFiftyOnly() {
        QSignalBlocker quiet(Trackbar());
        Trackbar()->setValue(100);
        quiet.unblock();
        session->Dialogs().AnswerButton(DialogButton::Ok);
        DutyEdit()->setText("100.5");
        const uint64_t mark = session->Mark();
        QTest::keyClick(DutyEdit(), Qt::Key_Return);
        QCOMPARE(DutyWrites(mark), (QList<int>{511}));
        QCOMPARE(Trackbar()->value(), 50);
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

    void twoDotsResetToFifty() {
        session->Dialogs().AnswerButton(DialogButton::Ok);
        EnterDuty("1.2.3");
        QCOMPARE(Trackbar()->value(), 50);
        QCOMPARE(DutyEdit()->text(), QString("50"));
        QCOMPARE(session->Dialogs().MessageTexts(), QStringList{"Only Accept 1 Dot."});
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

        session->Emulator().Faults().FailNth(1);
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

    void angleWithInnerMinusIsEmptied() {
        QLineEdit* edit = Window()->Ctl<QLineEdit>("edit_lead_angle_max_angle");
        session->Dialogs().AnswerButton(DialogButton::Ok);
        edit->setText("5-");
        edit_lead_angle_angleExit(MotionPage().edit_lead_angle_max_angle);
        QVERIFY(edit->text().isEmpty());
        QCOMPARE(session->Dialogs().MessageTexts(), QStringList{"Lead Angle Incorrect!"});
        edit->setText("-5");
        edit_lead_angle_angleExit(MotionPage().edit_lead_angle_max_angle);
        QCOMPARE(edit->text(), QString("-5"));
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
