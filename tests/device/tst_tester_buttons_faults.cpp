#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/device_operation.h"
#include "device/adapter_controls_form.h"
#include "device/adapter_discovery.h"
#include "emulator/quadrel_emulator.h"
#include "otp_fault_sweep.h"
#include "session_gui.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <algorithm>

// The tester and chip buttons beside the pages that send several commands (the board check and the
// switch of "Power On"/"Power Off", "Buzzer Off", "12V On", "12V Off", the socket step, "OLT Test" and
// "Enable I2C"), clicked on the real window, full and Lite, with one fault at a time swept over every
// command of a clean run and the adapter's removal and arrival also served between two commands: once the
// adapter went away or came anew no further command of the click reaches an adapter, and the click shows
// no line of what it switched.
class TesterButtonsFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void singleFaultSweep_data();
    void singleFaultSweep();
};

namespace {
// The button, and the caption it is given before each click (empty: left as it is).
struct Click {
    const char* button;
    const char* caption;
};

QString VelmoraText() {
    return Forms().iStart->Ctl<QLineEdit>("edit_velmora_msg")->text();
}

QString ProductionLog() {
    auto* log = Forms().iStart->Ctl<QTextEdit>("redit_mp_msg");
    return log ? log->toPlainText() : QString();
}
} // namespace

void TesterButtonsFaultsTest::singleFaultSweep_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    const std::pair<const char*, Persona> personas[] = {{"full", Persona::Full}, {"lite", Persona::Lite}};
    const Click clicks[] = {
        {"btn_pwr_off", "Power On"},   {"btn_pwr_off", "Power Off"}, {"btn_buzzer_off", ""},
        {"btn_mp_12v_on", ""},         {"btn_mp_12v_off", ""},       {"btn_socket_sw", "2"},
        {"btn_socket_sw", "OLT Test"}, {"btn_mp_enable_i2c", ""},
    };
    for (const auto& [personaName, persona] : personas) {
        for (const Click& click : clicks)
            QTest::addRow("%s, %s %s", personaName, click.button, click.caption)
                << int(persona) << QString(click.button) << QString(click.caption);
    }
}

void TesterButtonsFaultsTest::singleFaultSweep() {
    QFETCH(int, persona);
    QFETCH(QString, button);
    QFETCH(QString, caption);
    GuiSession session(SessionOptions{.persona = Persona(persona), .connect = true});
    session.Dialogs().AllowUnscriptedMessages(true);
    auto* control = Forms().iStart->Ctl<QPushButton>(qPrintable(button));
    QVERIFY(control);
    QuadrelEmulator& emulator = session.Emulator();
    PlugEventsBetweenCommands plug(emulator);
    // The program's node opened again, so that the plug events come in between its commands.
    ForgetAdapter();
    QVERIFY(IsGood(ScanAdapterDrives()));
    uint64_t generation = emulator.Generation();
    size_t firedBefore = 0;
    uint64_t runMark = 0;
    // Where the click's operation ended: the power button pumps the events after it, and an arrival then
    // served is the arrival handler's, with commands of its own.
    uint64_t operationEnd = UINT64_MAX;
    bool clicking = false;
    QObject context;
    QObject::connect(&DeviceOperationNotifier(), &DeviceOperationEvents::Ended, &context, [&] {
        if (clicking && operationEnd == UINT64_MAX)
            operationEnd = session.Mark();
    });
    const auto runOnce = [&](const std::function<void(FaultPlan&)>& arm) {
        plug.on = false;
        firedBefore = StartFaultedRun(emulator, generation);
        emulator.SetTesterPresent(true);
        // As the arrival handler shows the adapter found again: the board's buttons shown, the pages enabled.
        ShowAdapterConnection(1);
        if (!caption.isEmpty())
            control->setText(caption);
        Forms().iStart->Ctl<QLineEdit>("edit_velmora_msg")->setText("kept");
        const QString logBefore = ProductionLog();
        runMark = session.Mark();
        if (arm)
            arm(emulator.Faults());
        operationEnd = UINT64_MAX;
        clicking = true;
        control->click();
        clicking = false;
        const uint64_t end = std::min(operationEnd, session.Mark());
        SweepCase run;
        run.fired = emulator.FaultsFired().size() > firedBefore;
        run.problem = CommandAfterAdapterChange(emulator, firedBefore, runMark, end);
        // Whether the click reported what it switched: a message beside the board, a production log line.
        // (The removal handler empties the message.)
        run.success = (!VelmoraText().isEmpty() && VelmoraText() != "kept") || ProductionLog() != logBefore;
        const bool changedInside = AdapterChangeFired(emulator, firedBefore, end);
        if (run.problem.isEmpty() && changedInside && run.success)
            run.problem = QString("shown after the adapter went away or came anew: %1 / %2")
                              .arg(VelmoraText(), ProductionLog().mid(logBefore.size()).trimmed());
        return run;
    };
    QVERIFY(runOnce(nullptr).success || button == "btn_socket_sw");
    const std::vector<CommandRecord> sent = session.Since(runMark);
    qInfo("clean run: %d commands", int(sent.size()));
    QVERIFY(sent.size() > 1);
    emulator.SetLogCapacity(1024);
    const SweepCounts counts = RunSweep(PositionAndFoundAgainKinds(sent.size(), plug), runOnce);
    const QString problems = ReportSweep(counts);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_MAIN(TesterButtonsFaultsTest)
#include "tst_tester_buttons_faults.moc"
