#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "definitions/control_pools.h"
#include "definitions/control_pools_ui.h"
#include "definitions/element_records.h"
#include "otp_fault_sweep.h"
#include "session_gui.h"
#include "sync_test_util.h"
#include "window_fault_run_gui.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

// The parameter pages' writes and reads that send several commands, through their controls on the real
// window, full and Lite: a pick on a pool combo whose field is narrower than its register (read, merged,
// written), and the page menu's "Send To Buffer" and "Refresh Status" over two groups of the Protection
// page, and "Send To Buffer" of the Motion Control page, whose chain ends with the lead-angle group. One
// fault at a time is swept over every command of a clean run, the adapter's removal and arrival
// also served between two commands: once the adapter went away or came anew no further command reaches
// an adapter, and no pick or menu action reports success over it.
class PageSyncFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void singleFaultSweep_data();
    void singleFaultSweep();
};

namespace {
enum class Action { Pick, SendToBuffer, RefreshStatus, SendMotionPage };

QComboBox* PoolCombo(int pool, int row) {
    return PoolView(Forms().iStart)->Widgets(pool).Combos[row];
}

void CommitRow(int pool, uint8_t offset, uint8_t lsb, uint8_t msb) {
    ControlPool& p = Pool(pool);
    SetField(p.Attrs[0], offset, lsb, msb, kAttrNormal);
    GiveItems(p.Combos[0], 16);
    p.Combos[0].Visible = true;
    p.Combos[0].OnChange = kGroupParamChange;
    p.Combos[0].Tag = 0;
    TouchPoolRow(pool, 0);
}

// The last run's sign gone now, as the user's next action takes it.
void HideSign() {
    TakeDownActionSign();
}

void Choose(const char* item) {
    auto* menu = Forms().iStart->findChild<QMenu*>("sheet_popup");
    if (auto* action = menu ? menu->findChild<QAction*>(item) : nullptr)
        action->trigger();
    else
        QTest::qFail("no page menu item", __FILE__, __LINE__);
}
} // namespace

void PageSyncFaultsTest::singleFaultSweep_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("action");
    const std::pair<const char*, Persona> personas[] = {{"full", Persona::Full}, {"lite", Persona::Lite}};
    const std::pair<const char*, Action> actions[] = {{"pick", Action::Pick},
                                                      {"send to buffer", Action::SendToBuffer},
                                                      {"refresh status", Action::RefreshStatus},
                                                      {"send motion page", Action::SendMotionPage}};
    for (const auto& [personaName, persona] : personas) {
        for (const auto& [actionName, action] : actions)
            QTest::addRow("%s, %s", personaName, actionName) << int(persona) << int(action);
    }
}

void PageSyncFaultsTest::singleFaultSweep() {
    QFETCH(int, persona);
    QFETCH(int, action);
    GuiSession session(ConnectedTo(Persona(persona)));
    session.Dialogs().AllowUnscriptedMessages(true);
    QuadrelEmulator& emulator = session.Emulator();
    WindowFaultRun fault(session);
    QVERIFY(fault.Opened());
    // The Motion Control page ends its chain with the lead-angle group, whose writes report nothing: its
    // PI group's field and one lead-angle field.
    const bool motion = Action(action) == Action::SendMotionPage;
    const int sheet = motion ? TiStart::kSheetMotion : TiStart::kSheetProtection;
    Forms().iStart->SheetControl->setTabVisible(sheet, true);
    Forms().iStart->SheetControl->setCurrentIndex(sheet);
    const auto runOnce = [&](const std::function<void(FaultPlan&)>& arm) {
        fault.Begin();
        // Bits 5..2 of 0x90 (the chip holds 0xA5 there: field 9) and all of 0x91.
        emulator.Chip().SetStored(0x90, 0xA5);
        if (motion) {
            CommitRow(kPoolPi, 0x90, 2, 5);
            SetField(Element("aEnableAutoLeadAngle"), 0xB0, 0, 0, kAttrNormal);
            GiveItems(FixedControl("cb_aEnableAutoLeadAngle"), 2);
            FixedControl("cb_aEnableAutoLeadAngle").Select(1);
        } else {
            CommitRow(kPoolCurrentProtect, 0x90, 2, 5);
            CommitRow(kPoolTsdProtect, 0x91, 0, 7);
            Pool(kPoolCurrentProtect).Combos[0].Select(6);
            TouchPoolRow(kPoolCurrentProtect, 0);
        }
        session.Dialogs().calls.clear();
        HideSign();
        fault.Act(arm, [&] {
            switch (Action(action)) {
            case Action::Pick: {
                QComboBox* combo = PoolCombo(kPoolCurrentProtect, 0);
                combo->setCurrentIndex(6);
                emit combo->activated(6);
                break;
            }
            case Action::SendToBuffer:
            case Action::SendMotionPage:
                Choose("SendToBuffer1");
                break;
            case Action::RefreshStatus:
                Choose("RefreshStatus1");
                break;
            }
        });
        SweepCase run = fault.Judged();
        const QStringList shown = session.Dialogs().MessageTexts();
        switch (Action(action)) {
        case Action::Pick:
            run.success = shown.isEmpty();
            break;
        case Action::SendToBuffer:
        case Action::SendMotionPage:
            run.success = shown.isEmpty() && ShownActionSign() == "Page Sent To Buffer.";
            break;
        case Action::RefreshStatus:
            run.success = ShownActionSign() == "Status Refreshed From The Chip.";
            break;
        }
        if (!run.problem.isEmpty())
            return run;
        const bool changedInside = fault.ChangedInside();
        const bool changed = AdapterChangeFired(emulator, fault.firedBefore);
        const uint8_t held = emulator.Chip().Stored(0x90);
        if (run.success && changedInside)
            run.problem = "success shown after the adapter went away or came anew";
        else if (run.success && Action(action) == Action::Pick && !changed &&
                 !SupplyDropFired(emulator, fault.firedBefore) && held != 0x99)
            run.problem = QString::asprintf("the pick written, where the register holds 0x%02X", held);
        return run;
    };
    const SweepCase clean = runOnce(nullptr);
    QVERIFY2(clean.success,
             qPrintable(session.Dialogs().MessageTexts().join(" / ") + " " + ShownActionSign()));
    QVERIFY2(clean.problem.isEmpty(), qPrintable(clean.problem));
    const QString problems = fault.SweepTheCleanRun(runOnce);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_MAIN(PageSyncFaultsTest)
#include "tst_page_sync_faults.moc"
