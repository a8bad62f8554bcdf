/*
 * Fills pools and element records by hand, runs the page layout on the real form and compares
 * where widgets end up. A slot writes visibility flags, classes or values, calls Arrange and then
 * checks geometry against literal numbers or against neighbouring widgets. Window, pools and
 * records are shared through global accessors, so init opens a session for each data row and
 * cleanup ends it. The writes have to come before Arrange, since positions are computed from the
 * state found at that moment. The tab highlighting test stands apart: it checks keyboard focus and
 * tab colours and needs an active window.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "definitions/control_pools.h"
#include "definitions/control_pools_ui.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/page_layout_ui.h"
#include "definitions/tab_sets_ui.h"
#include "parameters/parameters_state.h"
#include "session_gui.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <optional>

// The row rules of the page layout on pools and element records filled by hand.
namespace {
// Asks for the form again on each call, so the helpers keep no pointer from a session that cleanup
// has already ended.
TiStart* Window() {
    return Forms().iStart;
}

// Plain QWidget is enough for the checks on position, hidden state and enabled state; a caller
// that needs more, such as combo items, calls Ctl with the exact type.
QWidget* C(const QString& name) {
    return Window()->Ctl<QWidget>(name);
}

// Treats rows as a set: the loop walks the pool in index order, so {6, 1} still puts row 1 above
// row 6. Rows that are not listed are switched off, and an empty list hides the whole pool.
void ShowPoolRows(int group, const QList<int>& rows) {
    ControlPool& pool = Pool(group);
    for (int i = 0; i < pool.Size(); ++i) {
        const bool shown = rows.contains(i);
        pool.Labels[size_t(i)].Visible = shown;
        pool.Combos[size_t(i)].Visible = shown;
        // Has to follow both flag writes, so that the row is touched with its new state and not
        // with the old one.
        TouchPoolRow(group, i);
    }
}

// Gives the indices 0 to n - 1; n = 0 gives an empty list.
QList<int> FirstRows(int n) {
    QList<int> rows;
    for (int i = 0; i < n; ++i)
        rows << i;
    return rows;
}

// Takes the pool index, not the place on screen, so the same index finds the same widget however
// many rows above it are hidden. The widget is separate from the Labels entry of Pool(group),
// which holds the Visible flag.
QWidget* Label(int group, int row) {
    return PoolView(Window())->Widgets(group).Labels[row];
}

QWidget* Combo(int group, int row) {
    return PoolView(Window())->Widgets(group).Combos[row];
}

// Asked for only by the comm trim test, where a row has an edit as well as a label and a combo.
QWidget* Edit(int group, int row) {
    return PoolView(Window())->Widgets(group).Edits[row];
}

// Enabled in itself; the page control is disabled while no adapter is open.
bool SelfEnabled(const QWidget* w) {
    // isEnabled() would be false for each child of a disabled parent. Qt sets this attribute only
    // when the widget itself was disabled, so the check also works inside the disabled page
    // control.
    return !w->testAttribute(Qt::WA_ForceDisabled);
}

// Runs both layout steps in order, with the remembered width set back to 0 between them so that
// the second step does not start from the width of an earlier arrangement. The second step moves
// widgets that the first has placed, as the end of commTrimRows shows, so final positions need
// both.
void Arrange() {
    LayoutPage(kLayoutPageSetUp);
    Definitions().ArrangedWidth = 0;
    LayoutPage(kLayoutFormGeometry);
}
} // namespace

class PageLayoutRowsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pwmPool_data();
    void pwmPool();
    void motionBoxesStackByShownRows();
    void protectionBoxes();
    void leadAngleRows_data();
    void leadAngleRows();
    void chipTemperatureRowMovesFlagButtons();
    void commTrimRows_data();
    void commTrimRows();
    void toolsEntriesKeepTheirSlots();
    void speedCurvePitch_data();
    void speedCurvePitch();
    void speedCurveLoopModes_data();
    void speedCurveLoopModes();
    void highlightActiveTab_data();
    void highlightActiveTab();

private:
    // Optional, so that init can build a session and cleanup can destroy it while the test object
    // itself lives on through all slots.
    std::optional<GuiSession> session_;
};

void PageLayoutRowsTest::init() {
    session_.emplace(SessionOptions{.adapter = false});
    // Label, Combo and Edit dereference this view without a check. A failure here makes QTest skip
    // the slot instead of letting it crash.
    QVERIFY(PoolView(Window()));
}

// QTest also calls this after a failed slot, so the old session is gone before the next init
// builds one.
void PageLayoutRowsTest::cleanup() {
    session_.reset();
}

// Box height is 24 plus 24 for each line of the fuller column, which holds at most eight: five
// rows give 24 + 5 * 24 = 144, and eight or more stay at 216.
void PageLayoutRowsTest::pwmPool_data() {
    QTest::addColumn<QList<int>>("shownRows");
    QTest::addColumn<int>("boxHeight");
    QTest::addColumn<QList<QPoint>>("places"); // column and line of each shown row, in pool order
    QTest::newRow("none") << QList<int>{} << 24 << QList<QPoint>{};
    QTest::newRow("five, with gaps") << QList<int>{1, 3, 4, 10, 19} << 144
                                     << QList<QPoint>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}};
    QTest::newRow("eight") << FirstRows(8) << 216
                           << QList<QPoint>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}};
    QList<QPoint> eleven;
    // The first eight rows fill column 0 and the others start column 1: k = 8 goes to (1, 0) and k
    // = 10 to (1, 2).
    for (int k = 0; k < 11; ++k)
        eleven << QPoint(k < 8 ? 0 : 1, k % 8);
    QTest::newRow("eleven") << FirstRows(11) << 216 << eleven;
    QList<QPoint> sixteen;
    for (int k = 0; k < 16; ++k)
        sixteen << QPoint(k / 8, k % 8);
    QTest::newRow("sixteen") << FirstRows(16) << 216 << sixteen;
    // After the sixteenth row the counter wraps again: the rest lie over rows 9 to 12.
    QList<QPoint> twenty = sixteen;
    for (int k = 16; k < 20; ++k)
        twenty << QPoint(1, k - 16);
    QTest::newRow("twenty") << FirstRows(20) << 216 << twenty;
}

// Turns a place into pixels with a column step of 620 and a line step of 24. The eleventh shown
// row has place (1, 2) and is expected at (8 + 620, 16 + 48) = (628, 64). Its combo starts at the
// label's right edge and 2 higher.
void PageLayoutRowsTest::pwmPool() {
    QFETCH(QList<int>, shownRows);
    QFETCH(int, boxHeight);
    QFETCH(QList<QPoint>, places);
    ShowPoolRows(kPoolPwm, shownRows);
    Arrange();
    QCOMPARE(C("gb_pwm")->height(), boxHeight);
    // k counts the shown rows and picks the place, while row is the pool index that picks the
    // widget; the two differ as soon as a row is hidden.
    for (int k = 0; k < shownRows.size(); ++k) {
        const int row = shownRows[k];
        const QPoint expected(8 + 620 * places[k].x(), 16 + 24 * places[k].y());
        QCOMPARE(Label(kPoolPwm, row)->pos(), expected);
        QCOMPARE(Combo(kPoolPwm, row)->pos(),
                 QPoint(expected.x() + Label(kPoolPwm, row)->width(), expected.y() - 2));
    }
    // The waveform box follows without a gap, unlike the motion and protection boxes, which are
    // stacked 4 apart.
    QCOMPARE(C("gb_waveform")->y(), boxHeight);
}

// A box with n shown rows is 24 + 24 * n high, but one without rows shrinks to 0 and still costs
// the gap of 4. Three PI rows give 96, so the hall box lies at 100 with height 0, the next box at
// 104 with height 72, and soft start at 104 + 72 + 4 = 180.
void PageLayoutRowsTest::motionBoxesStackByShownRows() {
    ShowPoolRows(kPoolPi, {0, 2, 5});
    ShowPoolRows(kPoolHall, {});
    ShowPoolRows(kPoolFgPwmPin, {6, 1});
    ShowPoolRows(kPoolSoftStart, {9});
    Arrange();
    QCOMPARE(C("gb_pi_parameter")->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(C("gb_pi_parameter")->height(), 96);
    QCOMPARE(C("gb_hall_interface")->y(), 100);
    QCOMPARE(C("gb_hall_interface")->height(), 0);
    QCOMPARE(C("gb_fg_pwm_pin_setting")->y(), 104);
    QCOMPARE(C("gb_fg_pwm_pin_setting")->height(), 72);
    QCOMPARE(C("gb_soft_start")->y(), 180);
    QCOMPARE(C("gb_soft_start")->height(), 48);
    // Shown rows stack from the top without gaps; hidden rows take no place.
    QCOMPARE(Label(kPoolPi, 0)->pos(), QPoint(8, 16));
    QCOMPARE(Label(kPoolPi, 2)->pos(), QPoint(8, 40));
    QCOMPARE(Label(kPoolPi, 5)->pos(), QPoint(8, 64));
    QCOMPARE(Combo(kPoolPi, 5)->pos(), QPoint(8 + Label(kPoolPi, 5)->width(), 62));
    // The rows were listed as {6, 1}, yet row 1 comes first: pool order decides, not the order of
    // the list.
    QCOMPARE(Label(kPoolFgPwmPin, 1)->y(), 16);
    QCOMPARE(Label(kPoolFgPwmPin, 6)->y(), 40);
    QCOMPARE(C("gb_test_mode")->x(), C("gb_pi_parameter")->width() + 2);
    // QRect::bottom() is the last pixel inside the box, so + 1 gives the first one below it; the
    // other 2 are the gap between the boxes of this column.
    QCOMPARE(C("gb_lead_angle")->y(), C("gb_test_mode")->geometry().bottom() + 1 + 2);
    QCOMPARE(C("gb_monitor")->y(), C("gb_lead_angle")->geometry().bottom() + 1 + 2);
}

// Same stacking as the motion boxes, with one exception: the voltage box keeps a height of 24
// without any shown row, while the TSD and others boxes fall to 0.
void PageLayoutRowsTest::protectionBoxes() {
    ShowPoolRows(kPoolCurrentProtect, {0, 1});
    ShowPoolRows(kPoolTsdProtect, {});
    ShowPoolRows(kPoolLockControl, {4});
    ShowPoolRows(kPoolVoltageProtect, {});
    ShowPoolRows(kPoolOthersMode, {});
    Arrange();
    QCOMPARE(C("gb_current_protect_parameter")->height(), 72);
    QCOMPARE(C("gb_tsd_protect_parameter")->geometry(),
             QRect(0, 76, C("gb_tsd_protect_parameter")->width(), 0));
    QCOMPARE(C("gb_lock_control_parameter")->y(), 80);
    QCOMPARE(C("gb_lock_control_parameter")->height(), 48);
    QCOMPARE(C("gb_voltage_protect_parameter")->height(), 24); // the voltage box keeps one row
    QCOMPARE(C("gb_voltage_protect_parameter")->x(), C("gb_current_protect_parameter")->width() + 2);
    // Comes from the kept voltage box, 24 + 4 = 28; had that box collapsed like the TSD box, this
    // one would lie at 4.
    QCOMPARE(C("gb_others_mode_parameter")->y(), 28);
    QCOMPARE(C("gb_others_mode_parameter")->height(), 0);
    QCOMPARE(Label(kPoolLockControl, 4)->pos(), QPoint(8, 16));
}

// Classes 0 and 1 hide a row, 2 shows it with a disabled combo and 3 makes it editable. The method
// matters only for the edit of the third record, which is hidden at 0 or below.
void PageLayoutRowsTest::leadAngleRows_data() {
    QTest::addColumn<QList<int>>("classes"); // of the seven lead-angle records in table order
    QTest::addColumn<float>("method");       // vAutoLeadAngleMethod
    QTest::newRow("all editable") << QList<int>{3, 3, 3, 3, 3, 3, 3} << 1.0f;
    QTest::newRow("hidden rows take no place") << QList<int>{3, 1, 3, 0, 3, 3, 1} << 1.0f;
    QTest::newRow("read-only rows") << QList<int>{2, 3, 2, 3, 2, 3, 2} << 0.0f;
    QTest::newRow("none shown") << QList<int>{0, 0, 0, 0, 0, 0, 0} << 0.0f;
}

void PageLayoutRowsTest::leadAngleRows() {
    QFETCH(QList<int>, classes);
    QFETCH(float, method);
    // The order has to match the classes column, because both are read with the same index. The
    // first two fields have no edit widget, hence the test for i >= 2 below.
    const QStringList fields{"aEnableAutoLeadAngle",       "aAutoLeadAngleModeSelect",
                             "aLeadAnglePolarity",         "aAutoLeadAngleChangeMode",
                             "aAutoLeadAngleStartSpeed",   "aAutoLeadAngleStartAngle",
                             "aAutoLeadAngleSpeedInterval"};
    for (int i = 0; i < 7; ++i)
        Element(fields[i]).attrClass = uint8_t(classes[i]);
    Element("vAutoLeadAngleMethod").value = method;
    Arrange();

    // Counts the shown rows so far and moves on only for those, so that a hidden record does not
    // push down the ones after it.
    int r = 0;
    for (int i = 0; i < 7; ++i) {
        QWidget* label = C("lbl_" + fields[i]);
        QWidget* combo = C("cb_" + fields[i]);
        QWidget* edit = i >= 2 ? C("edit_" + fields[i]) : nullptr;
        if (classes[i] <= 1) {
            // isHidden() tells the widget's own state; isVisible() would also be false when only a
            // parent page is not showing.
            QVERIFY(label->isHidden());
            QVERIFY(combo->isHidden());
            if (edit)
                QVERIFY(edit->isHidden());
            continue;
        }
        const int top = 18 + 24 * r;
        QCOMPARE(label->geometry(), QRect(10, top, 170, label->height()));
        QCOMPARE(combo->geometry(), QRect(190, top - 2, 275, combo->height()));
        QVERIFY(!label->isHidden());
        QVERIFY(!combo->isHidden());
        QCOMPARE(SelfEnabled(combo), classes[i] != 2);
        if (edit) {
            QCOMPARE(edit->geometry(), QRect(486, top - 2, 100, edit->height()));
            // With method 0 the polarity row keeps its label and combo and loses just its edit;
            // the edits of the later shown records stay.
            QCOMPARE(edit->isHidden(), i == 2 && method <= 0);
        }
        ++r;
    }
    // The two fixed rows follow, each 5 lower than a plain row.
    QCOMPARE(C("lbl_lead_angle_max_speed")->y(), 18 + 24 * r + 5);
    QCOMPARE(C("edit_lead_angle_max_speed")->geometry().topLeft(), QPoint(190, 18 + 24 * r + 3));
    QCOMPARE(C("btn_lead_angle_calculate")->geometry().topLeft(),
             QPoint(486, C("edit_lead_angle_max_angle")->y() - 4));
    QCOMPARE(C("lbl_lead_angle_min_speed")->y(), 18 + 24 * (r + 1) + 5);
    QCOMPARE(C("edit_lead_angle_min_speed")->y(), 18 + 24 * (r + 1) + 1);
    QCOMPARE(C("btn_lead_angle_send")->y(), C("edit_lead_angle_min_angle")->y());
    // The box ends 10 pixels below the last label, so its height follows the number of shown rows.
    QCOMPARE(C("gb_lead_angle")->height(), C("lbl_lead_angle_min_speed")->geometry().bottom() + 1 + 10);
}

// The two flag buttons line up with rows that depend on the chip temperature row. While it is
// shown, read-back sits beside it and clear beside the over-current flag; without it they go to
// the over-current and under-voltage flags.
void PageLayoutRowsTest::chipTemperatureRowMovesFlagButtons() {
    Element("aChipTempValue").attrClass = kAttrVisible;
    Arrange();
    QVERIFY(!C("lbl_aChipTempValue")->isHidden());
    QVERIFY(!SelfEnabled(C("cb_aChipTempValue")));
    QCOMPARE(C("btn_read_back_flag")->y(), C("cb_aChipTempValue")->y());
    QCOMPARE(C("btn_clear_error_flag")->y(), C("cb_aOverCurrentFlag")->y() + 2);

    // Arranges a second time in the same session, which proves that the layout follows a changed
    // class and not just the state of the first run.
    Element("aChipTempValue").attrClass = kAttrHidden;
    Arrange();
    QVERIFY(C("lbl_aChipTempValue")->isHidden());
    QVERIFY(C("cb_aChipTempValue")->isHidden());
    QCOMPARE(C("btn_read_back_flag")->y(), C("cb_aOverCurrentFlag")->y());
    QCOMPARE(C("btn_clear_error_flag")->y(), C("cb_aUnderVoltageFlag")->y() + 2);
}

// The classes run through the four groups as one flat list, 4 + 3 + 2 + 2 = 11 entries. A group's
// button is expected 4 above the top of the group's last shown label.
void PageLayoutRowsTest::commTrimRows_data() {
    QTest::addColumn<QList<int>>("classes"); // comm0 (4), comm1 (3), comm2 (2), comm3 (2)
    QTest::addColumn<QList<int>>("buttonTops");
    // Rows: comm0 0-3, blank 4, comm1 5-7, blank 8, comm2 9-10, blank 11, comm3 12-13.
    QTest::newRow("all shown") << QList<int>{3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}
                               << QList<int>{16 + 24 * 3 - 4, 16 + 24 * 7 - 4, 16 + 24 * 10 - 4,
                                             16 + 24 * 13 - 4};
    // An empty first group still costs its blank row; its button goes 12 above the page's top.
    QTest::newRow("empty first group") << QList<int>{1, 0, 1, 0, 3, 3, 3, 2, 3, 3, 2}
                                       << QList<int>{-12, 16 + 24 * 3 - 4, 16 + 24 * 6 - 4, 16 + 24 * 9 - 4};
    QTest::newRow("gaps inside groups")
        << QList<int>{3, 1, 3, 1, 0, 3, 0, 3, 1, 1, 3}
        << QList<int>{16 + 24 * 1 - 4, 16 + 24 * 3 - 4, 16 + 24 * 5 - 4, 16 + 24 * 7 - 4};
}

void PageLayoutRowsTest::commTrimRows() {
    QFETCH(QList<int>, classes);
    QFETCH(QList<int>, buttonTops);
    int k = 0;
    // Relies on the four comm pool numbers being consecutive. k runs on across the groups, so
    // classes must hold one entry for each attribute of the four pools.
    for (int g = kPoolComm0Trim; g <= kPoolComm3Trim; ++g) {
        for (COMBO_ATTR& entry : Pool(g).Attrs)
            entry.attrClass = uint8_t(classes[k++]);
    }
    Arrange();

    int r = 0;
    k = 0;
    for (int g = kPoolComm0Trim; g <= kPoolComm3Trim; ++g) {
        const int trim = g - kPoolComm0Trim;
        QWidget* button = C(QString("btn_comm%1_trim").arg(trim));
        for (int i = 0; i < Pool(g).Size(); ++i) {
            const int cls = classes[k++];
            if (cls <= 1) {
                QVERIFY(Label(g, i)->isHidden());
                QVERIFY(Combo(g, i)->isHidden());
                QVERIFY(Edit(g, i)->isHidden());
                continue;
            }
            QVERIFY(!Label(g, i)->isHidden());
            // Class 2 does not disable the combo here, unlike in the lead-angle rows; the row with
            // the empty first group has two such entries.
            QVERIFY(SelfEnabled(Combo(g, i)));
            QCOMPARE(Label(g, i)->pos(), QPoint(8, 16 + 24 * r));
            QCOMPARE(Combo(g, i)->pos(), QPoint(8 + Label(g, i)->width(), 14 + 24 * r));
            // The edit starts 20 pixels plus the button's width to the right of the combo, which
            // leaves a column for the trim button between them.
            QCOMPARE(Edit(g, i)->pos(),
                     QPoint(Combo(g, i)->geometry().right() + 1 + 20 + button->width(), 14 + 24 * r));
            ++r;
        }
        QCOMPARE(button->y(), buttonTops[trim]);
        // Adds the blank line after a group, even an empty one, but not after the last, so r ends
        // as the first line below all the rows.
        if (trim < 3)
            ++r;
    }
    // After the whole arrangement the read-back button sits below the second comm3 row.
    QWidget* readBack = C("btn_comm_trim_read_back_otp");
    // The last comm3 entry is shown in all three data rows, so its label marks the lowest row.
    QCOMPARE(readBack->pos(), QPoint(8, Label(kPoolComm3Trim, 1)->geometry().bottom() + 1 + 8));
    QCOMPARE(C("gb_comm_trim")->height(), readBack->geometry().bottom() + 1 + 12);

    // Running the first step again undoes the final place of the button. With all rows shown r is
    // 14, which puts it at 16 + 24 * 14 = 352, and the box then ends 10 below it instead of 12.
    LayoutPage(kLayoutPageSetUp); // alone, part 1 puts it below the rows
    QCOMPARE(readBack->pos(), QPoint(8, 16 + 24 * r));
    QCOMPARE(C("gb_comm_trim")->height(), readBack->geometry().bottom() + 1 + 10);
}

// Here a hidden entry keeps its slot, unlike in the other pools: entry 2 is hidden, yet entry 3
// still lies 34 + 22 * 3 = 100 pixels below the H-bridge button. Entry 4 is shown with a disabled
// combo.
void PageLayoutRowsTest::toolsEntriesKeepTheirSlots() {
    auto& tools = Pool(kPoolTools);
    for (int k = 0; k < tools.Size(); ++k)
        tools.Attrs[size_t(k)].attrClass =
            uint8_t(k == 2 ? kAttrHidden : (k == 4 ? kAttrVisible : kAttrNormal));
    Arrange();
    QWidget* hBridge = C("btn_enable_h_bridge_test_mode");
    for (int k = 0; k < tools.Size(); ++k) {
        QCOMPARE(Label(kPoolTools, k)->pos(),
                 QPoint(hBridge->x(), hBridge->geometry().bottom() + 1 + 34 + 22 * k));
        QCOMPARE(Combo(kPoolTools, k)->y(), Label(kPoolTools, k)->y() - 2);
    }
    QVERIFY(Label(kPoolTools, 2)->isHidden());
    QVERIFY(!Label(kPoolTools, 3)->isHidden());
    QVERIFY(!SelfEnabled(Combo(kPoolTools, 4)));
    QVERIFY(SelfEnabled(Combo(kPoolTools, 5)));
    // Measured from entry 9 whatever is hidden above it, since hidden entries still take their
    // room.
    QCOMPARE(C("gb_tools")->height(), Combo(kPoolTools, 9)->geometry().bottom() + 1 + 12);
}

// The pitch drops from 30 to 29 once the method reaches 3; the value 3.7 makes sure that a
// fraction above 3 counts as well.
void PageLayoutRowsTest::speedCurvePitch_data() {
    QTest::addColumn<float>("method");
    QTest::addColumn<int>("pitch");
    QTest::newRow("method 1") << 1.0f << 30;
    QTest::newRow("method 2") << 2.0f << 30;
    QTest::newRow("method 3") << 3.0f << 29;
    QTest::newRow("method 3.7") << 3.7f << 29;
}

void PageLayoutRowsTest::speedCurvePitch() {
    QFETCH(float, method);
    QFETCH(int, pitch);
    Element("vSpeedCurveMethod").value = method;
    Element("aZeroDutyMode").attrClass = kAttrNormal;
    Element("aFullDutyMode").attrClass = kAttrVisible;
    Parameters().IcInfoReadOnce = 1;
    Arrange();
    // An extra layout step for the speed curve page, run after the general arrangement that it
    // builds on.
    LayoutPage(kLayoutSpeedCurveRows);
    QCOMPARE(C("lbl_point1_name")->y(), 18);
    QCOMPARE(C("lbl_point2_name")->y(), 18 + pitch);
    QCOMPARE(C("edit_point2_val0")->y(), 18 + pitch - 2);
    // Points 1 and 2 are taken as shown. The loop counts the following ones up to the first hidden
    // point, at most to 9, so the expected lines adapt to the number of points on the form.
    int r = 2;
    for (int n = 3; n <= 9 && !C(QString("lbl_point%1_name").arg(n))->isHidden(); ++n)
        ++r;
    // The fixed rows follow the last point. With five points and pitch 30 this label is expected
    // at 18 + 30 * 5 = 168.
    QCOMPARE(C("lbl_aLowSpeedDutyIndex")->y(), 18 + pitch * r);
    QCOMPARE(C("lbl_aLowDutyOffMode1")->y(), 18 + pitch * (r + 5));
    QCOMPARE(C("lbl_aZeroDutyMode")->y(), 18 + pitch * (r + 6));
    QCOMPARE(C("cb_aFullDutyMode")->y(), 18 + pitch * (r + 7) - 2);
    QVERIFY(!SelfEnabled(C("cb_aFullDutyMode")));
    const bool three = method >= 3;
    QCOMPARE(C("cb_vDefaultMotorPoleNum")->width(), three ? 50 : 200);
    QCOMPARE(C("cb_speed_curve_mode")->isHidden(), !three);
    // First free line after the mode rows. The zero-duty output row adds one if the method is at
    // least 2 and its class is above 1. With r = 5 and that row shown next is 14, so the write
    // button lies at 16 + 30 * 13 = 406 and refresh one line higher at 376.
    const int next = r + 8 + (method >= 2 && Element("aZeroDutyOutputValue").attrClass > 1 ? 1 : 0);
    QCOMPARE(C("btn_spd_curve_wr2buf")->y(), 16 + pitch * (next - 1));
    QCOMPARE(C("btn_spd_curve_refresh")->y(), 16 + pitch * (next - 2));
}

void PageLayoutRowsTest::speedCurveLoopModes_data() {
    QTest::addColumn<bool>("openLoop");
    QTest::addColumn<float>("method");
    QTest::newRow("open loop, method 1") << true << 1.0f;
    QTest::newRow("closed loop, method 2") << false << 2.0f;
    QTest::newRow("open loop, method 0") << true << 0.0f;
}

void PageLayoutRowsTest::speedCurveLoopModes() {
    QFETCH(bool, openLoop);
    QFETCH(float, method);
    Element("vSpeedCurveMethod").value = method;
    // The same in all data rows; only the combo's index differs, so the checks below depend on the
    // selection in the widget.
    Element("cOpenLoopSpeedControl").value = 1;
    // All three records are made showable, so that a row found hidden at the end can only be due
    // to the method.
    Element("aZeroDutyMode").attrClass = kAttrNormal;
    Element("aFullDutyMode").attrClass = kAttrNormal;
    Element("aZeroDutyOutputValue").attrClass = kAttrNormal;
    auto* loop = Window()->Ctl<QComboBox>("cb_cOpenLoopSpeedControl");
    // Emptied first, so that index 0 is the closed loop and index 1 the open loop whatever the
    // combo held before.
    loop->clear();
    loop->addItems({"Closed", "Open"});
    loop->setCurrentIndex(openLoop ? 1 : 0);
    Parameters().IcInfoReadOnce = 1;
    Arrange();
    LayoutPage(kLayoutSpeedCurveRows);

    // The two buttons share one place beside the combo, and the loop mode decides which of them is
    // shown there.
    QWidget* shownButton = C(openLoop ? "btn_curve_fitting" : "btn_close_2_open");
    QVERIFY(!shownButton->isHidden());
    QVERIFY(C(openLoop ? "btn_close_2_open" : "btn_curve_fitting")->isHidden());
    QCOMPARE(shownButton->pos(), QPoint(loop->geometry().right() + 1 + 9, loop->y() - 1));
    QCOMPARE(C("lbl_cOpenLoopSpeedControl")->pos(), QPoint(8, 12));

    QWidget* add = C("btn_rpm_add");
    // In open loop the target speed column starts at the x of the add button, and the add and
    // subtract buttons sit level with the low speed row. In closed loop the column is hidden and
    // they sit level with the first point.
    if (openLoop) {
        for (int n = 1; n <= 3; ++n) {
            QWidget* target = C(QString("lbl_point%1_target_rpm").arg(n));
            QWidget* edit = C(QString("edit_target_rpm%1").arg(n));
            QVERIFY(!target->isHidden());
            QCOMPARE(target->pos(), QPoint(add->x(), C(QString("lbl_point%1_name").arg(n))->y()));
            QCOMPARE(edit->pos(),
                     QPoint(target->geometry().right() + 1 + 7, C(QString("edit_point%1_val1").arg(n))->y()));
        }
        QCOMPARE(add->y(), C("edit_aLowSpeedDutyIndex")->y());
    } else {
        for (int n = 1; n <= 5; ++n)
            QVERIFY(C(QString("edit_target_rpm%1").arg(n))->isHidden());
        QCOMPARE(add->y(), C("edit_point1_val0")->y());
    }
    QCOMPARE(C("btn_rpm_sub")->y(), add->y());

    // Method 0 has no mode rows; method 1 no zero-duty output row.
    QCOMPARE(C("cb_aZeroDutyMode")->isHidden(), method == 0);
    QCOMPARE(C("cb_aFullDutyMode")->isHidden(), method == 0);
    QCOMPARE(C("edit_aZeroDutyOutputValue")->isHidden(), method < 2);
}

// An empty focus name means that the focus must stay where it was, either because the page has no
// box to go to or because its box is disabled.
void PageLayoutRowsTest::highlightActiveTab_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("speedBoxEnabled");
    QTest::newRow("IC OTP") << 0 << "gb_load_parameters" << true;
    QTest::newRow("Speed Curve") << 1 << "gb_spd_params" << true;
    QTest::newRow("Speed Curve, box disabled") << 1 << "" << false;
    QTest::newRow("Output PWM") << 2 << "gb_pwm" << true;
    QTest::newRow("Motion Control") << 3 << "gb_pi_parameter" << true;
    QTest::newRow("Protection") << 4 << "gb_current_protect_parameter" << true;
    QTest::newRow("Initial SW Setting") << 5 << "gb_tools" << true;
    QTest::newRow("Production") << 6 << "" << true;
    QTest::newRow("Self Test") << 9 << "" << true;
}

void PageLayoutRowsTest::highlightActiveTab() {
    QFETCH(int, page);
    QFETCH(QString, focus);
    QFETCH(bool, speedBoxEnabled);
    // The page control is disabled without an adapter, and a widget inside a disabled parent
    // cannot take the focus.
    Window()->SheetControl->setEnabled(true);
    Window()->activateWindow();
    // QApplication::focusWidget() reports a widget only while a window of the application is
    // active, so the focus checks have to wait for that.
    QVERIFY(QTest::qWaitForWindowActive(Window(), ScaledTimeout(5000)));
    for (int i = 0; i < TiStart::kSheetCount; ++i)
        Window()->SheetControl->setTabVisible(i, true);
    Window()->SheetControl->setCurrentIndex(page);
    C("gb_spd_params")->setEnabled(speedBoxEnabled);
    QWidget* before = Window()->SheetControl->tabBar();
    // Gives the focus a known starting point outside the page, so that both a move and a missing
    // move can be told apart.
    before->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), before);
    HighlightActiveTab();
    if (focus.isEmpty())
        QCOMPARE(QApplication::focusWidget(), before);
    else // a group box hands the focus on to its first control
        QTRY_VERIFY(QApplication::focusWidget() == C(focus) ||
                    C(focus)->isAncestorOf(QApplication::focusWidget()));
    // Compares with the next tab, which is not the active one; the modulo makes page 9 use tab 0.
    const QColor normal = Window()->SheetControl->tabBar()->tabTextColor((page + 1) % 10);
    QVERIFY(Window()->SheetControl->tabBar()->tabTextColor(page) != normal);
}

// Builds a full QApplication, which the real form and its widgets need.
QTEST_MAIN(PageLayoutRowsTest)
#include "tst_page_layout_rows.moc"
