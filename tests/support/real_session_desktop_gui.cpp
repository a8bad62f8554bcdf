#include "real_session_desktop_gui.h"

#include "emulated_session.h"
#include "real_session_gui.h"
#include "real_session_x_gui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcbext.h>

extern char** environ;

using namespace real_session_x;

namespace {
// How long the X server and the window manager may take to start: on a loaded machine they take tens of
// seconds, and a desktop that did not start skips the test outside CI, where it would pass unseen.
constexpr int kDesktopStartMs = 90000;

// Starts a program as a child that ends with this process; the child's pid, or -1.
pid_t SpawnTied(char* const argv[]) {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        DieWithParent(parent);
        ::execve(argv[0], argv, environ);
        ::_exit(127);
    }
    return pid;
}

void StopChild(pid_t& pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

QSize& ScreenSize() {
    static QSize size(1600, 1000);
    return size;
}

// Xvfb picks a free display itself and writes its number to a pipe once it accepts connections, so
// that test programs running side by side never race for one display.
bool StartXvfb(Desktop& desktop, const QString& xvfb) {
    int ready[2];
    if (pipe(ready) != 0)
        return false;
    const QByteArray program = xvfb.toLocal8Bit();
    const QByteArray fd = QByteArray::number(ready[1]);
    const QByteArray screen =
        QString("%1x%2x24").arg(ScreenSize().width()).arg(ScreenSize().height()).toLatin1();
    char* argv[] = {const_cast<char*>(program.constData()),
                    const_cast<char*>("-displayfd"),
                    const_cast<char*>(fd.constData()),
                    const_cast<char*>("-screen"),
                    const_cast<char*>("0"),
                    const_cast<char*>(screen.constData()),
                    const_cast<char*>("-nolisten"),
                    const_cast<char*>("tcp"),
                    nullptr};
    desktop.xvfb = SpawnTied(argv);
    const bool spawned = desktop.xvfb > 0;
    close(ready[1]);
    if (!spawned) {
        desktop.xvfb = -1;
        close(ready[0]);
        return false;
    }
    QByteArray number;
    pollfd waiting{ready[0], POLLIN, 0};
    while (!number.endsWith('\n') && poll(&waiting, 1, ScaledTimeout(kDesktopStartMs)) > 0) {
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

// The window manager manages the screen once it answers the harness's frame-extents request.
bool StartOpenbox(Desktop& desktop, const QString& openbox) {
    const QByteArray program = openbox.toLocal8Bit();
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("--sm-disable"), nullptr};
    desktop.openbox = SpawnTied(argv);
    if (desktop.openbox <= 0) {
        desktop.openbox = -1;
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ScaledTimeout(kDesktopStartMs)) {
        if (WmSync(200))
            return true;
        int status = 0;
        if (waitpid(desktop.openbox, &status, WNOHANG) == desktop.openbox) {
            desktop.openbox = -1;
            return false;
        }
    }
    return false;
}

// What a process of the desktop is doing: its state, the kernel function it sleeps in and its system call.
QString ProcessState(const QString& name, qint64 pid) {
    const auto read = [pid](const char* what) {
        QFile file(QString("/proc/%1/%2").arg(pid).arg(what));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
    };
    const QString stat = read("stat");
    const qsizetype close = stat.lastIndexOf(')');
    const QString state = close > 0 ? stat.mid(close + 2, 1) : QString("gone");
    return QString("%1 (pid %2): state %3, waits in %4, system call %5")
        .arg(name)
        .arg(pid)
        .arg(state, read("wchan"), read("syscall").section(' ', 0, 0));
}

bool SetAffinityOfEveryThread(qint64 pid, const cpu_set_t& cpus) {
    const QStringList threads =
        QDir(QString("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    bool all = !threads.isEmpty();
    for (const QString& thread : threads)
        all = sched_setaffinity(pid_t(thread.toLongLong()), sizeof cpus, &cpus) == 0 && all;
    return all;
}
} // namespace

namespace real_session_x {
Desktop& TheDesktop() {
    static Desktop desktop; // one X server and window manager per test program
    return desktop;
}

// Ties a child's life to this test program's: a test killed by its time-out or a fatal check leaves no
// X server, window manager or program behind to hold the test runner's output pipe open.
void DieWithParent(pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
}

QString ScreenshotFolder() {
    const QString folder = QString(KESTRUM_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    return folder;
}

qint64 ProgramPidForDiagnosis = -1;

// The X server answers a round trip on the harness's own connection within the time. The pictures are
// taken through the application's connection, which waits for the server's answer without end: a
// server that stopped answering held a test until the test runner killed it, with nothing said.
void RequireServerAnswer() {
    XLink& x = TheDesktop().x;
    if (!x.connection)
        return;
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(x.connection);
    xcb_flush(x.connection);
    QElapsedTimer waited;
    waited.start();
    pollfd readable{xcb_get_file_descriptor(x.connection), POLLIN, 0};
    while (!xcb_connection_has_error(x.connection)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x.connection)) {
            x.Note(event);
            free(event);
        }
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(x.connection, cookie.sequence, &reply, &error)) {
            free(reply);
            free(error);
            return;
        }
        if (waited.elapsed() > ScaledTimeout(10000))
            break;
        poll(&readable, 1, 20);
    }
    const Desktop& desktop = TheDesktop();
    QStringList states{ProcessState("Xvfb", desktop.xvfb), ProcessState("openbox", desktop.openbox)};
    if (ProgramPidForDiagnosis > 0)
        states << ProcessState("the program", ProgramPidForDiagnosis);
    // Every later picture would wait for ever too: the test program ends here, saying where things stand.
    qFatal("real session: the X server did not answer within %d ms; %s", ScaledTimeout(10000),
           qPrintable(states.join("; ")));
}

// A window's client area, found by the X server itself (a reparenting window manager makes the
// positions xdotool reports unreliable).
QImage GrabXWindow(const QString& id) {
    RequireServerAnswer();
    return QGuiApplication::primaryScreen()
        ->grabWindow(WId(id.toULongLong()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

xcb_window_t XId(const QString& id) {
    return xcb_window_t(id.toULong());
}

// The window manager has handled every request the X server received before this call: a window the
// program asked to show is on screen (or refused) once this returns. The window manager answers a
// frame-extents request for the harness's probe window in the order of its events.
bool WmSync(int ms) {
    XLink& x = TheDesktop().x;
    if (!x.connection)
        return false;
    const xcb_atom_t extents = x.Atom("_NET_FRAME_EXTENTS");
    xcb_delete_property(x.connection, x.probe, extents);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = x.probe;
    request.type = x.Atom("_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(x.connection, 0, x.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(x.connection);
    QElapsedTimer waited;
    waited.start();
    pollfd readable{xcb_get_file_descriptor(x.connection), POLLIN, 0};
    while (waited.elapsed() <= ms) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x.connection)) {
            x.Note(event);
            const auto* changed = reinterpret_cast<xcb_property_notify_event_t*>(event);
            const bool answered = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                                  changed->window == x.probe && changed->atom == extents &&
                                  changed->state == XCB_PROPERTY_NEW_VALUE;
            free(event);
            if (answered)
                return true;
        }
        if (xcb_connection_has_error(x.connection))
            return false;
        poll(&readable, 1, 20);
    }
    return false;
}

// A window's top-left corner on the screen; none when the window is gone.
std::optional<QPoint> RootOrigin(xcb_window_t window) {
    XLink& x = TheDesktop().x;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        x.connection, xcb_translate_coordinates(x.connection, window, x.root, 0, 0), nullptr);
    if (!reply)
        return std::nullopt;
    const QPoint origin(reply->dst_x, reply->dst_y);
    free(reply);
    return origin;
}

QSize WindowSize(xcb_window_t window) {
    XLink& x = TheDesktop().x;
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(x.connection, xcb_get_geometry(x.connection, window), nullptr);
    if (!reply)
        return {};
    const QSize size(reply->width, reply->height);
    free(reply);
    return size;
}

// The windows that take a click at a point of the screen, from the top-level one (the window
// manager's frame) down to the deepest.
QList<xcb_window_t> WindowsAt(const QPoint& onScreen) {
    XLink& x = TheDesktop().x;
    QList<xcb_window_t> path;
    xcb_window_t parent = x.root;
    for (int depth = 0; depth < 16; ++depth) {
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            x.connection,
            xcb_translate_coordinates(x.connection, x.root, parent, int16_t(onScreen.x()),
                                      int16_t(onScreen.y())),
            nullptr);
        const xcb_window_t child = reply ? reply->child : xcb_window_t(XCB_WINDOW_NONE);
        free(reply);
        if (child == XCB_WINDOW_NONE)
            break;
        path << child;
        parent = child;
    }
    return path;
}

QByteArray Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    XLink& x = TheDesktop().x;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        x.connection, xcb_get_property(x.connection, 0, window, property, type, 0, 1024), nullptr);
    if (!reply)
        return {};
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    free(reply);
    return value;
}

QString WindowTitle(xcb_window_t window) {
    XLink& x = TheDesktop().x;
    const QByteArray name = Property(window, x.Atom("_NET_WM_NAME"), x.Atom("UTF8_STRING"));
    return name.isEmpty() ? QString::fromLatin1(Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING))
                          : QString::fromUtf8(name);
}

bool Viewable(xcb_window_t window) {
    XLink& x = TheDesktop().x;
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        x.connection, xcb_get_window_attributes(x.connection, window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return viewable;
}

// The program's windows on screen: the clients inside the window manager's frames and the windows it
// does not frame, told by the process number each carries.
QList<xcb_window_t> ShownWindowsOf(qint64 pid) {
    XLink& x = TheDesktop().x;
    QList<xcb_window_t> shown;
    const xcb_atom_t pidAtom = x.Atom("_NET_WM_PID");
    const std::function<void(xcb_window_t, int)> visit = [&](xcb_window_t parent, int depth) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(x.connection, xcb_query_tree(x.connection, parent), nullptr);
        if (!tree)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            if (!Viewable(children[i]))
                continue;
            const QByteArray owner = Property(children[i], pidAtom, XCB_ATOM_CARDINAL);
            if (owner.size() == 4 && *reinterpret_cast<const uint32_t*>(owner.constData()) == uint32_t(pid))
                shown << children[i];
            else if (depth < 3)
                visit(children[i], depth + 1);
        }
        free(tree);
    };
    visit(x.root, 0);
    return shown;
}

bool HoldsAtom(xcb_window_t window, const char* property, const char* name) {
    XLink& x = TheDesktop().x;
    const QByteArray atoms = Property(window, x.Atom(property), XCB_ATOM_ATOM);
    const xcb_atom_t wanted = x.Atom(name);
    for (qsizetype at = 0; at + 4 <= atoms.size(); at += 4) {
        if (*reinterpret_cast<const uint32_t*>(atoms.constData() + at) == wanted)
            return true;
    }
    return false;
}

bool Modal(xcb_window_t window) {
    return HoldsAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_MODAL");
}

// A tooltip window of the program, without a frame: it asks nothing and takes no input, so it is no box.
bool SignWindow(xcb_window_t window) {
    return HoldsAtom(window, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_TOOLTIP");
}

// The window manager's frame around a client window: its left, top, right and bottom widths.
QMargins FrameExtents(xcb_window_t window) {
    XLink& x = TheDesktop().x;
    const QByteArray value = Property(window, x.Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (value.size() != 16)
        return {};
    const auto* widths = reinterpret_cast<const uint32_t*>(value.constData());
    return QMargins(int(widths[0]), int(widths[2]), int(widths[1]), int(widths[3]));
}

// The child of the root that holds a window: the window manager's frame around a client.
xcb_window_t TopLevelOf(xcb_window_t window) {
    XLink& x = TheDesktop().x;
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(x.connection, xcb_query_tree(x.connection, window), nullptr);
        if (!tree)
            return XCB_WINDOW_NONE;
        const xcb_window_t parent = tree->parent;
        free(tree);
        if (parent == x.root || parent == XCB_WINDOW_NONE)
            return window;
        window = parent;
    }
    return XCB_WINDOW_NONE;
}
} // namespace real_session_x

std::optional<QString> RunHelperProgram(const QString& program, const QStringList& arguments) {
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

ForeignWindow::ForeignWindow(const QRect& rect, QRgb colour) {
    XLink& x = TheDesktop().x;
    if (!x.connection) {
        failed_ = "no connection to the X server";
        return;
    }
    id_ = xcb_generate_id(x.connection);
    const uint32_t values[] = {colour & 0xffffffu};
    xcb_create_window(x.connection, XCB_COPY_FROM_PARENT, id_, x.root, int16_t(rect.x()), int16_t(rect.y()),
                      uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
    const QByteArray title = "another program";
    xcb_change_property(x.connection, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(title.size()), title.constData());
    // The place and size as the user asked for them (USPosition, USSize), the client area itself at that
    // place (static gravity), so that the window manager puts it there and not where it would choose.
    uint32_t hints[18] = {};
    hints[0] = 1 | 2 | 512;
    hints[1] = uint32_t(rect.x());
    hints[2] = uint32_t(rect.y());
    hints[3] = uint32_t(rect.width());
    hints[4] = uint32_t(rect.height());
    hints[17] = 10;
    xcb_change_property(x.connection, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_map_window(x.connection, id_);
    xcb_flush(x.connection);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() <= ScaledTimeout(10000)) {
        WmSync(ScaledTimeout(5000));
        const std::optional<QPoint> origin = RootOrigin(id_);
        // On top at its own corner: what it is meant to cover may still lie over its middle.
        const QList<xcb_window_t> atCorner = WindowsAt(rect.topLeft() + QPoint(1, 1));
        if (Viewable(id_) && origin == rect.topLeft() && WindowSize(id_) == rect.size() &&
            atCorner.contains(id_)) {
            failed_.clear();
            return;
        }
        failed_ = origin ? QString("it lies at (%1, %2), %3")
                               .arg(origin->x())
                               .arg(origin->y())
                               .arg(atCorner.contains(id_) ? "on top" : "not on top")
                         : QString("it is not on screen");
        QTest::qWait(50);
    }
}

ForeignWindow::~ForeignWindow() {
    XLink& x = TheDesktop().x;
    if (!x.connection || id_ == 0)
        return;
    xcb_destroy_window(x.connection, id_);
    xcb_flush(x.connection);
    WmSync(ScaledTimeout(5000));
}

void SetDesktopScreenSize(const QSize& size) {
    ScreenSize() = size;
}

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
    if (!desktop.x.Open(desktop.display)) {
        desktop.missing = "the X server refused the harness's own connection";
        StopDesktop();
        return false;
    }
    if (!StartOpenbox(desktop, QStandardPaths::findExecutable("openbox"))) {
        desktop.missing = "openbox did not start (it ended or did not take the screen)";
        StopDesktop();
        return false;
    }
    // No application object exists yet, so the helper runs without QProcess.
    if (std::system("xdotool getmouselocation >/dev/null 2>&1") != 0) {
        desktop.missing = "xdotool was refused by the X server";
        StopDesktop();
        return false;
    }
    return true;
}

void StopDesktop() {
    Desktop& desktop = TheDesktop();
    desktop.x.Close();
    StopChild(desktop.openbox);
    StopChild(desktop.xvfb);
}

QString DesktopMissing() {
    return TheDesktop().missing;
}

int RunUnderDesktop(int argc, char** argv, QObject* (*make)()) {
    const bool started = StartDesktop();
    if (!started && qEnvironmentVariableIsSet("CI")) {
        // In CI a skipped real-session test would pass without having run: it fails with the reason.
        fprintf(stderr, "FAIL!  : %s: the desktop of the real-session test did not start: %s\n", argv[0],
                qPrintable(DesktopMissing()));
        return 1;
    }
    // QTest's watchdog (Qt 6.4) keeps one deadline from a data row to the next when its thread did not
    // run between them, as on a busy machine where the CPUs are shared: rows of a minute each then add up
    // to its five minutes. Its limit covers the whole program, under the test runner's 900 s, which stays
    // the guard against a hang.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "840000");
    int result = 0;
    {
        // Without the desktop (outside CI) the test runs offscreen and skips itself with the reason.
        if (!started)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        std::unique_ptr<QObject> test(make());
        result = QTest::qExec(test.get(), argc, argv);
    }
    StopDesktop();
    return result;
}

QString HoldToOneCpu(const RealSession& session, bool hold) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return "the CPUs this test may use are not known";
    if (hold) {
        int last = -1;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &cpus))
                last = cpu;
        CPU_ZERO(&cpus);
        CPU_SET(last, &cpus);
    }
    if (session.ProgramPid() <= 0 || !SetAffinityOfEveryThread(session.ProgramPid(), cpus))
        return "the program's CPUs were not set";
    if (TheDesktop().xvfb <= 0 || !SetAffinityOfEveryThread(TheDesktop().xvfb, cpus))
        return "the X server's CPUs were not set";
    return {};
}
