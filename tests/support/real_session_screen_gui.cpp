#include "app/main_window_form.h"
#include "emulated_session.h"
#include "real_session_gui.h"
#include "real_session_x_gui.h"
#include "session_window_gui.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QSignalBlocker>
#include <QStyle>
#include <QTest>

#include <algorithm>
#include <functional>

// What the screen shows: the program's windows grabbed once they have come to rest, a picture checked
// against a forced repaint, an edit's text read from the screen.

using namespace real_session_x;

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

QImage RealSession::GrabWindowNamed(const QString& title, int ms) {
    const QString id = WaitWindowNamed(title, ms);
    if (id.isEmpty())
        return {};
    return GrabSettled(id);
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
