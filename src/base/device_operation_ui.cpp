#include "base/device_operation_ui.h"

#include "base/device_operation.h"
#include "base/main_frame_ui.h"
#include "base/trans_form.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTabWidget>
#include <QWidget>

#include <memory>
#include <vector>

namespace {
// Drops the clicks, keys and wheel turns that an operation keeping the controls enabled pumps: each
// would start a handler whose commands the transport refuses inside the operation, showing a failure for
// an action the user barely began. Releases pass, so a held button ends as the user lets it go; a box or
// popup opened inside the operation gets its input.
class KeptOperationInput : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Shortcut:
        case QEvent::Wheel:
            break;
        default:
            return false;
        }
        if (!DeviceOperationKeepsControls() || !InsideOperationEvents())
            return false;
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return false;
        return true;
    }
};

struct OperationLock {
    KeptOperationInput context;
    // The controls given back when the operation ends.
    std::vector<QPointer<QWidget>> locked;
};

std::unique_ptr<OperationLock>& Lock() {
    static std::unique_ptr<OperationLock> lock;
    return lock;
}

// Windows that only show the operation, or that it asks in, stay as they are.
bool ShowsOrAsks(QWidget* window) {
    const Qt::WindowType type = window->windowType();
    return type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop ||
           window->isModal() || window == BuiltTransPopup() || window == ProgressPopup();
}

void LockControls(OperationLock& lock) {
    lock.locked.clear();
    const auto disable = [&lock](QWidget* widget) {
        if (!widget || !widget->isEnabled())
            return;
        widget->setEnabled(false);
        lock.locked.emplace_back(widget);
    };
    disable(Frame().SheetControl);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != Frame().window && window->isVisible() && !ShowsOrAsks(window))
            disable(window);
    }
}

void UnlockControls(OperationLock& lock) {
    for (const QPointer<QWidget>& widget : lock.locked) {
        if (widget)
            widget->setEnabled(true);
    }
    lock.locked.clear();
}
} // namespace

void ConnectDeviceOperationLock() {
    std::unique_ptr<OperationLock>& lock = Lock();
    if (lock)
        return;
    lock = std::make_unique<OperationLock>();
    OperationLock* held = lock.get();
    DeviceOperationEvents& events = DeviceOperationNotifier();
    QObject::connect(&events, &DeviceOperationEvents::Started, &held->context,
                     [held] { LockControls(*held); });
    QObject::connect(&events, &DeviceOperationEvents::Ended, &held->context,
                     [held] { UnlockControls(*held); });
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(&held->context);
}

void SetEnabledOutsideOperation(QWidget* widget, bool enabled) {
    if (!widget)
        return;
    OperationLock* lock = Lock().get();
    if (!lock || !DeviceOperationRunning()) {
        widget->setEnabled(enabled);
        return;
    }
    std::erase_if(lock->locked, [widget](const QPointer<QWidget>& held) { return held == widget; });
    if (enabled)
        lock->locked.emplace_back(widget);
    else
        widget->setEnabled(false);
}

void DisconnectDeviceOperationLock() {
    std::unique_ptr<OperationLock>& lock = Lock();
    if (lock)
        UnlockControls(*lock);
    lock.reset();
}
