#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "log_listener.h"
#include "session_gui.h"
#include "test_home.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

// Read IC Info in the real program on a real X server (Xvfb): the built program is started as a user
// starts it, against the emulated adapter, and driven from outside with xdotool; screenshots of the IC
// OTP page before and of the Speed Curve and Output PWM pages after go into build/screenshots/.
class ReadIcInfoScreenshotsTest : public QObject {
    Q_OBJECT
private slots:
    void readIcInfoInTheRealWindow();
};

namespace {
constexpr const char* kTitlePrefix = "Kestrum Test Program";

// The X server of this test; started before the application object, stopped when the test ends.
struct XServer {
    pid_t pid = -1;
    QString display;

    // Xvfb picks a free display itself and writes its number to a pipe once it accepts connections,
    // so that test programs running side by side never race for one display.
    bool Start() {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        int ready[2];
        if (xvfb.isEmpty() || pipe(ready) != 0)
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
        const bool spawned = posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) == 0;
        close(ready[1]);
        if (!spawned) {
            pid = -1;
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
        if (!number.endsWith('\n')) {
            Stop();
            return false;
        }
        display = ":" + QString::fromLatin1(number.trimmed());
        return true;
    }
    void Stop() {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }
};

XServer& Server() {
    static XServer server; // the one X server of this test program
    return server;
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

struct WindowGeometry {
    QString id;
    QRect rect;
};

std::optional<WindowGeometry> FindMainWindow() {
    const std::optional<QString> ids =
        Run("xdotool", {"search", "--onlyvisible", "--name", QString("^") + kTitlePrefix});
    if (!ids || ids->trimmed().isEmpty())
        return std::nullopt;
    WindowGeometry window;
    window.id = ids->trimmed().split('\n').first().trimmed();
    const std::optional<QString> shell = Run("xdotool", {"getwindowgeometry", "--shell", window.id});
    if (!shell)
        return std::nullopt;
    QHash<QString, int> values;
    for (const QString& line : shell->split('\n')) {
        const QStringList pair = line.trimmed().split('=');
        if (pair.size() == 2)
            values[pair[0]] = pair[1].toInt();
    }
    window.rect = QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
    if (window.rect.width() <= 0)
        return std::nullopt;
    return window;
}

QImage Grab(const QRect& rect) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
        .toImage();
}

// Waits until two grabs a moment apart agree: the window has finished painting.
QImage SettledGrab(const QRect& rect) {
    QImage last = Grab(rect);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ScaledTimeout(5000)) {
        QTest::qWait(150);
        QImage next = Grab(rect);
        if (next == last)
            return next;
        last = next;
    }
    return last;
}

// Share of the pixels in which two images of one size differ.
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

bool Click(const QRect& window, const QPoint& offset) {
    const QPoint at = window.topLeft() + offset;
    return Run("xdotool",
               {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"})
        .has_value();
}

QString ScreenshotFolder() {
    const QString folder = QString(KESTRUM_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    return folder;
}
} // namespace

void ReadIcInfoScreenshotsTest::readIcInfoInTheRealWindow() {
    if (Server().display.isEmpty())
        QSKIP("Xvfb is not installed (scripts/setup installs it)");
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("xdotool is not installed (scripts/setup installs it)");

    // Where the button and the tabs lie in the main window: the same window built here, on the same X
    // server, with the same fonts and size as the program's.
    GuiSession session({.adapter = false, .demoHome = true});
    TiStart* reference = Forms().iStart;
    // Out of the way of the program's window and its screenshots, and not found under its title.
    reference->setWindowTitle("reference");
    reference->move(1700, 0);

    QTemporaryDir home;
    QTemporaryDir runtime;
    QVERIFY(home.isValid() && runtime.isValid());
    QVERIFY(CopyTree(DemoHomeSource(), home.path()));
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The program never waits for a listener and drops a line that finds the queue full, so the lines are
    // drained on a thread of their own and never only between the test's steps.
    LogListener log(runtime.path() + "/Morvane");
    QVERIFY(log.Bound());
    log.StartReader();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", Server().display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("KESTRUM_HOME", home.path());
    env.insert("KESTRUM_ADAPTER", "emulator");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(qEnvironmentVariable("KESTRUM_PROGRAM"), {});
    QVERIFY2(program.waitForStarted(ScaledTimeout(10000)), "the built program starts");
    const auto stopProgram = qScopeGuard([&program] {
        program.terminate();
        if (!program.waitForFinished(ScaledTimeout(5000))) {
            program.kill();
            program.waitForFinished();
        }
    });

    std::optional<WindowGeometry> window;
    QTRY_VERIFY_WITH_TIMEOUT((window = FindMainWindow()).has_value(), ScaledTimeout(30000));
    reference->resize(window->rect.size());
    QCoreApplication::processEvents();
    QCOMPARE(reference->size(), window->rect.size());

    const QString folder = ScreenshotFolder();
    const QImage before = SettledGrab(window->rect);
    QVERIFY(before.save(folder + "/1_ic_otp_before.png"));

    QAbstractButton* read = reference->Ctl<QAbstractButton>("btn_read_ic_info");
    const QPoint readAt = read->mapTo(reference, read->rect().center());
    QVERIFY(Click(window->rect, readAt));
    QElapsedTimer reading;
    reading.start();
    while (!log.Seen("Total Read IC time(ms)=") && !log.Seen("ReadICInfoError") &&
           reading.elapsed() < ScaledTimeout(60000))
        QTest::qWait(20);
    if (!log.Seen("Total Read IC time(ms)=")) {
        // What the window shows and the last log lines tell where the road stopped.
        Grab(window->rect).save(folder + "/read_ic_info_stopped.png");
        QFAIL(qPrintable(QString("clicked at %1,%2; the log ends:\n%3")
                             .arg(readAt.x())
                             .arg(readAt.y())
                             .arg(log.Last(12).join('\n'))));
    }
    QVERIFY(!log.Seen("ReadICInfoError"));
    const QImage otpAfter = SettledGrab(window->rect);
    QVERIFY(otpAfter.save(folder + "/2_ic_otp_after.png"));
    // The IC information and the burn table columns were filled in.
    QVERIFY(DifferingShare(before, otpAfter) > 0.01);

    // The tabs a read model shows, in the reference window too, so that their places agree.
    QTabWidget* pages = reference->SheetControl;
    for (int sheet :
         {TiStart::kSheetSpeed, TiStart::kSheetPwm, TiStart::kSheetMotion, TiStart::kSheetProtection})
        pages->setTabVisible(sheet, true);
    QCoreApplication::processEvents();
    const auto tabCentre = [&](int sheet) {
        QTabBar* bar = pages->tabBar();
        return bar->mapTo(reference, bar->tabRect(sheet).center());
    };
    const std::pair<int, const char*> shots[] = {{TiStart::kSheetSpeed, "/3_speed_curve_after.png"},
                                                 {TiStart::kSheetPwm, "/4_output_pwm_after.png"}};
    QList<QImage> taken{otpAfter};
    for (const auto& [sheet, name] : shots) {
        QVERIFY(Click(window->rect, tabCentre(sheet)));
        const QImage shot = SettledGrab(window->rect);
        QVERIFY(shot.save(folder + name));
        // Another page is shown: much of the window changed from every page shot before.
        for (const QImage& earlier : taken)
            QVERIFY2(DifferingShare(earlier, shot) > 0.05, name);
        // Filled: the program's page differs from the same page of a window that read nothing.
        pages->setCurrentIndex(sheet);
        QCoreApplication::processEvents();
        const QImage empty = reference->grab().toImage();
        QVERIFY2(DifferingShare(empty.scaled(shot.size()), shot) > 0.02, name);
        taken << shot;
    }
    QVERIFY(program.state() == QProcess::Running);
}

int main(int argc, char** argv) {
    // The X server comes first: the application object connects to it.
    if (!QStandardPaths::findExecutable("Xvfb").isEmpty() && Server().Start()) {
        qputenv("DISPLAY", Server().display.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        ReadIcInfoScreenshotsTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    Server().Stop();
    return result;
}

#include "tst_read_ic_info_screenshots.moc"
