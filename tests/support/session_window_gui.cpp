#include "session_window_gui.h"

#include "app/main_window_form.h"
#include "emulated_session.h"
#include "real_session_gui.h"

#include <QFile>
#include <QImage>
#include <QPalette>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>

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
    return at && session.ClickAt(ScaledPoint(*at, scale));
}

bool ClickTabScaled(RealSession& session, TiStart* reference, int sheet, double scale) {
    return session.ClickAt(ScaledPoint(SheetTabCentre(reference, sheet), scale));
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

std::optional<qint64> ProgramPid() {
    const std::optional<QString> ids =
        RunHelperProgram("xdotool", {"search", "--onlyvisible", "--name", "^Kestrum Test Program"});
    if (!ids || ids->trimmed().isEmpty())
        return std::nullopt;
    const std::optional<QString> pid =
        RunHelperProgram("xdotool", {"getwindowpid", ids->trimmed().split('\n').first().trimmed()});
    bool ok = false;
    const qint64 value = pid ? pid->trimmed().toLongLong(&ok) : 0;
    return ok && value > 0 ? std::optional<qint64>(value) : std::nullopt;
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
