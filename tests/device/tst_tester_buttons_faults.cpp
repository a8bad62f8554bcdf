#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "emulator/quadrel_emulator.h"
#include "otp_fault_sweep.h"
#include "session_gui.h"
#include "window_fault_run_gui.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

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
    WindowFaultRun fault(session);
    QVERIFY(fault.Opened());
    const auto runOnce = [&](const std::function<void(FaultPlan&)>& arm) {
        fault.Begin(true);
        if (!caption.isEmpty())
            control->setText(caption);
        Forms().iStart->Ctl<QLineEdit>("edit_velmora_msg")->setText("kept");
        const QString logBefore = ProductionLog();
        fault.Act(arm, [control] { control->click(); });
        SweepCase run = fault.Judged();
        // Whether the click reported what it switched: a message beside the board, a production log line.
        // (The removal handler empties the message.)
        run.success = (!VelmoraText().isEmpty() && VelmoraText() != "kept") || ProductionLog() != logBefore;
        const bool changedInside = fault.ChangedInside();
        if (run.problem.isEmpty() && changedInside && run.success)
            run.problem = QString("shown after the adapter went away or came anew: %1 / %2")
                              .arg(VelmoraText(), ProductionLog().mid(logBefore.size()).trimmed());
        return run;
    };
    QVERIFY(runOnce(nullptr).success || button == "btn_socket_sw");
    const QString problems = fault.SweepTheCleanRun(runOnce);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_MAIN(TesterButtonsFaultsTest)
#include "tst_tester_buttons_faults.moc"
