#include "real_session_gui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/main_frame_ui.h"
#include "emulated_session.h"
#include "log_listener.h"
#include "session_window_gui.h"
#include "test_home.h"
#include "tuning/real_monitor_form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLineEdit>
#include <QMargins>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

extern char** environ;

namespace {
constexpr const char* kTitlePrefix = "Kestrum Test Program";

// The harness's own connection to the session's X server, apart from the application's: it asks the
// server which window lies under a point and which windows the program shows, and makes the window
// manager catch up with the requests sent before.
struct XLink {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_window_t probe = 0; // never mapped; the window manager writes its frame extents on request
    QHash<QByteArray, xcb_atom_t> atoms;
    // The windows the window manager took on (framed to show them) since the watch began: a window put
    // on screen for a moment is gone again before any look at the screen finds it.
    bool watching = false;
    QList<xcb_window_t> taken;
    // The window manager's ping, sent by the harness to the program's window after each input: the
    // program answers it from its main thread once it has read every event the server queued for it
    // before, the input's included. Answered pings are told from the window manager's own by a mark.
    static constexpr uint32_t kPingMark = 0x6b657374;
    xcb_atom_t protocols = XCB_ATOM_NONE;
    xcb_atom_t ping = XCB_ATOM_NONE;
    uint32_t pingsSent = 0;
    uint32_t pingsAnswered = 0;

    bool Open(const QString& display) {
        connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(connection)) {
            Close();
            return false;
        }
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        probe = xcb_generate_id(connection);
        const uint32_t events[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_create_window(connection, 0, probe, root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, events);
        // The window manager's framing of a window shows as the window's reparenting away from the root;
        // a program answers a ping to the root with the structure mask.
        const uint32_t rootEvents[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, rootEvents);
        protocols = Atom("WM_PROTOCOLS");
        ping = Atom("_NET_WM_PING");
        xcb_flush(connection);
        return true;
    }
    void Note(const xcb_generic_event_t* event) {
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->format == 32 && message->type == protocols && message->data.data32[0] == ping &&
                message->data.data32[3] == kPingMark)
                pingsAnswered = std::max(pingsAnswered, message->data.data32[4]);
            return;
        }
        if (!watching || (event->response_type & 0x7f) != XCB_REPARENT_NOTIFY)
            return;
        const auto* moved = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
        if (moved->event == root && moved->parent != root)
            taken << moved->window;
    }
    void Close() {
        if (connection)
            xcb_disconnect(connection);
        connection = nullptr;
        atoms.clear();
        watching = false;
        taken.clear();
        pingsSent = pingsAnswered = 0;
    }
    // Pings a window of the program (see kPingMark); the ping's number, 0 when none was sent.
    uint32_t Ping(xcb_window_t window) {
        if (!connection)
            return 0;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = XCB_CURRENT_TIME;
        message.data.data32[2] = window;
        message.data.data32[3] = kPingMark;
        message.data.data32[4] = ++pingsSent;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
        return pingsSent;
    }
    // Takes the events that came; whether the ping of this number, and every one before it, is answered.
    bool Answered(uint32_t number) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            Note(event);
            free(event);
        }
        return pingsAnswered >= number;
    }
    xcb_atom_t Atom(const char* name) {
        const auto known = atoms.constFind(name);
        if (known != atoms.constEnd())
            return *known;
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        atoms.insert(name, atom);
        return atom;
    }
};

struct Desktop {
    pid_t xvfb = -1;
    pid_t openbox = -1;
    QString display;
    QString missing;
    XLink x;
};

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

} // namespace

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

namespace {
constexpr auto& Run = RunHelperProgram;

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

bool WmSync(int ms);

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
    while (waited.elapsed() < ScaledTimeout(10000)) {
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

QString ScreenshotFolder() {
    const QString folder = QString(KESTRUM_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    return folder;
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

bool Modal(xcb_window_t window) {
    XLink& x = TheDesktop().x;
    const QByteArray states = Property(window, x.Atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    const xcb_atom_t modal = x.Atom("_NET_WM_STATE_MODAL");
    for (qsizetype at = 0; at + 4 <= states.size(); at += 4) {
        if (*reinterpret_cast<const uint32_t*>(states.constData() + at) == modal)
            return true;
    }
    return false;
}

// A tooltip window of the program, without a frame: it asks nothing and takes no input, so it is no box.
bool SignWindow(xcb_window_t window) {
    XLink& x = TheDesktop().x;
    const QByteArray types = Property(window, x.Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    const xcb_atom_t tooltip = x.Atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
    for (qsizetype at = 0; at + 4 <= types.size(); at += 4) {
        if (*reinterpret_cast<const uint32_t*>(types.constData() + at) == tooltip)
            return true;
    }
    return false;
}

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
// The signs in a part of the screen's picture: a box of at least 10 x 10 pixels whose one-pixel frame is
// of one colour and whose inside is the tool tip's base colour along the frame, as the sign draws itself
// (the text keeps off the frame by the sign's margin).
QList<QRect> SignBoxes(const QImage& screen, const QRect& area) {
    const QRgb base = QToolTip::palette().color(QPalette::ToolTipBase).rgb() | 0xff000000u;
    const QRect within = area.intersected(screen.rect());
    const auto pixel = [&screen](int x, int y) {
        return reinterpret_cast<const QRgb*>(screen.constScanLine(y))[x] | 0xff000000u;
    };
    const auto row = [&pixel](int y, int from, int to, QRgb colour) {
        for (int x = from; x <= to; ++x) {
            if (pixel(x, y) != colour)
                return false;
        }
        return true;
    };
    const auto column = [&pixel](int x, int from, int to, QRgb colour) {
        for (int y = from; y <= to; ++y) {
            if (pixel(x, y) != colour)
                return false;
        }
        return true;
    };
    QList<QRect> boxes;
    for (int y = within.top() + 1; y < within.bottom(); ++y) {
        for (int x = within.left() + 1; x < within.right(); ++x) {
            // The inside's top-left pixel, with the frame's corner, top and left beside it.
            if (pixel(x, y) != base || pixel(x - 1, y) == base || pixel(x, y - 1) == base)
                continue;
            const QRgb frame = pixel(x - 1, y - 1);
            if (pixel(x - 1, y) != frame || pixel(x, y - 1) != frame)
                continue;
            int right = x;
            while (right + 1 < within.right() && pixel(right + 1, y) == base)
                ++right;
            int bottom = y;
            while (bottom + 1 < within.bottom() && pixel(x, bottom + 1) == base)
                ++bottom;
            const QRect box(QPoint(x - 1, y - 1), QPoint(right + 1, bottom + 1));
            if (box.width() < 10 || box.height() < 10)
                continue;
            if (!row(box.top(), box.left(), box.right(), frame) ||
                !row(box.bottom(), box.left(), box.right(), frame) ||
                !column(box.left(), box.top(), box.bottom(), frame) ||
                !column(box.right(), box.top(), box.bottom(), frame))
                continue;
            if (!row(y, x, right, base) || !row(bottom, x, right, base) || !column(x, y, bottom, base) ||
                !column(right, y, bottom, base))
                continue;
            boxes << box;
        }
    }
    return boxes;
}
} // namespace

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
    // CI's waits are five times longer, and a data row that waits for several slow steps can outlast
    // QTest's own five minutes per function while every wait of it is within its time-out. The limit
    // grows with the waits, staying under the test runner's 900 s for the whole program.
    if (qEnvironmentVariableIsSet("CI") && !qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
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

bool RealSession::ClickAt(const QPoint& offset) {
    const QString unreachable = WaitClickable(offset);
    if (!unreachable.isEmpty()) {
        problem_ = "no click: " + unreachable;
        qWarning().noquote() << "real session:" << problem_;
        return false;
    }
    // Relative to the client window, translated by the X server: with a reparenting window manager the
    // window's reported position is off by its frame. The pointer leaves afterwards, so that no hover
    // highlight tells two pictures of one state apart.
    return Input({"mousemove", "--sync", "--window", windowId_, QString::number(offset.x()),
                  QString::number(offset.y()), "click", "1", "mousemove", "--sync", "0", "0"});
}

bool RealSession::RightClickAt(const QPoint& offset) {
    const QString unreachable = WaitClickable(offset);
    if (!unreachable.isEmpty()) {
        problem_ = "no right click: " + unreachable;
        qWarning().noquote() << "real session:" << problem_;
        return false;
    }
    return Input({"mousemove", "--sync", "--window", windowId_, QString::number(offset.x()),
                  QString::number(offset.y()), "click", "3", "mousemove", "--sync", "0", "0"});
}

bool RealSession::WheelAt(const QPoint& offset, int notches) {
    const QString unreachable = WaitClickable(offset);
    if (!unreachable.isEmpty()) {
        problem_ = "no wheel: " + unreachable;
        qWarning().noquote() << "real session:" << problem_;
        return false;
    }
    // X reports the wheel as buttons 4 (up) and 5 (down).
    return Input({"mousemove", "--sync", "--window", windowId_, QString::number(offset.x()),
                  QString::number(offset.y()), "click", "--repeat", QString::number(std::abs(notches)),
                  "--delay", "30", notches < 0 ? "4" : "5", "mousemove", "--sync", "0", "0"});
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
    const QString unreachable = WaitReachable(id, offset, 30000);
    if (!unreachable.isEmpty()) {
        problem_ = "no click in \"" + title + "\": " + unreachable;
        qWarning().noquote() << "real session:" << problem_;
        return false;
    }
    return Input({"mousemove", "--sync", "--window", id, QString::number(offset.x()),
                  QString::number(offset.y()), "click", "1", "mousemove", "--sync", "0", "0"});
}

bool RealSession::Keys(const QStringList& keys) {
    return Settle() && Input(QStringList{"key", "--clearmodifiers"} + keys);
}

bool RealSession::Type(const QString& text) {
    return Settle() && Input({"type", "--delay", "20", text});
}

namespace {
// Moves a window and waits until the window manager has placed it.
bool MoveWindow(const QString& window, const QPoint& topLeft) {
    if (!Run("xdotool",
             {"windowmove", "--sync", window, QString::number(topLeft.x()), QString::number(topLeft.y())}))
        return false;
    return WmSync(ScaledTimeout(5000));
}
} // namespace

bool RealSession::MoveMainWindow(const QPoint& topLeft) {
    if (!Settle() || !MoveWindow(windowId_, topLeft))
        return false;
    NoteInput();
    return Settle() && FindWindow();
}

bool RealSession::MoveWindowNamed(const QString& title, const QPoint& topLeft) {
    const QString id = WaitWindowNamed(title, 10000);
    return !id.isEmpty() && Settle() && MoveWindow(id, topLeft);
}

namespace {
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
} // namespace

std::optional<QPoint>
RealSession::DragMainWindowByTitle(const QPoint& by, const std::function<void(const QPoint&)>& whileHeld) {
    const auto refused = [this](const QString& why) -> std::optional<QPoint> {
        problem_ = "no drag: " + why;
        qWarning().noquote() << "real session:" << problem_;
        return std::nullopt;
    };
    if (!Settle())
        return std::nullopt;
    const xcb_window_t window = XId(windowId_);
    const std::optional<QPoint> from = RootOrigin(window);
    const QSize size = WindowSize(window);
    if (!from || size.isEmpty())
        return refused("the window is gone");
    const int titleHeight = FrameExtents(window).top();
    if (titleHeight <= 0)
        return refused("the window has no title bar");
    // The middle of the title bar, clear of the buttons at its ends, and no window over it there.
    const QPoint grip = *from + QPoint(size.width() / 2, -titleHeight / 2);
    const QList<xcb_window_t> atGrip = WindowsAt(grip);
    if (atGrip.isEmpty() || atGrip.first() != TopLevelOf(window))
        return refused(
            QString("another window lies over the title bar at (%1, %2)").arg(grip.x()).arg(grip.y()));
    const auto at = [](const QPoint& point) {
        return QStringList{QString::number(point.x()), QString::number(point.y())};
    };
    if (!Run("xdotool", QStringList{"mousemove", "--sync"} + at(grip) + QStringList{"mousedown", "1"}))
        return refused("the button was not pressed on the title bar");
    // In steps, each past the window manager's drag threshold, as a hand moves.
    constexpr int kSteps = 4;
    bool dragged = true;
    for (int step = 1; step <= kSteps && dragged; ++step) {
        const QPoint to = grip + QPoint(by.x() * step / kSteps, by.y() * step / kSteps);
        dragged = Run("xdotool", QStringList{"mousemove", "--sync"} + at(to)).has_value();
    }
    // The window manager handles the pointer's moves before the harness's request that follows them.
    if (dragged && whileHeld && WmSync(ScaledTimeout(5000))) {
        if (const std::optional<QPoint> now = RootOrigin(window))
            whileHeld(*now - *from);
    }
    // The button comes up whatever happened, or the window manager keeps the window in its grip.
    const bool released = Run("xdotool", {"mouseup", "1"}).has_value();
    Input({"mousemove", "--sync", "0", "0"});
    if (!dragged || !released)
        return refused("the pointer did not drag the title bar");
    if (!WmSync(ScaledTimeout(5000)))
        return refused("the window manager does not answer");
    QElapsedTimer waited;
    waited.start();
    std::optional<QPoint> to = RootOrigin(window);
    while (to && to == from && waited.elapsed() <= ScaledTimeout(5000)) {
        QTest::qWait(50);
        to = RootOrigin(window);
    }
    if (!to || to == from)
        return refused("the window did not move");
    if (!Settle() || !FindWindow())
        return refused("the moved window was not found");
    return *to - *from;
}

std::optional<QRect>
RealSession::ResizeMainWindowByCorner(Qt::Corner corner, const QPoint& by,
                                      const std::function<void(const QRect&)>& whileHeld) {
    const auto refused = [this](const QString& why) -> std::optional<QRect> {
        problem_ = "no resize: " + why;
        qWarning().noquote() << "real session:" << problem_;
        return std::nullopt;
    };
    if (!Settle())
        return std::nullopt;
    const xcb_window_t window = XId(windowId_);
    const xcb_window_t frame = TopLevelOf(window);
    const std::optional<QPoint> origin = RootOrigin(window);
    const std::optional<QPoint> frameOrigin = RootOrigin(frame);
    const QSize size = WindowSize(window);
    const QSize frameSize = WindowSize(frame);
    if (frame == XCB_WINDOW_NONE || frame == window || !origin || !frameOrigin || size.isEmpty())
        return refused("the window has no frame");
    const bool right = corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner;
    const bool bottom = corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner;
    const QPoint grip =
        *frameOrigin + QPoint(right ? frameSize.width() - 1 : 0, bottom ? frameSize.height() - 1 : 0);
    const QList<xcb_window_t> atGrip = WindowsAt(grip);
    if (atGrip.isEmpty() || atGrip.first() != frame)
        return refused(
            QString("another window lies over the frame's corner at (%1, %2)").arg(grip.x()).arg(grip.y()));
    const auto at = [](const QPoint& point) {
        return QStringList{QString::number(point.x()), QString::number(point.y())};
    };
    if (!Run("xdotool", QStringList{"mousemove", "--sync"} + at(grip) + QStringList{"mousedown", "1"}))
        return refused("the button was not pressed on the frame's corner");
    constexpr int kSteps = 4;
    bool dragged = true;
    for (int step = 1; step <= kSteps && dragged; ++step) {
        const QPoint to = grip + QPoint(by.x() * step / kSteps, by.y() * step / kSteps);
        dragged = Run("xdotool", QStringList{"mousemove", "--sync"} + at(to)).has_value();
    }
    // The window manager handles the pointer's moves before the harness's request that follows them; the
    // program then lays its window out at the size it was given.
    if (dragged && whileHeld && WmSync(ScaledTimeout(5000)) && (NoteInput(), Settle())) {
        if (const std::optional<QPoint> now = RootOrigin(window))
            whileHeld(QRect(*now, WindowSize(window)));
    }
    // The button comes up whatever happened, or the window manager keeps resizing with the pointer.
    const bool released = Run("xdotool", {"mouseup", "1"}).has_value();
    Input({"mousemove", "--sync", "0", "0"});
    if (!dragged || !released)
        return refused("the pointer did not drag the frame's corner");
    if (!WmSync(ScaledTimeout(5000)))
        return refused("the window manager does not answer");
    QElapsedTimer waited;
    waited.start();
    while (WindowSize(window) == size && waited.elapsed() <= ScaledTimeout(5000))
        QTest::qWait(50);
    if (WindowSize(window) == size)
        return refused("the window kept its size");
    if (!Settle() || !FindWindow())
        return refused("the resized window was not found");
    const std::optional<QPoint> to = RootOrigin(window);
    if (!to)
        return refused("the resized window is gone");
    return QRect(*to, WindowSize(window));
}

QImage RealSession::GrabSettled(const QString& window) {
    // A picture taken while the program still works (its window updates held back, a popup coming)
    // shows a state that is about to change; one taken after it is idle shows where it came to rest.
    Settle();
    QImage last = GrabXWindow(window);
    QElapsedTimer waited;
    waited.start();
    while (!last.isNull() && waited.elapsed() < ScaledTimeout(5000)) {
        QTest::qWait(200);
        Settle();
        QImage next = GrabXWindow(window);
        if (next == last)
            return next;
        last = next;
    }
    return last;
}

QImage RealSession::Grab() {
    return GrabSettled(windowId_);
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

QString RealSession::CheckCurrentPicture(const QString& shotName) {
    // A sign of the last action stays a few seconds over the window; gone between the two pictures, it
    // would count as a stale part.
    // The operation that shows a sign ends after the click that ran it; under load it still runs here,
    // and its sign would come up between the wait for signs and the picture.
    if (const QString busy = WaitIdle(); !busy.isEmpty())
        return busy;
    QImage shown;
    for (int tries = 0; tries < 3; ++tries) {
        QElapsedTimer signWait;
        signWait.start();
        while (!ShownSigns().isEmpty() && signWait.elapsed() <= ScaledTimeout(15000))
            QTest::qWait(100);
        shown = Grab();
        if (ShownSigns().isEmpty())
            break;
    }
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
    Settle();
    Run("xdotool", {"windowactivate", "--sync", id});
    return Input({"key", "--clearmodifiers", answer});
}

bool RealSession::AnswerFileDialog(const QString& title, int ms, const QString& path) {
    const QString id = WaitWindowNamed(title, ms);
    if (id.isEmpty())
        return false;
    Settle();
    Run("xdotool", {"windowactivate", "--sync", id});
    // The dialog opens with the focus in its file-name field; what it proposes there is replaced.
    return Input({"key", "--clearmodifiers", "ctrl+a", "BackSpace"}) && Type(path) &&
           Input({"key", "--clearmodifiers", "Return"});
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

void RealSession::WatchShownWindows() {
    XLink& x = TheDesktop().x;
    // What the program showed before the watch (the tail of the operation before it) is not counted.
    Settle();
    WmSync(ScaledTimeout(5000));
    x.taken.clear();
    x.watching = x.connection != nullptr;
}

QStringList RealSession::WindowsShownSinceWatch() {
    Settle();
    WmSync(ScaledTimeout(5000));
    XLink& x = TheDesktop().x;
    QStringList titles;
    for (xcb_window_t window : x.taken) {
        // The reference window's own popups share the screen: only the program's windows count.
        const QByteArray owner = Property(window, x.Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        if (owner.size() == 4 &&
            *reinterpret_cast<const uint32_t*>(owner.constData()) != uint32_t(program_.processId()))
            continue;
        const QString title = WindowTitle(window);
        titles << (title.isEmpty() ? QString("a window without a title") : title);
    }
    return titles;
}

QString RealSession::ShownWindowNamed(const QString& title) {
    if (program_.state() != QProcess::Running)
        return {};
    for (xcb_window_t window : ShownWindowsOf(program_.processId())) {
        if (WindowTitle(window) == title)
            return QString::number(window);
    }
    return {};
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

QRect RealSession::WindowRectNamed(const QString& title) {
    const QString id = WaitWindowNamed(title, 0);
    if (id.isEmpty())
        return {};
    const xcb_window_t window = XId(id);
    const std::optional<QPoint> origin = RootOrigin(window);
    if (!origin)
        return {};
    return QRect(*origin, WindowSize(window));
}

QImage RealSession::GrabWindowNamed(const QString& title, int ms) {
    const QString id = WaitWindowNamed(title, ms);
    if (id.isEmpty())
        return {};
    return GrabSettled(id);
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

bool RealSession::NoBoxShown() {
    Settle();
    const std::optional<QString> ids = Run("xdotool", {"search", "--onlyvisible", "--pid",
                                                       QString::number(program_.processId()), "--name", "."});
    if (!ids)
        return true; // xdotool ends with an error when nothing matches
    for (const QString& id : ids->trimmed().split('\n', Qt::SkipEmptyParts)) {
        if (SignWindow(XId(id.trimmed())))
            continue;
        const std::optional<QString> name = Run("xdotool", {"getwindowname", id.trimmed()});
        if (name && !name->startsWith(kTitlePrefix) && !name->trimmed().isEmpty())
            return false;
    }
    return true;
}

namespace {
// A part of the screen as the X server has it now: what the user sees there, whichever window lies on top.
QImage ScreenPart(const QRect& rect) {
    RequireServerAnswer();
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The reference edit painted with a text; the edit's own text goes back, and nothing of the reference
// hears of the change.
QImage PaintedWith(QLineEdit* edit, const QString& text) {
    const QSignalBlocker quiet(edit);
    const QString own = edit->text();
    const int ownCursor = edit->cursorPosition();
    edit->setText(text);
    const QImage picture = edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
    edit->setText(own);
    edit->setCursorPosition(ownCursor);
    return picture;
}

// The screen's picture of an edit shows what the reference painted within a part of the edit, but for a
// text cursor: the pictures may differ in one column, where the screen shows a bar of one colour taller
// than any character above the line (the cursor blinks, and the reference, never focused, shows none).
bool ShowsAlike(const QImage& screen, const QImage& painted, const QRect& part, int cursorHeight) {
    if (screen.size() != painted.size())
        return false;
    int column = -1;
    int top = part.bottom() + 1;
    int bottom = -1;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const auto* shown = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        const auto* meant = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
        for (int x = part.left(); x <= part.right(); ++x) {
            if (shown[x] == meant[x])
                continue;
            if (column >= 0 && column != x)
                return false;
            column = x;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (column < 0)
        return true;
    if (bottom - top + 1 < cursorHeight)
        return false;
    for (int y = top; y <= bottom; ++y) {
        if (screen.pixel(column, y) != screen.pixel(column, top))
            return false;
    }
    return true;
}

// The last column in which a picture differs from another, -1 when none.
int LastDifferingColumn(const QImage& a, const QImage& b, const QRect& part) {
    for (int x = part.right(); x >= part.left(); --x) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return x;
        }
    }
    return -1;
}

// The text of the alphabet's characters that the reference edit paints as the screen's picture of the
// left-aligned edit shows it, found a character at a time from the left; none when no text does.
std::optional<QString> ReadEdit(const QImage& screen, QLineEdit* edit, const QString& alphabet) {
    // Two pixels past the frame: the focused edit's frame is wider, in the highlight colour, and rounds into
    // the inside at its corners; the reference, never focused, has the plain frame.
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) + 2;
    const QRect inside = edit->rect().adjusted(frame, frame, -frame, -frame);
    const int cursorHeight = QFontMetrics(edit->font()).ascent() + 1;
    const QImage blank = PaintedWith(edit, {});
    const std::function<std::optional<QString>(const QString&)> extend =
        [&](const QString& read) -> std::optional<QString> {
        const QImage painted = read.isEmpty() ? blank : PaintedWith(edit, read);
        if (ShowsAlike(screen, painted, inside, cursorHeight))
            return read;
        if (read.size() >= edit->maxLength())
            return std::nullopt;
        const int readEnd = LastDifferingColumn(painted, blank, inside);
        for (const QChar c : alphabet) {
            const QImage longer = PaintedWith(edit, read + c);
            const int end = LastDifferingColumn(longer, blank, inside);
            // A text wider than the edit scrolls, and the screen no longer shows its start; a character that
            // paints nothing is not seen.
            if (end >= inside.right() || end <= readEnd)
                continue;
            // All but the new character's last column, which the next character may touch.
            QRect before = inside;
            before.setRight(end - 1);
            if (!ShowsAlike(screen, longer, before, cursorHeight))
                continue;
            if (const std::optional<QString> text = extend(read + c))
                return text;
        }
        return std::nullopt;
    };
    return extend({});
}
} // namespace

std::optional<QString> RealSession::ShownEditText(QLineEdit* reference, const QString& title,
                                                  const QString& alphabet, int ms) {
    const QString window = title.isEmpty() ? windowId_ : WaitWindowNamed(title, ms);
    if (window.isEmpty()) {
        problem_ = "no read: no window \"" + title + "\" came";
        return std::nullopt;
    }
    const QRect place(reference->mapTo(reference->window(), QPoint(0, 0)), reference->size());
    QString unread;
    const auto readOnce = [&]() -> std::optional<QString> {
        if (!Settle()) {
            unread = problem_;
            return std::nullopt;
        }
        const xcb_window_t id = XId(window);
        const std::optional<QPoint> origin = RootOrigin(id);
        const QSize size = WindowSize(id);
        if (!origin || size.isEmpty()) {
            unread = "the window is gone";
            return std::nullopt;
        }
        // The reference's controls stand where the program's do only at the same window size.
        if (size != reference->window()->size()) {
            unread = QString("the window is %1 x %2, not the reference's %3 x %4")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(reference->window()->width())
                         .arg(reference->window()->height());
            return std::nullopt;
        }
        const std::optional<QString> text =
            ReadEdit(ScreenPart(place.translated(*origin)), reference, alphabet);
        unread = text ? QString() : "the screen shows no text of \"" + alphabet + "\" there";
        return text;
    };
    QElapsedTimer waited;
    waited.start();
    std::optional<QString> last = readOnce();
    while (waited.elapsed() <= ScaledTimeout(ms)) {
        QTest::qWait(100);
        const std::optional<QString> next = readOnce();
        if (next && next == last)
            return next;
        last = next;
    }
    problem_ = "no read of " + reference->objectName() + ": " +
               (unread.isEmpty() ? "the text kept changing" : unread);
    qWarning().noquote() << "real session:" << problem_;
    return std::nullopt;
}

QList<ShownSign> RealSession::ShownSigns() {
    QList<ShownSign> signs;
    if (program_.state() != QProcess::Running)
        return signs;
    QList<QRect> areas;
    for (xcb_window_t window : ShownWindowsOf(program_.processId())) {
        if (const std::optional<QPoint> origin = RootOrigin(window))
            areas << QRect(*origin, WindowSize(window));
    }
    if (areas.isEmpty())
        return signs;
    RequireServerAnswer();
    const QImage screen =
        QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    QList<QRect> found;
    for (const QRect& area : areas) {
        for (const QRect& box : SignBoxes(screen, area)) {
            if (!found.contains(box))
                found << box;
        }
    }
    for (const QRect& box : found)
        signs << ShownSign{box, screen.copy(box)};
    return signs;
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

SessionBeside::SessionBeside(const SessionOpening& opening)
    : referenceSession_({.persona = opening.lite ? Persona::Lite : Persona::Full, .demoHome = true},
                        WindowStart::ByTest),
      session_(opening.lite ? "emulator-lite" : "emulator") {
    failed_ = Open(opening);
}

QString SessionBeside::Open(const SessionOpening& opening) {
    // The reference's start-up finds what the program's finds: its forms are made after the home is ready.
    for (const SessionOpening::IniKey& setting : opening.ini) {
        const QString where = setting.section + "/" + setting.key;
        if (!SetIniKeyIn(referenceSession_.Home().File("Zorvex.ini"), setting.section, setting.key,
                         setting.value))
            return where + " was not set in the reference's INI";
        if (!session_.SetIniKey(setting.section, setting.key, setting.value))
            return where + " was not set in the program's INI";
    }
    for (const SessionOpening::HomeFile& file : opening.files) {
        QFile written(referenceSession_.Home().File(file.name));
        if (!written.open(QIODevice::WriteOnly) || written.write(file.bytes) != file.bytes.size())
            return file.name + " was not written into the reference's home";
        if (!session_.WriteHomeFile(file.name, file.bytes))
            return file.name + " was not written into the program's home";
    }
    for (const SessionOpening::IniKey& variable : opening.environment)
        session_.SetProgramEnvironment(variable.key, variable.value);
    if (!CreateForms())
        return "the reference's forms were not created";
    reference_ = HiddenReferenceWindow();
    if (opening.scale != 1.0)
        return StartScaled(session_, opening.scale);
    const QString failed = StartBeside(session_, reference_);
    if (!failed.isEmpty() || !opening.readIcInfo)
        return failed;
    return ReadIcInfoBeside(session_, reference_);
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

QString ControlUnclickable(QWidget* reference, const QString& name) {
    auto* control = reference->findChild<QWidget*>(name);
    if (!control)
        return "no such control in the reference window";
    if (!control->isVisible())
        return "hidden in the reference window";
    if (!control->isEnabled())
        return "disabled in the reference window";
    return {};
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

namespace {
// Whether the window manager holds a window in every one of these states (_NET_WM_STATE atoms).
bool HoldsStates(xcb_window_t window, std::initializer_list<const char*> names) {
    XLink& x = TheDesktop().x;
    const QByteArray states = Property(window, x.Atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    return std::all_of(names.begin(), names.end(), [&](const char* name) {
        const xcb_atom_t wanted = x.Atom(name);
        for (qsizetype at = 0; at + 4 <= states.size(); at += 4) {
            if (*reinterpret_cast<const uint32_t*>(states.constData() + at) == wanted)
                return true;
        }
        return false;
    });
}
} // namespace

bool RealSession::MainWindowMaximised() {
    return !windowId_.isEmpty() &&
           HoldsStates(XId(windowId_), {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
}

bool RealSession::MainWindowFullScreen() {
    return !windowId_.isEmpty() && HoldsStates(XId(windowId_), {"_NET_WM_STATE_FULLSCREEN"});
}

QSize RealSession::MainWindowSize() {
    return windowId_.isEmpty() ? QSize() : WindowSize(XId(windowId_));
}

QRect RealSession::MainWindowFrame() {
    if (windowId_.isEmpty())
        return {};
    const xcb_window_t frame = TopLevelOf(XId(windowId_));
    const std::optional<QPoint> origin = RootOrigin(frame);
    return origin ? QRect(*origin, WindowSize(frame)) : QRect();
}

QRect RealSession::WorkArea() {
    XLink& x = TheDesktop().x;
    // One x, y, width and height for each desktop; the session has one.
    const QByteArray area = Property(x.root, x.Atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    if (area.size() < 16)
        return QRect(QPoint(), WindowSize(x.root));
    const auto* values = reinterpret_cast<const uint32_t*>(area.constData());
    return QRect(int(values[0]), int(values[1]), int(values[2]), int(values[3]));
}

bool RealSession::DoubleClickTitle() {
    const auto refused = [this](const QString& why) {
        problem_ = "no double click on the title bar: " + why;
        qWarning().noquote() << "real session:" << problem_;
        return false;
    };
    if (!Settle())
        return false;
    const xcb_window_t window = XId(windowId_);
    const std::optional<QPoint> origin = RootOrigin(window);
    const QSize size = WindowSize(window);
    if (!origin || size.isEmpty())
        return refused("the window is gone");
    const int titleHeight = FrameExtents(window).top();
    if (titleHeight <= 0)
        return refused("the window has no title bar");
    const QPoint grip = *origin + QPoint(size.width() / 2, -titleHeight / 2);
    const QList<xcb_window_t> atGrip = WindowsAt(grip);
    if (atGrip.isEmpty() || atGrip.first() != TopLevelOf(window))
        return refused(
            QString("another window lies over the title bar at (%1, %2)").arg(grip.x()).arg(grip.y()));
    const bool wasMaximised = MainWindowMaximised();
    // Two clicks well inside the window manager's double-click time.
    if (!Input({"mousemove", "--sync", QString::number(grip.x()), QString::number(grip.y()), "click",
                "--repeat", "2", "--delay", "80", "1", "mousemove", "--sync", "0", "0"}))
        return refused("xdotool failed");
    if (!WmSync(ScaledTimeout(5000)))
        return refused("the window manager does not answer");
    QElapsedTimer waited;
    waited.start();
    while (MainWindowMaximised() == wasMaximised && waited.elapsed() <= ScaledTimeout(5000))
        QTest::qWait(20);
    if (MainWindowMaximised() == wasMaximised)
        return refused(wasMaximised ? "the window stays maximised" : "the window was not maximised");
    if (!Settle() || !FindWindow())
        return refused("the window was not found afterwards");
    return true;
}

bool RealSession::SetMainWindowFullScreen(bool on) {
    if (!Settle())
        return false;
    XLink& x = TheDesktop().x;
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = XId(windowId_);
    request.type = x.Atom("_NET_WM_STATE");
    request.data.data32[0] = on ? 1 : 0; // add, remove
    request.data.data32[1] = x.Atom("_NET_WM_STATE_FULLSCREEN");
    request.data.data32[2] = 0;
    request.data.data32[3] = 2; // asked for by the user, through the desktop
    xcb_send_event(x.connection, 0, x.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(x.connection);
    if (!WmSync(ScaledTimeout(5000))) {
        problem_ = "no full screen: the window manager does not answer";
        return false;
    }
    NoteInput();
    QElapsedTimer waited;
    waited.start();
    while (MainWindowFullScreen() != on && waited.elapsed() <= ScaledTimeout(5000))
        QTest::qWait(20);
    if (MainWindowFullScreen() != on) {
        problem_ = on ? "the window did not go full screen" : "the window stays full screen";
        return false;
    }
    if (!Settle() || !FindWindow()) {
        problem_ = "the window was not found afterwards";
        return false;
    }
    return true;
}

namespace {
bool SetAffinityOfEveryThread(qint64 pid, const cpu_set_t& cpus) {
    const QStringList threads =
        QDir(QString("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    bool all = !threads.isEmpty();
    for (const QString& thread : threads)
        all = sched_setaffinity(pid_t(thread.toLongLong()), sizeof cpus, &cpus) == 0 && all;
    return all;
}
} // namespace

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

QStringList RecordedCommandLines(const QString& recordPath) {
    QFile record(recordPath);
    if (!record.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(record.readAll()).split('\n', Qt::SkipEmptyParts);
}

QList<int> InputDutyCodesOf(const QStringList& commands) {
    // The chip's input-duty register write: F7 03 00 80 08 00 12 00 00 04 00 00, the duty low byte first.
    static const char kDutyWrite[] = " F7 03 00 80 08 00 12 00 00 04 00 00 ";
    QList<int> codes;
    for (const QString& line : commands) {
        if (!line.contains(kDutyWrite))
            continue;
        const int out = line.indexOf("out [");
        const QStringList bytes = line.mid(out + 5, 5).split(' ');
        if (out < 0 || bytes.size() != 2)
            return {-1};
        codes << ((bytes[1].toInt(nullptr, 16) & 0x03) << 8 | bytes[0].toInt(nullptr, 16));
    }
    return codes;
}

QList<int> InputDutyCodes(const QString& recordPath) {
    return InputDutyCodesOf(RecordedCommandLines(recordPath));
}

QString OpenMonitorBeside(RealSession& session, TiStart* reference, const QString& control, QPoint& at) {
    if (!QTest::qWaitFor([reference] { return reference->SheetControl->isTabVisible(TiStart::kSheetMotion); },
                         ScaledTimeout(30000)))
        return "the reference shows no Motion Control page";
    if (!session.ClickAt(SheetTabCentre(reference, TiStart::kSheetMotion)))
        return "the Motion Control tab was not clicked: " + session.LastProblem();
    reference->SheetControl->setCurrentIndex(TiStart::kSheetMotion);
    QCoreApplication::processEvents();
    const std::optional<QPoint> button = ControlCentre(reference, "btn_real_time_monitor");
    if (!button || !session.ClickAt(*button))
        return "the monitor's button was not clicked: " + session.LastProblem();
    if (session.GrabWindowNamed("Speed Monitor", 20000).isNull())
        return "the monitor window did not open";
    QWidget* monitor = OpenRealMonitorWindow();
    if (!monitor)
        return "the reference's monitor was not built";
    monitor->setAttribute(Qt::WA_DontShowOnScreen);
    monitor->show();
    QCoreApplication::processEvents();
    const std::optional<QPoint> centre = ControlCentre(monitor, control);
    if (!centre)
        return "the monitor has no " + control;
    at = *centre;
    return {};
}

int ScrollPageToRightEnd(RealSession& session, double scale) {
    const QSize client = session.WindowRect().size();
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize design = DesignWindowSize();
    const bool down = client.height() / scale < design.height();
    const int view = int(client.width() / scale) - (down ? bar : 0);
    const int shift = std::max(0, design.width() - view);
    for (int click = 0; shift > 0 && click < 10; ++click) {
        const QImage shown = session.Grab();
        if (!session.ClickAt({client.width() - int(40 * scale), client.height() - int(6 * scale)}))
            break;
        if (!QTest::qWaitFor([&] { return DifferingShare(shown, session.Grab()) > 0.01; },
                             ScaledTimeout(2000)))
            break;
    }
    return shift;
}
