#pragma once

#include "real_session_desktop_gui.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/types.h>
#include <xcb/xcb.h>

// The real-session harness's own parts, for its files only: the desktop it starts (an X server and a
// window manager), its own connection to that X server, and what it asks the server about windows.
namespace real_session_x {
inline constexpr const char* kTitlePrefix = "Kestrum Test Program";
inline constexpr auto& Run = RunHelperProgram;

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

Desktop& TheDesktop();

// Ties a child's life to this test program's: a test killed by its time-out or a fatal check leaves no
// X server, window manager or program behind.
void DieWithParent(pid_t parent);

// build/screenshots/, made when missing.
QString ScreenshotFolder();

// The program's process id once one was started, for the diagnosis of an X server that stopped answering.
extern qint64 ProgramPidForDiagnosis;
// The X server answers a round trip on the harness's own connection within the time; else the test
// program ends, saying where the desktop's processes stand.
void RequireServerAnswer();
// A window's client area, as the X server has it.
QImage GrabXWindow(const QString& id);
xcb_window_t XId(const QString& id);
// The window manager has handled every request the X server received before this call.
bool WmSync(int ms);
// A window's top-left corner on the screen; none when the window is gone.
std::optional<QPoint> RootOrigin(xcb_window_t window);
QSize WindowSize(xcb_window_t window);
// The windows that take a click at a point of the screen, from the top-level one down to the deepest.
QList<xcb_window_t> WindowsAt(const QPoint& onScreen);
QByteArray Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
// Whether a window's property of atoms (_NET_WM_STATE, _NET_WM_WINDOW_TYPE) holds the named one.
bool HoldsAtom(xcb_window_t window, const char* property, const char* name);
QString WindowTitle(xcb_window_t window);
bool Viewable(xcb_window_t window);
// The program's windows on screen, told by the process number each carries.
QList<xcb_window_t> ShownWindowsOf(qint64 pid);
bool Modal(xcb_window_t window);
// A tooltip window of the program: it asks nothing and takes no input, so it is no box.
bool SignWindow(xcb_window_t window);
// The window manager's frame around a client window: its left, top, right and bottom widths.
QMargins FrameExtents(xcb_window_t window);
// The child of the root that holds a window: the window manager's frame around a client.
xcb_window_t TopLevelOf(xcb_window_t window);
} // namespace real_session_x
