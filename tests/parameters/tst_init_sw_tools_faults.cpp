#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "comm_trim_field.h"
#include "definitions/control_pools.h"
#include "definitions/element_records.h"
#include "demo_elements.h"
#include "device/adapter_discovery.h"
#include "device/vendor_commands.h"
#include "otp_fault_sweep.h"
#include "parameters/comm_trim.h"
#include "session_gui.h"
#include "window_fault_run_gui.h"

#include <QAbstractButton>
#include <QTest>

// The Initial SW Setting page's tools that send several commands ("Burn OTP" of a comm-trim area with the
// tester board's switch to 7.5 V before it, the comm-trim "Read OTP" of the four areas, "Disable Read
// Protect" and "Disable I2C Interface"), clicked on the real window, full and Lite, with one fault at a
// time swept over every command of a clean run and the adapter's removal and arrival also served between
// two commands: once the adapter went away or came anew no further command of the click reaches an
// adapter, and no click reports success over it.
class InitSwToolsFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void singleFaultSweep_data();
    void singleFaultSweep();
};

namespace {
// One field of byte 7 per area: bits 0..3 of area 0 (item 9), 4..7 of the others read back.
void SetArea(int area, uint8_t lsb, int index) {
    SetCommTrimField(area, lsb, index);
}

enum class Tool { BurnComm0, ReadBack, DisableReadProtect, DisableI2c };

const char* ButtonOf(Tool tool) {
    switch (tool) {
    case Tool::BurnComm0:
        return "btn_comm0_trim";
    case Tool::ReadBack:
        return "btn_comm_trim_read_back_otp";
    case Tool::DisableReadProtect:
        return "btn_disable_read_protect";
    case Tool::DisableI2c:
        return "btn_disable_i2c_interface";
    }
    return "";
}
} // namespace

void InitSwToolsFaultsTest::singleFaultSweep_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("tool");
    const std::pair<const char*, Persona> personas[] = {{"full", Persona::Full}, {"lite", Persona::Lite}};
    const std::pair<const char*, Tool> tools[] = {{"burn comm0", Tool::BurnComm0},
                                                  {"read back", Tool::ReadBack},
                                                  {"disable read protect", Tool::DisableReadProtect},
                                                  {"disable i2c", Tool::DisableI2c}};
    for (const auto& [personaName, persona] : personas) {
        for (const auto& [toolName, tool] : tools)
            QTest::addRow("%s, %s", personaName, toolName) << int(persona) << int(tool);
    }
}

void InitSwToolsFaultsTest::singleFaultSweep() {
    QFETCH(int, persona);
    QFETCH(int, tool);
    GuiSession session(ConnectedTo(Persona(persona)));
    session.Dialogs().AllowUnscriptedMessages(true);
    // The main window's start-up empties the element records: the demo model's come back.
    FillDemoElements();
    WindowFaultRun fault(session);
    QVERIFY(fault.Opened());
    QVERIFY(IsGood(InitAdapterLink()));
    auto* control = Forms().iStart->Ctl<QAbstractButton>(ButtonOf(Tool(tool)));
    QVERIFY(control);
    const auto runOnce = [&](const std::function<void(FaultPlan&)>& arm) {
        fault.Begin(true);
        SetArea(0, 0, 9);
        for (int area = 1; area < kCommTrimAreas; ++area)
            SetArea(area, 4, 0);
        session.Dialogs().calls.clear();
        fault.Act(arm, [control] { control->click(); });
        SweepCase run = fault.Judged();
        const QStringList shown = session.Dialogs().MessageTexts();
        if (Tool(tool) == Tool::BurnComm0)
            run.success = shown == QStringList{"Write OK, Remember Press [Read IC Info] To Take Effect!"};
        else
            run.success = shown.isEmpty();
        if (!run.problem.isEmpty())
            return run;
        const bool changedInside = fault.ChangedInside();
        // Disable Read Protect shows nothing, failed or not: only its commands are judged.
        if (run.success && changedInside && Tool(tool) != Tool::DisableReadProtect)
            run.problem = "success shown after the adapter went away or came anew: " + shown.join(" / ");
        return run;
    };
    const SweepCase clean = runOnce(nullptr);
    QVERIFY2(clean.success, qPrintable(session.Dialogs().MessageTexts().join(" / ")));
    // The burn's write is its own engine's, swept by itself; here the faults go at the board check, the
    // switch and the write's first accesses, where the click's operation and the engine's meet.
    const QString problems = fault.SweepTheCleanRun(runOnce, Tool(tool) == Tool::BurnComm0 ? 12 : SIZE_MAX);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_MAIN(InitSwToolsFaultsTest)
#include "tst_init_sw_tools_faults.moc"
