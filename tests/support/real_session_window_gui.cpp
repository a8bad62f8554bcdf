/*
 * Drives the program's windows from outside, with xdotool for the pointer and X messages for full
 * screen, and reads back from the X server what the window manager made of it. A gesture on the
 * main window settles the session, measures the window, acts, and waits for WmSync before it
 * judges the outcome. It then settles again and calls FindWindow. Success is judged by measured
 * position, size or state, not by xdotool's exit alone. The drags, the double click and the full
 * screen request leave the reason for a refusal in problem_.
 */
#include "emulated_session.h"
#include "real_session_gui.h"
#include "real_session_x_gui.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>

// The main window's state and its window manager's frame: moves, drags by the title bar, resizes by a
// corner, maximised and full screen.

using namespace real_session_x;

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

// Waits up to 10 seconds for a window of that title and gives false when none comes. Unlike
// MoveMainWindow it does not settle after the move or look the main window up again.
bool RealSession::MoveWindowNamed(const QString& title, const QPoint& topLeft) {
    const QString id = WaitWindowNamed(title, 10000);
    return !id.isEmpty() && Settle() && MoveWindow(id, topLeft);
}

// Gives the distance the window really travelled, which can differ from the one asked for when the
// window manager limits the move. whileHeld gets the distance covered so far while the button is
// still down; it is skipped when a pointer step failed, the window manager did not answer or the
// window is gone.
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
    // This is the corner of the client area, not of the frame, so the title bar lies above it, at
    // smaller y.
    const std::optional<QPoint> from = RootOrigin(window);
    const QSize size = WindowSize(window);
    if (!from || size.isEmpty())
        return refused("the window is gone");
    // The top frame extent is taken as the title bar's height. With the client at (100, 80), 800
    // wide, under a title bar of 24, the grip below is (500, 68).
    const int titleHeight = FrameExtents(window).top();
    if (titleHeight <= 0)
        return refused("the window has no title bar");
    // The middle of the title bar, clear of the buttons at its ends, and no window over it there.
    const QPoint grip = *from + QPoint(size.width() / 2, -titleHeight / 2);
    // WindowsAt lists the top-level window first. If that is not this window's own frame, the
    // press would land on some other window and drag that instead.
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
    // Each target is counted from the grip, not from the step before, so rounding does not add up
    // and the last step lands exactly on the distance asked for: 10 pixels go as 2, 5, 7, 10. A
    // failed step ends the loop but still reaches the release below.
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
    // The pointer goes to the screen's corner only after the release; with the button still down
    // this move would drag the window along.
    Input({"mousemove", "--sync", "0", "0"});
    if (!dragged || !released)
        return refused("the pointer did not drag the title bar");
    if (!WmSync(ScaledTimeout(5000)))
        return refused("the window manager does not answer");
    QElapsedTimer waited;
    waited.start();
    std::optional<QPoint> to = RootOrigin(window);
    // Polls until the origin differs from the start. A window that is gone ends the wait at once,
    // and a drag by (0, 0) waits the full time and is refused.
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

// Pulls one corner of the frame and gives the client area's new place and size, without the frame.
// The same distance acts differently by corner: (20, 20) asks for a larger window at the bottom
// right and a smaller one at the top left.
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
    // When the top-level window is the client itself, the window manager has put no frame around
    // it and there is no corner to grip.
    if (frame == XCB_WINDOW_NONE || frame == window || !origin || !frameOrigin || size.isEmpty())
        return refused("the window has no frame");
    const bool right = corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner;
    const bool bottom = corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner;
    // The last pixel inside the frame is at width - 1 and height - 1. A frame at (50, 40) of 400
    // by 300 has its bottom right grip at (449, 339); one pixel further would miss the frame.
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
    // Only a changed size counts here. A window that merely moved is refused as having kept its
    // size.
    while (WindowSize(window) == size && waited.elapsed() <= ScaledTimeout(5000))
        QTest::qWait(50);
    if (WindowSize(window) == size)
        return refused("the window kept its size");
    if (!Settle() || !FindWindow())
        return refused("the resized window was not found");
    // The origin is read afresh because pulling a left or top corner moves it as well as changing
    // the size.
    const std::optional<QPoint> to = RootOrigin(window);
    if (!to)
        return refused("the resized window is gone");
    return QRect(*to, WindowSize(window));
}

// Gives the size xdotool reports for a window of that title, with no time allowed for it to
// appear. Failure gives an empty size.
QSize RealSession::WindowSizeNamed(const QString& title) {
    const QString id = WaitWindowNamed(title, 0);
    if (id.isEmpty())
        return {};
    const std::optional<QString> shell = Run("xdotool", {"getwindowgeometry", "--shell", id});
    if (!shell)
        return {};
    // The shell form prints one KEY=VALUE pair a line, such as WIDTH=640. Lines that do not split
    // into exactly two parts are passed over, and a missing key reads as 0, so the result is then
    // still an empty size.
    QHash<QString, int> values;
    for (const QString& line : shell->split('\n')) {
        const QStringList pair = line.trimmed().split('=');
        if (pair.size() == 2)
            values[pair[0]] = pair[1].toInt();
    }
    return QSize(values.value("WIDTH"), values.value("HEIGHT"));
}

// The client area on the screen, without the frame; a null rectangle when the window is not found
// or is gone.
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

namespace {
// Whether the window manager holds a window in every one of these states (_NET_WM_STATE atoms).
bool HoldsStates(xcb_window_t window, std::initializer_list<const char*> names) {
    return std::all_of(names.begin(), names.end(),
                       [window](const char* name) { return HoldsAtom(window, "_NET_WM_STATE", name); });
}
} // namespace

// Both directions must be held: a window maximised only in height or only in width does not count.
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

// The outer rectangle, title bar and borders included, where MainWindowSize gives the client area
// alone.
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
    // Four 32-bit values take 16 bytes. A shorter answer means no usable work area was published,
    // and the whole screen stands in for it.
    if (area.size() < 16)
        return QRect(QPoint(), WindowSize(x.root));
    const auto* values = reinterpret_cast<const uint32_t*>(area.constData());
    return QRect(int(values[0]), int(values[1]), int(values[2]), int(values[3]));
}

// Toggles between maximised and restored, so success means that the state differs from the one
// found at the start, whichever that was.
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
    // Two clicks well inside the window manager's double-click time. On a loaded machine xdotool may
    // be held between them for longer than that: the window manager then saw two single clicks, which
    // change nothing, and the user would double-click again. Once the window manager has handled the
    // clicks (WmSync) a state still unchanged is such a miss.
    for (int tries = 0; tries < 3 && MainWindowMaximised() == wasMaximised; ++tries) {
        // Both clicks, 40 ms apart, go in one xdotool run, so that no program start falls between
        // them.
        if (!Input({"mousemove", "--sync", QString::number(grip.x()), QString::number(grip.y()), "click",
                    "--repeat", "2", "--delay", "40", "1", "mousemove", "--sync", "0", "0"}))
            return refused("xdotool failed");
        if (!WmSync(ScaledTimeout(5000)))
            return refused("the window manager does not answer");
        QElapsedTimer waited;
        waited.start();
        while (MainWindowMaximised() == wasMaximised && waited.elapsed() <= ScaledTimeout(2000))
            QTest::qWait(20);
    }
    if (MainWindowMaximised() == wasMaximised)
        return refused(wasMaximised ? "the window stays maximised" : "the window was not maximised");
    if (!Settle() || !FindWindow())
        return refused("the window was not found afterwards");
    return true;
}

// Asks the window manager by a _NET_WM_STATE message, as a desktop's own tools do. Asking for the
// state the window already has succeeds without a change.
bool RealSession::SetMainWindowFullScreen(bool on) {
    if (!Settle())
        return false;
    XLink& x = TheDesktop().x;
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    // The message names the window it is about here but is sent to the root, where the window
    // manager listens.
    request.window = XId(windowId_);
    request.type = x.Atom("_NET_WM_STATE");
    request.data.data32[0] = on ? 1 : 0; // add, remove
    request.data.data32[1] = x.Atom("_NET_WM_STATE_FULLSCREEN");
    // A second state could be changed by the same message; 0 says there is none.
    request.data.data32[2] = 0;
    request.data.data32[3] = 2; // asked for by the user, through the desktop
    // The window manager is the client that selects substructure redirection on the root, so this
    // mask is what brings the message to it.
    xcb_send_event(x.connection, 0, x.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    // xcb holds requests back in a buffer; the flush sends this one off before the wait begins.
    xcb_flush(x.connection);
    if (!WmSync(ScaledTimeout(5000))) {
        problem_ = "no full screen: the window manager does not answer";
        return false;
    }
    NoteInput();
    QElapsedTimer waited;
    waited.start();
    // The state is read back from the window's property until it matches, since an answer from the
    // window manager alone does not prove that it granted the request.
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
