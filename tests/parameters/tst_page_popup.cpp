#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "definitions/control_pools.h"
#include "definitions/control_pools_ui.h"
#include "definitions/element_records.h"
#include "device/quadrel_transport.h"
#include "parameters/group_sync.h"
#include "parameters/group_sync_ui.h"
#include "parameters/parameters_state.h"
#include "session_gui.h"
#include "sync_test_util.h"
#include "told_steps.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

// The pool combos' write-through and the page popup on the real main window.
class PagePopupTest : public QObject {
    Q_OBJECT
private slots:
    void failedPiWriteRevertsTheCombo();
    void protectionPickKeepsItsReference();
    void readShowsRedThenBlackOnTheWidget();
    void sendToBufferStopsAtTheFailingGroup();
    void refreshStatusOnTheSpeedPageDoesNothing();
    void menuActionsEndWithASign();
    void leadAngleWriteFailureTakesThePageSign();
    void refreshStatusWithAFailedReadBackIsNoRefresh();
};

namespace {
SessionOptions Connected() {
    SessionOptions options;
    options.connect = true;
    return options;
}

QComboBox* PoolCombo(int pool, int row) {
    return PoolView(Forms().iStart)->Widgets(pool).Combos[row];
}

void CommitRow(int pool, int row, uint8_t offset, uint8_t attr) {
    ControlPool& p = Pool(pool);
    SetField(p.Attrs[size_t(row)], offset, 0, 7, attr);
    GiveItems(p.Combos[size_t(row)], 8);
    p.Combos[size_t(row)].Visible = true;
    p.Combos[size_t(row)].OnChange = kGroupParamChange;
    p.Combos[size_t(row)].Tag = row;
    TouchPoolRow(pool, row);
}

// A page menu item, chosen as a user chooses it.
void Choose(const char* item) {
    auto* menu = Forms().iStart->findChild<QMenu*>("sheet_popup");
    QVERIFY(menu);
    auto* action = menu->findChild<QAction*>(item);
    QVERIFY(action);
    action->trigger();
}

void Pick(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}
} // namespace

void PagePopupTest::failedPiWriteRevertsTheCombo() {
    GuiSession session(Connected());
    CommitRow(kPoolPi, 0, 0x90, kAttrNormal);
    Pool(kPoolPi).Attrs[0].ItemIndex = 1;
    Pool(kPoolPi).Combos[0].Select(1);
    TouchPoolRow(kPoolPi, 0);
    session.Emulator().Faults().FailWhere(RegAt(CommandFamily::RegWrite8, 0x90));
    session.Dialogs().AnswerButton(DialogButton::Ok);

    Pick(PoolCombo(kPoolPi, 0), 5);
    QCOMPARE(session.Dialogs().MessageTexts(),
             QStringList{"Write Register Fail!\nThe chip may keep its earlier value there. Read it back, "
                         "then do it again."});
    QCOMPARE(session.Dialogs().calls[0].title, QString("Stop"));
    QCOMPARE(session.Dialogs().calls[0].icon, DialogIcon::Error);
    QCOMPARE(PoolCombo(kPoolPi, 0)->currentIndex(), 1);
    QCOMPARE(Pool(kPoolPi).Combos[0].ItemIndex, 1);

    // A good pick is written and becomes the reference.
    session.Emulator().Faults().Clear();
    Pick(PoolCombo(kPoolPi, 0), 6);
    QCOMPARE(session.Emulator().Chip().Stored(0x90), uint8_t(6));
    QCOMPARE(int(Pool(kPoolPi).Attrs[0].ItemIndex), 6);
}

void PagePopupTest::protectionPickKeepsItsReference() {
    GuiSession session(Connected());
    CommitRow(kPoolCurrentProtect, 0, 0x91, kAttrHidden); // no class test on a pick
    Pool(kPoolCurrentProtect).Attrs[0].ItemIndex = 2;
    Pool(kPoolCurrentProtect).Combos[0].Differs = true;
    TouchPoolRow(kPoolCurrentProtect, 0);

    Pick(PoolCombo(kPoolCurrentProtect, 0), 4);
    QCOMPARE(session.Emulator().Chip().Stored(0x91), uint8_t(4));
    QCOMPARE(int(Pool(kPoolCurrentProtect).Attrs[0].ItemIndex), 2);
    QVERIFY(Pool(kPoolCurrentProtect).Combos[0].Differs);

    // A failed pick leaves the new item shown.
    session.Emulator().Faults().FailWhere(RegAt(CommandFamily::RegWrite8, 0x91));
    session.Dialogs().AnswerButton(DialogButton::Ok);
    Pick(PoolCombo(kPoolCurrentProtect, 0), 7);
    QCOMPARE(session.Dialogs().MessageTexts(),
             QStringList{"Write Register Fail!\nThe chip may keep its earlier value there. Read it back, "
                         "then do it again."});
    QCOMPARE(PoolCombo(kPoolCurrentProtect, 0)->currentIndex(), 7);
}

void PagePopupTest::readShowsRedThenBlackOnTheWidget() {
    GuiSession session(Connected());
    CommitRow(kPoolHall, 0, 0x92, kAttrNormal);
    session.Emulator().Chip().SetStored(0x92, 3);
    QCOMPARE(ReadGroupFromChip(SyncGroup::Hall, 1.0), Success::Done);
    QComboBox* combo = PoolCombo(kPoolHall, 0);
    QCOMPARE(combo->currentIndex(), 3);
    QCOMPARE(combo->palette().color(QPalette::Text), QColor(Qt::red));
    QCOMPARE(ReadGroupFromChip(SyncGroup::Hall, 1.0), Success::Done);
    QCOMPARE(combo->palette().color(QPalette::Text), QColor(Qt::black));
}

void PagePopupTest::sendToBufferStopsAtTheFailingGroup() {
    GuiSession session(Connected());
    CommitRow(kPoolPi, 0, 0x90, kAttrVisible);
    CommitRow(kPoolHall, 0, 0x91, kAttrNormal);
    CommitRow(kPoolFgPwmPin, 0, 0x92, kAttrNormal);
    CommitRow(kPoolSoftStart, 0, 0x93, kAttrNormal);
    SetField(Element("aEnableAutoLeadAngle"), 0x94, 0, 0, kAttrNormal);
    GiveItems(FixedControl("cb_aEnableAutoLeadAngle"), 2);
    for (int pool : {kPoolPi, kPoolHall, kPoolFgPwmPin, kPoolSoftStart})
        Pool(pool).Combos[0].Select(1);
    session.Emulator().Faults().FailWhere(RegAt(CommandFamily::RegWrite8, 0x91));
    session.Dialogs().AnswerButton(DialogButton::Ok);
    Forms().iStart->SheetControl->setCurrentIndex(TiStart::kSheetMotion);

    const uint64_t mark = session.Mark();
    SendToBuffer1Click(GroupSyncPage());
    QCOMPARE(session.Dialogs().MessageTexts(),
             QStringList{"Send Hall Parameters, Fail!\nThe chip keeps its earlier values of this group and "
                         "of the groups after it on the page. Press Send To Buffer again."});
    QCOMPARE(session.Dialogs().calls[0].title, QString("Warning"));
    const auto records = session.Since(mark);
    QCOMPARE(OffsetsOf(records, CommandFamily::RegWrite8), (QList<int>{0x90, 0x91, 0x91, 0x91}));
    QCOMPARE(OffsetsOf(records, CommandFamily::RegRead8), (QList<int>{0x90, 0x91}));
    QCOMPARE(int(Parameters().SendingToBuffer), 0);
}

void PagePopupTest::refreshStatusOnTheSpeedPageDoesNothing() {
    GuiSession session(Connected());
    CommitRow(kPoolPi, 0, 0x90, kAttrHidden);
    SetField(Element("aZeroDutyMode"), 0x95, 0, 1, kAttrHidden, 1);
    for (int page : {int(TiStart::kSheetOtp), int(TiStart::kSheetSpeed)}) {
        Forms().iStart->SheetControl->setCurrentIndex(page);
        const uint64_t mark = session.Mark();
        RefreshStatus1Click(GroupSyncPage());
        QCOMPARE(session.Since(mark).size(), size_t(0));
    }
    // On Motion Control the page's fixed values go first, then its groups are read.
    Forms().iStart->SheetControl->setCurrentIndex(TiStart::kSheetMotion);
    const uint64_t mark = session.Mark();
    RefreshStatus1Click(GroupSyncPage());
    const auto records = session.Since(mark);
    QCOMPARE(OffsetsOf(records, CommandFamily::RegWrite8), (QList<int>{0x90}));
    QCOMPARE(OffsetsOf(records, CommandFamily::RegRead8).mid(1, 1), (QList<int>{0x90}));
}

// Send To Buffer, Send All To Buffer and Refresh Status have no box when they succeed, and Refresh
// Status none when a read fails: a sign below the page tabs says what happened, naming the failed read.
void PagePopupTest::menuActionsEndWithASign() {
    GuiSession session(Connected());
    CommitRow(kPoolCurrentProtect, 0, 0x90, kAttrNormal);
    CommitRow(kPoolTsdProtect, 0, 0x91, kAttrNormal);
    Forms().iStart->SheetControl->setTabVisible(TiStart::kSheetProtection, true);
    Forms().iStart->SheetControl->setCurrentIndex(TiStart::kSheetProtection);
    TakeDownActionSign();
    Choose("SendToBuffer1");
    QCOMPARE(session.Dialogs().calls.size(), 0);
    QCOMPARE(ShownActionSign(), QString("Page Sent To Buffer."));
    TakeDownActionSign();
    Choose("RefreshStatus1");
    QCOMPARE(ShownActionSign(), QString("Status Refreshed From The Chip."));
    session.Emulator().Faults().FailWhere(RegAt(CommandFamily::RegRead8, 0x91));
    TakeDownActionSign();
    Choose("RefreshStatus1");
    QCOMPARE(ShownActionSign(), ToldStep("Read group 9"));
    QCOMPARE(session.Dialogs().calls.size(), 0);

    // Send All To Buffer ran whole, but the speed curve's refresh, which this chip's empty curve cannot
    // feed, showed its box: no sign. With a group failing too, its box and no sign.
    session.Emulator().Faults().Clear();
    session.Dialogs().AnswerButton(DialogButton::Ok);
    TakeDownActionSign();
    Choose("SendAllToBuffer1");
    QCOMPARE(session.Dialogs().MessageTexts(), QStringList{"'' is not a valid integer value"});
    QCOMPARE(ShownActionSign(), QString());
    session.Dialogs().calls.clear();
    session.Emulator().Faults().FailWhere(RegAt(CommandFamily::RegWrite8, 0x90));
    session.Dialogs().AnswerButton(DialogButton::Ok).AnswerButton(DialogButton::Ok);
    Choose("SendAllToBuffer1");
    QCOMPARE(session.Dialogs().MessageTexts(),
             (QStringList{"'' is not a valid integer value",
                          "Send Current Protect, Fail!\nThe chip keeps its earlier values of this group and "
                          "of the groups after it on the page. Press Send To Buffer again."}));
    QCOMPARE(ShownActionSign(), QString());
}

// The lead angle ends the Motion Control page's chain and stops nothing when a write of it fails: no box
// names it; the page's sign names the field whose write failed instead of showing the page sent.
void PagePopupTest::leadAngleWriteFailureTakesThePageSign() {
    GuiSession session(Connected());
    CommitRow(kPoolPi, 0, 0x90, kAttrNormal);
    Pool(kPoolPi).Combos[0].Select(3);
    SetField(Element("aEnableAutoLeadAngle"), 0x94, 0, 7, kAttrNormal);
    GiveItems(FixedControl("cb_aEnableAutoLeadAngle"), 2);
    FixedControl("cb_aEnableAutoLeadAngle").Select(1);
    Forms().iStart->SheetControl->setTabVisible(TiStart::kSheetMotion, true);
    Forms().iStart->SheetControl->setCurrentIndex(TiStart::kSheetMotion);
    TakeDownActionSign();
    Choose("SendToBuffer1");
    QCOMPARE(session.Dialogs().calls.size(), 0);
    QCOMPARE(ShownActionSign(), QString("Page Sent To Buffer."));
    QCOMPARE(session.Emulator().Chip().Stored(0x94), uint8_t(1));

    session.Emulator().Chip().SetStored(0x90, 0);
    session.Emulator().Chip().SetStored(0x94, 0);
    session.Emulator().Faults().FailWhere(RegAt(CommandFamily::RegWrite8, 0x94));
    TakeDownActionSign();
    Choose("SendToBuffer1");
    QCOMPARE(session.Dialogs().calls.size(), 0);
    // The lead angle fields sharing the refused register are told in one sentence naming their group.
    QCOMPARE(ShownActionSign(),
             QString("Writing the lead angle settings into the chip's buffer failed: the chip "
                     "keeps its earlier values there. Send them again."));
    // The PI group before it was written all the same.
    QCOMPARE(session.Emulator().Chip().Stored(0x90), uint8_t(3));
    QCOMPARE(session.Emulator().Chip().Stored(0x94), uint8_t(0));
}

// Refresh Status on the Motion Control page ends with the EQ and flag read-backs, which report a failure
// in a box of their own: that box tells it, and no sign claims the refresh.
void PagePopupTest::refreshStatusWithAFailedReadBackIsNoRefresh() {
    GuiSession session(Connected());
    CommitRow(kPoolPi, 0, 0x90, kAttrNormal);
    SetField(Element("aEQMonitorValue"), 0x96, 0, 7, kAttrNormal);
    Forms().iStart->SheetControl->setTabVisible(TiStart::kSheetMotion, true);
    Forms().iStart->SheetControl->setCurrentIndex(TiStart::kSheetMotion);
    TakeDownActionSign();
    Choose("RefreshStatus1");
    QCOMPARE(session.Dialogs().calls.size(), 0);
    QCOMPARE(ShownActionSign(), QString("Status Refreshed From The Chip."));

    FaultMatch eq;
    eq.registerOffset = 0x96;
    session.Emulator().Faults().FailWhere(eq);
    session.Dialogs().AnswerButton(DialogButton::Ok);
    TakeDownActionSign();
    Choose("RefreshStatus1");
    QCOMPARE(session.Dialogs().MessageTexts(), QStringList{"Command Fail!"});
    QCOMPARE(ShownActionSign(), QString());
}

QTEST_MAIN(PagePopupTest)
#include "tst_page_popup.moc"
