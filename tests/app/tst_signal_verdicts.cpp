#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/program_signals_ui.h"
#include "base/base_state.h"
#include "base/dialog_service.h"
#include "base/scope_guards.h"
#include "burn_path_gui.h"
#include "demo_production_set.h"
#include "device/device_state.h"
#include "device/transport.h"
#include "parameters/parameters_state.h"
#include "session_gui.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>

// A signal that asks the program to end, raised from inside a burn that runs from the event loop (the
// button clicked there, the signal raised by the adapter's Nth command): the burn ends whole, its verdict
// line is in the debug log file before the program ends, and the program's loop ends with 128 + the
// signal, as the process then does.
class SignalVerdictsTest : public QObject {
    Q_OBJECT
private slots:
    void signalDuringABurnLeavesItsVerdictInTheLog_data();
    void signalDuringABurnLeavesItsVerdictInTheLog();
};

namespace {
enum class Action { OtpPageBurn, WriteIcInfo, ProductionBurn };

// The exit code of a run that never ended: it stops the loop in place of the program.
constexpr int kHung = 1000;

// Raises the signal in this process once the adapter answered its Nth command after arming: from inside
// whatever operation sends it.
struct SignalAtCommand {
    uint64_t sent = 0;
    uint64_t at = 0; // 0: not armed
    int signal = 0;

    void Arm(uint64_t n, int number) {
        sent = 0;
        at = n;
        signal = number;
    }
    void Served() {
        if (at != 0 && ++sent == at) {
            at = 0;
            ::raise(signal);
        }
    }
};

class CountingNode : public Transport {
public:
    CountingNode(std::shared_ptr<Transport> node, SignalAtCommand& counter)
        : node_(std::move(node)), counter_(counter) {}
    TransportResult Send(std::span<const uint8_t> cdb, std::span<uint8_t> data, DataDirection direction,
                         uint32_t timeoutMs) override {
        const TransportResult result = node_->Send(cdb, data, direction, timeoutMs);
        counter_.Served();
        return result;
    }
    QString Path() const override { return node_->Path(); }
    QString LastFailure() const override { return node_->LastFailure(); }

private:
    std::shared_ptr<Transport> node_;
    SignalAtCommand& counter_;
};

QStringList FileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QString& line : QString::fromLocal8Bit(file.readAll()).split('\n', Qt::SkipEmptyParts))
        lines << line.section('\t', 1).trimmed(); // after the time stamp
    return lines;
}

int IndexStarting(const QStringList& lines, const QString& start) {
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(start))
            return i;
    return -1;
}
} // namespace

void SignalVerdictsTest::signalDuringABurnLeavesItsVerdictInTheLog_data() {
    QTest::addColumn<Action>("action");
    QTest::addColumn<Persona>("persona");
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("noChip");      // the chip gone before the click: the run fails
    QTest::addColumn<uint64_t>("command"); // the command after the click that raises the signal
    QTest::addColumn<QStringList>("verdicts");

    const QStringList otpPass{"Burn OTP PASS, Bank 1: Write OTP OK!",
                              "Burn PASS, Buffer To OTP: Burn To OTP Complete!"};
    QTest::newRow("OTP page burn, full, SIGTERM")
        << Action::OtpPageBurn << Persona::Full << SIGTERM << false << uint64_t(80) << otpPass;
    QTest::newRow("OTP page burn, Lite, SIGINT")
        << Action::OtpPageBurn << Persona::Lite << SIGINT << false << uint64_t(80) << otpPass;
    QTest::newRow("OTP page burn, Lite, SIGHUP")
        << Action::OtpPageBurn << Persona::Lite << SIGHUP << false << uint64_t(80) << otpPass;
    QTest::newRow("OTP page burn without a chip, SIGTERM")
        << Action::OtpPageBurn << Persona::Lite << SIGTERM << true << uint64_t(1)
        << QStringList{"Burn FAIL, Buffer To OTP: No IC Found!"};
    QTest::newRow("Write IC Info, Lite, SIGTERM")
        << Action::WriteIcInfo << Persona::Lite << SIGTERM << false << uint64_t(8)
        << QStringList{"Write IC Info PASS: Update Completed."};
    QTest::newRow("Write IC Info, full, SIGHUP")
        << Action::WriteIcInfo << Persona::Full << SIGHUP << false << uint64_t(8)
        << QStringList{"Write IC Info PASS: Update Completed."};
    QTest::newRow("Write IC Info without a chip, SIGINT")
        << Action::WriteIcInfo << Persona::Full << SIGINT << true << uint64_t(1)
        << QStringList{"Write IC Info FAIL: No IC Found!"};
    QTest::newRow("production burn, Lite, SIGTERM")
        << Action::ProductionBurn << Persona::Lite << SIGTERM << false << uint64_t(80)
        << QStringList{"Production Burn PASS, Step="};
    QTest::newRow("production burn without a chip, SIGINT")
        << Action::ProductionBurn << Persona::Full << SIGINT << true << uint64_t(1)
        << QStringList{"Production Burn FAIL, Step="};
}

void SignalVerdictsTest::signalDuringABurnLeavesItsVerdictInTheLog() {
    QFETCH(Action, action);
    QFETCH(Persona, persona);
    QFETCH(int, signal);
    QFETCH(bool, noChip);
    QFETCH(uint64_t, command);
    QFETCH(QStringList, verdicts);

    GuiSession session({.persona = persona, .demoHome = true}, WindowStart::ByTest);
    const QString ini = session.Home().File("Zorvex.ini");
    if (action == Action::WriteIcInfo) // the button is offered only then
        QVERIFY(SetIniKeyIn(ini, "PRODUCTION", "ENABLE_I2C_AFTER_BURN", "1"));
    if (action == Action::ProductionBurn)
        QVERIFY(SetIniKeyIn(ini, "PRODUCTION", "PRODUCTION_MODE", "1"));
    // Every command the program sends passes the counter: the drive scan opens the adapter through it.
    SignalAtCommand counter;
    const EmulatorOpener previous = GetEmulatorOpener();
    SetEmulatorOpener([&counter, previous](const QString& candidate) -> std::shared_ptr<Transport> {
        std::shared_ptr<Transport> node = previous ? previous(candidate) : nullptr;
        return node ? std::make_shared<CountingNode>(std::move(node), counter) : nullptr;
    });
    const ScopeUndo opener([previous] { SetEmulatorOpener(previous); });
    QVERIFY(CreateForms());
    QVERIFY(session.ShowMainWindow());
    TiStart* window = Forms().iStart;
    const QString logPath = session.Home().File("verdicts.Log");
    Base().DebugLogFileName = logPath;
    Base().DebugLogEnabled = 1;

    ScriptedDialogs& dialogs = session.Dialogs();
    QAbstractButton* button = nullptr;
    if (action == Action::ProductionBurn) {
        const QString set = session.Home().File("demo.Set");
        QFile file(set);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(DemoProductionSetFile());
        file.close();
        dialogs.AnswerPath(set);
        window->Ctl<QPushButton>("btn_mp_load_set")->click();
        button = window->Ctl<QAbstractButton>("btn_mp_burn");
    } else {
        dialogs.AllowUnscriptedMessages(true);
        ClickMainButton("btn_read_ic_info");
        dialogs.AllowUnscriptedMessages(false);
        if (action == Action::OtpPageBurn) {
            QVERIFY(ChooseBurnPath("rdo_from_buffer", "rdo_to_otp"));
            button = window->Ctl<QAbstractButton>("btn_burn");
        } else {
            button = window->Ctl<QAbstractButton>("btn_write_ic_info");
        }
        // The burn without a chip is refused before its question: its one box is the refusal.
        if (!(noChip && action == Action::OtpPageBurn))
            dialogs.AnswerButton(DialogButton::Yes);
        dialogs.AnswerButton(DialogButton::Ok);
    }
    dialogs.calls.clear();
    QVERIFY(button->isEnabled());
    if (noChip)
        session.Emulator().RemoveChip();
    // The Lite adapter's real pauses: the burn serves the event loop between its commands, and takes the
    // signal there, as on the bench.
    if (persona == Persona::Lite)
        Device().DelayScale = 1.0;
    const ScopeUndo noDelays([] { Device().DelayScale = 0.0; });

    ProgramSignals* endSignals = InstallProgramSignals();
    QVERIFY(endSignals);
    const ScopeUndo removed([endSignals] { RemoveProgramSignals(endSignals); });
    QTimer::singleShot(0, window, [&counter, command, signal, button] {
        counter.Arm(command, signal);
        QTest::mouseClick(button, Qt::LeftButton);
    });
    QTimer::singleShot(ScaledTimeout(120000), [] { QCoreApplication::exit(kHung); });
    const int code = RunProgramLoop(endSignals);
    // The window's close asked the application to quit as well; that is this loop's, not the next one's.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    QCOMPARE(EndingSignal(endSignals), signal);
    QCOMPARE(code, 128 + signal);
    QVERIFY(!window->isVisible());

    const QStringList log = FileLines(logPath);
    const QString signalLine = QString("Signal %1 Received").arg(signal);
    QVERIFY2(IndexStarting(log, signalLine) >= 0, qPrintable(log.join('\n')));
    int last = -1;
    for (const QString& verdict : verdicts) {
        const int at = IndexStarting(log, verdict);
        QVERIFY2(at > last, qPrintable(verdict + "\n---\n" + log.join('\n')));
        last = at;
    }
    // Every box asked for was shown, the verdict's last.
    QCOMPARE(dialogs.PendingAnswers(), 0);
    if (noChip)
        return;
    // The burn ended whole: every row of the bank holds its value.
    const QByteArray otp = session.Emulator().Otp();
    if (action == Action::OtpPageBurn) {
        // The buffer's copy the burn took, as the page's Buffer column shows it.
        const StringGridModel& grid = *Parameters().otp_grid;
        for (int row = 1; row <= kDemoSetRows; ++row) {
            bool number = false;
            const int value = grid.Cell(2, row).toInt(&number, 16);
            QVERIFY2(number, qPrintable(grid.Cell(2, row)));
            QCOMPARE(uint8_t(otp.at(0x0F + row)), uint8_t(value));
        }
    }
    if (action == Action::ProductionBurn)
        for (int i = 0; i < kDemoSetRows; ++i)
            QCOMPARE(uint8_t(otp.at(0x10 + i)), DemoSetFileValues().at(i));
}

QTEST_MAIN(SignalVerdictsTest)
#include "tst_signal_verdicts.moc"
