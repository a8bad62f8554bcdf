/*
 * Drives the speed-curve page of the main window through its edits and buttons, with dialogs
 * recorded and answered by the session. Each test starts a GuiSession, fills the page with
 * FillPage and then presses Refresh, and in some cases the write button. The checks read the
 * message texts, the zone rows and the flag SpeedCurveUnsent: a good Refresh sets it, and a write
 * uses it up. The page must be filled after the session has started, because the window's start
 * empties the element records.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "chip/chip_state.h"
#include "definitions/control_pools.h"
#include "definitions/element_records.h"
#include "session_gui.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {
// Names are looked up at run time, so a wrong one shows up only here. QVERIFY2 records the failure
// and returns from this helper alone; the calling test runs on.
void SetEdit(TiStart* window, const QString& name, const QString& text) {
    auto* edit = window->Ctl<QLineEdit>(name);
    QVERIFY2(edit, qPrintable(name));
    edit->setText(text);
    // The edit is made visible as well as filled, in contrast to the rows that FillPage hides.
    edit->show();
}

// The speed-curve constants of the demo model's DEF file; the window's start empties the records.
void SetSpeedConstants() {
    const std::pair<const char*, float> constants[] = {{"vOutputPWMDutyResolutionBit", 9},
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
                                                       {"vSpeedCurveMethod", 1},
                                                       {"vInputPWMDutyResolutionBit", 10}};
    // The entries are keyed by element name, and the resolution bits must agree with the values
    // the tests expect, such as the 8-bit duties in the grid text.
    for (const auto& [name, value] : constants)
        Element(name).value = value;
}

// Two closed-loop points, pole 4 (the demo default), LD 20, LD Off 15, HD 100.
void FillPage(TiStart* window, const QString& pole, const QString& speed2) {
    // The constants come first, as Refresh calculates from them; a test may call this helper again
    // to put a page back in order.
    SetSpeedConstants();
    ControlState& poles = FixedControl("cb_vDefaultMotorPoleNum");
    poles.SetItems({"2", "4", "6"});
    // Only "2" picks the first item; any other text picks "4", so passing "6" would still test
    // pole 4.
    poles.Select(pole == "2" ? 0 : 1);
    ControlState& feedback = FixedControl("cb_cOpenLoopSpeedControl");
    feedback.SetItems({"Open", "Close"});
    // Item 1 is "Close", in line with the value 1 that cCloseLoopSpeedControl gets above.
    feedback.Select(1);
    // Index -1 leaves the mode combo without a choice.
    FixedControl("cb_speed_curve_mode").Select(-1);
    SetEdit(window, "edit_point1_val0", "500");
    SetEdit(window, "edit_point1_val1", "20");
    // The text goes in unchecked, which lets a test place a word such as "fast" where a speed
    // belongs.
    SetEdit(window, "edit_point2_val0", speed2);
    SetEdit(window, "edit_point2_val1", "100");
    for (int n = 3; n <= 9; ++n) {
        // Not each point number needs to have such an edit; a missing one is skipped rather than
        // reported.
        if (auto* edit = window->Ctl<QLineEdit>(QString("edit_point%1_val1").arg(n)))
            edit->hide();
    }
    SetEdit(window, "edit_aLowSpeedDutyIndex", "20");
    SetEdit(window, "edit_aLowSpeedOffDutyIndex", "15");
    SetEdit(window, "edit_aHighSpeedDutyIndex", "100");
}
} // namespace

class SpeedCurvePageTest : public QObject {
    Q_OBJECT

private slots:
    void refreshMarksCurveUnsent();
    void poleBelowDefaultWarnsOnEveryPage();
    void textPointWarnsOnlyOnSpeedPage();
    void eachRefreshAllowsOneWrite();
    void refusedPointsAreMarkedAndTheFirstTakesTheFocus_data();
    void refusedPointsAreMarkedAndTheFirstTakesTheFocus();
    void goodWriteEndsWithASign();
};

void SpeedCurvePageTest::refreshMarksCurveUnsent() {
    GuiSession session(DemoHomeElements());
    TiStart* window = Forms().iStart;
    QVERIFY(window);
    window->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    FillPage(window, "4", "2500");
    session.Dialogs().AllowUnscriptedMessages(true);
    // The record is cleared after the set-up, so the empty list expected below speaks for the
    // Refresh alone.
    session.Dialogs().calls.clear();
    btn_spd_curve_refreshClick();
    QCOMPARE(session.Dialogs().MessageTexts(), QStringList{});
    QCOMPARE(Tuning().SpeedCurveUnsent, uint8_t(1));
    QCOMPARE(ZoneResultRow(0).valid, uint8_t(1));
    // Refresh chose the unit itself: 16 is the same value that the calculation test passes in for
    // this pair of points.
    QCOMPARE(ZoneResultRow(0).nRPSC, 16.0);
    auto* grid = window->Ctl<QTableWidget>("grid_speed_params");
    QVERIFY(grid && grid->item(1, 1));
    // The 38 and 51 agree with LD Off 15 % and LD 20 % on an 8-bit scale: 0.15 * 255 = 38.25 and
    // 0.2 * 255 = 51.
    QCOMPARE(grid->item(1, 1)->text(), QString("38,51,-1"));
    QVERIFY(HasSpeedCurvePoints());
}

void SpeedCurvePageTest::poleBelowDefaultWarnsOnEveryPage() {
    GuiSession session(DemoHomeElements());
    TiStart* window = Forms().iStart;
    QVERIFY(window);
    // Another sheet than the speed page is in front on purpose: the pole check warns here as well,
    // while a wrong point text would stay silent.
    window->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
    FillPage(window, "2", "2500");
    session.Dialogs().calls.clear();
    // The answer is queued before the click, because the message appears while the handler is
    // still running.
    session.Dialogs().AnswerButton(DialogButton::Ok);
    btn_spd_curve_refreshClick();
    QCOMPARE(session.Dialogs().MessageTexts(), QStringList{"Motor Pole Number Incorrect, Please Change!"});
    // A refused Refresh leaves no curve waiting to be written and no valid zone behind.
    QCOMPARE(Tuning().SpeedCurveUnsent, uint8_t(0));
    QCOMPARE(ZoneResultRow(0).valid, uint8_t(0));
}

void SpeedCurvePageTest::textPointWarnsOnlyOnSpeedPage() {
    GuiSession session(DemoHomeElements());
    TiStart* window = Forms().iStart;
    QVERIFY(window);
    FillPage(window, "4", "fast");
    // The sheet is switched after the page is filled, so both Refresh calls see the same wrong
    // text and differ only in the sheet in front.
    window->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
    session.Dialogs().calls.clear();
    btn_spd_curve_refreshClick();
    QCOMPARE(session.Dialogs().MessageTexts(), QStringList{});
    window->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    session.Dialogs().AnswerButton(DialogButton::Ok);
    btn_spd_curve_refreshClick();
    // The record was not cleared between the two calls, so a single entry also proves that the
    // first one stayed silent.
    QCOMPARE(session.Dialogs().MessageTexts(),
             QStringList{"Speed/Percent/Duty Value Incorrect, Please Check!"});
    QCOMPARE(Tuning().SpeedCurveUnsent, uint8_t(0));
    QCOMPARE(ZoneResultRow(0).valid, uint8_t(0));
}

void SpeedCurvePageTest::eachRefreshAllowsOneWrite() {
    // The records carry no register addresses here, so the write sends nothing and succeeds; the second
    // one needs a new Refresh.
    GuiSession session(DemoHomeElements());
    TiStart* window = Forms().iStart;
    QVERIFY(window);
    window->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
    FillPage(window, "4", "2500");
    btn_spd_curve_refreshClick();
    QCOMPARE(Tuning().SpeedCurveUnsent, uint8_t(1));
    session.Dialogs().calls.clear();
    // This answer serves the second write. The first shows no message, as the one-entry list at
    // the end confirms.
    session.Dialogs().AnswerButton(DialogButton::Ok);
    btn_spd_curve_wr2bufClick();
    QCOMPARE(Tuning().SpeedCurveUnsent, uint8_t(0));
    // The marker for a running write must be back at 0 when the handler returns; otherwise the
    // page would still count as writing.
    QCOMPARE(Tuning().WritingSpeedCurve, uint8_t(0));
    btn_spd_curve_wr2bufClick();
    QCOMPARE(session.Dialogs().MessageTexts(),
             QStringList{"Before Write To Buffer, Please Press [Refresh]!"});
}

// The first name in "red" is also the edit expected to take the focus, so the order counts. In the
// first row the wrong speed of point 2 comes before the empty duty of point 1: speeds are looked
// at ahead of duties. Values that are numbers but do not rise mark both edits of the pair.
void SpeedCurvePageTest::refusedPointsAreMarkedAndTheFirstTakesTheFocus_data() {
    QTest::addColumn<QStringList>("texts"); // point 1 speed, point 1 duty, point 2 speed, point 2 duty, LD
    QTest::addColumn<QStringList>("red");
    QTest::newRow("a word and an empty duty")
        << QStringList{"500", "", "fast", "100", "20"} << QStringList{"edit_point2_val0", "edit_point1_val1"};
    QTest::newRow("two dots and an empty LD") << QStringList{"500", "20", "2500", "1.0.0", ""}
                                              << QStringList{"edit_point2_val1", "edit_aLowSpeedDutyIndex"};
    QTest::newRow("speeds that do not rise") << QStringList{"3000", "20", "2500", "100", "20"}
                                             << QStringList{"edit_point1_val0", "edit_point2_val0"};
}

void SpeedCurvePageTest::refusedPointsAreMarkedAndTheFirstTakesTheFocus() {
    QFETCH(QStringList, texts);
    QFETCH(QStringList, red);
    GuiSession session(DemoHomeElements());
    TiStart* window = Forms().iStart;
    window->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    FillPage(window, "4", "2500");
    // The order must match that of the "texts" column, since the loop below pairs them by index.
    const char* const names[] = {"edit_point1_val0", "edit_point1_val1", "edit_point2_val0",
                                 "edit_point2_val1", "edit_aLowSpeedDutyIndex"};
    for (int i = 0; i < 5; ++i)
        window->Ctl<QLineEdit>(names[i])->setText(texts[i]);
    session.Dialogs().calls.clear();
    session.Dialogs().AnswerButton(DialogButton::Ok);
    QAbstractButton* refresh = window->Ctl<QAbstractButton>("btn_spd_curve_refresh");
    // A real click goes through the button's own signal and focus handling, which a direct call of
    // the handler would bypass.
    QTest::mouseClick(refresh, Qt::LeftButton);
    // The fixed text stays; the edits say which values it means.
    QCOMPARE(session.Dialogs().MessageTexts(),
             QStringList{"Speed/Percent/Duty Value Incorrect, Please Check!"});
    const QColor marked(Qt::red);
    for (const char* name : names) {
        const QPalette palette = window->Ctl<QLineEdit>(name)->palette();
        // The comparison works both ways: an edit that is not listed must not be red either.
        QCOMPARE(palette.color(QPalette::Active, QPalette::Text) == marked, red.contains(name));
        // A disabled edit keeps its grey.
        QVERIFY(palette.color(QPalette::Disabled, QPalette::Text) != marked);
    }
    QCOMPARE(window->focusWidget(), window->Ctl<QLineEdit>(red.first()));

    // Mended, the next Refresh takes the marks away.
    FillPage(window, "4", "2500");
    // No answer is queued this time, because the corrected page should raise no message.
    session.Dialogs().calls.clear();
    QTest::mouseClick(refresh, Qt::LeftButton);
    QCOMPARE(session.Dialogs().MessageTexts(), QStringList{});
    for (const char* name : names)
        QVERIFY(window->Ctl<QLineEdit>(name)->palette().color(QPalette::Active, QPalette::Text) != marked);
}

// After its popup has gone, a good "Wr Param To Buffer" still shows that it succeeded.
void SpeedCurvePageTest::goodWriteEndsWithASign() {
    GuiSession session(DemoHomeElements());
    TiStart* window = Forms().iStart;
    window->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    FillPage(window, "4", "2500");
    session.Dialogs().calls.clear();
    // The write depends on this Refresh; without it the button would only ask for one.
    QTest::mouseClick(window->Ctl<QAbstractButton>("btn_spd_curve_refresh"), Qt::LeftButton);
    // Any sign left by the Refresh is removed first, so the text checked at the end can only come
    // from the write.
    TakeDownActionSign();
    QTest::mouseClick(window->Ctl<QAbstractButton>("btn_spd_curve_wr2buf"), Qt::LeftButton);
    // The record was cleared before both clicks, so neither of them may have opened a message.
    QCOMPARE(session.Dialogs().MessageTexts(), QStringList{});
    QCOMPARE(ShownActionSign(), QString("Speed Curve Written To Buffer."));
}

// Widgets and palettes need a full QApplication, which this macro creates.
QTEST_MAIN(SpeedCurvePageTest)
#include "tst_speed_curve_page.moc"
