#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "emulator/quadrel_emulator.h"
#include "session_gui.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>

// The handlers park the focus on a group box: the page's first box when its tab opens it, and a pool's box
// after a pick in one of its combo boxes. The box keeps it. A group box without a focus of its own handed
// it on to its first combo box, so the arrow keys, meant for nothing there, picked that box's items and
// sent each to the chip.
class ParkedFocusTest : public QObject {
    Q_OBJECT
private slots:
    void openedPageKeepsTheFocusOnItsBox_data();
    void openedPageKeepsTheFocusOnItsBox();
    void pickLeavesTheFocusOnItsBox();
    void motionBoxesKeepTheParkedFocus_data();
    void motionBoxesKeepTheParkedFocus();
    void clickInTheLeadAngleBoxLeavesTheFocusWhereItWas();
};

namespace {
TiStart* Window() {
    return Forms().iStart;
}

// Read IC Info by its button, then the page by its tab.
bool ReadAndOpen(int sheet) {
    Window()->activateWindow();
    if (!QTest::qWaitForWindowActive(Window()))
        return false;
    QTest::mouseClick(Window()->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    if (!QTest::qWaitFor([sheet] {
            return Window()->SheetControl->isTabVisible(sheet) && Window()->SheetControl->isEnabled();
        }))
        return false;
    // The read's popup took the activation for a while.
    Window()->activateWindow();
    if (!QTest::qWaitForWindowActive(Window()))
        return false;
    QTabBar* bar = Window()->SheetControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(sheet).center());
    return Window()->SheetControl->currentIndex() == sheet;
}

// The register writes since a mark.
int ChipWrites(QuadrelEmulator& emulator, uint64_t since) {
    int writes = 0;
    for (const CommandRecord& r : emulator.Log().Since(since))
        writes += r.family == CommandFamily::RegWrite8 || r.family == CommandFamily::RegWrite16 ||
                          r.family == CommandFamily::BufWrite
                      ? 1
                      : 0;
    return writes;
}

QList<int> ComboIndexes(QWidget* box) {
    QList<int> indexes;
    for (QComboBox* combo : box->findChildren<QComboBox*>())
        indexes << combo->currentIndex();
    return indexes;
}

// Picks another item of a combo box by its list, with the mouse and the keys.
bool PickAnother(QComboBox* combo) {
    if (!combo || combo->count() < 2)
        return false;
    QTest::mouseClick(combo, Qt::LeftButton);
    if (!QTest::qWaitFor([combo] { return combo->view()->isVisible(); }))
        return false;
    const int pick = combo->currentIndex() == 0 ? 1 : 0;
    QTest::keyClick(combo->view(), pick == 1 ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    return QTest::qWaitFor(
        [combo, pick] { return combo->currentIndex() == pick && !combo->view()->isVisible(); });
}

// Keys that step a combo box's items, to whatever control has the focus.
void StepKeys() {
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_End})
        QTest::keyClick(Window()->focusWidget(), key);
}
} // namespace

void ParkedFocusTest::openedPageKeepsTheFocusOnItsBox_data() {
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("box");
    QTest::newRow("Output PWM and Waveform") << int(TiStart::kSheetPwm) << "gb_pwm";
    QTest::newRow("Motion Control") << int(TiStart::kSheetMotion) << "gb_pi_parameter";
    QTest::newRow("Protection") << int(TiStart::kSheetProtection) << "gb_current_protect_parameter";
}

void ParkedFocusTest::openedPageKeepsTheFocusOnItsBox() {
    QFETCH(int, sheet);
    QFETCH(QString, box);
    GuiSession session({.demoHome = true});
    QVERIFY(ReadAndOpen(sheet));
    QWidget* group = Window()->Ctl<QWidget>(box.toLatin1().constData());
    QVERIFY(group);
    QVERIFY(!group->findChildren<QComboBox*>().isEmpty());
    QTRY_VERIFY(Window()->focusWidget());
    const QList<int> before = ComboIndexes(group);
    const uint64_t mark = session.Emulator().Log().Mark();
    StepKeys();
    QCOMPARE(ChipWrites(session.Emulator(), mark), 0);
    QCOMPARE(ComboIndexes(group), before);
    QCOMPARE(Window()->focusWidget(), group);
}

// A pick in the Protection page's second combo box writes that one field; the keys after it write nothing.
void ParkedFocusTest::pickLeavesTheFocusOnItsBox() {
    GuiSession session({.demoHome = true});
    QVERIFY(ReadAndOpen(TiStart::kSheetProtection));
    QWidget* group = Window()->Ctl<QWidget>("gb_current_protect_parameter");
    QVERIFY(group);
    QList<QComboBox*> combos;
    for (QComboBox* combo : group->findChildren<QComboBox*>())
        if (combo->isVisible() && combo->isEnabled())
            combos << combo;
    QVERIFY(combos.size() >= 2);
    std::sort(combos.begin(), combos.end(), [](QComboBox* a, QComboBox* b) { return a->y() < b->y(); });
    QComboBox* second = combos[1];
    QVERIFY(second->count() >= 2);
    const uint64_t mark = session.Emulator().Log().Mark();
    QTest::mouseClick(second, Qt::LeftButton);
    QTRY_VERIFY(second->view()->isVisible());
    const int pick = second->currentIndex() == 0 ? 1 : 0;
    QTest::keyClick(second->view(), pick == 1 ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(second->view(), Qt::Key_Return);
    QTRY_COMPARE(second->currentIndex(), pick);
    QTRY_VERIFY(!second->view()->isVisible());
    const int picked = ChipWrites(session.Emulator(), mark);
    QVERIFY(picked > 0);
    const QList<int> before = ComboIndexes(group);
    StepKeys();
    QCOMPARE(ChipWrites(session.Emulator(), mark), picked);
    QCOMPARE(ComboIndexes(group), before);
    QCOMPARE(Window()->focusWidget(), group);
}

// The Motion Control page's lead-angle and monitor boxes, whose first controls are combo boxes that write
// their pick to the chip: after each action that parks the focus on one, the box keeps it.
void ParkedFocusTest::motionBoxesKeepTheParkedFocus_data() {
    QTest::addColumn<QString>("control"); // a button clicked, or a combo box picked in
    QTest::addColumn<QString>("box");
    QTest::newRow("lead-angle Send") << "btn_lead_angle_send"
                                     << "gb_lead_angle";
    QTest::newRow("lead-angle mode picked") << "cb_aAutoLeadAngleModeSelect"
                                            << "gb_lead_angle";
    QTest::newRow("EQ monitor picked") << "cb_aEQMonitorSelect"
                                       << "gb_monitor";
    QTest::newRow("Read Back Flag") << "btn_read_back_flag"
                                    << "gb_monitor";
    QTest::newRow("Clear Error Flag") << "btn_clear_error_flag"
                                      << "gb_monitor";
    QTest::newRow("EQ read back") << "btn_read_back_eq"
                                  << "gb_monitor";
    QTest::newRow("angle read back") << "btn_read_back_angle"
                                     << "gb_monitor";
    QTest::newRow("Read Speed") << "btn_read_back_speed"
                                << "gb_monitor";
}

void ParkedFocusTest::motionBoxesKeepTheParkedFocus() {
    QFETCH(QString, control);
    QFETCH(QString, box);
    GuiSession session({.demoHome = true});
    QVERIFY(ReadAndOpen(TiStart::kSheetMotion));
    session.Dialogs().AllowUnscriptedMessages(true);
    QWidget* group = Window()->Ctl<QWidget>(box.toLatin1().constData());
    QVERIFY(group);
    QVERIFY(!group->findChildren<QComboBox*>().isEmpty());
    QWidget* target = Window()->Ctl<QWidget>(control.toLatin1().constData());
    QVERIFY(target && target->isVisible() && target->isEnabled());
    // The layout hides the chip temperature's row for a model without it (the demo model shows it
    // disabled): the monitor box's first combo box is then the over-current flag's, enabled.
    if (box == "gb_monitor") {
        Window()->Ctl<QWidget>("lbl_aChipTempValue")->hide();
        Window()->Ctl<QWidget>("cb_aChipTempValue")->hide();
    }
    if (control == "btn_lead_angle_send") {
        // What Calculate shows: Send writes it.
        for (const char* name : {"edit_aAutoLeadAngleStartSpeed", "edit_aAutoLeadAngleStartAngle",
                                 "edit_aAutoLeadAngleSpeedInterval"})
            Window()->Ctl<QLineEdit>(name)->setText("1");
    }
    const uint64_t mark = session.Emulator().Log().Mark();
    if (auto* combo = qobject_cast<QComboBox*>(target))
        QVERIFY(PickAnother(combo));
    else
        QTest::mouseClick(target, Qt::LeftButton);
    if (control == "btn_lead_angle_send")
        QCOMPARE(session.Dialogs().MessageTexts(), QStringList{"Send Lead Angle Parameters OK!"});
    const int acted = ChipWrites(session.Emulator(), mark);
    const QList<int> before = ComboIndexes(group);
    StepKeys();
    QCOMPARE(ChipWrites(session.Emulator(), mark), acted);
    QCOMPARE(ComboIndexes(group), before);
    QCOMPARE(Window()->focusWidget(), group);
}

// The lead-angle box takes no focus by a click: a click on one of its labels, or on the box itself, while
// an angle edit has the focus leaves it there, and the edit's exit handler does not run.
void ParkedFocusTest::clickInTheLeadAngleBoxLeavesTheFocusWhereItWas() {
    GuiSession session({.demoHome = true});
    QVERIFY(ReadAndOpen(TiStart::kSheetMotion));
    auto* angle = Window()->Ctl<QLineEdit>("edit_lead_angle_max_angle");
    QWidget* group = Window()->Ctl<QWidget>("gb_lead_angle");
    QVERIFY(angle && group);
    QTest::mouseClick(angle, Qt::LeftButton);
    QTRY_COMPARE(Window()->focusWidget(), angle);
    int exits = 0;
    connect(angle, &QLineEdit::editingFinished, this, [&exits] { ++exits; });
    for (const char* name :
         {"lbl_lead_angle_max_speed", "lbl_lead_angle_unit_0", "lbl_lead_angle_min_speed"}) {
        auto* label = Window()->Ctl<QLabel>(name);
        QVERIFY2(label && label->isVisible(), name);
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(Window()->focusWidget(), angle);
    }
    // Below the last row, inside the box's frame.
    QTest::mouseClick(group, Qt::LeftButton, Qt::NoModifier, QPoint(group->width() / 2, group->height() - 6));
    QCOMPARE(Window()->focusWidget(), angle);
    QCOMPARE(exits, 0);
    // The Tab key passes the box by.
    QTest::keyClick(angle, Qt::Key_Tab);
    QVERIFY(Window()->focusWidget() != group);
}

QTEST_MAIN(ParkedFocusTest)
#include "tst_parked_focus.moc"
