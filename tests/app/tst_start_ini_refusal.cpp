#include "app/app_state.h"
#include "app/forms_ui.h"
#include "hostile_files.h"
#include "log_listener.h"
#include "session_gui.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// An INI path taken by something that is no INI file: the program names it in one box and does not
// start, without blocking on it, reading it without end or writing over it.
class StartIniRefusalTest : public QObject {
    Q_OBJECT
private slots:
    void iniThatIsNoFileEndsTheStart_data();
    void iniThatIsNoFileEndsTheStart();
    void signalWhileTheRefusalWaitsEndsTheProgram_data();
    void signalWhileTheRefusalWaitsEndsTheProgram();
};

void StartIniRefusalTest::iniThatIsNoFileEndsTheStart_data() {
    AddNoFileRows();
}

void StartIniRefusalTest::iniThatIsNoFileEndsTheStart() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    GuiSession session({.adapter = false}, WindowStart::ByTest);
    const QString ini = session.Home().File("Zorvex.ini");
    QFile::remove(ini);
    QVERIFY(MakeNoFile(kind, ini));

    ScriptedDialogs& dialogs = session.Dialogs();
    dialogs.AnswerButton(DialogButton::Ok);
    QVERIFY(!CreateForms());
    QCOMPARE(dialogs.MessageTexts(), QStringList{QString("File \"%1\" %2").arg(ini, reason)});
    QCOMPARE(dialogs.calls[0].icon, DialogIcon::Error);
    // The program's exit status says that the start failed.
    QCOMPARE(App().StartExitCode, kIniRefusedExitCode);
    QVERIFY(kIniRefusedExitCode != 0);
    const QFileInfo after(ini);
    if (kind == "fifo")
        QVERIFY(after.exists() && !after.isFile() && !after.isSymLink());
    else
        QCOMPARE(after.symLinkTarget(), QString("/dev/zero"));
}

void StartIniRefusalTest::signalWhileTheRefusalWaitsEndsTheProgram_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// The built program on a home whose INI path is a pipe: its refusal box waits for an answer (offscreen,
// nobody gives one), and a signal then ends the program with 128 + the signal, where the dismissed box
// let the refused start end with 0.
void StartIniRefusalTest::signalWhileTheRefusalWaitsEndsTheProgram() {
    QFETCH(int, signal);
    const QString program = qEnvironmentVariable("KESTRUM_PROGRAM");
    QVERIFY2(QFile::exists(program), "KESTRUM_PROGRAM names the built program");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(MakeNoFile("fifo", home.filePath("Zorvex.ini")));
    LogListener log(home.filePath("Morvane"));
    QVERIFY(log.Bound());
    log.StartReader();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KESTRUM_HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("KESTRUM_ADAPTER");
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, {});
    QVERIFY(process.waitForStarted());
    // The refusal is logged just before its box opens.
    QElapsedTimer waited;
    waited.start();
    while (log.Take().filter("Zorvex.ini\" is a pipe, not a file.").isEmpty()) {
        if (waited.elapsed() > ScaledTimeout(30000)) {
            process.kill();
            process.waitForFinished();
            QFAIL(qPrintable("no refusal logged:\n" + log.Take().join('\n')));
        }
        QTest::qWait(20);
    }
    QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signal), 0);
    if (!process.waitForFinished(ScaledTimeout(30000))) {
        process.kill();
        process.waitForFinished();
        QFAIL(qPrintable("the program went on after the signal:\n" + log.Take().join('\n')));
    }
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 128 + signal);
    QVERIFY2(!log.Take().filter(QString("Signal %1 Received, Program Ends").arg(signal)).isEmpty(),
             qPrintable(log.Take().join('\n')));
}

QTEST_MAIN(StartIniRefusalTest)
#include "tst_start_ini_refusal.moc"
