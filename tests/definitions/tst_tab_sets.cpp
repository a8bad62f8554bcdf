/*
 * Checks which sheets of the start window are visible after start-up, after the single-tab
 * switches and after the configured flags are applied. Every test gets a fresh GuiSession from
 * init and loses it in cleanup, so tab visibility changed by one test does not reach the next. The
 * tests compare the ascending index list from VisibleTabs, and two also check that the current tab
 * is the one left showing.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "config/config_state.h"
#include "definitions/tab_sets_ui.h"
#include "session_gui.h"

#include <QTest>

#include <optional>

namespace {
QList<int> VisibleTabs() {
    QList<int> shown;
    for (int i = 0; i < TiStart::kSheetCount; ++i) {
        if (Forms().iStart->SheetControl->isTabVisible(i))
            shown << i;
    }
    return shown;
}
} // namespace

class TabSetsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startUpShowsOnlyOtp();
    void flashOnly();
    void applySheetFlags_data();
    void applySheetFlags();
    void hiddenTabsKeepIndexes();
    void otpOnlyAfterFlashOnlyLeavesNoTab();

private:
    std::optional<GuiSession> session_;
};

void TabSetsTest::init() {
    session_.emplace(SessionOptions{.adapter = false});
}

void TabSetsTest::cleanup() {
    session_.reset();
}

void TabSetsTest::startUpShowsOnlyOtp() {
    QCOMPARE(VisibleTabs(), QList<int>{TiStart::kSheetOtp});
    QCOMPARE(Forms().iStart->SheetControl->currentIndex(), int(TiStart::kSheetOtp));
}

void TabSetsTest::flashOnly() {
    ShowFlashTabOnly();
    QCOMPARE(VisibleTabs(), QList<int>{TiStart::kSheetFlash});
    QCOMPARE(Forms().iStart->SheetControl->currentIndex(), int(TiStart::kSheetFlash));
}

void TabSetsTest::applySheetFlags_data() {
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QList<int>>("visible");
    // The six parameter/production tabs are all shown first; the flags touch only the four optional ones.
    QTest::newRow("all off") << QList<int>{0, 0, 0, 0} << QList<int>{0, 1, 2, 3, 4, 6};
    QTest::newRow("all on") << QList<int>{1, 1, 1, 1} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The flags belong, in order, to sheets 5, 7, 8 and 9. Here flag 2 is set, so 8 joins the
    // all-off list.
    QTest::newRow("register only") << QList<int>{0, 0, 1, 0} << QList<int>{0, 1, 2, 3, 4, 6, 8};
    QTest::newRow("init and self test") << QList<int>{1, 0, 0, 1} << QList<int>{0, 1, 2, 3, 4, 5, 6, 9};
}

void TabSetsTest::applySheetFlags() {
    QFETCH(QList<int>, flags);
    QFETCH(QList<int>, visible);
    for (int i = 0; i < TiStart::kSheetCount; ++i)
        Forms().iStart->SheetControl->setTabVisible(i, true);
    for (int i = 0; i < 4; ++i)
        Config().TabEnables[size_t(i)] = uint8_t(flags[i]);
    ApplySheetFlags();
    QCOMPARE(VisibleTabs(), visible);
}

// Hiding a tab must not remove its page: the count stays 10, and the TiStart constants remain
// valid indexes.
void TabSetsTest::hiddenTabsKeepIndexes() {
    ShowFlashTabOnly();
    QTabWidget* sheets = Forms().iStart->SheetControl;
    QCOMPARE(sheets->count(), 10);
    QCOMPARE(sheets->indexOf(Forms().iStart->Sheet(TiStart::kSheetRegister)), int(TiStart::kSheetRegister));
    QCOMPARE(sheets->widget(TiStart::kSheetSelftest)->objectName(), QString("sheet_selftest"));
}

void TabSetsTest::otpOnlyAfterFlashOnlyLeavesNoTab() {
    // Start-up already shows the OTP tab, so it has to be hidden first for the empty result to
    // appear.
    ShowFlashTabOnly();
    ShowOtpTabOnly(); // never shows the IC OTP tab itself
    QVERIFY(VisibleTabs().isEmpty());
}

QTEST_MAIN(TabSetsTest)
#include "tst_tab_sets.moc"
