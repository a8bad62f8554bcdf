/*
 * Checks where a log line goes and what happens when it cannot get there. LogLine() sends each
 * line as a fixed block of 512 bytes to a local datagram socket and, when the debug log is on,
 * appends it to a file. The tests play the viewer with MorvaneListener, look into the backlog and
 * debug log settings in Base(), and make file writes fail through a full device, a forbidden
 * folder and a size limit. Messages and questions to the user are answered by ScriptedDialogs,
 * which also records them. The stopwatch and the choice of a log file name are tested at the end.
 */
#include "app/app_state.h"
#include "base/base_state.h"
#include "base/program_log.h"
#include "base/stopwatch.h"
#include "config/config_state.h"
#include "scripted_dialogs.h"
#include "test_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// A bound "Morvane" listener; reads what LogLine sends.
class MorvaneListener {
public:
    // A receiveBuffer of 0 leaves the system's own buffer size in place.
    explicit MorvaneListener(int receiveBuffer = 0) {
        // Non-blocking, so that Receive() returns at once when nothing waits; a blocking socket
        // would hang the tests that expect silence.
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        if (receiveBuffer > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(MorvaneSocketPath());
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        // bind() creates the socket file and fails if the name already exists. Tests look at
        // Bound() first, because without it silence would prove nothing.
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    }
    ~MorvaneListener() {
        ::close(fd_);
        // Closing the socket leaves its file behind, and the next listener could not bind to that
        // name.
        QFile::remove(MorvaneSocketPath());
    }
    bool Bound() const { return bound_; }
    // One datagram, or an empty array when none waits.
    QByteArray Receive() {
        // Larger than the 512 bytes of a block, so a block that came out too long would show its
        // length instead of being cut to the expected one.
        QByteArray buffer(2048, '\0');
        const ssize_t n = ::recv(fd_, buffer.data(), size_t(buffer.size()), 0);
        return n < 0 ? QByteArray() : buffer.left(int(n));
    }

private:
    int fd_ = -1;
    bool bound_ = false;
};

// Reads up to the first zero byte, which drops the padding: a block of 512 bytes holding "Cmd"
// gives "Cmd".
QString BlockText(const QByteArray& block) {
    return QString::fromLatin1(block.constData());
}
} // namespace

class ProgramLogTest : public QObject {
    Q_OBJECT
private slots:
    void lengthRule_data();
    void lengthRule();
    void blockLayout();
    void sinkReceivesEveryLine();
    void noListenerAndFullListenerNeverBlock();
    void burstReachesASlowViewerInOrder();
    void linesForAnAbsentViewerAreNotKept();
    void logValue();
    void debugLogFileLines();
    void debugLogOffWritesNothing();
    void debugLogName();
    void failedLogWriteStopsTheLog_data();
    void failedLogWriteStopsTheLog();
    void failedDebugLogWriteStopsIt();
    void stopwatchWrap();
    void askLogFileName();
};

void ProgramLogTest::lengthRule_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("replaced");
    // 511 characters and the closing zero byte fill the block of 512 exactly; at 512 characters
    // there is no room for the zero.
    QTest::newRow("511 passes") << 511 << false;
    QTest::newRow("512 replaced") << 512 << true;
    QTest::newRow("2000 replaced") << 2000 << true;
    QTest::newRow("empty") << 0 << false;
}

void ProgramLogTest::lengthRule() {
    QFETCH(int, length);
    QFETCH(bool, replaced);
    const QString text(length, 'x');
    const QString expected =
        replaced ? "Your message length is >= 512, please reduce length to prevent error!" : text;
    QCOMPARE(LogSinkText(text), expected);
}

void ProgramLogTest::blockLayout() {
    const QByteArray block = MorvaneBlock(QString(511, 'a'));
    QCOMPARE(block.size(), 512);
    // The 511 characters take positions 0 to 510, which leaves position 511 for the closing zero.
    QCOMPARE(block.at(510), 'a');
    QCOMPARE(block.at(511), '\0');
    const QByteArray shortBlock = MorvaneBlock("Cmd");
    QCOMPARE(shortBlock.left(4), QByteArray("Cmd\0", 4));
    // 512 bytes less the 3 of "Cmd" leave 509, and every one of them must be zero.
    QVERIFY(shortBlock.mid(3).count('\0') == 509); // zero padding behind the text
}

void ProgramLogTest::sinkReceivesEveryLine() {
    TestHome home;
    MorvaneListener listener;
    QVERIFY(listener.Bound());
    LogLine("first line");
    // Too long a line is replaced by the notice as a whole, not cut, and still arrives as one
    // block.
    LogLine(QString(600, 'z'));
    const QByteArray one = listener.Receive();
    QCOMPARE(one.size(), 512);
    QCOMPARE(BlockText(one), QString("first line"));
    QCOMPARE(BlockText(listener.Receive()),
             QString("Your message length is >= 512, please reduce length to prevent error!"));
    QVERIFY(listener.Receive().isEmpty());
}

void ProgramLogTest::noListenerAndFullListenerNeverBlock() {
    TestHome home;
    LogLine("nobody listens"); // no socket bound: nothing happens, nothing blocks
    {
        MorvaneListener listener(1024);
        QVERIFY(listener.Bound());
        // A listener that never reads fills up; the caller goes on regardless.
        for (int i = 0; i < 2000; ++i)
            LogLine(QString("line %1").arg(i));
        // When the listener is full the oldest line keeps its place at the front; a later one must
        // not push it out.
        QCOMPARE(BlockText(listener.Receive()), QString("line 0"));
    }
    // The socket file is gone, and only one of the 2000 lines was read. This call has to return
    // all the same.
    LogLine("after the listener left");
}

void ProgramLogTest::burstReachesASlowViewerInOrder() {
    TestHome home;
    MorvaneListener listener;
    QVERIFY(listener.Bound());
    // More lines at once than the kernel queues for a datagram socket that is not read meanwhile.
    const int lines = 200;
    for (int i = 0; i < lines; ++i)
        LogLine(QString("burst %1").arg(i));
    QStringList received;
    // The macro runs the event loop between its tries, which gives lines held back time to go out.
    // Each try empties the socket and adds to received, so the count grows from try to try until
    // it reaches 200.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (QByteArray block = listener.Receive(); !block.isEmpty(); block = listener.Receive())
                received << BlockText(block);
            return received.size() >= lines;
        }(),
        5000);
    // The wait above accepts 200 or more; this line also catches a line delivered twice.
    QCOMPARE(received.size(), lines);
    for (int i = 0; i < lines; ++i)
        QCOMPARE(received[i], QString("burst %1").arg(i));
    // Once everything has arrived, nothing may be left to be sent a second time.
    QVERIFY(Base().MorvaneBacklog.empty());
}

void ProgramLogTest::linesForAnAbsentViewerAreNotKept() {
    TestHome home;
    for (int i = 0; i < 50; ++i)
        LogLine(QString("unheard %1").arg(i));
    QVERIFY(Base().MorvaneBacklog.empty());
    MorvaneListener listener;
    QVERIFY(listener.Bound());
    // Gives any line that was kept by mistake time to arrive; checking at once could miss it.
    QTest::qWait(100);
    QVERIFY(listener.Receive().isEmpty());
    LogLine("heard");
    QCOMPARE(BlockText(listener.Receive()), QString("heard"));
}

void ProgramLogTest::logValue() {
    TestHome home;
    MorvaneListener listener;
    // The value is written in decimal: 0x1234 appears as 4660.
    LogValue("Cmd_CS", 4660);
    LogValue("Neg", -3);
    QCOMPARE(BlockText(listener.Receive()), QString("Cmd_CS=4660"));
    QCOMPARE(BlockText(listener.Receive()), QString("Neg=-3"));
}

void ProgramLogTest::debugLogFileLines() {
    TestHome home;
    Base().DebugLogEnabled = 1;
    Base().DebugLogFileName = home.File("DebugLogTest.Log");
    LogLine("alpha");
    LogLine("beta");
    QFile file(Base().DebugLogFileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), 3); // two lines and the empty rest after the last line end
    // Lines end in \r\n. Splitting at \n leaves the \r on each line, so the pattern asks for it
    // before its end.
    const QRegularExpression line(R"(^(\d\d):(\d\d):(\d\d)\.(\d\d\d)\t(alpha|beta)\r$)");
    for (int i = 0; i < 2; ++i)
        QVERIFY2(line.match(QString::fromLatin1(lines[i])).hasMatch(), lines[i].constData());
    QVERIFY(bytes.endsWith("beta\r\n"));
}

void ProgramLogTest::debugLogOffWritesNothing() {
    TestHome home;
    Base().DebugLogEnabled = 0;
    Base().DebugLogFileName = home.File("DebugLogOff.Log");
    LogLine("quiet");
    QVERIFY(!QFile::exists(Base().DebugLogFileName));
}

void ProgramLogTest::debugLogName() {
    TestHome home;
    const QString name = DebugLogName("DebugLog", home.Path());
    QVERIFY2(QRegularExpression(R"(^DebugLog\d{14}\.Log$)").match(name).hasMatch(), qPrintable(name));
    // A name in use is never given again: either a later second's name, or empty once the tries run out.
    QFile taken(home.File(name));
    // Only a file that exists makes the name taken, so it is created here, empty.
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    QVERIFY(DebugLogName("DebugLog", home.Path()) != name);
}

void ProgramLogTest::failedLogWriteStopsTheLog_data() {
    QTest::addColumn<QString>("kind");
    // /dev/full can be opened, but every write to it fails as on a full disk, so this row tests
    // the write and not the opening.
    QTest::newRow("full disk") << "full";
    QTest::newRow("folder that cannot be written") << "read-only";
    QTest::newRow("file-size limit") << "limit";
}

void ProgramLogTest::failedLogWriteStopsTheLog() {
    QFETCH(QString, kind);
    TestHome home;
    ScriptedDialogs dialogs;
    dialogs.AnswerButton(DialogButton::Ok);
    QString path = home.File("scan.txt");
    QByteArray before;
    rlimit limit{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &limit) == 0);
    // The limit holds for the whole process, so the old value is kept to be put back after the two
    // writes.
    const rlimit original = limit;
    if (kind == "full") {
        path = "/dev/full";
    } else if (kind == "read-only") {
        // Root writes into any folder whose mode forbids it; a read-only file system stops it too.
        const QString folder = home.File("ro");
        QVERIFY(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        path = ::geteuid() == 0 ? QString("/proc/kestrum-log-test/scan.txt") : folder + "/scan.txt";
    } else {
        // Writing past the limit raises a signal that ends the process by default. With it
        // ignored, the write returns an error that the log code can handle.
        IgnoreFileSizeSignal(); // as the program does first thing
        QVERIFY(IsGood(AppendLogLine(path, "first")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        before = file.readAll();
        // Room for part of the next line only: the part written must not stay.
        limit.rlim_cur = rlim_t(before.size() + 10);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
    }
    // A copy, because AppendToLogOrStop() empties the name it is given, and path is needed below
    // for the message and for reading the file.
    QString log = path;
    // The results are stored and compared only after the limit is restored: a failing QCOMPARE
    // leaves the function at once and would keep the low limit for the tests that follow.
    const Success first = AppendToLogOrStop(log, "a line that does not fit");
    const Success second = AppendToLogOrStop(log, "and the next one");
    ::setrlimit(RLIMIT_FSIZE, &original);
    QCOMPARE(first, Success::Failed);
    QCOMPARE(second, Success::Done); // the stopped log writes nothing more
    QVERIFY(log.isEmpty());
    // Tried repeatedly because the message may appear only when the event loop runs. It names the
    // file by its old path, though log is empty by now.
    QTRY_COMPARE(dialogs.MessageTexts(), QStringList{"Log File Cannot Be Opened, Logging Stopped!\n" + path});
    if (kind == "limit") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is back to the first line alone, with no piece of the one that did not fit.
        QCOMPARE(file.readAll(), before);
    }
    // Lets a second message come up if one is waiting; the second call must not have caused any.
    QCoreApplication::processEvents();
    QCOMPARE(dialogs.MessageTexts().size(), 1);
}

void ProgramLogTest::failedDebugLogWriteStopsIt() {
    TestHome home;
    ScriptedDialogs dialogs;
    dialogs.AnswerButton(DialogButton::Ok);
    Base().DebugLogEnabled = 1;
    Base().DebugLogFileName = "/dev/full";
    // This write fails and switches the debug log off, so the next line causes neither a write nor
    // a second message.
    LogLine("lost");
    LogLine("not tried");
    QCOMPARE(Base().DebugLogEnabled, uint8_t{0});
    QTRY_COMPARE(dialogs.MessageTexts(),
                 QStringList{"Log File Cannot Be Opened, Logging Stopped!\n/dev/full"});
}

// The difference is taken modulo 2^32, so one wrap between the two readings does no harm: 0x10 -
// 0xFFFFFFF0 gives 0x20, which is 32.
void ProgramLogTest::stopwatchWrap() {
    // Started 16 ms before the 32-bit value wraps and read 16 ms after it.
    QCOMPARE(StopwatchElapsedBetween(0xFFFFFFF0u, 0x10u), 32u);
    QCOMPARE(StopwatchElapsedBetween(100u, 350u), 250u);
    uint32_t start = 0;
    StopwatchStart(start);
    // A wide bound, so that a slow machine does not fail the test.
    QVERIFY(StopwatchElapsed(start) < 60000u);
}

void ProgramLogTest::askLogFileName() {
    TestHome home;
    Base().ExeFolder = home.Path();
    const QString existing = home.File("run.txt");
    QFile f(existing);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();

    ScriptedDialogs dialogs;
    // Answers are used in the order they are queued: the path for the save dialog, then the button
    // for the overwrite question.
    dialogs.AnswerPath(existing).AnswerButton(DialogButton::No);
    // No gives an empty name, the same result as a cancelled save dialog, and leaves the existing
    // file alone.
    QCOMPARE(AskLogFileName(), QString());
    QVERIFY(QFile::exists(existing));
    QCOMPARE(dialogs.calls.size(), 2);
    const auto& save = dialogs.calls[0];
    QCOMPARE(save.title, QString("Save Log File"));
    QCOMPARE(save.file.filter, QString("Log File(*.Txt)|*.Txt"));
    QCOMPARE(save.file.defaultExtension, QString("*.Txt"));
    QCOMPARE(save.file.folder, home.Path());
    QCOMPARE(save.file.fileName, home.Path() + "*.txt");
    QCOMPARE(dialogs.calls[1].text, QString("File Exist, Overwrite It?"));
    QCOMPARE(dialogs.calls[1].buttons, DialogButton::Yes | DialogButton::No);

    dialogs.AnswerPath(existing).AnswerButton(DialogButton::Yes);
    QCOMPARE(AskLogFileName(), existing);
    // After Yes the old file is already gone when the name is returned, so logging begins with a
    // new file.
    QVERIFY(!QFile::exists(existing));

    // The name is not in use, so no button is queued: the overwrite question must not be asked.
    dialogs.AnswerPath(home.File("new.txt"));
    QCOMPARE(AskLogFileName(), home.File("new.txt"));

    dialogs.AnswerCancel();
    QCOMPARE(AskLogFileName(), QString());
    // Nothing left over means that each queued answer was asked for, so a question left out would
    // show here.
    QCOMPARE(dialogs.PendingAnswers(), 0);
}

QTEST_GUILESS_MAIN(ProgramLogTest)
#include "tst_program_log.moc"
