#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "base/action_steps.h"
#include "device/device_events.h"
#include "device/tester_board.h"
#include "emulator/quadrel_emulator.h"
#include "session_gui.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <algorithm>

// What the tester and supply buttons say when one of their commands answers status 2: the line of what
// they switched (beside the board, or in the Production page's log) only when every command went through,
// else the failed step in a sign beside the button, once; a board that does not answer its check keeps
// its own red line. A switch to 7.5 V the board refused is not claimed on the line.
class TesterButtonsToldTest : public QObject {
    Q_OBJECT
private slots:
    void eachCommandFailing_data();
    void eachCommandFailing();
    void refusedSwitchTo7V5IsAFailedStep();
};

namespace {
QString VelmoraText() {
    return Forms().iStart->Ctl<QLineEdit>("edit_velmora_msg")->text();
}

// The page the button is on, shown as for a user who clicks it.
void ShowPageOf(QWidget* control) {
    for (QWidget* w = control; w && w->parentWidget(); w = w->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(w);
}

QString ProductionLog() {
    auto* log = Forms().iStart->Ctl<QTextEdit>("redit_mp_msg");
    return log ? log->toPlainText() : QString();
}
} // namespace

void TesterButtonsToldTest::eachCommandFailing_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("success"); // on the tester line, or the production log's new line
    QTest::addColumn<QString>("step");
    const std::pair<const char*, Persona> personas[] = {{"full", Persona::Full}, {"lite", Persona::Lite}};
    const std::tuple<const char*, const char*, const char*, const char*> clicks[] = {
        {"btn_pwr_off", "Power On", "Turn DC 12V On!", "SetTesterBoardPower"},
        {"btn_pwr_off", "Power Off", "Turn Power Off!", "SetTesterBoardPower"},
        {"btn_buzzer_off", "", "Buzzer Off", "SetTesterBoardBuzzer"},
        {"btn_mp_12v_on", "", "Turn 12V Power On!", "Turn 12V Power On"},
        {"btn_mp_12v_off", "", "Turn 12V Power Off!", "Turn 12V Power Off"},
        {"btn_mp_buzzer_off", "", "Buzzer Off!", "SetTesterBoardBuzzer"},
        {"btn_socket_sw", "OLT Test", "", "OLT Test"},
    };
    for (const auto& [personaName, persona] : personas)
        for (const auto& [button, caption, success, step] : clicks)
            QTest::addRow("%s, %s %s", personaName, button, caption)
                << int(persona) << QString(button) << QString(caption) << QString(success) << QString(step);
}

void TesterButtonsToldTest::eachCommandFailing() {
    QFETCH(int, persona);
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QString, success);
    QFETCH(QString, step);
    GuiSession session(SessionOptions{.persona = Persona(persona), .connect = true});
    session.Dialogs().AllowUnscriptedMessages(true);
    session.Emulator().SetTesterPresent(true);
    auto* control = Forms().iStart->Ctl<QPushButton>(qPrintable(button));
    QVERIFY(control);
    ShowPageOf(control);
    // The socket and the Production page's buzzer buttons are shown only where the set-up offers them.
    control->show();
    QVERIFY(control->isVisible());
    // One click, its command n failing (0: none): what the line, the log and the sign showed.
    struct Shown {
        QString line, logged, sign;
        bool fired = false;
    };
    const auto click = [&](uint64_t failNth) {
        session.Emulator().Faults().Clear();
        TakeDownActionSign();
        if (!caption.isEmpty())
            control->setText(caption);
        Forms().iStart->Ctl<QLineEdit>("edit_velmora_msg")->setText("kept");
        const QString logBefore = ProductionLog();
        const size_t firedBefore = session.Emulator().FaultsFired().size();
        if (failNth != 0)
            session.Emulator().Faults().FailNth(failNth);
        const uint64_t mark = session.Mark();
        control->click();
        Shown shown{VelmoraText(), ProductionLog().mid(logBefore.size()).trimmed(), ShownActionSign()};
        shown.fired = session.Emulator().FaultsFired().size() > firedBefore;
        session.Emulator().Faults().Clear();
        return std::pair{shown, session.Since(mark)};
    };
    const auto [clean, sent] = click(0);
    // The board's status read that the event pumped after a switch sends is not the click's own.
    const auto own = std::find_if(sent.rbegin(), sent.rend(), [](const CommandRecord& r) {
        return !(r.cdb[0] == 0xF8 && r.cdb[1] == 0x0F && r.cdb[3] == 0x01);
    });
    const uint64_t commands = uint64_t(sent.rend() - own);
    QCOMPARE(clean.sign, QString());
    // The Production page's log stamps each line with the time.
    const auto claimed = [&success](const Shown& shown) {
        return !success.isEmpty() && (shown.line == success || shown.logged.endsWith("\t" + success));
    };
    QVERIFY2(success.isEmpty() ? clean.line == "kept" && clean.logged.isEmpty() : claimed(clean),
             qPrintable(clean.line + " / " + clean.logged));
    QVERIFY(commands > 0);
    int hit = 0;
    for (uint64_t n = 1; n <= commands; ++n) {
        const auto [shown, sentNow] = click(n);
        if (!shown.fired)
            continue;
        ++hit;
        // The board's status read is sent again after a failure: answered then, the check went through.
        if (sentNow.size() > n && sentNow[n - 1].cdb == sentNow[n].cdb && sentNow[n].status == 0 &&
            sentNow[n].cdb[0] == 0xF8 && sentNow[n].cdb[1] == 0x0F && sentNow[n].cdb[3] == 0x01)
            continue;
        const QString at = QString("%1 of %2").arg(n).arg(commands);
        QVERIFY2(!success.isEmpty() || shown.line == "kept", qPrintable(at));
        if (shown.line.startsWith("No Velmora Found") || shown.logged.contains("No Velmora Found")) {
            // The board check failed: its red line says it, and nothing was switched.
            QCOMPARE(shown.sign, QString());
            continue;
        }
        QVERIFY2(!claimed(shown), qPrintable(at + ": " + shown.line + " / " + shown.logged));
        QVERIFY2(shown.sign == step + " Fail!", qPrintable(at + ": " + shown.sign));
    }
    QVERIFY(hit > 0);
}

// The switch before an OTP write: refused every time it is sent, it is noted as the running action's
// failed step, and the tester line is not told 7.5 V; taken, or taken when sent again, the line says so.
void TesterButtonsToldTest::refusedSwitchTo7V5IsAFailedStep() {
    GuiSession session(SessionOptions{.connect = true});
    session.Emulator().SetTesterPresent(true);
    QSignalSpy lines(&DeviceNotifier(), &DeviceEvents::VelmoraMessage);
    for (const int failedSends : {kBoardCommandSends, 1, 0}) {
        const bool refused = failedSends == kBoardCommandSends;
        lines.clear();
        session.Emulator().Tester().supply = TesterSupply::V12;
        ActionSteps steps;
        for (int send = 1; send <= failedSends; ++send)
            session.Emulator().Faults().FailNth(uint64_t(send));
        QCOMPARE(SwitchTesterBoardTo7V5(), refused ? Success::Failed : Success::Done);
        session.Emulator().Faults().Clear();
        QCOMPARE(steps.Untold(), refused ? QStringList{"Turn DC 7.5V On"} : QStringList{});
        QCOMPARE(lines.size(), refused ? 0 : 1);
        if (!refused)
            QCOMPARE(lines.first().first().toString(), QString("Turn DC 7.5V On!"));
        QCOMPARE(session.Emulator().Tester().supply == TesterSupply::V12, refused);
    }
}

QTEST_MAIN(TesterButtonsToldTest)
#include "tst_tester_buttons_told.moc"
