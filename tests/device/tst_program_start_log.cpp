/*
 * Starts the built program as a child process with throwaway home and runtime folders and watches
 * it from outside, through its log socket, its lock file and its process state. init() makes the
 * folders, StartProgram() points the child at them through its environment, and cleanup() ends the
 * child. Where a test uses a listener, it is bound before the program starts, so that the first
 * lines find it.
 */
#include "emulated_session.h"
#include "log_listener.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>

// The real program, started with an empty home folder and no adapter asked for: its start-up log
// lines reach a bound "Morvane" socket as 512-byte blocks, and a missing or stalled listener never
// holds the program up.
class ProgramStartLogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startUpLinesArriveAsBlocks();
    void runsWithoutListener();
    void runsWhenListenerStopsReading();
    void emulatedAdapterWhenAsked();

private:
    void StartProgram(const QString& adapter = QString());
    void ExpectStillRunning();
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QProcess> program;
};

void ProgramStartLogTest::init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(dir->filePath("home")));
    QVERIFY(QDir().mkpath(dir->filePath("run")));
    // The XDG rules require the runtime folder to be accessible to its owner alone.
    QFile::setPermissions(dir->filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void ProgramStartLogTest::cleanup() {
    if (program && program->state() != QProcess::NotRunning) {
        // The process must be gone before its folders are deleted. program is still null when a
        // test ended before creating it.
        program->kill();
        program->waitForFinished();
    }
    program.reset();
    dir.reset();
}

void ProgramStartLogTest::StartProgram(const QString& adapter) {
    const QString path = qEnvironmentVariable("KESTRUM_PROGRAM");
    QVERIFY2(QFile::exists(path), "KESTRUM_PROGRAM names the built program");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An adapter chosen in the caller's environment must not reach the child unless the test asks
    // for one.
    env.remove("KESTRUM_ADAPTER");
    if (!adapter.isEmpty())
        env.insert("KESTRUM_ADAPTER", adapter);
    env.insert("KESTRUM_HOME", dir->filePath("home"));
    env.insert("XDG_RUNTIME_DIR", dir->filePath("run"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program = std::make_unique<QProcess>();
    program->setProcessEnvironment(env);
    program->setProgram(path);
    program->start();
    QVERIFY(program->waitForStarted());
}

void ProgramStartLogTest::ExpectStillRunning() {
    // The instance lock is taken before the drive scan; the program must still run after it.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir->filePath("run/Zorvex GUI.lock")), ScaledTimeout(20000));
    // waitForFinished() returns false on a timeout, so this means that the program lived on for
    // another second.
    QVERIFY(!program->waitForFinished(1000));
    QCOMPARE(program->state(), QProcess::Running);
}

void ProgramStartLogTest::startUpLinesArriveAsBlocks() {
    LogListener listener(dir->filePath("run/Morvane"));
    QVERIFY(listener.Bound());
    listener.StartReader();
    StartProgram();
    QTRY_VERIFY_WITH_TIMEOUT(listener.Has("Bridge board disconnected!"), ScaledTimeout(20000));
    QVERIFY(!listener.Sizes().isEmpty());
    // The block size is fixed, whatever the length of the text in it.
    for (int size : listener.Sizes())
        QCOMPARE(size, 512);
    QVERIFY(!listener.Take().contains("emulator"));
}

void ProgramStartLogTest::runsWithoutListener() {
    StartProgram();
    ExpectStillRunning();
}

void ProgramStartLogTest::runsWhenListenerStopsReading() {
    LogListener listener(dir->filePath("run/Morvane"));
    QVERIFY(listener.Bound());
    // Fill the listener's queue so that every further block finds it full.
    const int sender = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    const QByteArray name = QFile::encodeName(dir->filePath("run/Morvane"));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const QByteArray block(512, 'x');
    int queued = 0;
    // No reader was started, so nothing drains the queue. The sends do not block: once the queue
    // is full, sendto() returns -1 and the loop ends, with 100000 as a stop in case that does not
    // happen.
    while (::sendto(sender, block.constData(), 512, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&addr),
                    sizeof(addr)) == 512 &&
           queued < 100000)
        ++queued;
    ::close(sender);
    // At least one block must have gone through, which shows that the address was right and the
    // loop ended on a full queue.
    QVERIFY(queued > 0);
    StartProgram();
    ExpectStillRunning();
}

void ProgramStartLogTest::emulatedAdapterWhenAsked() {
    LogListener listener(dir->filePath("run/Morvane"));
    QVERIFY(listener.Bound());
    listener.StartReader();
    StartProgram("emulator");
    QTRY_VERIFY_WITH_TIMEOUT(listener.Has("Bridge board connected!"), ScaledTimeout(20000));
    // Take() hands out the collected lines without removing them, so the repeated calls see the
    // same ones.
    QVERIFY(listener.Take().contains("emulator"));
    QVERIFY(listener.Take().contains("sDeviceVer"));
    QVERIFY(listener.Take().contains("B00D"));
}

QTEST_GUILESS_MAIN(ProgramStartLogTest)
#include "tst_program_start_log.moc"
