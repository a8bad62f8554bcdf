#include "real_session_gui.h"

#include "emulated_session.h"
#include "log_listener.h"
#include "real_session_x_gui.h"
#include "test_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <sys/syscall.h>
#include <unistd.h>

using namespace real_session_x;

namespace {
// An event-loop wait shorter than this is a timer ticking an operation along.
constexpr int kTickingWaitMs = 3;

// The program's main thread sleeps in its event loop's wait: no operation runs and none pumps messages
// (a pump polls without sleeping, a chip access or a sleep waits elsewhere). A modal box waits here too;
// the callers look for boxes themselves. Unless a ticking job is allowed, a wait that ends within a
// tick is not idle.
bool MainThreadWaits(qint64 pid, bool tickingAllowed) {
    // A kernel without the syscall file leaves only the sleeping state to go by.
    QFile call(QString("/proc/%1/syscall").arg(pid));
    const QByteArray what = call.open(QIODevice::ReadOnly) ? call.readAll() : QByteArray();
    if (!what.isEmpty()) {
        bool number = false;
        const long nr = QString::fromLatin1(what).section(' ', 0, 0).toLong(&number);
        if (!number)
            return false; // "running"
        bool waits = false;
#ifdef SYS_poll
        if (nr == SYS_poll) {
            // A wait of a millisecond or two is a ticking timer: the job ticker steps an operation that
            // way, and between its ticks the thread sleeps here although the operation is not done.
            // The third argument is the time-out in ms, -1 for none.
            const QString argument = QString::fromLatin1(what).section(' ', 3, 3);
            const int timeout = int(uint32_t(argument.toULongLong(&number, 16)));
            if (!tickingAllowed && number && timeout >= 0 && timeout < kTickingWaitMs)
                return false;
            waits = true;
        }
#endif
#ifdef SYS_epoll_wait
        waits = waits || nr == SYS_epoll_wait;
#endif
        waits = waits || nr == SYS_ppoll || nr == SYS_epoll_pwait || nr == SYS_pselect6;
        if (!waits)
            return false;
    }
    // Woken (its events came) but not yet running: it is not idle.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line.at(close + 2) == 'S';
}

// A click at a point of a window of the program reaches it: the window is the top one there and no modal
// box of the program shuts it off; the reason when not.
QString Unreachable(qint64 pid, xcb_window_t window, const QPoint& offset) {
    const std::optional<QPoint> origin = RootOrigin(window);
    const QSize size = WindowSize(window);
    if (!origin || size.isEmpty())
        return "the window is gone";
    if (!QRect(QPoint(0, 0), size).contains(offset))
        return QString("the point (%1, %2) lies outside the window of %3 x %4")
            .arg(offset.x())
            .arg(offset.y())
            .arg(size.width())
            .arg(size.height());
    const QList<xcb_window_t> path = WindowsAt(*origin + offset);
    if (!path.contains(window)) {
        QString over = "another window";
        for (xcb_window_t w : path) {
            const QString title = WindowTitle(w);
            if (!title.isEmpty())
                over = "\"" + title + "\"";
        }
        return QString("%1 lies over the point (%2, %3)").arg(over).arg(offset.x()).arg(offset.y());
    }
    for (xcb_window_t shown : ShownWindowsOf(pid)) {
        if (shown != window && Modal(shown))
            return "the box \"" + WindowTitle(shown) + "\" is open";
    }
    return {};
}
} // namespace

RealSession::RealSession(const QString& adapter) : adapter_(adapter) {}

RealSession::~RealSession() {
    // Right after the failed check returns: the screen still shows that moment.
    if (QTest::currentTestFailed())
        SaveFailure("the test function failed" +
                    (problem_.isEmpty() ? QString() : "; the harness's last problem: " + problem_));
    if (program_.state() != QProcess::NotRunning) {
        program_.terminate();
        if (!program_.waitForFinished(ScaledTimeout(5000))) {
            program_.kill();
            program_.waitForFinished();
        }
    }
}

QString RealSession::HomePath() const {
    return home_.path() + "/";
}

bool RealSession::CopyHome() {
    if (!homeCopied_)
        homeCopied_ = home_.isValid() && CopyTree(DemoHomeSource(), home_.path());
    return homeCopied_;
}

bool RealSession::SetIniKey(const QString& section, const QString& key, const QString& value) {
    return CopyHome() && SetIniKeyIn(home_.path() + "/Zorvex.ini", section, key, value);
}

bool RealSession::WriteHomeFile(const QString& name, const QByteArray& bytes) {
    if (!CopyHome())
        return false;
    QFile file(home_.path() + "/" + name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString RealSession::Start() {
    if (const QString failed = StartWithoutWindow(); !failed.isEmpty())
        return failed;
    QElapsedTimer waited;
    waited.start();
    while (!FindWindow()) {
        if (waited.elapsed() > ScaledTimeout(30000))
            return "the main window did not appear";
        QTest::qWait(50);
    }
    // The window is up once the program and the window manager are done with its first size and place:
    // the click points are measured at the size found then.
    QRect found;
    do {
        found = rect_;
        if (const QString busy = WaitIdle(); !busy.isEmpty())
            return "the main window came, but " + busy;
        if (!FindWindow())
            return "the main window went again";
        if (waited.elapsed() > ScaledTimeout(60000))
            return "the main window did not come to rest";
    } while (rect_ != found);
    return {};
}

QString RealSession::StartWithoutWindow() {
    if (!home_.isValid() || !runtime_.isValid())
        return "no temporary folder";
    if (!CopyHome())
        return "the demo home was not copied";
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    log_ = std::make_unique<LogListener>(runtime_.path() + "/Morvane");
    if (!log_->Bound())
        return "the log socket was not bound";
    // The program drops a line that finds the queue full: the lines are drained on a thread of their own.
    log_->StartReader();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", TheDesktop().display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("KESTRUM_HOME", home_.path());
    env.insert("KESTRUM_ADAPTER", adapter_);
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    for (auto it = extraEnv_.cbegin(); it != extraEnv_.cend(); ++it)
        env.insert(it.key(), it.value());
    program_.setProcessEnvironment(env);
    program_.setProcessChannelMode(QProcess::ForwardedChannels);
    program_.setChildProcessModifier([parent = ::getpid()] { DieWithParent(parent); });
    program_.start(qEnvironmentVariable("KESTRUM_PROGRAM"), {});
    if (!program_.waitForStarted(ScaledTimeout(10000)))
        return "the built program did not start";
    ProgramPidForDiagnosis = program_.processId();
    return {};
}

bool RealSession::FindWindow() {
    const std::optional<QString> ids =
        Run("xdotool", {"search", "--onlyvisible", "--name", QString("^") + kTitlePrefix});
    if (!ids || ids->trimmed().isEmpty())
        return false;
    windowId_ = ids->trimmed().split('\n').first().trimmed();
    const std::optional<QString> shell = Run("xdotool", {"getwindowgeometry", "--shell", windowId_});
    if (!shell)
        return false;
    QHash<QString, int> values;
    for (const QString& line : shell->split('\n')) {
        const QStringList pair = line.trimmed().split('=');
        if (pair.size() == 2)
            values[pair[0]] = pair[1].toInt();
    }
    rect_ = QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
    return rect_.width() > 0 && rect_.height() > 0;
}

bool RealSession::LogSeen(const QString& text) const {
    return LogSeenSince(0, text);
}

int RealSession::LogCount() const {
    return log_ ? int(log_->Take().size()) : 0;
}

bool RealSession::LogSeenSince(int from, const QString& text) const {
    if (!log_)
        return false;
    const QStringList lines = log_->Take();
    for (int i = std::max(0, from); i < lines.size(); ++i) {
        if (lines[i].contains(text))
            return true;
    }
    return false;
}

bool RealSession::WaitLog(const QString& text, int ms) const {
    QElapsedTimer waited;
    waited.start();
    while (!LogSeen(text)) {
        if (waited.elapsed() > ScaledTimeout(ms))
            return false;
        QTest::qWait(20);
    }
    return true;
}

QStringList RealSession::LogSince(int from) const {
    const QStringList lines = log_ ? log_->Take() : QStringList();
    return lines.mid(std::clamp<qsizetype>(from, 0, lines.size()));
}

QStringList RealSession::LastLog(int count) const {
    const QStringList lines = log_ ? log_->Take() : QStringList();
    return lines.mid(std::max<qsizetype>(0, lines.size() - count));
}

QString RealSession::WaitIdle(int ms) {
    const qint64 pid = program_.processId();
    if (pid <= 0 || program_.state() != QProcess::Running)
        return "the program is not running";
    QElapsedTimer waited;
    waited.start();
    // A thread asleep in its wait may not have read the input sent last yet: the program first answers
    // the ping sent after it.
    XLink& x = TheDesktop().x;
    while (x.connection && !x.Answered(lastPing_)) {
        if (program_.state() != QProcess::Running)
            return "the program ended";
        if (waited.elapsed() > ScaledTimeout(ms)) {
            lastPing_ = 0; // a later wait is not held by this one's ping
            return QString("the program did not read the input sent to it within %1 ms")
                .arg(ScaledTimeout(ms));
        }
        QTest::qWait(10);
    }
    int quiet = 0;
    while (waited.elapsed() <= ScaledTimeout(ms)) {
        if (program_.state() != QProcess::Running)
            return "the program ended";
        if (!MainThreadWaits(pid, jobRuns_)) {
            quiet = 0;
            QTest::qWait(10);
            continue;
        }
        // A window the program asked for, mapped by the window manager only now, wakes the program with
        // its first paint: it must be seen waiting again after the window manager caught up.
        if (++quiet >= 2)
            return {};
        if (!WmSync(ScaledTimeout(5000)))
            return "the window manager does not answer";
        QTest::qWait(10);
    }
    return QString("the program stayed busy for %1 ms").arg(ScaledTimeout(ms));
}

QString RealSession::WaitReachable(const QString& window, const QPoint& offset, int ms) {
    QElapsedTimer waited;
    waited.start();
    QString unreachable;
    do {
        const QString busy = WaitIdle(ms);
        if (!busy.isEmpty())
            return busy;
        unreachable = Unreachable(program_.processId(), XId(window), offset);
        if (unreachable.isEmpty())
            return {};
        QTest::qWait(50);
    } while (waited.elapsed() <= ScaledTimeout(ms));
    return unreachable;
}

QString RealSession::WaitClickable(const QPoint& offset, int ms) {
    // The click points are measured in the reference, laid out at the size the program's window had
    // when last found: at another size the controls stand elsewhere, and the point may lie on another.
    QElapsedTimer waited;
    waited.start();
    QString unclickable;
    do {
        unclickable = WaitReachable(windowId_, offset, ms);
        if (!unclickable.isEmpty())
            return unclickable;
        const QSize size = WindowSize(XId(windowId_));
        if (size == rect_.size())
            return {};
        unclickable = QString("the window is %1 x %2, not the %3 x %4 its click points were measured at")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(rect_.width())
                          .arg(rect_.height());
        QTest::qWait(50);
    } while (waited.elapsed() <= ScaledTimeout(ms));
    return unclickable;
}

bool RealSession::Settle() {
    const QString busy = WaitIdle();
    if (!busy.isEmpty()) {
        problem_ = busy;
        qWarning().noquote() << "real session:" << busy;
    }
    return busy.isEmpty();
}

void RealSession::NoteInput() {
    if (!windowId_.isEmpty())
        lastPing_ = TheDesktop().x.Ping(XId(windowId_));
}

bool RealSession::Input(const QStringList& xdotool) {
    const bool sent = Run("xdotool", xdotool).has_value();
    NoteInput();
    return sent;
}

bool RealSession::PointAndPress(const QString& window, const QPoint& offset, const QStringList& press,
                                const QString& what) {
    const auto reach = [&] {
        return window == windowId_ ? WaitClickable(offset) : WaitReachable(window, offset, 30000);
    };
    QString unreachable = reach();
    // The pointer first comes to rest over the point, as a user's hand does before it presses: the
    // program then has served the hover and the repaint it brings (which refreshes the adapter's state,
    // an operation that drops a press it pumps), and a press sent with the move would have come inside it.
    // Relative to the client window, translated by the X server: with a reparenting window manager the
    // window's reported position is off by its frame.
    if (unreachable.isEmpty() && !Input({"mousemove", "--sync", "--window", window,
                                         QString::number(offset.x()), QString::number(offset.y())}))
        unreachable = "the pointer was not moved";
    if (unreachable.isEmpty())
        unreachable = reach();
    if (!unreachable.isEmpty()) {
        problem_ = "no " + what + ": " + unreachable;
        qWarning().noquote() << "real session:" << problem_;
        return false;
    }
    // The pointer leaves afterwards, so that no hover highlight tells two pictures of one state apart.
    return Input(press + QStringList{"mousemove", "--sync", "0", "0"});
}

bool RealSession::ClickAt(const QPoint& offset) {
    return PointAndPress(windowId_, offset, {"click", "1"}, "click");
}

bool RealSession::RightClickAt(const QPoint& offset) {
    return PointAndPress(windowId_, offset, {"click", "3"}, "right click");
}

bool RealSession::WheelAt(const QPoint& offset, int notches) {
    // X reports the wheel as buttons 4 (up) and 5 (down).
    return PointAndPress(
        windowId_, offset,
        {"click", "--repeat", QString::number(std::abs(notches)), "--delay", "30", notches < 0 ? "4" : "5"},
        "wheel");
}

bool RealSession::HoverAt(const QPoint& offset) {
    const QString unreachable = WaitClickable(offset);
    if (!unreachable.isEmpty()) {
        problem_ = "no hover: " + unreachable;
        return false;
    }
    return Input({"mousemove", "--sync", "--window", windowId_, QString::number(offset.x()),
                  QString::number(offset.y())});
}

bool RealSession::Activate() {
    return Settle() && Run("xdotool", {"windowactivate", "--sync", windowId_}).has_value();
}

bool RealSession::ClickInWindowNamed(const QString& title, const QPoint& offset) {
    const QString id = WaitWindowNamed(title, 10000);
    if (id.isEmpty()) {
        problem_ = "no click: no window \"" + title + "\" came";
        return false;
    }
    return PointAndPress(id, offset, {"click", "1"}, "click in \"" + title + "\"");
}

bool RealSession::Keys(const QStringList& keys) {
    return Settle() && Input(QStringList{"key", "--clearmodifiers"} + keys);
}

bool RealSession::Type(const QString& text) {
    return Settle() && Input({"type", "--delay", "20", text});
}

QString RealSession::WaitWindowNamed(const QString& title, int ms) {
    // Asked of the X server on the harness's own connection: a helper program started per look may take
    // longer than the window stays on a loaded machine.
    QElapsedTimer waited;
    waited.start();
    do {
        const QString id = ShownWindowNamed(title);
        if (!id.isEmpty())
            return id;
        QTest::qWait(50);
    } while (waited.elapsed() <= ScaledTimeout(ms));
    return {};
}

bool RealSession::KeyDownInWindowNamed(const QString& title, int ms, const QString& key) {
    const QString id = WaitWindowNamed(title, ms);
    if (id.isEmpty())
        return false;
    Settle();
    Run("xdotool", {"windowactivate", "--sync", id});
    return Run("xdotool", {"keydown", key}).has_value();
}

bool RealSession::KeyUp(const QString& key) {
    return Run("xdotool", {"keyup", key}).has_value();
}

std::optional<int> RealSession::WaitExitCode(int ms) {
    if (program_.state() != QProcess::NotRunning && !program_.waitForFinished(ScaledTimeout(ms)))
        return std::nullopt;
    if (program_.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return program_.exitCode();
}

QString RealSession::WaitProgramWindow(int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() <= ScaledTimeout(ms)) {
        // ".*" takes a window without a name as well; --all asks both of the window, where either would do.
        const std::optional<QString> ids =
            Run("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                            QString::number(program_.processId()), "--name", ".*"});
        if (ids && !ids->trimmed().isEmpty())
            return ids->trimmed().split('\n').first().trimmed();
        QTest::qWait(50);
    }
    return {};
}

QString RealSession::SaveFailure(const QString& reason) {
    const QString folder = ScreenshotFolder() + "/failures";
    QDir().mkpath(folder);
    QString stem = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (const char* function = QTest::currentTestFunction())
        stem += QString("-") + function;
    int n = 1;
    while (QFile::exists(QString("%1/%2-%3.png").arg(folder, stem).arg(n)) ||
           QFile::exists(QString("%1/%2-%3.log").arg(folder, stem).arg(n)))
        ++n;
    const QString base = QString("%1/%2-%3").arg(folder, stem).arg(n);
    RequireServerAnswer();
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const bool shot = !screen.isNull() && screen.save(base + ".png");
    QFile log(base + ".log");
    if (log.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QString program = "The program runs.";
        if (program_.state() == QProcess::NotRunning)
            program = program_.exitStatus() == QProcess::CrashExit
                          ? QString("The program crashed.")
                          : QString("The program ended with exit code %1.").arg(program_.exitCode());
        log.write(
            ("Failure: " + reason + "\n" + program + "\nThe last 50 log lines of the program:\n").toUtf8());
        log.write(LastLog(50).join('\n').toUtf8() + '\n');
    }
    const QString paths = (shot ? base + ".png and " : QString()) + base + ".log";
    qInfo().noquote() << "real session: the failure's screen and log lines:" << paths;
    return paths;
}
