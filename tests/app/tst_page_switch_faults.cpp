#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "definitions/control_pools.h"
#include "fault_matches.h"
#include "otp_fault_sweep.h"
#include "session_gui.h"
#include "sync_test_util.h"
#include "window_fault_run_gui.h"

#include <QTabWidget>
#include <QTest>

// A click on the Motion Control page's tab writes the page's hidden and visible defaults: on the full
// adapter field by field (each read, merged and written), on the Lite adapter as the chip's whole buffer
// read, merged and written back. One fault at a time is swept over every command of a clean run, the
// adapter's removal and arrival also served between two commands: once the adapter went away or came
// anew no further command of the page switch reaches an adapter, so no chip gets another's buffer. A
// write that did not take is named in a sign beside the tabs.
class PageSwitchFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void singleFaultSweep_data();
    void singleFaultSweep();
};

void PageSwitchFaultsTest::singleFaultSweep_data() {
    QTest::addColumn<int>("persona");
    QTest::newRow("full") << int(Persona::Full);
    QTest::newRow("lite") << int(Persona::Lite);
}

void PageSwitchFaultsTest::singleFaultSweep() {
    QFETCH(int, persona);
    GuiSession session(ConnectedTo(Persona(persona)));
    session.Dialogs().AllowUnscriptedMessages(true);
    QuadrelEmulator& emulator = session.Emulator();
    WindowFaultRun fault(session);
    QVERIFY(fault.Opened());
    QTabWidget* pages = Forms().iStart->SheetControl;
    const auto runOnce = [&](const std::function<void(FaultPlan&)>& arm) {
        fault.Begin();
        pages->setCurrentIndex(TiStart::kSheetOtp);
        // Two defaults of the PI group: a hidden one sharing nothing, a normal one of a whole register.
        ControlPool& pool = Pool(kPoolPi);
        SetField(pool.Attrs[0], 0xC0, 0, 1, kAttrHidden, 2);
        SetField(pool.Attrs[1], 0xC1, 0, 7, kAttrNormal, 9);
        GiveItems(pool.Combos[1], 16);
        emulator.Chip().SetStored(0xC0, 0xCD);
        bool shown = false;
        fault.Act(arm, [&] { shown = session.ClickSheetTab(TiStart::kSheetMotion); });
        SweepCase run = fault.Judged();
        // The page is shown whatever the writes did; what counts is the chip's register, and that a write
        // that did not take is said beside the tabs.
        const bool written = emulator.Chip().Stored(0xC0) == 0xCE;
        run.success = shown && written;
        const QString sign = ShownActionSign();
        TakeDownActionSign();
        if (!shown && run.problem.isEmpty())
            run.problem = "the page was not shown";
        // A chip without supply answers good and keeps nothing: no read-back sees that. What the program
        // was told (a bad status, a refused command, the adapter changed) it must say.
        const bool told = fault.ChangedInside() || AnyCommandFailedForGood(fault.Sent());
        if (shown && told && sign.isEmpty() && run.problem.isEmpty())
            run.problem = "a failed write of the defaults was not said";
        if (shown && written && !sign.isEmpty() && !arm && run.problem.isEmpty())
            run.problem = "a clean switch showed a sign: " + sign;
        return run;
    };
    const SweepCase clean = runOnce(nullptr);
    QVERIFY(clean.success);
    const QString problems = fault.SweepTheCleanRun(runOnce);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_MAIN(PageSwitchFaultsTest)
#include "tst_page_switch_faults.moc"
