#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "demo_production_set.h"
#include "real_session_gui.h"
#include "session_gui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <chrono>
#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The built program asked to end by signals in the middle of a production burn on the emulated Lite
// adapter: it lets the burn finish whole, says in its log why it waits, switches the tester supply off as
// a close does and then ends with 128 + the first signal. The emulator writes down every command block it
// got, which shows the order: the last OTP byte written, then the supply off, then nothing.
class SessionSignalTest : public QObject {
    Q_OBJECT
private slots:
    void signalsDuringABurnWaitForIt();
    void signalDuringAnOtpPageBurnLeavesItsVerdictInTheLog();
    void iniRefusalEndsWithAFailureStatus();
    void signalWhileTheIniRefusalIsUpEndsWithItsStatus();
};

namespace {
// The built program this test started: the child of this process that runs KESTRUM_PROGRAM; 0 when none.
pid_t ProgramPid() {
    const QString program = QFileInfo(qEnvironmentVariable("KESTRUM_PROGRAM")).canonicalFilePath();
    const QString self = QString::number(::getpid());
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = static_cast<pid_t>(entry.toInt(&number));
        if (!number)
            continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the name may hold spaces, so the fields count from its last ')'.
        const QString line = QString::fromLatin1(stat.readAll());
        const QStringList fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self &&
            QFileInfo("/proc/" + entry + "/exe").canonicalFilePath() == program)
            return pid;
    }
    return 0;
}

// How the program ended, once it did: its wait status, looked at without reaping it, so that the
// harness's own process object still finds it. Nothing here runs the event loop meanwhile, where that
// object would reap it first. Empty when it did not end within the time.
std::optional<int> WaitStatusOf(pid_t pid, int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ScaledTimeout(ms)) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return std::nullopt;
        if (info.si_pid == pid)
            return info.si_code == CLD_EXITED ? info.si_status << 8 : info.si_status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

// A log line seen since a mark; the log comes on a thread of its own, so no event of this process runs.
bool LogSeenWithoutEvents(const RealSession& session, int mark, const QString& text, int ms) {
    QElapsedTimer waited;
    waited.start();
    while (!session.LogSeenSince(mark, text)) {
        if (waited.elapsed() > ScaledTimeout(ms))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

int IndexOf(const QStringList& lines, const QString& start, int from = 0) {
    for (int i = from; i < lines.size(); ++i) {
        if (lines[i].startsWith(start))
            return i;
    }
    return -1;
}
} // namespace

void SessionSignalTest::signalsDuringABurnWaitForIt() {
    if (!DesktopMissing().isEmpty())
        QSKIP(qPrintable(DesktopMissing()));

    GuiSession reference({.persona = Persona::Lite, .demoHome = true}, WindowStart::ByTest);
    QVERIFY(SetIniKeyIn(reference.Home().File("Zorvex.ini"), "PRODUCTION", "PRODUCTION_MODE", "1"));
    QVERIFY(CreateForms());
    TiStart* ref = HiddenReferenceWindow();
    RealSession session("emulator-lite");
    QVERIFY(session.SetIniKey("PRODUCTION", "PRODUCTION_MODE", "1"));
    QVERIFY(session.WriteHomeFile("session_signal.Set", DemoProductionSetFile()));
    // The harness hands the program this process's environment.
    const QString recordPath = session.HomePath() + "commands.txt";
    qputenv("KESTRUM_EMULATOR_RECORD", QFile::encodeName(recordPath));
    const QString failed = StartBeside(session, ref);
    qunsetenv("KESTRUM_EMULATOR_RECORD");
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    CLICK(session, ref, "btn_mp_load_set");
    QVERIFY2(session.AnswerFileDialog("Load Setting File", 30000, session.HomePath() + "session_signal.Set"),
             qPrintable(session.LastLog(12).join('\n')));
    QTRY_VERIFY2_WITH_TIMEOUT(session.NoBoxShown(), qPrintable(session.LastLog(12).join('\n')),
                              ScaledTimeout(15000));

    // The reference holds no set: its BURN takes the state the program's took with the set loaded.
    ref->Ctl<QWidget>("btn_mp_burn")->setEnabled(true);

    // BURN, and once it writes the bank, SIGTERM and then SIGINT.
    const int mark = session.LogCount();
    CLICK(session, ref, "btn_mp_burn");
    QTRY_VERIFY2_WITH_TIMEOUT(session.LogSeenSince(mark, "BWrProcess==>>5"),
                              qPrintable(session.LastLog(12).join('\n')), ScaledTimeout(60000));
    const pid_t pid = ProgramPid();
    QVERIFY(pid > 0);
    // One after the other: two pending at once are taken lowest number first.
    QCOMPARE(::kill(pid, SIGTERM), 0);
    QVERIFY2(LogSeenWithoutEvents(session, mark, "Signal 15 Received", 30000),
             qPrintable(session.LastLog(12).join('\n')));
    QCOMPARE(::kill(pid, SIGINT), 0);

    const std::optional<int> status = WaitStatusOf(pid, 60000);
    QVERIFY2(status, qPrintable(session.LastLog(20).join('\n')));
    QVERIFY2(WIFEXITED(*status), qPrintable(QString::number(*status)));
    QCOMPARE(WEXITSTATUS(*status), 128 + SIGTERM);

    // The log: both signals waited for the burn, which ended whole, and nothing of it came after the end.
    const QStringList log = session.LogSince(mark);
    const int term = IndexOf(log, "Signal 15 Received, Program Ends After The Operation In Process");
    const int interrupt = IndexOf(log, "Signal 2 Received, Program Ends After The Operation In Process");
    const int verdict = IndexOf(log, "Production Burn ");
    QVERIFY2(term >= 0 && interrupt > term, qPrintable(log.join('\n')));
    QVERIFY2(verdict > interrupt, qPrintable(log.join('\n')));
    QVERIFY2(log[verdict].startsWith("Production Burn PASS"), qPrintable(log[verdict]));

    // The commands: every bank byte programmed, then the supply switched off, then nothing more.
    QFile record(recordPath);
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QStringList commands = QString::fromUtf8(record.readAll()).split('\n', Qt::SkipEmptyParts);
    int lastOtpWrite = -1;
    int bankWrites = 0;
    int lastSupply = -1;
    for (int i = 0; i < commands.size(); ++i) {
        // Single writes of the OTP write-data register, 0x80080002.
        if (commands[i].contains(" F7 01 00 80 08 00 02 00 00 04 00 00 ")) {
            lastOtpWrite = i;
            ++bankWrites;
        }
        if (commands[i].contains(" F8 0F 00 06 "))
            lastSupply = i;
    }
    QVERIFY2(bankWrites >= kDemoSetRows, qPrintable(QString::number(bankWrites)));
    QVERIFY2(lastSupply > lastOtpWrite, qPrintable(commands.mid(lastOtpWrite).join('\n')));
    const QString off = commands[lastSupply];
    QVERIFY2(off.contains(" F8 0F 00 06 82 ") || off.contains(" F8 0F 00 06 02 "), qPrintable(off));
    // After the supply went off nothing but the close's own steps reached the adapter: no OTP command.
    for (int i = lastSupply + 1; i < commands.size(); ++i)
        QVERIFY2(!commands[i].contains(" F7 01 00 80 08 00 0"), qPrintable(commands[i]));
}

// The IC OTP page's burn on the Lite adapter, SIGTERM once it runs: the burn ends whole, its verdict box
// comes and goes with the program's end, and the log holds both verdict lines, the engine's and the box's,
// after the signal's line; the program ends with 128 + 15.
void SessionSignalTest::signalDuringAnOtpPageBurnLeavesItsVerdictInTheLog() {
    OPEN_SESSION_BESIDE(session, ref, {.lite = true});
    CHOOSE(session, ref, "rdo_from_buffer");
    CHOOSE(session, ref, "rdo_to_otp");
    const int mark = session.LogCount();
    CLICK(session, ref, "btn_burn");
    QVERIFY2(session.AnswerBox("Question", 30000, "alt+y"), qPrintable(session.LastLog(12).join('\n')));
    // The popup's prompt is logged as the burn starts.
    QVERIFY2(LogSeenWithoutEvents(session, mark, "Update OTP", 30000),
             qPrintable(session.LastLog(12).join('\n')));
    QCOMPARE(::kill(static_cast<pid_t>(session.ProcessId()), SIGTERM), 0);

    const std::optional<int> code = session.WaitExitCode(90000);
    QVERIFY2(code, qPrintable(session.LastLog(20).join('\n')));
    QCOMPARE(*code, 128 + SIGTERM);
    const QStringList log = session.LogSince(mark);
    const int signal = IndexOf(log, "Signal 15 Received, Program Ends After The Operation In Process");
    const int engine = IndexOf(log, "Burn OTP PASS, Bank 1: Write OTP OK!");
    const int verdict = IndexOf(log, "Burn PASS, Buffer To OTP: Burn To OTP Complete!");
    QVERIFY2(signal >= 0 && engine > signal && verdict > engine, qPrintable(log.join('\n')));
}

namespace {
// A home whose INI path is taken by a pipe: the start names it in a box and shows no window.
QString StartOnPipeIni(RealSession& session) {
    if (!session.WriteHomeFile("keep.txt", "x"))
        return "the home was not made";
    const QString ini = session.HomePath() + "Zorvex.ini";
    QFile::remove(ini);
    if (::mkfifo(QFile::encodeName(ini).constData(), 0600) != 0)
        return "no pipe at the INI path";
    return session.StartWithoutWindow();
}
} // namespace

// The refusal's box answered as a user does: the program ends with a failure status, not 0.
void SessionSignalTest::iniRefusalEndsWithAFailureStatus() {
    if (!DesktopMissing().isEmpty())
        QSKIP(qPrintable(DesktopMissing()));
    RealSession session;
    const QString failed = StartOnPipeIni(session);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString box = session.WaitProgramWindow(30000);
    QVERIFY2(!box.isEmpty(), qPrintable(session.LastLog(12).join('\n')));
    QVERIFY2(session.WaitLog("Zorvex.ini\" is a pipe, not a file.", 30000),
             qPrintable(session.LastLog(12).join('\n')));
    // The box's title slot is still empty then: it is found by its process, and Return presses OK.
    QVERIFY(RunHelperProgram("xdotool", {"windowactivate", "--sync", box}));
    QVERIFY(RunHelperProgram("xdotool", {"key", "--clearmodifiers", "Return"}));
    const std::optional<int> code = session.WaitExitCode(30000);
    QVERIFY2(code, qPrintable(session.LastLog(12).join('\n')));
    QCOMPARE(*code, 1);
}

// A signal while the refusal's box waits: the box goes, and the program ends with 128 + the signal.
void SessionSignalTest::signalWhileTheIniRefusalIsUpEndsWithItsStatus() {
    if (!DesktopMissing().isEmpty())
        QSKIP(qPrintable(DesktopMissing()));
    RealSession session;
    const QString failed = StartOnPipeIni(session);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY2(!session.WaitProgramWindow(30000).isEmpty(), qPrintable(session.LastLog(12).join('\n')));
    QCOMPARE(::kill(static_cast<pid_t>(session.ProcessId()), SIGHUP), 0);
    const std::optional<int> code = session.WaitExitCode(30000);
    QVERIFY2(code, qPrintable(session.LastLog(12).join('\n')));
    QCOMPARE(*code, 128 + SIGHUP);
    QVERIFY2(session.WaitLog("Signal 1 Received, Program Ends", 10000),
             qPrintable(session.LastLog(12).join('\n')));
}

REAL_SESSION_MAIN(SessionSignalTest)
#include "tst_session_signal.moc"
