#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "emulator/quadrel_emulator.h"
#include "session_gui.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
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

QTEST_MAIN(ParkedFocusTest)
#include "tst_parked_focus.moc"
