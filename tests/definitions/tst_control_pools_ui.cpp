/*
 * Checks the widgets that show the register pools in the main window: where they are placed, how
 * they follow the pool state, and how a user's pick gets back into it. BuildControlPool() creates
 * the widgets of a group, and PoolView() gives access to them. Code changes the state first and
 * then calls TouchPoolRow() or TouchFixedControl() to bring the widget up to date; in the other
 * direction the combo box signal activated() writes the choice to the state. The layout tests read
 * the geometry before any page is opened.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "definitions/combo_fill.h"
#include "definitions/control_pools_ui.h"
#include "definitions/def_xml.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/reg_xml.h"
#include "session_gui.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {
// A main window with its pools built as the first show builds them, before any page layout moves them.
struct BuiltWindow : GuiSession {
    TiStart* window = nullptr;
    BuiltWindow() : GuiSession({.adapter = false, .demoHome = true}, WindowStart::Hidden) {
        window = Forms().iStart;
        // The range includes 6 and 7, which have no pool; buildIgnoresGroupsWithoutPool() checks
        // that such calls change nothing.
        for (int group = 0; group <= 18; ++group)
            BuildControlPool(group);
    }
    // Looks the widgets up through the window, so the reference is good only as long as this
    // session's window exists.
    PoolWidgets& Widgets(int group) { return PoolView(window)->Widgets(group); }
};

QRect Geometry(const QWidget* w) {
    return w->geometry();
}
} // namespace

class ControlPoolsUiTest : public QObject {
    Q_OBJECT
private slots:
    void rowsPerPool();
    void pwmGridLayout();
    void columnLayouts_data();
    void columnLayouts();
    void waveformLayout();
    void commTrimLayout();
    void toolsAndIcInformationLayout();
    void buildIgnoresGroupsWithoutPool();
    void widgetsFollowTheModel();
    void fillingRunsNoChangeHandler();
    void userPickReachesTheModel();
    void demoModelOnTheWindow();
    void editableRowOffScreenGetsItsLineEditWhenShown();
};

void ControlPoolsUiTest::rowsPerPool() {
    BuiltWindow w;
    for (int group = 0; group < kPoolGroupCount; ++group) {
        PoolWidgets& widgets = w.Widgets(group);
        QCOMPARE(widgets.Combos.size(), kPoolSizes[group]);
        // Groups without labelled rows still have combo boxes, so the three lists of a group may
        // differ in length and must not be indexed with a common count.
        QCOMPARE(widgets.Labels.size(), PoolHasRows(group) ? kPoolSizes[group] : 0);
        QCOMPARE(widgets.Edits.size(), IsCommTrimGroup(group) ? kPoolSizes[group] : 0);
    }
    // One edit for each of the 16 waveform points; the pool's 17th row is the mode and has none.
    QCOMPARE(PoolView(w.window)->PointEdits().size(), 16);
}

void ControlPoolsUiTest::pwmGridLayout() {
    BuiltWindow w;
    PoolWidgets& pwm = w.Widgets(kPoolPwm);
    QCOMPARE(w.window->Ctl<QGroupBox>("gb_pwm")->height(), 266);
    for (int i = 0; i < 20; ++i) {
        const int column = i / 8;
        const int line = i % 8;
        QCOMPARE(Geometry(pwm.Labels[i]).topLeft(), QPoint(620 * column + 8, line * 24 + 16));
        QCOMPARE(pwm.Labels[i]->width(), 200);
        QCOMPARE(Geometry(pwm.Combos[i]), QRect(620 * column + 208, line * 24 + 14, 380, 25));
        // isHidden() tells whether the widget itself was hidden. isVisible() would be false for
        // every widget here, because the window is not shown.
        QVERIFY(pwm.Labels[i]->isHidden());
        QVERIFY(pwm.Combos[i]->isHidden());
        QVERIFY(!pwm.Labels[i]->isEnabled());
        QVERIFY(!pwm.Combos[i]->isEnabled());
        // Editable, as the model asks; a hidden combo box gets its line edit when first shown.
        QVERIFY(!StateOfWidget(pwm.Combos[i]).DropDownList);
    }
}

void ControlPoolsUiTest::columnLayouts_data() {
    // Each row gives the group box with its fixed height, the distance between rows and the label
    // width. The box height does not follow from the row count.
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pitch");
    QTest::addColumn<int>("labelWidth");
    QTest::newRow("PI") << int(kPoolPi) << "gb_pi_parameter" << 191 << 26 << 200;
    QTest::newRow("Hall") << int(kPoolHall) << "gb_hall_interface" << 241 << 27 << 200;
    QTest::newRow("FG and PWM pin") << int(kPoolFgPwmPin) << "gb_fg_pwm_pin_setting" << 191 << 23 << 200;
    QTest::newRow("soft start") << int(kPoolSoftStart) << "gb_soft_start" << 266 << 27 << 200;
    QTest::newRow("current") << int(kPoolCurrentProtect) << "gb_current_protect_parameter" << 291 << 24
                             << 250;
    QTest::newRow("TSD, 166 high for 5 rows")
        << int(kPoolTsdProtect) << "gb_tsd_protect_parameter" << 166 << 27 << 250;
    QTest::newRow("lock") << int(kPoolLockControl) << "gb_lock_control_parameter" << 141 << 23 << 250;
    QTest::newRow("voltage") << int(kPoolVoltageProtect) << "gb_voltage_protect_parameter" << 241 << 24
                             << 250;
    QTest::newRow("other modes") << int(kPoolOthersMode) << "gb_others_mode_parameter" << 766 << 24 << 250;
}

void ControlPoolsUiTest::columnLayouts() {
    QFETCH(int, group);
    QFETCH(QString, box);
    QFETCH(int, height);
    QFETCH(int, pitch);
    QFETCH(int, labelWidth);
    BuiltWindow w;
    auto* gb = w.window->Ctl<QGroupBox>(box);
    QCOMPARE(gb->height(), height);
    PoolWidgets& widgets = w.Widgets(group);
    for (int i = 0; i < widgets.Labels.size(); ++i) {
        QCOMPARE(Geometry(widgets.Labels[i]).topLeft(), QPoint(8, i * pitch + 16));
        QCOMPARE(widgets.Labels[i]->width(), labelWidth);
        // The combo box starts where the label ends and fills the box up to 25 pixels from its
        // right edge, two pixels higher than the label. In the PI box, row 2 has its label at (8,
        // 68) and its combo box at (208, 66).
        QCOMPARE(Geometry(widgets.Combos[i]),
                 QRect(8 + labelWidth, i * pitch + 14, gb->width() - 8 - labelWidth - 25, 22));
        QCOMPARE(widgets.Combos[i]->parentWidget(), gb);
        QVERIFY(widgets.Labels[i]->isHidden());
        QVERIFY(widgets.Combos[i]->isHidden());
        QVERIFY(!widgets.Combos[i]->isEditable());
    }
}

void ControlPoolsUiTest::waveformLayout() {
    BuiltWindow w;
    PoolWidgets& wave = w.Widgets(kPoolWaveform);
    QCOMPARE(w.window->Ctl<QGroupBox>("gb_waveform")->height(), 390);
    for (int i = 0; i < 17; ++i) {
        QCOMPARE(Geometry(wave.Labels[i]), QRect(8, i * 23 + 16, 200, 22));
        QCOMPARE(Geometry(wave.Combos[i]), QRect(208, i * 23 + 14, 150, 22));
    }
    auto* shrink = w.window->Ctl<QLabel>("lbl_shrink");
    auto* edit = w.window->Ctl<QLineEdit>("edit_shrink");
    auto* unit = w.window->Ctl<QLabel>("lbl_shrink_unit");
    // 358 is the right edge of the combo boxes, 208 + 150. The edit and the unit label are each
    // placed from the real width of the one before, so the expected values depend on the font and
    // are computed.
    QCOMPARE(shrink->pos(), QPoint(358 + 40, 14));
    QCOMPARE(edit->pos(), QPoint(shrink->x() + shrink->width() + 10, 12));
    QCOMPARE(unit->pos(), QPoint(edit->x() + edit->width() + 5, 14));
    const QList<QLineEdit*>& points = PoolView(w.window)->PointEdits();
    for (int j = 0; j < 16; ++j) {
        // Row 0 is the mode, so point edit j stands beside combo box j + 1.
        QCOMPARE(points[j]->pos(), QPoint(shrink->x(), wave.Combos[j + 1]->y()));
        QCOMPARE(points[j]->width(), 110);
        QVERIFY(points[j]->isReadOnly());
        QVERIFY(points[j]->font().bold());
        // The edits display a value and take no input: besides being read-only they are left out
        // of the tab order.
        QCOMPARE(points[j]->focusPolicy(), Qt::NoFocus);
    }
}

void ControlPoolsUiTest::commTrimLayout() {
    BuiltWindow w;
    // The four trim groups are stacked in one column, so the start of each depends on the group
    // before it, and the loop has to run in the order of the groups.
    int top = 24;
    for (int group = kPoolComm0Trim; group <= kPoolComm3Trim; ++group) {
        PoolWidgets& trim = w.Widgets(group);
        auto* button = w.window->Ctl<QWidget>(QString("btn_comm%1_trim").arg(group - kPoolComm0Trim));
        for (int i = 0; i < trim.Labels.size(); ++i) {
            QCOMPARE(Geometry(trim.Labels[i]).topLeft(), QPoint(8, i * 25 + top));
            QCOMPARE(Geometry(trim.Combos[i]), QRect(258, i * 25 + top - 2, 320, 22));
            // The button stands between combo box and edit with 10 pixels on either side, which
            // makes the 20. Its width is read from the widget, as it is not fixed here.
            QCOMPARE(Geometry(trim.Edits[i]), QRect(578 + 20 + button->width(), i * 25 + top - 2, 80, 22));
            // Unlike the rows of the other parameter pools, these are not hidden after building.
            QVERIFY(!trim.Labels[i]->isHidden());
            QVERIFY(!trim.Edits[i]->isHidden());
            QCOMPARE(trim.Edits[i]->contextMenuPolicy(), Qt::NoContextMenu);
        }
        QCOMPARE(button->pos(), QPoint(578 + 10, top - 4));
        const QLabel* last = trim.Labels.last();
        // The next group starts 25 pixels below the bottom of the last label.
        top = last->y() + last->height() + 25;
    }
}

void ControlPoolsUiTest::toolsAndIcInformationLayout() {
    BuiltWindow w;
    auto* button = w.window->Ctl<QWidget>("btn_enable_h_bridge_test_mode");
    PoolWidgets& tools = w.Widgets(kPoolTools);
    // The rows hang below the button, so moving or resizing it moves them too.
    const int margin = button->y() + button->height() + 25;
    for (int i = 0; i < tools.Labels.size(); ++i) {
        QCOMPARE(Geometry(tools.Labels[i]).topLeft(), QPoint(button->x(), i * 25 + margin));
        QCOMPARE(tools.Labels[i]->width(), 180);
    }
    auto* grid = w.window->Ctl<QTableView>("ic_info_grid");
    PoolWidgets& ic = w.Widgets(kPoolIcInformation);
    // The grid's own row height is the distance between the combo boxes, which keeps combo box j
    // beside grid row j.
    const int pitch = grid->verticalHeader()->defaultSectionSize();
    for (int j = 0; j < 16; ++j) {
        QCOMPARE(Geometry(ic.Combos[j]),
                 QRect(grid->x() + grid->width() + 8, j * pitch + grid->y() + 3, 300, 22));
        // The parent is the sheet that also holds the grid, not a group box, so both use the same
        // coordinates.
        QCOMPARE(ic.Combos[j]->parentWidget(), w.window->Sheet(TiStart::kSheetOtp));
        QVERIFY(ic.Combos[j]->isHidden());
    }
}

void ControlPoolsUiTest::buildIgnoresGroupsWithoutPool() {
    BuiltWindow w;
    const int before = w.window->findChildren<QWidget*>().size();
    // A mark in a pool that exists: a call for an unknown group must neither add widgets nor reset
    // this one.
    Pool(kPoolPwm).Attrs[0].address = 9;
    for (int group : {6, 7, 19, 200})
        BuildControlPool(group);
    QCOMPARE(w.window->findChildren<QWidget*>().size(), before);
    QCOMPARE(Pool(kPoolPwm).Attrs[0].address, 9u);
}

void ControlPoolsUiTest::widgetsFollowTheModel() {
    BuiltWindow w;
    PoolWidgets& hall = w.Widgets(kPoolHall);
    ControlPool& pool = Pool(kPoolHall);
    pool.Labels[2].Caption = "Hall Mode";
    pool.Labels[2].Visible = true;
    pool.Combos[2].Visible = true;
    pool.Combos[2].Enabled = false;
    pool.Combos[2].SetItems({"a", "b"});
    pool.Combos[2].Select(1);
    // Setting the state fields does not reach the widgets by itself; this call copies the row to
    // them.
    TouchPoolRow(kPoolHall, 2);
    QCOMPARE(hall.Labels[2]->text(), QString("Hall Mode"));
    QVERIFY(!hall.Labels[2]->isHidden());
    QVERIFY(!hall.Combos[2]->isHidden());
    QVERIFY(!hall.Combos[2]->isEnabled());
    QCOMPARE(hall.Combos[2]->count(), 2);
    QCOMPARE(hall.Combos[2]->currentIndex(), 1);

    // No TouchPoolRow() follows, so HideControlPools() has to update the widgets on its own,
    // including the point edits and trim edits.
    HideControlPools();
    QVERIFY(hall.Labels[2]->isHidden());
    QVERIFY(PoolView(w.window)->PointEdits()[0]->isHidden());
    QVERIFY(w.Widgets(kPoolComm0Trim).Edits[0]->isHidden());
}

void ControlPoolsUiTest::fillingRunsNoChangeHandler() {
    BuiltWindow w;
    QComboBox* combo = w.Widgets(kPoolPi).Combos[0];
    // Qt emits activated() for a choice by the user and not for a change made by code, which is
    // why filling a list can leave the change handlers alone.
    QSignalSpy activated(combo, &QComboBox::activated);
    Pool(kPoolPi).Attrs[0].address = 0x80080070;
    Definitions().VLE.Append(ValueTextKey(0x80080070, 0, 0, 0), "0:a");
    Definitions().VLE.Append(ValueTextKey(0x80080070, 0, 0, 1), "1:b (default)");
    Definitions().GroupRefreshMask = 0x4;
    // The fill updates the widget too, without a separate touch: two items, with the one marked as
    // default selected.
    FillDefCombos(0x4, 2);
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(activated.count(), 0);
}

void ControlPoolsUiTest::userPickReachesTheModel() {
    BuiltWindow w;
    QComboBox* combo = w.Widgets(kPoolLockControl).Combos[1];
    Pool(kPoolLockControl).Combos[1].SetItems({"x", "y", "z"});
    Pool(kPoolLockControl).Combos[1].Visible = true;
    TouchPoolRow(kPoolLockControl, 1);
    // Emitting the signal by hand does not move the combo box's current index, so the state can
    // have got the 2 only from the signal's argument.
    emit combo->activated(2);
    QCOMPARE(Pool(kPoolLockControl).Combos[1].ItemIndex, 2);

    auto* mode = w.window->Ctl<QComboBox>("cb_aLowDutyMode");
    // Controls outside the pools are found by name and follow the same path: state, touch, signal,
    // state.
    FixedControl("cb_aLowDutyMode").SetItems({"keep", "stop"});
    TouchFixedControl("cb_aLowDutyMode");
    emit mode->activated(1);
    QCOMPARE(FixedControl("cb_aLowDutyMode").ItemIndex, 1);
}

void ControlPoolsUiTest::demoModelOnTheWindow() {
    BuiltWindow w;
    auto* feedback = w.window->Ctl<QComboBox>("cb_cOpenLoopSpeedControl");
    QSignalSpy activated(feedback, &QComboBox::activated);
    InitializeElements();
    HideControlPools();
    QCOMPARE(LoadRegXml(w.Home().File("XML/ZX4D21_REG.xml")), Success::Done);
    // Clearing has to come before LoadDefXml(), because it wipes the register addresses of the
    // rows. The fill comes last, since it needs both the addresses and the value texts.
    ClearComboPools();
    QCOMPARE(LoadDefXml(w.Home().File("XML/ZX4D21_DEF.xml"), 1), Success::Done);
    Definitions().GroupRefreshMask = kAllComboFillBits;
    FillAllDefCombos();
    QCOMPARE(feedback->count(), 2);
    QCOMPARE(feedback->currentText(), QString("0:Open Loop (default)"));
    QCOMPARE(activated.count(), 0);
    QCOMPARE(w.window->Ctl<QComboBox>("cb_vDefaultMotorPoleNum")->currentText(), QString("4"));
    QCOMPARE(w.window->Ctl<QLabel>("lbl_aLowDutyMode")->text(), QString("Low Duty Mode(LD_MOD):"));
    QVERIFY(!w.window->Ctl<QComboBox>("cb_speed_curve_mode")->isHidden());
    auto* grid = w.window->Ctl<QTableView>("otp_grid");
    QCOMPARE(grid->model()->rowCount(), 54);
    QCOMPARE(grid->model()->index(1, 0).data().toString(), QString("TUNE40,8008_0040,1[7:0]h"));
    // The parameter pages' rows show what their builders committed.
    QComboBox* waveMode = w.Widgets(kPoolWaveform).Combos[0];
    // The combo box was built 150 wide; loading the definition has resized it, so the geometry in
    // waveformLayout() holds only before a load.
    QCOMPARE(waveMode->width(), 180);
    QCOMPARE(waveMode->currentText(), QString("00b:Sine Wave (default)"));
    QCOMPARE(w.Widgets(kPoolPwm).Labels[0]->text(), QString("PWM Frequency"));
    QVERIFY(!w.Widgets(kPoolPwm).Combos[0]->isHidden());
    // Built as editable in pwmGridLayout(), the row is a plain list once the definition is loaded.
    QVERIFY(!w.Widgets(kPoolPwm).Combos[0]->isEditable());
    QVERIFY(w.Widgets(kPoolPwm).Combos[3]->isHidden());
    QCOMPARE(PoolView(w.window)->PointEdits()[0]->isHidden(), false);
    QCOMPARE(w.window->Ctl<QComboBox>("cb_aEnableAutoLeadAngle")->count(), 2);
    QComboBox* bank = w.Widgets(kPoolIcInformation).Combos[4];
    QCOMPARE(bank->currentText(), QString("Auto (default)"));
    QVERIFY(!bank->isHidden());
}

void ControlPoolsUiTest::editableRowOffScreenGetsItsLineEditWhenShown() {
    // No window start is given here, and the window is really on screen. The test needs that,
    // since a line edit is made when its combo box is first shown.
    GuiSession session({.adapter = false, .demoHome = true});
    auto* window = Forms().iStart;
    // The colour group is named so that the result does not depend on whether the window has the
    // focus.
    const auto textColour = [](QWidget* w) { return w->palette().color(QPalette::Active, QPalette::Text); };
    const auto showRow = [](int group, int row, bool differs) {
        ControlState& state = Pool(group).Combos[static_cast<size_t>(row)];
        state.SetItems({"0:low", "1:high"});
        state.Select(1);
        state.DropDownList = false;
        state.Visible = true;
        state.Enabled = true;
        state.Differs = differs;
        // All fields are set before the one touch, so the widget sees the finished row and no
        // state in between.
        TouchPoolRow(group, row);
    };

    // On the page on screen: editable at once.
    QComboBox* onScreen = PoolView(window)->Widgets(kPoolIcInformation).Combos[2];
    showRow(kPoolIcInformation, 2, true);
    QVERIFY(onScreen->isVisible());
    QVERIFY(onScreen->isEditable());
    QCOMPARE(textColour(onScreen->lineEdit()), QColor(Qt::red));

    // On a page not opened yet: reported editable, built so when its page opens.
    window->SheetControl->setTabVisible(TiStart::kSheetMotion, true); // as a Read IC Info would
    QComboBox* offScreen = PoolView(window)->Widgets(kPoolHall).Combos[1];
    showRow(kPoolHall, 1, true);
    QVERIFY(!offScreen->isVisible());
    // The state must already say editable although no line edit exists, or reading the widget back
    // would turn the row into a list.
    QVERIFY(!StateOfWidget(offScreen).DropDownList);
    QTabBar* bar = window->SheetControl->tabBar();
    // The page is opened by a real click on its tab, so the combo box gets its show event the way
    // it does for a user. The tab had to be made visible first to have a place to click.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(TiStart::kSheetMotion).center());
    QCOMPARE(window->SheetControl->currentIndex(), int(TiStart::kSheetMotion));
    QVERIFY(offScreen->isVisible());
    QVERIFY(offScreen->isEditable());
    QCOMPARE(offScreen->currentText(), QString("1:high"));
    QVERIFY(!StateOfWidget(offScreen).DropDownList);
    // The red of a changed value was on the combo box before its line edit existed; it follows the
    // combo box back to black all the same.
    QCOMPARE(textColour(offScreen->lineEdit()), QColor(Qt::red));
    showRow(kPoolHall, 1, false);
    QCOMPARE(textColour(offScreen->lineEdit()), QColor(Qt::black));
    // Comparing with the combo box as well shows that the line edit has no leftover colour of its
    // own.
    QCOMPARE(textColour(offScreen->lineEdit()), textColour(offScreen));

    // A row the model turns into a list while it waits gets no line edit.
    QComboBox* waiting = PoolView(window)->Widgets(kPoolPi).Combos[0];
    showRow(kPoolPi, 0, false);
    // The row is hidden before it changes and comes back as a list in one update. A request for a
    // line edit left over from showRow() would make it editable again.
    Pool(kPoolPi).Combos[0].Visible = false;
    TouchPoolRow(kPoolPi, 0);
    Pool(kPoolPi).Combos[0].DropDownList = true;
    Pool(kPoolPi).Combos[0].Visible = true;
    TouchPoolRow(kPoolPi, 0);
    QVERIFY(!waiting->isEditable());
    QVERIFY(StateOfWidget(waiting).DropDownList);
}

QTEST_MAIN(ControlPoolsUiTest)
#include "tst_control_pools_ui.moc"
