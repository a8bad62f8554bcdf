#include "session_window_gui.h"

#include "app/main_window_form.h"
#include "emulated_session.h"
#include "real_session_gui.h"
#include "real_session_x_gui.h"

#include <QFile>
#include <QImage>
#include <QPalette>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace {
// Qt's own parts of a control (viewports, scroll bars, a combo's line) carry names of this prefix.
bool OwnControl(const QWidget* widget) {
    return !widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_");
}

// The named controls directly under a parent, looking through unnamed containers.
QList<QWidget*> NamedChildren(QWidget* parent) {
    QList<QWidget*> found;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        if (OwnControl(child))
            found << child;
        else if (child->objectName().isEmpty())
            found << NamedChildren(child);
    }
    return found;
}

void Collect(QWidget* sheet, QWidget* parent, QList<ControlPlace>& places) {
    for (QWidget* child : NamedChildren(parent)) {
        places << ControlPlace{child->objectName(), QRect(child->mapTo(sheet, QPoint(0, 0)), child->size()),
                               child->isVisibleTo(sheet)};
        Collect(sheet, child, places);
    }
}
} // namespace

QString StartScaled(RealSession& session, double scale) {
    // The program takes the variable from the environment the session starts it with; this process
    // read its own when its application object was made.
    const QByteArray was = qgetenv("QT_SCALE_FACTOR");
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    const QString failed = session.Start();
    if (was.isEmpty())
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", was);
    return failed;
}

QPoint ScaledPoint(const QPoint& point, double scale) {
    return QPoint(int(std::lround(point.x() * scale)), int(std::lround(point.y() * scale)));
}

bool ClickScaled(RealSession& session, QWidget* reference, const QString& name, double scale) {
    const std::optional<QPoint> at = ControlCentre(reference, name);
    if (!at)
        return false;
    // A button the program still shows greyed (its pages enabled only once the adapter's discovery
    // ended) would drop the click.
    if (reference->findChild<QPushButton*>(name)) {
        if (const QString dead = WaitButtonLive(session, reference, name, scale, 30000); !dead.isEmpty()) {
            qWarning().noquote() << QString("real session: clicking %1: %2").arg(name, dead);
            return false;
        }
    }
    return session.ClickAt(ScaledPoint(*at, scale));
}

bool ClickTabScaled(RealSession& session, TiStart* reference, int sheet, double scale) {
    if (!session.ClickAt(ScaledPoint(SheetTabCentre(reference, sheet), scale)))
        return false;
    const QString untaken = WaitPageTaken(session, reference, sheet, scale);
    if (!untaken.isEmpty())
        qWarning().noquote()
            << QString("real session: clicking the tab of page %1: %2").arg(sheet).arg(untaken);
    return untaken.isEmpty();
}

bool PictureChanges(RealSession& session, const QImage& before, double share, int ms) {
    return QTest::qWaitFor([&] { return DifferingShare(before, session.Grab()) > share; }, ScaledTimeout(ms));
}

QList<ControlPlace> PageLayout(QWidget* sheet) {
    QList<ControlPlace> places;
    Collect(sheet, sheet, places);
    std::sort(places.begin(), places.end(),
              [](const ControlPlace& a, const ControlPlace& b) { return a.name < b.name; });
    return places;
}

QStringList LayoutDifferences(const QList<ControlPlace>& expected, const QList<ControlPlace>& actual) {
    const auto describe = [](const ControlPlace& p) {
        return QString("%1 %2,%3 %4x%5")
            .arg(p.shown ? "shown" : "hidden")
            .arg(p.rect.x())
            .arg(p.rect.y())
            .arg(p.rect.width())
            .arg(p.rect.height());
    };
    QStringList lines;
    for (const ControlPlace& want : expected) {
        const auto got = std::find_if(actual.begin(), actual.end(),
                                      [&want](const ControlPlace& p) { return p.name == want.name; });
        if (got == actual.end())
            lines << want.name + ": missing";
        // A hidden control's place is nobody's concern.
        else if (want.shown != got->shown || (want.shown && want.rect != got->rect))
            lines << QString("%1: %2 -> %3").arg(want.name, describe(want), describe(*got));
    }
    return lines;
}

QStringList Overlaps(QWidget* sheet, const QStringList& designed) {
    QStringList lines;
    const auto check = [&](QWidget* parent, auto&& self) -> void {
        QList<QWidget*> shown;
        for (QWidget* child : NamedChildren(parent)) {
            if (child->isVisibleTo(sheet))
                shown << child;
        }
        const QRect inside(QPoint(0, 0), parent->size());
        for (int i = 0; i < shown.size(); ++i) {
            const QRect a(shown[i]->mapTo(parent, QPoint(0, 0)), shown[i]->size());
            if (parent != sheet && !inside.contains(a) &&
                !designed.contains(shown[i]->objectName() + "|" + parent->objectName()))
                lines << QString("%1 reaches out of %2").arg(shown[i]->objectName(), parent->objectName());
            for (int j = i + 1; j < shown.size(); ++j) {
                const QRect b(shown[j]->mapTo(parent, QPoint(0, 0)), shown[j]->size());
                const QString one = shown[i]->objectName();
                const QString two = shown[j]->objectName();
                if (!a.intersects(b) || designed.contains(one + "|" + two) ||
                    designed.contains(two + "|" + one))
                    continue;
                lines << QString("%1 overlaps %2").arg(one, two);
            }
            self(shown[i], self);
        }
    };
    check(sheet, check);
    return lines;
}

namespace {
// The process id a shown window titled as the program's main window carries, asked of the X server on
// the harness's own connection; none while no such window is shown.
std::optional<qint64> ShownMainWindowPid() {
    using namespace real_session_x;
    XLink& x = TheDesktop().x;
    if (!x.connection)
        return std::nullopt;
    const xcb_atom_t pidAtom = x.Atom("_NET_WM_PID");
    // The clients lie inside the window manager's frames, a level or two below the root.
    const std::function<std::optional<qint64>(xcb_window_t, int)> visit =
        [&](xcb_window_t parent, int depth) -> std::optional<qint64> {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(x.connection, xcb_query_tree(x.connection, parent), nullptr);
        if (!tree)
            return std::nullopt;
        std::optional<qint64> found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            if (!Viewable(children[i]))
                continue;
            const QByteArray owner = Property(children[i], pidAtom, XCB_ATOM_CARDINAL);
            if (owner.size() == 4 && WindowTitle(children[i]).startsWith(kTitlePrefix))
                found = qint64(*reinterpret_cast<const uint32_t*>(owner.constData()));
            else if (depth < 3)
                found = visit(children[i], depth + 1);
        }
        free(tree);
        return found;
    };
    const std::optional<qint64> pid = visit(x.root, 0);
    return pid && *pid > 0 ? pid : std::nullopt;
}
} // namespace

std::optional<qint64> ProgramPid() {
    // Right after a start the window may not be up yet, and on a loaded machine a helper program may
    // come too late: the harness asks the X server itself until the window shows.
    std::optional<qint64> pid;
    if (!QTest::qWaitFor([&pid] { return (pid = ShownMainWindowPid()).has_value(); }, ScaledTimeout(30000)))
        qWarning().noquote() << QString("real session: finding the program's process id: no window titled "
                                        "\"%1...\" with a process id was shown within %2 ms")
                                    .arg(real_session_x::kTitlePrefix)
                                    .arg(ScaledTimeout(30000));
    return pid;
}

bool ProcessEnded(qint64 pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The state follows the command name in parentheses: "pid (name) S ...".
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) == "Z";
}

namespace {
// How much of the window's bare background lies right of and below the pages in the program's picture:
// the rightmost column and lowest row that something crosses (a frame, a control, a scroll bar) on at
// least half of the lines across the page area, measured from the window's right and bottom edges.
QSize BareBesidePages(const QImage& shot, QRgb bare, double scale) {
    const int top = int(130 * scale);
    const int left = int(20 * scale);
    const auto crossed = [&](int at, bool column) {
        int marked = 0;
        int lines = 0;
        const int from = column ? top : left;
        const int to = column ? shot.height() - 1 : shot.width() - 1;
        for (int line = from; line <= to; line += 2, ++lines)
            marked += (column ? shot.pixel(at, line) : shot.pixel(line, at)) != bare ? 1 : 0;
        return lines > 0 && marked * 2 >= lines;
    };
    int column = shot.width() - 1;
    while (column > left && !crossed(column, true))
        --column;
    int row = shot.height() - 1;
    while (row > top && !crossed(row, false))
        --row;
    return {shot.width() - 1 - column, shot.height() - 1 - row};
}
} // namespace

QString PagesFillTheWindow(RealSession& session, QWidget* reference, double scale, const QString& shotName) {
    const QImage shot = session.Grab();
    if (!RealSession::SaveShot(shot, shotName))
        return "the picture was not saved";
    const QSize bare = BareBesidePages(shot, reference->palette().color(QPalette::Window).rgb(), scale);
    if (bare.width() > 40 * scale || bare.height() > 15 * scale)
        return QString("in a window of %1 x %2 the pages leave %3 pixels bare at the right and %4 below")
            .arg(shot.width())
            .arg(shot.height())
            .arg(bare.width())
            .arg(bare.height());
    return {};
}
