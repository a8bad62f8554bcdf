/*
 * Checks the program's command line from outside, through its exit code, its output and the files
 * it leaves. Each test row gets a temporary home directory, starts the program once through Run
 * and then inspects the finished process. Run needs KESTRUM_PROGRAM to hold the path of the built
 * program. Help must exit with 0 and a refused argument with 2, both without leaving a file in the
 * home directory.
 */
#include "config/options_password.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the built program with arguments; a window that starts never ends by itself, so a wait that runs
// out means the program went on to its window.
class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void helpListsOptionsAndEnvironment_data();
    void helpListsOptionsAndEnvironment();
    void unknownArgumentIsRefused_data();
    void unknownArgumentIsRefused();
    void setOptionsPasswordStillWorks();

private:
    void Run(const QStringList& arguments, const QByteArray& input = {});

    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<QProcess> program;
};

void CommandLineTest::init() {
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
}

void CommandLineTest::cleanup() {
    // Still running here means that the wait in Run ran out. The process is stopped first, so that
    // it no longer uses the home directory when that is removed.
    if (program && program->state() != QProcess::NotRunning) {
        program->kill();
        program->waitForFinished();
    }
    program.reset();
    home.reset();
}

void CommandLineTest::Run(const QStringList& arguments, const QByteArray& input) {
    const QString path = qEnvironmentVariable("KESTRUM_PROGRAM");
    QVERIFY2(QFile::exists(path), "KESTRUM_PROGRAM names the built program");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the program at the temporary directory, so that the tester's own settings are neither
    // read nor changed.
    env.insert("KESTRUM_HOME", home->path());
    env.insert("XDG_RUNTIME_DIR", home->path());
    // Lets the program start without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // A value set in the tester's shell must not reach the program.
    env.remove("KESTRUM_ADAPTER");
    program = std::make_unique<QProcess>();
    program->setProcessEnvironment(env);
    program->start(path, arguments);
    QVERIFY(program->waitForStarted());
    if (!input.isEmpty())
        program->write(input);
    // Signals end of input, so a program reading its standard input does not wait for more.
    program->closeWriteChannel();
    QVERIFY2(program->waitForFinished(60000), "the program ended instead of opening its window");
    // An exit code means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
}

void CommandLineTest::helpListsOptionsAndEnvironment_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--help") << QStringList{"--help"};
    QTest::newRow("-h") << QStringList{"-h"};
    // Help wins over an option before it: the password option must not create its file.
    QTest::newRow("with another option") << QStringList{"--set-options-password", "--help"};
}

void CommandLineTest::helpListsOptionsAndEnvironment() {
    QFETCH(QStringList, arguments);
    Run(arguments);
    QCOMPARE(program->exitCode(), 0);
    const QString out = QString::fromLocal8Bit(program->readAllStandardOutput());
    for (const char* word : {"--help", "--set-options-password", "KESTRUM_HOME", "KESTRUM_ADAPTER"})
        QVERIFY2(out.contains(word), word);
    QVERIFY(program->readAllStandardError().isEmpty());
    // Help ends before anything else: no key file and no INI file appear.
    QVERIFY(QDir(home->path()).entryList(QDir::Files).isEmpty());
}

void CommandLineTest::unknownArgumentIsRefused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    QTest::newRow("long option") << QStringList{"--verbose"} << "--verbose";
    QTest::newRow("short option") << QStringList{"-x"} << "-x";
    QTest::newRow("a word") << QStringList{"demo"} << "demo";
    QTest::newRow("help misspelt") << QStringList{"--hlep"} << "--hlep";
    // The reverse of the help rule: an unknown argument is refused even when help was asked for
    // first.
    QTest::newRow("after help") << QStringList{"--help", "--bogus"} << "--bogus";
    // The option takes no value, and the message must quote the whole argument, including the part
    // after the equals sign.
    QTest::newRow("option with a value")
        << QStringList{"--set-options-password=x"} << "--set-options-password=x";
}

void CommandLineTest::unknownArgumentIsRefused() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    Run(arguments);
    QCOMPARE(program->exitCode(), 2);
    const QString err = QString::fromLocal8Bit(program->readAllStandardError());
    QVERIFY2(err.contains("\"" + named + "\""), qPrintable(err));
    // The complaint goes to standard error only.
    QVERIFY(program->readAllStandardOutput().isEmpty());
    QVERIFY(QDir(home->path()).entryList(QDir::Files).isEmpty());
}

void CommandLineTest::setOptionsPasswordStillWorks() {
    // The password arrives on standard input; its line end must not become part of it, as the
    // check below matches without one.
    Run({"--set-options-password"}, "Fan-Motor 7\n");
    QCOMPARE(program->exitCode(), 0);
    QVERIFY(OptionsPasswordMatches("Fan-Motor 7", home->path()));
    // A password differing in its last character shows that the check does not accept just
    // anything.
    QVERIFY(!OptionsPasswordMatches("Fan-Motor 8", home->path()));
}

// No GUI application is needed here, as a window could only open in the child process.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
