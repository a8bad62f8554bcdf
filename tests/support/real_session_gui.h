#pragma once

#include <QHash>
#include <QImage>
#include <QMessageBox>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "real_session_desktop_gui.h"
#include "session_gui.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QApplication;
class QLineEdit;
class TiStart;
class QObject;
class QWidget;

// The built program in a real desktop session: an X server of its own (Xvfb) with a window manager
// (openbox), the program started as a user starts it on a fresh copy of the demo home, its log lines
// taken from the log-viewer socket on a thread of their own, and xdotool for the mouse and keyboard.
// Every wait has a time-out that scales when CI is set. Every click, key and picture first waits for the
// program to be idle (the input sent before read, its main thread waiting for events, the window manager
// done with the windows it asked for); a click also waits until its window is the top one at the point
// with no modal box of the program open, and again once the pointer rests over the point, before the
// button goes down. A step with an effect to see waits until the window shows it (CHOOSE, SHOW_PAGE,
// AnswerBox, ProgramPid) and names itself when it does not come. A test function that fails leaves the
// screen's picture and the last 50 log lines in build/screenshots/failures/ and prints their paths.

// A sign of the program as the user sees it: a box in the tool tip's base colour inside a one-pixel frame
// of one other colour, found in the screen's picture within the program's windows; where it lies on the
// screen and the screen's picture there.
struct ShownSign {
    QRect rect;
    QImage picture;
};

class LogListener;

class RealSession {
public:
    // adapter: the KESTRUM_ADAPTER value ("emulator" or "emulator-lite").
    explicit RealSession(const QString& adapter = "emulator");
    ~RealSession();
    RealSession(const RealSession&) = delete;
    RealSession& operator=(const RealSession&) = delete;

    // Before Start: one key of the home folder's INI file, and a file of the home folder.
    bool SetIniKey(const QString& section, const QString& key, const QString& value);
    bool WriteHomeFile(const QString& name, const QByteArray& bytes);
    // Before Start: a variable of the program's environment (a benchmark's observer library).
    void SetProgramEnvironment(const QString& name, const QString& value) { extraEnv_.insert(name, value); }
    // Starts the program and waits until its main window is on screen; the reason when it failed.
    QString Start();
    // Starts the program without waiting for a window (a start that ends in a box); the reason when it
    // did not start.
    QString StartWithoutWindow();
    // A shown window of the program's process, whatever its title (a box titled by an empty slot),
    // waited for; its X id, empty when none came.
    QString WaitProgramWindow(int ms);
    // The program's exit code once it ended by itself; empty when it did not end within the time or was
    // killed by a signal.
    std::optional<int> WaitExitCode(int ms);
    qint64 ProcessId() const { return program_.processId(); }
    QString HomePath() const; // with a trailing separator
    // The program's process id while it runs, else 0.
    qint64 ProgramPid() const { return program_.processId(); }
    QRect WindowRect() const { return rect_; }

    // Log lines, as the program's log viewer receives them.
    bool LogSeen(const QString& text) const;
    bool WaitLog(const QString& text, int ms) const;
    int LogCount() const;
    QStringList LogSince(int from) const;
    bool LogSeenSince(int from, const QString& text) const;
    QStringList LastLog(int count) const;

    // The program idle: it has read the mouse and key input sent to it, and its main thread waits in its
    // event loop (no operation runs and none pumps messages), twice with the window manager's work done
    // in between; the reason when it did not come.
    QString WaitIdle(int ms = 30000);
    // While a job is meant to run (a duty scan), its ticker keeps the program from
    // ever being idle: the waits then take the event loop's wait between two ticks as the moment.
    void SetJobRunning(bool runs) { jobRuns_ = runs; }
    // The program idle and the main window the top one at a point of its client area, with no modal box
    // of the program open; the reason when that did not come.
    QString WaitClickable(const QPoint& offset, int ms = 30000);
    // Why the last click, key or picture could not wait for its moment; empty when it could.
    QString LastProblem() const { return problem_; }
    // The screen's picture and the last 50 log lines with the reason, saved as
    // build/screenshots/failures/<test program>-<test function>-<n>.png and .log; their paths.
    QString SaveFailure(const QString& reason);

    // The mouse and keyboard; offsets are within the main window's client area.
    bool ClickAt(const QPoint& offset);
    // A click of the right button, as ClickAt does with the left (the pointer then leaves for the screen's
    // corner, past any menu the click opens).
    bool RightClickAt(const QPoint& offset);
    // The mouse wheel turned by whole notches over a point of the main window: down, or up for a negative
    // count; the pointer then leaves for the screen's corner.
    bool WheelAt(const QPoint& offset, int notches);
    // The pointer moved over a point of the main window, as a user's hand passes over a control.
    bool HoverAt(const QPoint& offset);
    bool Keys(const QStringList& keys);
    // Makes the main window the active one: the keys go to its focused control again, even where another
    // window of the program lies over it.
    bool Activate();
    // A click in another window of the program, found by its title; offsets are within its client area.
    bool ClickInWindowNamed(const QString& title, const QPoint& offset);
    bool Type(const QString& text);
    // Moves the main window, or another window of the program found by its title, so that its frame's
    // top-left corner lies at a point of the screen, as a user drags a window aside.
    bool MoveMainWindow(const QPoint& topLeft);
    bool MoveWindowNamed(const QString& title, const QPoint& topLeft);
    // Drags the main window by its title bar with the pointer, as a user does: the button pressed on the
    // middle of the title bar, the pointer moved by `by` in steps and the button released there. How far
    // the window's client area moved once the window manager placed it and the program is idle (the
    // window manager may stop it short at a screen's edge); none, with the reason in LastProblem, when
    // something lay over the title bar or the window did not move.
    // whileHeld, when given, looks at the screen with the button still held at the end of the way, once
    // the window manager has followed the pointer; it is told how far the client area moved so far.
    std::optional<QPoint> DragMainWindowByTitle(const QPoint& by,
                                                const std::function<void(const QPoint&)>& whileHeld = {});
    // Resizes the main window by dragging a corner of the window manager's frame with the pointer, as a
    // user does: the button pressed on the frame's outermost pixel at that corner, the pointer moved by
    // `by` in steps and the button released there. The main window's client area on the screen once the
    // program is idle again; none, with the reason in LastProblem, when something lay over the corner or
    // the window kept its size. whileHeld, when given, looks at the screen with the button still held at
    // the end of the way, once the window manager has followed the pointer and the program is idle; it is
    // told where the client area lies then.
    std::optional<QRect> ResizeMainWindowByCorner(Qt::Corner corner, const QPoint& by,
                                                  const std::function<void(const QRect&)>& whileHeld = {});

    // The main window's client area once the program is idle and two grabs a moment apart agree.
    QImage Grab();
    // The main window's picture equals its picture after a forced repaint (a resize by one pixel and
    // back); the reason when it does not.
    QString CheckCurrentPicture(const QString& shotName);
    // Saves an image into build/screenshots/.
    static bool SaveShot(const QImage& image, const QString& name);

    // A message box with this title: waits for it and answers it with a key (Return: its default
    // button; "alt+y": Yes). False when none came.
    bool AnswerBox(const QString& title, int ms, const QString& answer = "Return");
    // Another window of the program by its title, once the program is idle and two grabs a moment apart
    // agree; a null image when it did not come.
    QImage GrabWindowNamed(const QString& title, int ms);
    // True when no box (a top-level window other than the main one and the signs) is on screen once the
    // program is idle (or, when it stays busy, at the end of that wait).
    bool NoBoxShown();
    // What a line edit of the program shows on the screen, read from the screen's picture where the
    // reference's same edit lies in a window of the program (the main window when title is empty): the
    // text, of the alphabet's characters, that the reference's edit paints as the screen shows it once
    // given that text, a text cursor aside (a selected text is not read). The edit is left-aligned and the
    // reference's window has the program's window's size. Read once the program is idle and again until two
    // reads a moment apart agree; none when the screen shows no such text within the time (the window gone,
    // the edit covered, other characters).
    std::optional<QString> ShownEditText(QLineEdit* reference, const QString& title = {},
                                         const QString& alphabet = "0123456789.-", int ms = 10000);
    // The program's signs the screen shows now within the program's windows, with the screen's picture
    // at each; none when none is seen (a sign covered by another window is not seen).
    QList<ShownSign> ShownSigns();
    // The X id of a shown window of the program with exactly this title, asked of the X server by this
    // process itself: quick enough to catch a window that is up for a moment, where a helper program
    // started per look may come too late on a loaded machine. Empty when none is shown now.
    QString ShownWindowNamed(const QString& title);
    // The windows the window manager puts on screen from now on are noted, however briefly they stay.
    void WatchShownWindows();
    // The titles of the windows put on screen since WatchShownWindows, once the program is idle; the
    // watch goes on.
    QStringList WindowsShownSinceWatch();
    // The size of another window of the program by its title; an empty size when none is on screen.
    QSize WindowSizeNamed(const QString& title);
    // Where another window of the program by its title lies on the screen (its client area, without the
    // window manager's frame); an empty rectangle when none is on screen.
    QRect WindowRectNamed(const QString& title);
    // A file dialog with this title: waits for it, types the path into its file-name field and presses
    // Return. False when none came.
    bool AnswerFileDialog(const QString& title, int ms, const QString& path);
    // A key pressed in another window of the program found by its title (waited for), and held down:
    // KeyUp lets it come up later wherever the focus is then, as a user's hand holds a key and lets go.
    // False when no such window came.
    bool KeyDownInWindowNamed(const QString& title, int ms, const QString& key);
    bool KeyUp(const QString& key);

    // The main window's state as the window manager holds it now: maximised both ways, or full screen.
    bool MainWindowMaximised();
    bool MainWindowFullScreen();
    // The main window's client area as the X server has it now, and its frame on the screen (the client
    // area where the window manager gives it no frame).
    QSize MainWindowSize();
    QRect MainWindowFrame();
    // The screen's area for windows, as the window manager gives it.
    QRect WorkArea();
    // A double click on the middle of the main window's title bar, as a user maximises a window or
    // restores a maximised one; waits until the window manager holds the window in the other state and
    // the program is idle. False, with the reason in LastProblem, when something lay over the title bar
    // or the state did not change.
    bool DoubleClickTitle();
    // The main window put into full screen or taken out of it as a desktop's full-screen key does (a
    // request to the window manager); waits as DoubleClickTitle does.
    bool SetMainWindowFullScreen(bool on);

private:
    bool CopyHome();
    bool FindWindow();
    // The first visible window with exactly this title, waited for; empty when none came.
    QString WaitWindowNamed(const QString& title, int ms);
    // Waits until the program is idle and a window of it takes a click at a point of its client area.
    QString WaitReachable(const QString& window, const QPoint& offset, int ms);
    // Moves the pointer over a point of a window of the program once it takes a click there, waits until
    // the program served the move and still takes it, then sends the press (xdotool's words) and moves
    // the pointer away; false (with the reason noted, naming the step) when it could not.
    bool PointAndPress(const QString& window, const QPoint& offset, const QStringList& press,
                       const QString& what);
    // Waits for the program to be idle before a key or picture; false (with the reason noted) when not.
    bool Settle();
    // After the mouse, keys or the window manager sent the program something: the next wait for idle
    // first waits until the program has read it (see WaitIdle).
    void NoteInput();
    // Runs xdotool with mouse or key input, then NoteInput; false when xdotool failed.
    bool Input(const QStringList& xdotool);
    QImage GrabSettled(const QString& window);

    QString adapter_;
    QTemporaryDir home_;
    QTemporaryDir runtime_;
    bool homeCopied_ = false;
    std::unique_ptr<LogListener> log_;
    QProcess program_;
    QString windowId_;
    QRect rect_;
    QString problem_;
    bool jobRuns_ = false;
    uint32_t lastPing_ = 0; // the ping sent after the last input (see NoteInput), 0 when none is awaited
    QHash<QString, QString> extraEnv_;
};

// How many colours every second pixel of every second row holds: a window never painted is one flat colour.
int ColourCount(const QImage& image);

// Share of the pixels in which two images of one size differ (1 when the sizes differ).
double DifferingShare(const QImage& a, const QImage& b);

// The size of the program's message box for a text, built here as the program builds it and with the
// same fonts: a box of another text has another size.
QSize MessageBoxSize(QMessageBox::Icon icon, const QString& title, const QString& text,
                     QMessageBox::StandardButtons buttons);

// In a test function: the window shows its current state (see CheckCurrentPicture).
#define CHECK_CURRENT(session, shot)                                                                         \
    do {                                                                                                     \
        const QString stale = (session).CheckCurrentPicture(shot);                                           \
        QVERIFY2(stale.isEmpty(), qPrintable(QString(shot) + ": " + stale));                                 \
    } while (false)

// The program (every thread of it) and the session's X server held to one CPU, as on a busy or one-core PC,
// or given back every CPU this test may use; the reason when that failed. The X server is the test
// program's, shared by its test functions: a function that holds it gives it back.
QString HoldToOneCpu(const RealSession& session, bool hold);

// The main window's page, wider than the window at a display scale, scrolled to its right end by clicks
// into the trough of its bottom scroll bar until the picture stops changing; how far it moved, in the
// design's logical pixels (0 when the page fits).
int ScrollPageToRightEnd(RealSession& session, double scale);

// The session beside its reference window, the clicks placed by it.
#include "real_session_beside_gui.h"
