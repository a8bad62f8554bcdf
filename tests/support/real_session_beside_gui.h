#pragma once

// Part of real_session_gui.h, which includes it: include that one.
#include "real_session_gui.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;
class TiStart;

// The program in a real session beside its reference window: the program's own main window built in the
// test, kept off screen, brought by the test to the state of the program's window and used to place the
// clicks; and what the test reads beside the program (the emulated adapter's record).

// The reference window (the program's own main window built in the test by a GuiSession) kept off
// screen: shown, never mapped, so its controls have places to measure.
TiStart* HiddenReferenceWindow();
// Starts the session's program and gives the reference the size of the program's window; the reason
// when it failed.
QString StartBeside(RealSession& session, TiStart* reference);
// Read IC Info clicked in the program, waited for to its end with no box left, then run in the reference,
// which takes the program's window size and so shows the same pages; the reason when it failed.
QString ReadIcInfoBeside(RealSession& session, TiStart* reference);

// How a real-session test opens: the program started on its adapter beside the reference window, both
// on homes prepared alike.
struct SessionOpening {
    struct IniKey {
        QString section;
        QString key;
        QString value;
    };
    struct HomeFile {
        QString name;
        QByteArray bytes;
    };
    bool lite = false;      // the Lite adapter in the program, the Lite persona in the reference
    bool readIcInfo = true; // Read IC Info in both before the test goes on (ReadIcInfoBeside)
    // The program's display scale; at another scale the program only starts (StartScaled), and the test
    // sizes the reference and reads.
    double scale = 1.0;
    QList<IniKey> ini = {};         // set in both homes before the start
    QList<HomeFile> files = {};     // written into both homes before the start
    QList<IniKey> environment = {}; // the program's own environment (key and value; section unused)
};

// The program started in a real session beside its reference window (see StartBeside), its home and the
// reference's prepared by the opening. The reference goes after the session: a failed test's picture is
// taken while the screen still shows the moment.
class SessionBeside {
public:
    explicit SessionBeside(const SessionOpening& opening);
    SessionBeside(const SessionBeside&) = delete;
    SessionBeside& operator=(const SessionBeside&) = delete;

    // Why the opening failed; empty when the program's window is on screen (and read, when asked).
    const QString& Failed() const { return failed_; }
    RealSession& Session() { return session_; }
    TiStart* Reference() const { return reference_; }

private:
    QString Open(const SessionOpening& opening);

    GuiSession referenceSession_;
    RealSession session_;
    TiStart* reference_ = nullptr;
    QString failed_;
};

// In a test function: skips (or, in CI, has failed already) without a desktop, opens the session beside
// its reference as the options ask, and names the two. OPEN_SESSION_BESIDE(session, ref, {.lite = true}).
#define OPEN_SESSION_BESIDE(session, ref, ...)                                                               \
    if (!DesktopMissing().isEmpty())                                                                         \
        QSKIP(qPrintable(DesktopMissing()));                                                                 \
    SessionBeside session##Opened(SessionOpening __VA_ARGS__);                                               \
    QVERIFY2(session##Opened.Failed().isEmpty(), qPrintable(session##Opened.Failed()));                      \
    RealSession& session = session##Opened.Session();                                                        \
    TiStart* ref = session##Opened.Reference()

// The centre of a named control of the reference window, in its window's client coordinates: the
// reference is the program's own main window built in the test, on the same X server with the same
// fonts and size, brought by the test to the state of the program's window.
std::optional<QPoint> ControlCentre(QWidget* reference, const QString& name);

// Why a named control of the reference window cannot take a click (missing, hidden or disabled); empty
// when it can. The reference stands for the program's window in the state the test brought it to.
QString ControlUnclickable(QWidget* reference, const QString& name);

// The centre of a page's tab in the reference window.
QPoint SheetTabCentre(TiStart* reference, int sheet);

// Where a radio button takes a click: on its round mark. Its caption is shorter than the control, and a
// click on the control's centre past the caption leaves the radio as it was.
std::optional<QPoint> RadioMark(QWidget* reference, const QString& name);

// In a test function: a click on the named control, placed by the reference window.
#define CLICK(session, reference, name)                                                                      \
    do {                                                                                                     \
        const QString unclickable = ControlUnclickable(reference, name);                                     \
        QVERIFY2(unclickable.isEmpty(), qPrintable(QString(name) + ": " + unclickable));                     \
        const std::optional<QPoint> at = ControlCentre(reference, name);                                     \
        QVERIFY2(at, name);                                                                                  \
        QVERIFY2((session).ClickAt(*at), qPrintable(QString(name) + ": " + (session).LastProblem()));        \
    } while (false)

// Waits until the program's window shows the named radio of the reference chosen (its round mark drawn
// on, as the reference's style draws it, at the display scale); the reason when it does not within the
// time. A click on a radio that did not take leaves it drawn off.
QString WaitChosen(RealSession& session, QWidget* reference, const QString& name, double scale = 1.0,
                   int ms = 10000);

// Waits until the program's window shows the named radio of the reference live (its round mark drawn as
// an enabled one, chosen or not); the reason when it does not within the time. A click on a disabled
// radio is lost.
QString WaitRadioLive(RealSession& session, QWidget* reference, const QString& name, double scale = 1.0,
                      int ms = 10000);

// Waits until the program's window shows the named push button of the reference live (drawn enabled by
// its style), as a user waits for a greyed button; the reason when it does not within the time.
QString WaitButtonLive(RealSession& session, QWidget* reference, const QString& name, double scale = 1.0,
                       int ms = 10000);

// Waits until the program's window shows a page's tab taken (drawn as the current tab, as the
// reference's style draws it, at the display scale); the reason when it does not within the time.
QString WaitPageTaken(RealSession& session, TiStart* reference, int sheet, double scale = 1.0,
                      int ms = 10000);

// A page chosen by its tab as the user does: the tab clicked in the program, waited for until the
// program shows it taken, and then the same page shown in the reference; the reason when it failed.
QString ShowPageBeside(RealSession& session, TiStart* reference, int sheet, double scale = 1.0);

// In a test function: a click on the named radio's round mark, placed by the reference window, once the
// program shows the radio live, waited for until the program shows it chosen.
#define CHOOSE(session, reference, name)                                                                     \
    do {                                                                                                     \
        const QString unclickable = ControlUnclickable(reference, name);                                     \
        QVERIFY2(unclickable.isEmpty(), qPrintable(QString(name) + ": " + unclickable));                     \
        const QString dead = WaitRadioLive(session, reference, name);                                        \
        QVERIFY2(dead.isEmpty(), qPrintable(QString("choosing ") + name + ": " + dead));                     \
        const std::optional<QPoint> at = RadioMark(reference, name);                                         \
        QVERIFY2(at, name);                                                                                  \
        QVERIFY2((session).ClickAt(*at), qPrintable(QString(name) + ": " + (session).LastProblem()));        \
        const QString unchosen = WaitChosen(session, reference, name);                                       \
        QVERIFY2(unchosen.isEmpty(), qPrintable(QString("choosing ") + name + ": " + unchosen));             \
    } while (false)

// In a test function: a page chosen by its tab (see ShowPageBeside).
#define SHOW_PAGE(session, reference, sheet)                                                                 \
    do {                                                                                                     \
        const QString unshown = ShowPageBeside(session, reference, sheet);                                   \
        QVERIFY2(unshown.isEmpty(), qPrintable(QString("showing page %1: ").arg(sheet) + unshown));          \
    } while (false)

// The 10-bit duty codes written to the chip's input-duty register, in the order the emulated adapter
// recorded them in the file that KESTRUM_EMULATOR_RECORD named; {-1} when a write could not be read.
QList<int> InputDutyCodes(const QString& recordPath);
// The lines of a KESTRUM_EMULATOR_RECORD file, one command each; and the duty codes among such lines.
QStringList RecordedCommandLines(const QString& recordPath);
QList<int> InputDutyCodesOf(const QStringList& commands);

// The Motion Control page shown and the Speed Monitor opened by the user's clicks, at scale 1; where a
// control of the monitor lies in its window, placed by the reference's own monitor (shown, never mapped).
// The reason when that failed.
QString OpenMonitorBeside(RealSession& session, TiStart* reference, const QString& control, QPoint& at);
