#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;
class RealSession;
class TiStart;

// What the window tests of a real session share: the program started at a display scale, clicks placed
// by the reference window and scaled to the program's pixels, the layout of a page as a list of its
// named controls, and the checks made on such a layout.

// Starts the session's program with QT_SCALE_FACTOR set to the scale; the reason when it failed.
QString StartScaled(RealSession& session, double scale);

// A point of the reference window (logical pixels) in the pixels of a program shown at the scale.
QPoint ScaledPoint(const QPoint& point, double scale);
// A click on the named control of the reference, scaled; false when the reference has no such visible
// control or the click failed.
bool ClickScaled(RealSession& session, QWidget* reference, const QString& name, double scale);
// A click on a page's tab, scaled, waited for until the program shows the tab taken (a warning says why
// when it does not).
bool ClickTabScaled(RealSession& session, TiStart* reference, int sheet, double scale);

// Whether the program's window comes to differ from a picture in more than a share of its pixels within
// the time-out. A picture takes a while: the wait counts real time, not tries.
bool PictureChanges(RealSession& session, const QImage& before, double share, int ms);

// A named control of a page: where it lies in the page and whether it shows.
struct ControlPlace {
    QString name;
    QRect rect; // in the page's coordinates
    bool shown = false;
    bool operator==(const ControlPlace&) const = default;
};
// Every named control of a page, in a fixed order.
QList<ControlPlace> PageLayout(QWidget* sheet);
// The controls whose place or visibility differ between two layouts of one page, one line each.
QStringList LayoutDifferences(const QList<ControlPlace>& expected, const QList<ControlPlace>& actual);
// Pairs of shown controls of a page that overlap, one line each: controls that share a parent (group boxes
// among group boxes, the rows inside one box), and a control reaching out of its parent's area.
// Pairs named in designed ("a|b") are left out.
QStringList Overlaps(QWidget* sheet, const QStringList& designed = {});

// Whether the pages fill the program's main window as its picture shows it: no more of the window's bare
// background (the reference's) beside them than the layout's margins, 30 logical pixels right of the page
// control and 5 below it. The picture is saved as shotName; the reason when they do not.
QString PagesFillTheWindow(RealSession& session, QWidget* reference, double scale, const QString& shotName);

// The process id of the program's main window, from the window system, waited for until the window shows
// (a warning says so when it does not).
std::optional<qint64> ProgramPid();
// Whether a process has ended (gone, or a zombie not yet reaped).
bool ProcessEnded(qint64 pid);
