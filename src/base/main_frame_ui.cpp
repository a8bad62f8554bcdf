#include "base/main_frame_ui.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cstddef>

namespace {
constexpr int kDesignWidth = 1280;
constexpr int kDesignHeight = 738;
// The window manager's frame before the window has one to measure: a title bar and thin borders.
constexpr QSize kFrameAllowance(8, 32);

QSize FrameExtra(const QWidget* window) {
    const QSize measured = window->frameGeometry().size() - window->geometry().size();
    return measured.isEmpty() ? kFrameAllowance : measured.expandedTo(kFrameAllowance);
}

// A control whose value the mouse wheel steps: a scroll bar's wheel scrolls, so it is not one of them.
bool WheelStepsValue(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QSlider*>(object);
}

// Set while the user's own click, Tab key or shortcut put the focus on a control. The focus the program
// moves there itself (a group box hands it to its first control when a page opens or a write ends) does
// not count: that control lies under the wheel as the others do.
constexpr char kUserFocus[] = "focusPutByUser";

bool UserFocusReason(Qt::FocusReason reason) {
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
           reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

class UnfocusedChoiceWheel : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Polish && type != QEvent::Wheel && type != QEvent::FocusIn &&
             type != QEvent::FocusOut) ||
            !WheelStepsValue(watched))
            return false;
        auto* control = static_cast<QWidget*>(watched);
        switch (type) {
        case QEvent::Polish:
            // The wheel alone hands it no focus.
            if (control->focusPolicy() == Qt::WheelFocus)
                control->setFocusPolicy(Qt::StrongFocus);
            break;
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (UserFocusReason(reason))
                control->setProperty(kUserFocus, true);
            else if (reason == Qt::OtherFocusReason)
                control->setProperty(kUserFocus, false);
            break;
        }
        case QEvent::FocusOut: {
            // Its own list popping up, or another window activated for a while, leaves the focus where it
            // was.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                control->setProperty(kUserFocus, false);
            break;
        }
        default:
            if (!control->hasFocus() || !control->property(kUserFocus).toBool()) {
                // Ignored, the wheel goes on to the parents: the scroll area around the page takes it.
                event->ignore();
                return true;
            }
            break;
        }
        return false;
    }
};

QSize AvailableSize(const QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : DesignWindowSize() + kFrameAllowance;
}
} // namespace

void PassWheelOverUnfocusedChoices() {
    static QPointer<QObject> filter;
    if (filter || !qApp)
        return;
    filter = new UnfocusedChoiceWheel(qApp);
    qApp->installEventFilter(filter);
}

void ParkFocusOn(QWidget* box) {
    if (!box)
        return;
    if (box->focusPolicy() == Qt::NoFocus)
        box->setFocusPolicy(Qt::ClickFocus);
    box->setFocus();
}

QWidget* MainFrame::Sheet(int index) const {
    if (index < 0 || index >= kSheetCount)
        return nullptr;
    return sheets[static_cast<std::size_t>(index)];
}

QSize MainFrame::PageArea() const {
    if (canvas)
        return canvas->size();
    return window ? window->size() : QSize();
}

MainFrame& Frame() {
    static MainFrame frame;
    return frame;
}

QSize DesignWindowSize() {
    return {kDesignWidth, kDesignHeight};
}

bool DesignSizeFits(const QWidget* window) {
    const QSize needed = DesignWindowSize() + FrameExtra(window);
    const QSize available = AvailableSize(window);
    return needed.width() <= available.width() && needed.height() <= available.height();
}

QSize FitToScreen(const QWidget* window, const QSize& size) {
    return size.boundedTo(AvailableSize(window) - FrameExtra(window));
}

QSize SmallestWindowSize(const QWidget* window) {
    return FitToScreen(window, DesignWindowSize());
}

void OpenAtDesignSize(QWidget* window) {
    if (!window)
        return;
    if (DesignSizeFits(window)) {
        window->resize(DesignWindowSize());
        return;
    }
    // Restored by the user, it keeps the screen's area.
    window->resize(SmallestWindowSize(window));
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void RestoreDesignSize(QWidget* window) {
    // A maximised or full-screen window stays so, whoever made it so: its pages are laid out for the area
    // it has, and the user's choice of it is not undone. Maximised again here, a window the user restored
    // on a screen smaller than the design size could never leave that state.
    if (!window || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    if (DesignSizeFits(window))
        window->resize(DesignWindowSize());
}

void CentreOnScreen(QWidget* window) {
    if (!window)
        return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize extra = FrameExtra(window);
    QRect outer(QPoint(), window->size() + extra);
    outer.moveCenter(available.center());
    outer.moveTopLeft(
        QPoint(std::max(outer.left(), available.left()), std::max(outer.top(), available.top())));
    // The client area lies inside the frame: below the title bar, right of the left border. A window not
    // framed yet takes the allowance's title bar and equal side borders.
    const QPoint measured = window->geometry().topLeft() - window->frameGeometry().topLeft();
    const QPoint inset =
        measured.isNull() ? QPoint(extra.width() / 2, extra.height() - extra.width() / 2) : measured;
    window->setGeometry(QRect(outer.topLeft() + inset, window->size()));
}

CanvasScrollArea::CanvasScrollArea(QWidget* window, const char* name) : QScrollArea(window) {
    setObjectName(name);
    // A click on a label or a bare spot of the page would give the area the focus, taking it from the
    // edit being typed in and running its exit handler. The keys the focused control leaves still reach
    // the area and scroll it.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
}

bool CanvasScrollArea::focusNextPrevChild(bool next) {
    // Qt hands focus on from a control it has just disabled or hidden; QScrollArea would then scroll
    // the next control into view, and the page would jump under the user's pointer.
    const QWidget* leaving = window()->focusWidget();
    if (leaving && (!leaving->isEnabled() || !leaving->isVisible()))
        return QWidget::focusNextPrevChild(next);
    return QScrollArea::focusNextPrevChild(next);
}

namespace {
// Room below the lowest followed control, as the page control leaves below its pages.
constexpr int kPageBottomMargin = 10;
} // namespace

PageScrollArea::PageScrollArea(QWidget* page, const char* name) : CanvasScrollArea(nullptr, name) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidget(page);
}

void PageScrollArea::Follow(QWidget* control) {
    if (!control || followed_.contains(control))
        return;
    followed_.append(control);
    control->installEventFilter(this);
    FitPage();
}

void PageScrollArea::FitPage() {
    QWidget* page = widget();
    if (!page)
        return;
    const QSize view = maximumViewportSize();
    int reach = 0;
    for (const QPointer<QWidget>& control : followed_) {
        if (control && control->isVisibleTo(page))
            reach =
                std::max(reach, control->mapTo(page, QPoint(0, control->height())).y() + kPageBottomMargin);
    }
    // The bar's room is kept whether it shows or not, so that the page's controls keep their places when
    // a read makes the page scroll or stop scrolling.
    page->resize(view.width() - BarRoom(), std::max(view.height(), reach));
}

int PageScrollArea::BarRoom() const {
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

int PageScrollArea::ViewHeight() const {
    return maximumViewportSize().height();
}

bool PageScrollArea::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched != widget() &&
        (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show || type == QEvent::Hide))
        FitPage();
    return CanvasScrollArea::eventFilter(watched, event);
}

void PageScrollArea::resizeEvent(QResizeEvent* event) {
    CanvasScrollArea::resizeEvent(event);
    FitPage();
}

PageScrollArea* PageScrollerOf(const QWidget* page) {
    // A scroll area's page lies on the area's viewport.
    const QWidget* viewport = page ? page->parentWidget() : nullptr;
    auto* scroller = viewport ? dynamic_cast<PageScrollArea*>(viewport->parentWidget()) : nullptr;
    return scroller && scroller->widget() == page ? scroller : nullptr;
}

int PageBarRoom(const QWidget* page) {
    const PageScrollArea* scroller = PageScrollerOf(page);
    return scroller ? scroller->BarRoom() : 0;
}

int PageViewHeight(const QWidget* page) {
    if (const PageScrollArea* scroller = PageScrollerOf(page))
        return scroller->ViewHeight();
    return page ? page->height() : 0;
}

void MoveChildrenToCanvas(QWidget* window, const QScrollArea* scroller, QWidget* canvas) {
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == scroller || child->isWindow())
            continue;
        const bool hidden = child->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                            child->testAttribute(Qt::WA_WState_Hidden);
        const QRect place = child->geometry();
        child->setParent(canvas);
        child->setGeometry(place);
        child->setVisible(!hidden);
    }
}

void SizeScrolledCanvas(const QWidget* window, QScrollArea* scroller, QWidget* canvas, const QSize& content) {
    scroller->setGeometry(window->rect());
    const int bar = scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller);
    // A scroll bar for one direction takes room from the other, which may then need one too.
    bool across = false;
    bool down = false;
    for (int pass = 0; pass < 2; ++pass) {
        across = window->width() - (down ? bar : 0) < content.width();
        down = window->height() - (across ? bar : 0) < content.height();
    }
    const QSize view(window->width() - (down ? bar : 0), window->height() - (across ? bar : 0));
    canvas->resize(view.expandedTo(content));
}
