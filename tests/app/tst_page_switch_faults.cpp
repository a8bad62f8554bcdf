#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/device_operation.h"
#include "definitions/control_pools.h"
#include "device/adapter_controls_form.h"
#include "device/adapter_discovery.h"
#include "otp_fault_sweep.h"
#include "session_gui.h"
#include "sync_test_util.h"

#include <QTabWidget>
#include <QTest>

#include <algorithm>

// A click on the Motion Control page's tab writes the page's hidden and visible defaults: on the full
// adapter field by field (each read, merged and written), on the Lite adapter as the chip's whole buffer
// read, merged and written back. One fault at a time is swept over every command of a clean run, the
// adapter's removal and arrival also served between two commands: once the adapter went away or came
// anew no further command of the page switch reaches an adapter, so no chip gets another's buffer.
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
    SessionOptions options;
    options.persona = Persona(persona);
    options.connect = true;
    GuiSession session(options);
    session.Dialogs().AllowUnscriptedMessages(true);
    QuadrelEmulator& emulator = session.Emulator();
    PlugEventsBetweenCommands plug(emulator);
    // The program's node opened again, so that the plug events come in between its commands.
    ForgetAdapter();
    QVERIFY(IsGood(ScanAdapterDrives()));
    QTabWidget* pages = Forms().iStart->SheetControl;
    uint64_t generation = emulator.Generation();
    size_t firedBefore = 0;
    uint64_t runMark = 0;
    uint64_t operationEnd = UINT64_MAX;
    bool switching = false;
    QObject context;
    QObject::connect(&DeviceOperationNotifier(), &DeviceOperationEvents::Ended, &context, [&] {
        if (switching && operationEnd == UINT64_MAX)
            operationEnd = session.Mark();
    });
    const auto runOnce = [&](const std::function<void(FaultPlan&)>& arm) {
        plug.on = false;
        firedBefore = StartFaultedRun(emulator, generation);
        // As the arrival handler shows the adapter found again: the pages enabled.
        ShowAdapterConnection(1);
        pages->setCurrentIndex(TiStart::kSheetOtp);
        // Two defaults of the PI group: a hidden one sharing nothing, a normal one of a whole register.
        ControlPool& pool = Pool(kPoolPi);
        SetField(pool.Attrs[0], 0xC0, 0, 1, kAttrHidden, 2);
        SetField(pool.Attrs[1], 0xC1, 0, 7, kAttrNormal, 9);
        GiveItems(pool.Combos[1], 16);
        emulator.Chip().SetStored(0xC0, 0xCD);
        runMark = session.Mark();
        if (arm)
            arm(emulator.Faults());
        operationEnd = UINT64_MAX;
        switching = true;
        const bool shown = session.ClickSheetTab(TiStart::kSheetMotion);
        switching = false;
        const uint64_t end = std::min(operationEnd, session.Mark());
        SweepCase run;
        run.fired = emulator.FaultsFired().size() > firedBefore;
        run.problem = CommandAfterAdapterChange(emulator, firedBefore, runMark, end);
        // The page is shown whatever the writes did; what counts is the chip's register.
        run.success = shown && emulator.Chip().Stored(0xC0) == 0xCE;
        if (!shown && run.problem.isEmpty())
            run.problem = "the page was not shown";
        return run;
    };
    const SweepCase clean = runOnce(nullptr);
    QVERIFY(clean.success);
    const std::vector<CommandRecord> sent = session.Since(runMark);
    qInfo("clean run: %d commands", int(sent.size()));
    QVERIFY(sent.size() > 1);
    emulator.SetLogCapacity(1024);
    const SweepCounts counts = RunSweep(PositionAndFoundAgainKinds(sent.size(), plug), runOnce);
    const QString problems = ReportSweep(counts);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_MAIN(PageSwitchFaultsTest)
#include "tst_page_switch_faults.moc"
