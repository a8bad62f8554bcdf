#include "base/action_sign_ui.h"

#include "base/program_log.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

namespace {
// Long enough to read a short sentence; the user's next key or click takes it away sooner.
constexpr int kSignMs = 4000;

// A window of its own, not a tool tip: a tool tip goes at any change of focus or window activation, at
// the pointer leaving a window and at a key's release, which the action's own last steps cause (the
// compare parks the focus on its box, the window is active again after the page menu or a file dialog
// closed, the "In Process" popup goes), so the sign was gone within milliseconds.
class ActionSign : public QLabel {
public:
    ActionSign(QWidget* anchor, const QString& text)
        : QLabel(text, anchor->window(),
                 Qt::ToolTip | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
          window_(anchor->window()), anchor_(anchor) {
        setObjectName("action_sign");
        // The title carries the text to the window system and its readers, as the label shows it.
        setWindowTitle(text);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // A window kept off the screen keeps its sign off the screen too, or the sign stands alone there.
        if (window_ && window_->testAttribute(Qt::WA_DontShowOnScreen))
            setAttribute(Qt::WA_DontShowOnScreen);
        setPalette(QToolTip::palette());
        setFont(QToolTip::font());
        setForegroundRole(QPalette::ToolTipText);
        setBackgroundRole(QPalette::ToolTipBase);
        setAutoFillBackground(true);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setMargin(2);
        expiry_.setSingleShot(true);
        connect(&expiry_, &QTimer::timeout, this, &ActionSign::TakeDown);
    }

    void ShowBelow() {
        adjustSize();
        Place();
        show();
        raise();
        expiry_.start(kSignMs);
        // The key or click that ran the action may still be on its way to a parent: the watch for the
        // next one begins once it is delivered.
        QTimer::singleShot(0, this, [this] {
            if (QCoreApplication* app = QCoreApplication::instance(); app && isVisible())
                app->installEventFilter(this);
        });
    }

    // Below its control, inside the screen's free room; above it where the room ends below.
    void Place() {
        QRect place(anchor_->mapToGlobal(QPoint(0, anchor_->height())), size());
        if (const QScreen* screen = anchor_->screen()) {
            const QRect room = screen->availableGeometry();
            place.moveRight(std::min(place.right(), room.right()));
            place.moveLeft(std::max(place.left(), room.left()));
            if (place.bottom() > room.bottom())
                place.moveBottom(anchor_->mapToGlobal(QPoint(0, 0)).y() - 1);
        }
        move(place.topLeft());
    }

    void TakeDown() {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
        expiry_.stop();
        const QRect covered = geometry();
        hide();
        // The window may hold its updates back (a page laid out anew) when the sign goes: the part it
        // covered is marked for painting, or it keeps the sign's picture once updates come back.
        if (window_ && isWindow())
            window_->update(QRect(window_->mapFromGlobal(covered.topLeft()), covered.size()));
        deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // A modifier alone is no action yet.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (event->spontaneous() && (key < Qt::Key_Shift || key > Qt::Key_ScrollLock))
                TakeDown();
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::Wheel:
            if (event->spontaneous())
                TakeDown();
            break;
        case QEvent::Move:
            // A window of its own, the sign would stay where it was put when its window is dragged by its
            // title bar, over whatever comes there: it goes along, beside its control again. A control
            // gone in the meantime leaves it nothing to stand beside.
            if (watched == window_) {
                if (anchor_)
                    Place();
                else
                    TakeDown();
            }
            break;
        case QEvent::Hide:
        case QEvent::Close:
            // Its window gone, the sign would stand beside nothing.
            if (watched == window_)
                TakeDown();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> anchor_;
    QTimer expiry_;
};

QPointer<ActionSign>& Shown() {
    static QPointer<ActionSign> sign; // owned by its window, deleted when taken down
    return sign;
}
} // namespace

void ShowActionSign(QWidget* anchor, const QString& text) {
    LogLine(text);
    TakeDownActionSign();
    if (!anchor || !anchor->isVisible())
        return;
    auto* sign = new ActionSign(anchor, text);
    Shown() = sign;
    sign->ShowBelow();
}

QString ShownActionSign() {
    const QPointer<ActionSign>& sign = Shown();
    return sign && sign->isVisible() ? sign->text() : QString();
}

void TakeDownActionSign() {
    if (QPointer<ActionSign>& sign = Shown())
        sign->TakeDown();
    Shown() = nullptr;
}
