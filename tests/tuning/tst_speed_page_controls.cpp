/*
 * Drives the controls of the Speed Curve page in the main window form and checks the widgets, the
 * register traffic and the dialogs that result. Most tests open a GuiSession, set elements and
 * combo states through helpers such as SetModes and SelectCombo, then call a handler directly and
 * read the widgets back by name. The feedback-mode tests instead read the IC info first, because
 * the mode change reloads the definitions which that step brought in. Forms, elements and
 * definitions are global state, so each test opens its session before it touches them.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "base/device_operation.h"
#include "base/trans_form.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "demo_elements.h"
#include "identification_fixture.h"
#include "parameters/parameters_state.h"
#include "session_gui.h"
#include "sync_test_util.h"
#include "tuning/feedback_mode_ui.h"
#include "tuning/speed_curve_controls_ui.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <optional>

Q_DECLARE_METATYPE(Persona)

namespace {
QWidget* W(const QString& name) {
    return Forms().iStart->FindCtl<QWidget>(name);
}

QLineEdit* Edit(const QString& name) {
    return Forms().iStart->FindCtl<QLineEdit>(name);
}

// Uses isHidden and not isVisible: isVisible is also false while the window or the tab page around
// the label is not showing, whereas isHidden tells the label's own state. A label that does not
// exist counts as a row not shown.
bool RowShown(int n) {
    QWidget* label = W(QString("lbl_point%1_name").arg(n));
    return label && !label->isHidden();
}

// Sets the control's state, not the user's action: a test that wants the reaction to a new choice
// calls the change handler itself afterwards.
void SelectCombo(const char* name, const QStringList& items, int index) {
    ControlState& combo = FixedControl(name);
    combo.SetItems(items);
    combo.Select(index);
}

// feedback is the combo index, 0 for open loop and 1 for closed loop. The two elements hold the
// codes of these modes, here the same numbers, so index and code agree.
void SetModes(float method, float slopes, int feedback) {
    Element("vSpeedCurveMethod").value = method;
    Element("vSupportSpeedSlopeNumber").value = slopes;
    Element("cOpenLoopSpeedControl").value = 0;
    Element("cCloseLoopSpeedControl").value = 1;
    SelectCombo("cb_cOpenLoopSpeedControl", {"Open Loop", "Close Loop"}, feedback);
}

// The user's pick in a combo box: its activated signal, as a click would send it.
void Pick(const char* name, int index) {
    // setCurrentIndex does not emit activated, so the signal is sent by hand below. A QVERIFY that
    // fails in here leaves only this helper, and the calling test runs on.
    auto* combo = Forms().iStart->Ctl<QComboBox>(name);
    QVERIFY(combo);
    QVERIFY(index < combo->count());
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Reads the IC info with a click as the user would, then opens the speed page. The recorded dialog
// calls are cleared in between, so a later look at the messages sees only those of the step under
// test. The result tells whether the speed tab is available; callers stop if it is not.
bool OpenAndReadIcInfo(IdentificationWindowFixture& fixture) {
    fixture.dialogs->AllowUnscriptedMessages(true);
    Forms().iStart->Ctl<QAbstractButton>("btn_read_ic_info")->click();
    fixture.dialogs->calls.clear();
    Forms().iStart->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    return Forms().iStart->SheetControl->isTabVisible(TiStart::kSheetSpeed);
}

// Everything the feedback-mode change takes while it runs is given back.
void VerifyStatesGivenBack() {
    // Checks both sides of the change: the window must accept input and repaint again, and the
    // busy flag, the job mask and the reload flag must be back at zero.
    TiStart* window = Forms().iStart;
    QVERIFY(window->SheetControl->isEnabled());
    QVERIFY(window->updatesEnabled());
    QVERIFY(!TransPopup()->isVisible());
    QCOMPARE(Tuning().FeedbackModeBusy, uint8_t(0));
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    QCOMPARE(Definitions().FeedbackModeReload, uint8_t(0));
}
} // namespace

class SpeedPageControlsTest : public QObject {
    Q_OBJECT

private slots:
    void plusAndMinusFollowTheSupportedSlopes_data();
    void plusAndMinusFollowTheSupportedSlopes();
    void keyFilters_data();
    void keyFilters();
    void editsShowNoContextMenu();
    void zeroDutyModeEnablesTheOutputEdit_data();
    void zeroDutyModeEnablesTheOutputEdit();
    void zeroDutyOutputDefaultFollowsTheEditDuringAnOperation_data();
    void zeroDutyOutputDefaultFollowsTheEditDuringAnOperation();
    void zeroDutyOutputExit_data();
    void zeroDutyOutputExit();
    void curveModeWritesItsFieldAndLaysOutTheRows();
    void feedbackModeReloadsTheModeDefinitions();
    void feedbackModeOnLiteWritesNothingAfterAFailedRead();
    void feedbackModeReloadKeepsTheBurnTable();
};

// A curve of n slopes has n + 1 points, so the expected rows are slopes + 1. Three clicks from the
// initial two rows reach five, the most that four slopes allow; with fewer slopes the surplus
// clicks must add nothing.
void SpeedPageControlsTest::plusAndMinusFollowTheSupportedSlopes_data() {
    QTest::addColumn<float>("slopes");
    QTest::addColumn<int>("rowsAfterPlus"); // shown rows after three "+" clicks
    QTest::addColumn<bool>("buttonsShown");
    QTest::newRow("one slope") << 1.0f << 2 << false;
    QTest::newRow("two slopes") << 2.0f << 3 << true;
    QTest::newRow("three slopes") << 3.0f << 4 << true;
    QTest::newRow("four slopes") << 4.0f << 5 << true;
}

void SpeedPageControlsTest::plusAndMinusFollowTheSupportedSlopes() {
    QFETCH(float, slopes);
    QFETCH(int, rowsAfterPlus);
    QFETCH(bool, buttonsShown);
    GuiSession session(DemoHomeElements());
    SetModes(2, slopes, 1);
    // The edits are unlocked and the buttons updated by hand here, since SetModes only changes
    // values and does not run the page's own handlers.
    UnlockSpeedPointEdits();
    UpdateSpeedPointButtons();
    QVERIFY(!RowShown(3));
    QCOMPARE(!W("btn_rpm_add")->isHidden(), buttonsShown);
    QCOMPARE(!W("btn_rpm_sub")->isHidden(), buttonsShown);
    // Two points are the minimum of a curve, so "-" starts disabled.
    QVERIFY(!W("btn_rpm_sub")->isEnabled());

    // Row 2 is filled before the clicks because a new row copies its values from its neighbour.
    Edit("edit_point2_val0")->setText("2500");
    Edit("edit_point2_val1")->setText("100");
    for (int i = 0; i < 3; ++i)
        btn_rpm_addClick();
    int shown = 0;
    // Counts over all nine labels, not just the expected ones, so a row that appears too far down
    // is noticed too.
    for (int n = 1; n <= 9; ++n)
        shown += RowShown(n) ? 1 : 0;
    QCOMPARE(shown, rowsAfterPlus);
    if (rowsAfterPlus == 2)
        return;
    // A new row starts with the values of the row below it.
    QCOMPARE(Edit("edit_point3_val0")->text(), QString("2500"));
    QCOMPARE(Edit("edit_point3_val1")->text(), QString("100"));
    QCOMPARE(W("btn_rpm_sub")->isEnabled(), true);
    // "+" is expected to go grey only at five rows. With two slopes it stays enabled at three
    // rows, although further clicks add none.
    QCOMPARE(W("btn_rpm_add")->isEnabled(), rowsAfterPlus < 5);

    // The target speed edit is shown by hand first. Otherwise it could already be hidden, and the
    // check that "-" hides it together with its row would prove nothing.
    W("edit_target_rpm" + QString::number(rowsAfterPlus))->show();
    btn_rpm_subClick();
    QVERIFY(!RowShown(rowsAfterPlus));
    QVERIFY(W("edit_target_rpm" + QString::number(rowsAfterPlus))->isHidden());
    QVERIFY(W("lbl_point" + QString::number(rowsAfterPlus) + "_target_rpm")->isHidden());
    QVERIFY(W("btn_rpm_add")->isEnabled());
}

// Which characters pass depends on the field and the loop mode. A closed-loop speed takes digits
// only, so "12.5x-" becomes "125"; a duty also takes the decimal point and becomes "12.5".
void SpeedPageControlsTest::keyFilters_data() {
    QTest::addColumn<int>("feedback");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("closed-loop speed: digits only") << 1 << "edit_point1_val0"
                                                    << "12.5x-"
                                                    << "125";
    QTest::newRow("closed-loop input duty") << 1 << "edit_point1_val1"
                                            << "12.5x-"
                                            << "12.5";
    QTest::newRow("open-loop output duty") << 0 << "edit_point1_val0"
                                           << "12.5x-"
                                           << "12.5";
    QTest::newRow("row 9 follows row 5") << 1 << "edit_point9_val0"
                                         << "7.5"
                                         << "75";
    QTest::newRow("LD") << 1 << "edit_aLowSpeedDutyIndex"
                        << "2a0.5"
                        << "20.5";
    QTest::newRow("zero-duty output") << 1 << "edit_aZeroDutyOutputValue"
                                      << "1e0"
                                      << "10";
}

void SpeedPageControlsTest::keyFilters() {
    QFETCH(int, feedback);
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    GuiSession session(DemoHomeElements());
    SetModes(1, 4, feedback);
    QLineEdit* target = Edit(edit);
    QVERIFY(target);
    // Emptied first, so that the result consists of the typed keys alone.
    target->clear();
    QTest::keyClicks(target, typed);
    QCOMPARE(target->text(), kept);
    // Backspace also arrives as a key press, so a filter that passed nothing but digits and points
    // would swallow it. Here "125" has to become "12".
    QTest::keyClick(target, Qt::Key_Backspace);
    QCOMPARE(target->text(), kept.chopped(1));
}

void SpeedPageControlsTest::editsShowNoContextMenu() {
    GuiSession session(DemoHomeElements());
    // The standard menu of a line edit offers Paste, which inserts text without the single key
    // presses that keyFilters covers.
    QStringList names = {"edit_aLowSpeedDutyIndex", "edit_aLowSpeedOffDutyIndex", "edit_aHighSpeedDutyIndex",
                         "edit_g_input_pwm_duty", "tntedit_g_save_log"};
    for (int n = 1; n <= 9; ++n)
        names << QString("edit_point%1_val0").arg(n) << QString("edit_point%1_val1").arg(n);
    for (int n = 1; n <= 5; ++n)
        names << QString("edit_target_rpm%1").arg(n);
    for (const QString& name : names) {
        QWidget* edit = W(name);
        QVERIFY2(edit, qPrintable(name));
        QVERIFY2(edit->contextMenuPolicy() == Qt::NoContextMenu, qPrintable(name));
    }
}

// In the first three rows the state before is the opposite of the one expected, so a handler that
// does nothing fails them. In the last row it must do exactly that: method 1 leaves the edit
// alone.
void SpeedPageControlsTest::zeroDutyModeEnablesTheOutputEdit_data() {
    QTest::addColumn<float>("method");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("enabledBefore");
    QTest::addColumn<bool>("enabledAfter");
    QTest::newRow("method 2, Max") << 2.0f << "Max Output" << false << true;
    QTest::newRow("method 2, other") << 2.0f << "Zero Output" << true << false;
    QTest::newRow("method 3, Max") << 3.0f << "Max Output" << false << true;
    QTest::newRow("method 1 leaves it") << 1.0f << "Zero Output" << true << true;
}

void SpeedPageControlsTest::zeroDutyModeEnablesTheOutputEdit() {
    QFETCH(float, method);
    QFETCH(QString, mode);
    QFETCH(bool, enabledBefore);
    QFETCH(bool, enabledAfter);
    GuiSession session(DemoHomeElements());
    Element("vSpeedCurveMethod").value = method;
    // The list has a single entry, so both modes sit at index 0 and only the text can tell them
    // apart.
    SelectCombo("cb_aZeroDutyMode", {mode}, 0);
    W("edit_aZeroDutyOutputValue")->setEnabled(enabledBefore);
    cb_aZeroDutyModeChange();
    QCOMPARE(W("edit_aZeroDutyOutputValue")->isEnabled(), enabledAfter);
}

// Read IC Info builds the NORMAL default hooks while its operation has the pages disabled: the zero-duty
// output default is written when the edit itself is enabled, as outside an operation.
void SpeedPageControlsTest::zeroDutyOutputDefaultFollowsTheEditDuringAnOperation_data() {
    QTest::addColumn<bool>("editEnabled");
    QTest::addColumn<bool>("operation");
    QTest::newRow("enabled, idle") << true << false;
    QTest::newRow("enabled, operation running") << true << true;
    QTest::newRow("disabled, idle") << false << false;
    QTest::newRow("disabled, operation running") << false << true;
}

void SpeedPageControlsTest::zeroDutyOutputDefaultFollowsTheEditDuringAnOperation() {
    QFETCH(bool, editEnabled);
    QFETCH(bool, operation);
    GuiSession session(DemoHomeElements());
    QWidget* edit = W("edit_aZeroDutyOutputValue");
    QVERIFY(edit);
    edit->setEnabled(editEnabled);
    // Optional, so that the operation starts only in the rows that ask for it and can be ended
    // before the last check. It is declared after the session and therefore destroyed before it,
    // also when a check returns early.
    std::optional<DeviceOperation> running;
    if (operation) {
        running.emplace();
        QVERIFY(!Forms().iStart->SheetControl->isEnabled()); // the pages are locked, the edit reads disabled
        // Qt reports a child as disabled while its parent is disabled, whatever the child's own
        // setting. That is why isEnabled alone cannot answer the question the hook has to answer.
        QVERIFY(!edit->isEnabled());
    }
    // The hook must give the edit's own setting, with or without a running operation.
    QCOMPARE(SpeedPageDefaultsHooks().zeroDutyOutputEditEnabled, editEnabled);
    running.reset();
    // Ending the operation unlocks the pages but must not enable an edit that was disabled by
    // itself.
    QCOMPARE(edit->isEnabled(), editEnabled);
}

// A row where both texts are equal means the input is accepted. Rejected input is replaced by "0",
// so a rejected row must not use "0" as its own text. 100 is the upper limit and still passes;
// 100.5 does not.
void SpeedPageControlsTest::zeroDutyOutputExit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    QTest::newRow("100 passes") << "100"
                                << "100";
    QTest::newRow("12.5 passes") << "12.5"
                                 << "12.5";
    QTest::newRow("above 100") << "100.5"
                               << "0";
    QTest::newRow("two dots") << "1.2.3"
                              << "0";
    QTest::newRow("empty") << ""
                           << "0";
    QTest::newRow("no number") << "abc"
                               << "0";
}

void SpeedPageControlsTest::zeroDutyOutputExit() {
    QFETCH(QString, text);
    QFETCH(QString, after);
    GuiSession session(DemoHomeElements());
    Edit("edit_aZeroDutyOutputValue")->setText(text);
    // An answer is scripted only when a message is due; the comparison at the end then expects
    // exactly one message, or none for accepted input.
    if (after != text)
        session.Dialogs().AnswerButton(DialogButton::Ok);
    edit_aZeroDutyOutputValueExit();
    QCOMPARE(Edit("edit_aZeroDutyOutputValue")->text(), after);
    const QStringList expected =
        after == text ? QStringList{} : QStringList{"Zero Duty Output Value Incorrect!"};
    QCOMPARE(session.Dialogs().MessageTexts(), expected);
}

void SpeedPageControlsTest::curveModeWritesItsFieldAndLaysOutTheRows() {
    SessionOptions options = DemoHomeElements();
    // A connected session is needed here, because the test reads the register write out of the
    // recorded commands.
    options.connect = true;
    GuiSession session(options);
    SetModes(3, 4, 0);
    SetElement("aSpeedCurveMode", 0x6E, 1, 1, 1);
    SelectCombo("cb_speed_curve_mode", {"Intpol", "Slope"}, 0);

    uint64_t mark = session.Mark();
    cb_speed_curve_modeChange();
    std::vector<CommandRecord> sent = session.Since(mark);
    // Exactly one 8-bit write, to the mode's own register: laying out the rows must not send
    // anything else of that kind.
    QCOMPARE(OffsetsOf(sent, CommandFamily::RegWrite8), QList<int>{0x6E});
    // The eight-zone layout: nine rows, fixed input duties, default outputs; no "+" or "-".
    const QStringList duties = {"0", "12.4", "24.9", "37.4", "50", "62.5", "75", "87.5", "100"};
    const QStringList outputs = {"10", "20", "40", "42", "50", "55", "70", "55", "100"};
    for (int n = 1; n <= 9; ++n) {
        QVERIFY(RowShown(n));
        QCOMPARE(Edit(QString("edit_point%1_val1").arg(n))->text(), duties[n - 1]);
        QVERIFY(Edit(QString("edit_point%1_val1").arg(n))->isReadOnly());
        QCOMPARE(Edit(QString("edit_point%1_val0").arg(n))->text(), outputs[n - 1]);
    }
    QVERIFY(!W("btn_rpm_add")->isEnabled());
    QVERIFY(!W("btn_rpm_sub")->isEnabled());
    // A fixed duty has the button colour; a disabled one keeps its style's disabled background.
    const QPalette plain = QApplication::palette(Edit("edit_point1_val1"));
    // Reads the edit's background for one colour group. The groups are compared separately because
    // a palette colour set without naming a group would also replace the disabled one.
    const auto background = [](const QLineEdit* edit, QPalette::ColorGroup group) {
        return edit->palette().color(group, QPalette::Base);
    };
    for (int n = 1; n <= 9; ++n) {
        const QLineEdit* duty = Edit(QString("edit_point%1_val1").arg(n));
        QCOMPARE(background(duty, QPalette::Active), plain.color(QPalette::Active, QPalette::Button));
        QCOMPARE(background(duty, QPalette::Inactive), plain.color(QPalette::Inactive, QPalette::Button));
        QCOMPARE(background(duty, QPalette::Disabled), plain.color(QPalette::Disabled, QPalette::Base));
    }

    // Back to the sloped curve: two editable rows and the open-loop default points; the field gets 1.
    FixedControl("cb_speed_curve_mode").Select(1);
    // A fresh mark, so the first mode change is not counted again.
    mark = session.Mark();
    cb_speed_curve_modeChange();
    sent = session.Since(mark);
    QCOMPARE(OffsetsOf(sent, CommandFamily::RegWrite8), QList<int>{0x6E});
    // The mode field is bit 1 of the register, hence the mask 0x02. Only this bit is compared, as
    // the byte may carry other fields.
    QCOMPARE(uint8_t(sent.back().out.at(0)) & 0x02, 0x02);
    QVERIFY(!RowShown(3));
    QVERIFY(!Edit("edit_point1_val1")->isReadOnly());
    // The button colour has to go away again once the duty is editable.
    QCOMPARE(background(Edit("edit_point1_val1"), QPalette::Active),
             plain.color(QPalette::Active, QPalette::Base));
    QCOMPARE(background(Edit("edit_point1_val1"), QPalette::Disabled),
             plain.color(QPalette::Disabled, QPalette::Base));
    QCOMPARE(Edit("edit_point1_val0")->text(), QString("10"));
    QCOMPARE(Edit("edit_point2_val0")->text(), QString("100"));
    QCOMPARE(Edit("edit_point2_val1")->text(), QString("100"));
}

void SpeedPageControlsTest::feedbackModeReloadsTheModeDefinitions() {
    IdentificationWindowFixture fixture(Persona::Full);
    QVERIFY(OpenAndReadIcInfo(fixture));
    TiStart* window = Forms().iStart;
    QCOMPARE(FixedControl("cb_cOpenLoopSpeedControl").ItemIndex, 0);

    const uint64_t mark = fixture.Mark();
    // The prompt text outlives the popup. Clearing it first makes sure that the text found
    // afterwards comes from this change.
    Base().TransPromptText.clear();
    Pick("cb_cOpenLoopSpeedControl", 1);
    // On the Speed Curve page the change ran under the "In Process" popup, which is gone again.
    QCOMPARE(Base().TransPromptText, QString("Feedback Mode Change"));
    VerifyStatesGivenBack();
    QCOMPARE(Definitions().vle_cond_pool.Value("tOpenLoopMode"), QString("1"));
    // The closed-loop case of the DEF: Kp sits at 0x71 now and gets its closed-loop default 8.
    const std::vector<CommandRecord> sent = fixture.Since(mark);
    bool kpWritten = false;
    // Searches the writes instead of expecting one position, since the reload sends others too.
    // Only the low four bits are compared with 8, so the upper half of the register may hold
    // anything.
    for (const CommandRecord& r : sent)
        kpWritten = kpWritten || (r.family == CommandFamily::RegWrite8 && r.cdb[6] == 0x71 &&
                                  !r.out.isEmpty() && (uint8_t(r.out.at(0)) & 0x0F) == 8);
    QVERIFY(kpWritten);
    QCOMPARE(Element("aMotorSpeedModeControl").value, 1.0f);
    QCOMPARE(Tuning().SpeedChart.left.title, QString("Speed(RPM)"));
    QCOMPARE(W("lbl_point1_name")->property("text").toString(), QString("Set Point1 RPM & InputDuty:"));
    // The second value of a point is its input duty, in percent in either mode.
    QCOMPARE(W("lbl_point1_unit0")->property("text").toString(), QString("RPM  &"));
    for (int n = 1; n <= 9; ++n)
        QCOMPARE(W(QString("lbl_point%1_unit1").arg(n))->property("text").toString(), QString("%"));
    QCOMPARE(Edit("edit_point1_val0")->text(), QString("500"));
    QCOMPARE(Edit("edit_point2_val0")->text(), QString("2500"));
    QVERIFY(!W("btn_close_2_open")->isHidden());
    QVERIFY(W("btn_curve_fitting")->isHidden());
    // The list was cleared after the IC info was read, so this covers the mode change alone: it
    // has to pass without a message.
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{});

    // Back to open loop: the page's layout shows the curve fitting again.
    Pick("cb_cOpenLoopSpeedControl", 0);
    VerifyStatesGivenBack();
    QCOMPARE(Definitions().vle_cond_pool.Value("tOpenLoopMode"), QString("0"));
    QCOMPARE(W("lbl_point1_name")->property("text").toString(), QString("Set Point1 Duty & InputDuty:"));
    QCOMPARE(W("lbl_point1_unit0")->property("text").toString(), QString("%  &"));
    for (int n = 1; n <= 9; ++n)
        QCOMPARE(W(QString("lbl_point%1_unit1").arg(n))->property("text").toString(), QString("%"));
    QVERIFY(W("btn_close_2_open")->isHidden());
    QVERIFY(!W("btn_curve_fitting")->isHidden());
    QVERIFY(window->SheetControl->isEnabled());
}

void SpeedPageControlsTest::feedbackModeOnLiteWritesNothingAfterAFailedRead() {
    IdentificationWindowFixture fixture(Persona::Lite);
    QVERIFY(OpenAndReadIcInfo(fixture));
    // Set only after the IC info has been read, so that step still works and just the reads of the
    // mode change fail.
    fixture.emulator->Faults().FailWhere(FamilyOnly(CommandFamily::BufRead));
    fixture.dialogs->AllowUnscriptedMessages(true);
    const uint64_t mark = fixture.Mark();
    Pick("cb_cOpenLoopSpeedControl", 1);
    VerifyStatesGivenBack();
    const std::vector<CommandRecord> sent = fixture.Since(mark);
    // Shows that the change really tried to read the buffer. Without this, the absence of writes
    // below could also mean that nothing had run.
    QVERIFY(CountOf(sent, CommandFamily::BufRead) >= 2);
    // A zeroed image never goes back to the chip.
    QCOMPARE(CountOf(sent, CommandFamily::BufWrite), 0);
    QCOMPARE(
        fixture.dialogs->MessageTexts().count("Write Parameters FAIL!\nThe chip's buffer holds only part of "
                                              "the new speed curve. Press Wr Param To Buffer again."),
        1);
}

// The mode change empties the definitions and loads them again: the OTP page's grid still names the
// model's addresses afterwards, row for row.
void SpeedPageControlsTest::feedbackModeReloadKeepsTheBurnTable() {
    IdentificationWindowFixture fixture(Persona::Full);
    QVERIFY(OpenAndReadIcInfo(fixture));
    // Held by reference across the reload, so the second look sees the current content of the same
    // grid.
    const StringGridModel& grid = *Parameters().otp_grid;
    // Copies column 0 on each call, which lets the state before the change be compared with the
    // state after it.
    const auto specs = [&grid] {
        QStringList column;
        for (int row = 0; row < grid.RowCount(); ++row)
            column << grid.Cell(0, row);
        return column;
    };
    const QStringList before = specs();
    // One row stands above the 48 addresses and five below, which is why the address part starts
    // at index 1.
    QCOMPARE(before.size(), 48 + 6);
    QCOMPARE(before.mid(1, 48), Definitions().BurnTable);

    Pick("cb_cOpenLoopSpeedControl", 1);
    VerifyStatesGivenBack();
    QCOMPARE(Definitions().vle_cond_pool.Value("tOpenLoopMode"), QString("1"));
    QCOMPARE(specs(), before);
    // Compared with the copy taken before the change. Comparing the table only with the grid would
    // also pass if both had changed in the same way.
    QCOMPARE(Definitions().BurnTable, before.mid(1, 48));
}

// Creates a QApplication, which these tests need for their widgets; the guiless variant would not
// do here.
QTEST_MAIN(SpeedPageControlsTest)
#include "tst_speed_page_controls.moc"
