#include "base/key_guard_ui.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {
class KeyPressOwner : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // Keys the program sends itself, and the window's own share of a key, go their way.
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !event->spontaneous() ||
            !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        const uint id = KeyId(*key);
        if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
            QPointer<QWidget>& owner = pressedAt_[id];
            // A press that its widget ignored passes on to the parents: the widget that took it first keeps
            // it.
            if (!owner || !widget->isAncestorOf(owner))
                owner = widget;
            return false;
        }
        const QWidget* owner = pressedAt_.value(id);
        if (owner && (owner == widget || widget->isAncestorOf(owner)))
            return false;
        // Taken here, so that it does not pass on to the parents either.
        key->accept();
        return true;
    }

private:
    // A key's press and release carry the same scan code; keys made up without one (a test's) their code.
    static uint KeyId(const QKeyEvent& key) {
        return key.nativeScanCode() != 0 ? (key.nativeScanCode() | 0x80000000u) : uint(key.key());
    }

    QHash<uint, QPointer<QWidget>> pressedAt_;
};
} // namespace

void KeepKeysWithTheirPress() {
    static QPointer<QObject> filter;
    if (filter || !qApp)
        return;
    filter = new KeyPressOwner(qApp);
    qApp->installEventFilter(filter);
}
