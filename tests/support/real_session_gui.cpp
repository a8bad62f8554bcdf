#include "real_session_gui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "config/ini_store.h"
#include "emulated_session.h"
#include "test_home.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
constexpr const char* kTitlePrefix = "Kestrum Test Program";

struct Desktop {
    pid_t xvfb = -1;
    pid_t openbox = -1;
    QString display;
    QString missing;
};

Desktop& TheDesktop() {
    static Desktop desktop; // one X server and window manager per test program
    return desktop;
}

void StopChild(pid_t& pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

// Runs a helper program; its standard output, or nothing when it failed or took too long.
std::optional<QString> Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(ScaledTimeout(10000))) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Xvfb picks a free display itself and writes its number to a pipe once it accepts connections, so
// that test programs running side by side never race for one display.
bool StartXvfb(Desktop& desktop, const QString& xvfb) {
    int ready[2];
    if (pipe(ready) != 0)
        return false;
    const QByteArray program = xvfb.toLocal8Bit();
    const QByteArray fd = QByteArray::number(ready[1]);
    char* argv[] = {const_cast<char*>(program.constData()),
                    const_cast<char*>("-displayfd"),
                    const_cast<char*>(fd.constData()),
                    const_cast<char*>("-screen"),
                    const_cast<char*>("0"),
                    const_cast<char*>("1600x1000x24"),
                    const_cast<char*>("-nolisten"),
                    const_cast<char*>("tcp"),
                    nullptr};
    const bool spawned = posix_spawn(&desktop.xvfb, argv[0], nullptr, nullptr, argv, environ) == 0;
    close(ready[1]);
    if (!spawned) {
        desktop.xvfb = -1;
        close(ready[0]);
        return false;
    }
    QByteArray number;
    pollfd waiting{ready[0], POLLIN, 0};
    while (!number.endsWith('\n') && poll(&waiting, 1, ScaledTimeout(10000)) > 0) {
        char c = 0;
        if (read(ready[0], &c, 1) != 1)
            break;
        number += c;
    }
    close(ready[0]);
    if (!number.endsWith('\n'))
        return false;
    desktop.display = ":" + QString::fromLatin1(number.trimmed());
    return true;
}

// The window manager owns its check window once it manages the screen.
bool StartOpenbox(Desktop& desktop, const QString& openbox) {
    const QByteArray program = openbox.toLocal8Bit();
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("--sm-disable"), nullptr};
    if (posix_spawn(&desktop.openbox, argv[0], nullptr, nullptr, argv, environ) != 0) {
        desktop.openbox = -1;
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ScaledTimeout(10000)) {
        // No application object exists yet, so the helper runs without QProcess.
        if (std::system("xdotool search --class openbox >/dev/null 2>&1") == 0)
            return true;
        usleep(50000);
    }
    return false;
}

QString ScreenshotFolder() {
    const QString folder = QString(KESTRUM_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    return folder;
}

// A window's client area, found by the X server itself (a reparenting window manager makes the
// positions xdotool reports unreliable).
QImage GrabXWindow(const QString& id) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(WId(id.toULongLong()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}
} // namespace

bool StartDesktop() {
    Desktop& desktop = TheDesktop();
    for (const char* tool : {"Xvfb", "openbox", "xdotool"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            desktop.missing = QString("%1 is not installed (scripts/setup installs it)").arg(tool);
            return false;
        }
    }
    if (!StartXvfb(desktop, QStandardPaths::findExecutable("Xvfb"))) {
        desktop.missing = "Xvfb did not start";
        StopChild(desktop.xvfb);
        return false;
    }
    qputenv("DISPLAY", desktop.display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (!StartOpenbox(desktop, QStandardPaths::findExecutable("openbox"))) {
        desktop.missing = "openbox did not start";
        StopDesktop();
        return false;
    }
    return true;
}

void StopDesktop() {
    Desktop& desktop = TheDesktop();
    StopChild(desktop.openbox);
    StopChild(desktop.xvfb);
}

QString DesktopMissing() {
    return TheDesktop().missing;
}

int RunUnderDesktop(int argc, char** argv, QObject* (*make)()) {
    const bool started = StartDesktop();
    int result = 0;
    {
        // Without the desktop the test runs offscreen and skips itself with the reason.
        if (!started)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        std::unique_ptr<QObject> test(make());
        result = QTest::qExec(test.get(), argc, argv);
    }
    StopDesktop();
    return result;
}

// The program's log lines, one datagram each. The program never waits for a listener and drops a
// line that finds the queue full, so the lines are drained on a thread of their own.
class LogDrain {
public:
    explicit LogDrain(const QString& path) {
        fd_ = socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        if (fd_ < 0 || size_t(name.size()) >= sizeof(address.sun_path))
            return;
        memcpy(address.sun_path, name.constData(), size_t(name.size()));
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close(fd_);
            fd_ = -1;
            return;
        }
        // Woken at least this often to see whether the drain is closing.
        timeval tick{0, 100000};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof(tick));
        reader_ = std::thread([this] { Drain(); });
    }
    ~LogDrain() {
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        if (fd_ >= 0)
            close(fd_);
    }
    bool Bound() const { return fd_ >= 0; }
    QStringList Lines() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return lines_;
    }

private:
    void Drain() {
        char block[1024];
        while (!stop_) {
            const ssize_t n = recv(fd_, block, sizeof(block), 0);
            if (n <= 0)
                continue;
            const QString line = QString::fromLocal8Bit(block, int(strnlen(block, size_t(n))));
            std::lock_guard<std::mutex> hold(mutex_);
            lines_ << line;
        }
    }

    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
    mutable std::mutex mutex_;
    QStringList lines_;
};

RealSession::RealSession(const QString& adapter) : adapter_(adapter) {}

RealSession::~RealSession() {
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
    if (!home_.isValid() || !runtime_.isValid())
        return "no temporary folder";
    if (!CopyHome())
        return "the demo home was not copied";
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    log_ = std::make_unique<LogDrain>(runtime_.path() + "/Morvane");
    if (!log_->Bound())
        return "the log socket was not bound";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", TheDesktop().display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("KESTRUM_HOME", home_.path());
    env.insert("KESTRUM_ADAPTER", adapter_);
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    program_.setProcessEnvironment(env);
    program_.setProcessChannelMode(QProcess::ForwardedChannels);
    program_.start(qEnvironmentVariable("KESTRUM_PROGRAM"), {});
    if (!program_.waitForStarted(ScaledTimeout(10000)))
        return "the built program did not start";
    QElapsedTimer waited;
    waited.start();
    while (!FindWindow()) {
        if (waited.elapsed() > ScaledTimeout(30000))
            return "the main window did not appear";
        QTest::qWait(50);
    }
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
    return log_ ? int(log_->Lines().size()) : 0;
}

bool RealSession::LogSeenSince(int from, const QString& text) const {
    if (!log_)
        return false;
    const QStringList lines = log_->Lines();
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
    const QStringList lines = log_ ? log_->Lines() : QStringList();
    return lines.mid(std::clamp<qsizetype>(from, 0, lines.size()));
}

QStringList RealSession::LastLog(int count) const {
    const QStringList lines = log_ ? log_->Lines() : QStringList();
    return lines.mid(std::max<qsizetype>(0, lines.size() - count));
}

bool RealSession::ClickAt(const QPoint& offset) {
    // Relative to the client window, translated by the X server: with a reparenting window manager the
    // window's reported position is off by its frame. The pointer leaves afterwards, so that no hover
    // highlight tells two pictures of one state apart.
    return Run("xdotool", {"mousemove", "--sync", "--window", windowId_, QString::number(offset.x()),
                           QString::number(offset.y()), "click", "1", "mousemove", "--sync", "0", "0"})
        .has_value();
}

bool RealSession::Activate() {
    return Run("xdotool", {"windowactivate", "--sync", windowId_}).has_value();
}

bool RealSession::ClickInWindowNamed(const QString& title, const QPoint& offset) {
    const QString id = WaitWindowNamed(title, 10000);
    if (id.isEmpty())
        return false;
    return Run("xdotool", {"mousemove", "--sync", "--window", id, QString::number(offset.x()),
                           QString::number(offset.y()), "click", "1", "mousemove", "--sync", "0", "0"})
        .has_value();
}

bool RealSession::Keys(const QStringList& keys) {
    return Run("xdotool", QStringList{"key", "--clearmodifiers"} + keys).has_value();
}

bool RealSession::Type(const QString& text) {
    return Run("xdotool", {"type", "--delay", "20", text}).has_value();
}

QImage RealSession::Grab() {
    QImage last = GrabXWindow(windowId_);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ScaledTimeout(5000)) {
        QTest::qWait(200);
        QImage next = GrabXWindow(windowId_);
        if (next == last)
            return next;
        last = next;
    }
    return last;
}

QString RealSession::CheckCurrentPicture(const QString& shotName) {
    const QImage shown = Grab();
    SaveShot(shown, shotName + ".png");
    const auto size = [this](int width, int height) {
        return Run("xdotool", {"windowsize", windowId_, QString::number(width), QString::number(height)})
            .has_value();
    };
    const auto sizeReaches = [this](const QSize& wanted, int ms) {
        QElapsedTimer waited;
        waited.start();
        while (!(FindWindow() && rect_.size() == wanted)) {
            if (waited.elapsed() > ScaledTimeout(ms))
                return false;
            QTest::qWait(50);
        }
        return true;
    };
    const QSize was = rect_.size();
    if (!size(was.width() + 1, was.height()))
        return "the window was not widened";
    // Before Read IC Info the program puts its smallest size back at once; it has laid out and painted
    // the whole window again either way.
    sizeReaches(QSize(was.width() + 1, was.height()), 2000);
    if (!size(was.width(), was.height()) || !sizeReaches(was, 10000))
        return "the window did not get its size back";
    const QImage repainted = Grab();
    const double share = DifferingShare(shown, repainted);
    // A blinking text cursor may differ; a stale picture differs in whole pages.
    if (share > 0.002) {
        SaveShot(repainted, shotName + "_repainted.png");
        return QString("%1 % of the window changed after a forced repaint").arg(share * 100, 0, 'f', 2);
    }
    return {};
}

bool RealSession::SaveShot(const QImage& image, const QString& name) {
    return image.save(ScreenshotFolder() + "/" + name);
}

QString RealSession::WaitWindowNamed(const QString& title, int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() <= ScaledTimeout(ms)) {
        const std::optional<QString> ids = Run(
            "xdotool", {"search", "--onlyvisible", "--name", "^" + QRegularExpression::escape(title) + "$"});
        if (ids && !ids->trimmed().isEmpty())
            return ids->trimmed().split('\n').first().trimmed();
        QTest::qWait(50);
    }
    return {};
}

bool RealSession::AnswerBox(const QString& title, int ms, const QString& answer) {
    const QString id = WaitWindowNamed(title, ms);
    if (id.isEmpty())
        return false;
    Run("xdotool", {"windowactivate", "--sync", id});
    return Run("xdotool", {"key", "--clearmodifiers", answer}).has_value();
}

bool RealSession::AnswerFileDialog(const QString& title, int ms, const QString& path) {
    const QString id = WaitWindowNamed(title, ms);
    if (id.isEmpty())
        return false;
    Run("xdotool", {"windowactivate", "--sync", id});
    // The dialog opens with the focus in its file-name field; what it proposes there is replaced.
    return Run("xdotool", {"key", "--clearmodifiers", "ctrl+a", "BackSpace"}).has_value() && Type(path) &&
           Run("xdotool", {"key", "--clearmodifiers", "Return"}).has_value();
}

QSize RealSession::WindowSizeNamed(const QString& title) {
    const QString id = WaitWindowNamed(title, 0);
    if (id.isEmpty())
        return {};
    const std::optional<QString> shell = Run("xdotool", {"getwindowgeometry", "--shell", id});
    if (!shell)
        return {};
    QHash<QString, int> values;
    for (const QString& line : shell->split('\n')) {
        const QStringList pair = line.trimmed().split('=');
        if (pair.size() == 2)
            values[pair[0]] = pair[1].toInt();
    }
    return QSize(values.value("WIDTH"), values.value("HEIGHT"));
}

QImage RealSession::GrabWindowNamed(const QString& title, int ms) {
    const QString id = WaitWindowNamed(title, ms);
    if (id.isEmpty())
        return {};
    QImage last = GrabXWindow(id);
    for (int tries = 0; tries < 25 && !last.isNull(); ++tries) {
        QTest::qWait(200);
        QImage next = GrabXWindow(id);
        if (next == last)
            break;
        last = next;
    }
    return last;
}

bool RealSession::NoBoxShown() {
    const std::optional<QString> ids = Run("xdotool", {"search", "--onlyvisible", "--pid",
                                                       QString::number(program_.processId()), "--name", "."});
    if (!ids)
        return true; // xdotool ends with an error when nothing matches
    for (const QString& id : ids->trimmed().split('\n', Qt::SkipEmptyParts)) {
        const std::optional<QString> name = Run("xdotool", {"getwindowname", id.trimmed()});
        if (name && !name->startsWith(kTitlePrefix) && !name->trimmed().isEmpty())
            return false;
    }
    return true;
}

TiStart* HiddenReferenceWindow() {
    TiStart* reference = Forms().iStart;
    reference->setAttribute(Qt::WA_DontShowOnScreen);
    reference->setWindowTitle("reference");
    reference->show();
    return reference;
}

QString StartBeside(RealSession& session, TiStart* reference) {
    const QString failed = session.Start();
    if (failed.isEmpty()) {
        reference->resize(session.WindowRect().size());
        QCoreApplication::processEvents();
    }
    return failed;
}

QString ReadIcInfoBeside(RealSession& session, TiStart* reference) {
    const std::optional<QPoint> at = ControlCentre(reference, "btn_read_ic_info");
    if (!at || !session.ClickAt(*at))
        return "btn_read_ic_info could not be clicked";
    if (!session.WaitLog("Total Read IC time(ms)=", 60000))
        return "no end of Read IC Info:\n" + session.LastLog(12).join('\n');
    if (!QTest::qWaitFor([&session] { return session.NoBoxShown(); }, ScaledTimeout(10000)))
        return "a box stays after Read IC Info:\n" + session.LastLog(12).join('\n');
    QTest::mouseClick(reference->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    if (!QTest::qWaitFor([reference] { return reference->SheetControl->isTabVisible(TiStart::kSheetSpeed); },
                         ScaledTimeout(30000)))
        return "the reference shows no Speed Curve page after its Read IC Info";
    reference->resize(session.WindowRect().size());
    QCoreApplication::processEvents();
    return {};
}

bool SetIniKeyIn(const QString& iniPath, const QString& section, const QString& key, const QString& value) {
    QStringList text = LoadIniText(iniPath);
    if (text.isEmpty())
        return false;
    IniLookup(text, 1, section, key, value);
    SaveIniText(iniPath, text);
    return IniLookup(text, 0, section, key, QString()) == value;
}

int ColourCount(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

double DifferingShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            differing += p[col] != q[col] ? 1 : 0;
    }
    return double(differing) / double(qint64(x.width()) * x.height());
}

std::optional<QPoint> ControlCentre(QWidget* reference, const QString& name) {
    auto* control = reference->findChild<QWidget*>(name);
    if (!control || !control->isVisible())
        return std::nullopt;
    return control->mapTo(reference, control->rect().center());
}

QPoint SheetTabCentre(TiStart* reference, int sheet) {
    QTabBar* bar = reference->SheetControl->tabBar();
    return bar->mapTo(reference, bar->tabRect(sheet).center());
}

std::optional<QPoint> RadioMark(QWidget* reference, const QString& name) {
    auto* control = reference->findChild<QWidget*>(name);
    if (!control || !control->isVisible())
        return std::nullopt;
    return control->mapTo(reference, QPoint(8, control->height() / 2));
}

QSize MessageBoxSize(QMessageBox::Icon icon, const QString& title, const QString& text,
                     QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, text, buttons);
    box.setAttribute(Qt::WA_DontShowOnScreen);
    box.show();
    const QSize size = box.size();
    box.hide();
    return size;
}
