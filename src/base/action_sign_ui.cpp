#include "base/action_sign_ui.h"

#include "base/program_log.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace {
// Long enough to read a short sentence; the user's next key or click takes it away sooner.
constexpr int kSignMs = 4000;
// The longest line of a sign, in average characters: a failure's words wrap to lines about this long.
constexpr int kSignLineChars = 64;

// Not a tool tip: a tool tip goes at any change of focus or window activation, at the pointer leaving a
// window and at a key's release, which the action's own last steps cause (the compare parks the focus on
// its box, the window is active again after the page menu or a file dialog closed, the "In Process" popup
// goes), so the sign was gone within milliseconds. Nor a window of its own: the window system stacked it
// over other programs' windows, left it behind while its window was dragged and knew nothing of its
// window's layout. A part of its window, it moves, hides and stacks with it and is drawn by it.
class ActionSign : public QLabel {
public:
    ActionSign(QWidget* anchor, const QString& text)
        : QLabel(text, anchor->window()), window_(anchor->window()), anchor_(anchor) {
        setObjectName("action_sign");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // The tool-tip look whatever the state of its window: a window behind another program's or
        // disabled while an operation runs would otherwise grey it.
        QPalette look = QToolTip::palette();
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto r = QPalette::ColorRole(role);
            look.setBrush(QPalette::Inactive, r, look.brush(QPalette::Active, r));
            look.setBrush(QPalette::Disabled, r, look.brush(QPalette::Active, r));
        }
        setPalette(look);
        setFont(QToolTip::font());
        setForegroundRole(QPalette::ToolTipText);
        setBackgroundRole(QPalette::ToolTipBase);
        setAutoFillBackground(true);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setMargin(2);
        expiry_.setSingleShot(true);
        connect(&expiry_, &QTimer::timeout, this, &ActionSign::TakeDown);
        // A control gone leaves the sign nothing to stand beside.
        connect(anchor, &QObject::destroyed, this, &ActionSign::TakeDown);
        // Its window's size and the places of its control and of every widget around the control: a
        // window resized from any edge, or a page laid out anew, moves the control within the window.
        window_->installEventFilter(this);
        for (QWidget* w = anchor; w && w != window_; w = w->parentWidget()) {
            w->installEventFilter(this);
            around_ << w;
        }
    }

    ~ActionSign() override {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }

    void ShowBelow(SignLasts lasts) {
        Place();
        show();
        raise();
        if (lasts == SignLasts::FewSeconds)
            expiry_.start(kSignMs);
        // The key or click that ran the action may still be on its way to a parent: the watch for the
        // next one begins once it is delivered.
        QTimer::singleShot(0, this, [this] {
            if (QCoreApplication* app = QCoreApplication::instance(); app && isVisible())
                app->installEventFilter(this);
        });
    }

    // Below its control, inside its window; above the control where the window's room ends below. A
    // text wider than a line one reads at a glance, or than the window, is wrapped to that width.
    void Place() {
        if (!anchor_ || !window_)
            return;
        const QRect room = window_->rect();
        setWordWrap(false);
        QSize size = sizeHint();
        const int widest = std::min(room.width(), fontMetrics().averageCharWidth() * kSignLineChars);
        if (size.width() > widest) {
            setWordWrap(true);
            size = QSize(widest, heightForWidth(widest));
        }
        const QPoint below = anchor_->mapTo(window_.data(), QPoint(0, anchor_->height()));
        QRect place(below, size);
        place.moveRight(std::min(place.right(), room.right()));
        place.moveLeft(std::max(place.left(), room.left()));
        if (place.bottom() > room.bottom())
            place.moveBottom(below.y() - anchor_->height() - 1);
        place.moveTop(std::max(place.top(), room.top()));
        setGeometry(place);
    }

    void TakeDown() {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
        expiry_.stop();
        // A part of its window, hidden, leaves its area marked for painting even while the window holds
        // its updates back (a page laid out anew): the window shows what lies there once they come back.
        hide();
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
        case QEvent::Resize:
            if (watched == window_ || Around(watched))
                Place();
            break;
        case QEvent::ChildAdded:
            // A part added to the window later would lie over the sign.
            if (const QObject* child = static_cast<QChildEvent*>(event)->child();
                watched == window_ && child != this && child->isWidgetType() && isVisible())
                raise();
            break;
        case QEvent::Hide:
        case QEvent::Close:
            // Its window gone, the sign would come back with it beside nothing.
            if (watched == window_)
                TakeDown();
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool Around(const QObject* watched) const {
        return std::any_of(around_.cbegin(), around_.cend(),
                           [watched](const QPointer<QWidget>& w) { return w == watched; });
    }

    QPointer<QWidget> window_;
    QPointer<QWidget> anchor_;
    // The control and the widgets between it and the window.
    QList<QPointer<QWidget>> around_;
    QTimer expiry_;
};

QPointer<ActionSign>& Shown() {
    static QPointer<ActionSign> sign; // owned by its window, deleted when taken down
    return sign;
}
} // namespace

void ShowActionSign(QWidget* anchor, const QString& text, SignLasts lasts) {
    LogLine(text);
    TakeDownActionSign();
    if (!anchor || !anchor->isVisible())
        return;
    auto* sign = new ActionSign(anchor, text);
    Shown() = sign;
    sign->ShowBelow(lasts);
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
