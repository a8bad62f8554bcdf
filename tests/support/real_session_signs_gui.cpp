#include "emulated_session.h"
#include "real_session_gui.h"
#include "real_session_x_gui.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QToolTip>

// The program's signs and boxes: the signs found in the screen's picture, the boxes and file dialogs
// answered, the windows the program put on screen.

using namespace real_session_x;

namespace {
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

bool RealSession::NoBoxShown() {
    Settle();
    // Asked of the X server on the harness's own connection: a helper program that came too late on a
    // loaded machine would find nothing and call that no box.
    for (xcb_window_t window : ShownWindowsOf(program_.processId())) {
        if (SignWindow(window))
            continue;
        const QString name = WindowTitle(window);
        if (!name.startsWith(kTitlePrefix) && !name.trimmed().isEmpty())
            return false;
    }
    return true;
}

bool RealSession::AnswerBox(const QString& title, int ms, const QString& answer) {
    const QString id = WaitWindowNamed(title, ms);
    if (id.isEmpty()) {
        problem_ = "no box \"" + title + "\" came";
        return false;
    }
    Settle();
    Run("xdotool", {"windowactivate", "--sync", id});
    if (!Input({"key", "--clearmodifiers", answer}))
        return false;
    // Answered, the box goes: a key that went elsewhere leaves it open. A box of the same title that
    // follows is another window.
    const xcb_window_t box = XId(id);
    if (!QTest::qWaitFor([box] { return !Viewable(box); }, ScaledTimeout(10000))) {
        problem_ = "the box \"" + title + "\" stayed open after " + answer;
        qWarning().noquote() << "real session:" << problem_;
        return false;
    }
    return true;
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

QSize MessageBoxSize(QMessageBox::Icon icon, const QString& title, const QString& text,
                     QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, text, buttons);
    box.setAttribute(Qt::WA_DontShowOnScreen);
    box.show();
    const QSize size = box.size();
    box.hide();
    return size;
}
