#include "base/key_guard_ui.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <optional>

namespace {
// What is known of one key since its last first press.
struct HeldKey {
    // The top-level window that took the first press; null once it has gone or was hidden.
    QPointer<QWidget> window;
    // The first press reached a widget: a filter after this one (the operation lock) may drop it.
    bool taken = false;
    bool down = false;
    // The X server stamps a repeat's release and its press with one time.
    std::optional<ulong> releasedAt;
};

// A key's press and release carry the same scan code; keys made up without one (a test's) their code.
uint KeyId(const QKeyEvent& key) {
    return key.nativeScanCode() != 0 ? (key.nativeScanCode() | 0x80000000u) : uint(key.key());
}

// One key event as it is, not where it lies in memory (the platform and QTest build each on the stack,
// often at the address of the one before): its type, its key, its server time, its repeat flag and
// modifiers. The same event passing on to the parents keeps all of them; two events of one key from X
// differ in type or time (a repeat's release and press share the time, not the type).
struct KeyEventId {
    QEvent::Type type = QEvent::None;
    uint key = 0;
    ulong time = 0;
    bool autoRepeat = false;
    Qt::KeyboardModifiers modifiers;
    bool operator==(const KeyEventId&) const = default;
};

KeyEventId IdOf(const QKeyEvent& key) {
    return {key.type(), KeyId(key), key.timestamp(), key.isAutoRepeat(), key.modifiers()};
}

// Sees a first press reach its widget, past every application filter.
class PressTaken : public QObject {
public:
    explicit PressTaken(QHash<uint, HeldKey>& keys) : keys_(keys) {}

    void Await(QWidget* widget, const KeyEventId& press) {
        if (watched_ && watched_ != widget)
            watched_->removeEventFilter(this);
        watched_ = widget;
        press_ = press;
        // Installed last, it sees the press first of the widget's own filters.
        widget->installEventFilter(this);
    }
    // Another key came: the press awaited, dropped before its widget, is no longer on its way.
    void Forget() { press_.reset(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The application's filters run before the widget's: a press of the key that reaches the widget
        // before any other key passed them is the one awaited.
        if (press_ && event->type() == QEvent::KeyPress && event->spontaneous() &&
            IdOf(*static_cast<QKeyEvent*>(event)) == *press_) {
            keys_[press_->key].taken = true;
            press_.reset();
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    QHash<uint, HeldKey>& keys_;
    QPointer<QWidget> watched_;
    std::optional<KeyEventId> press_;
};

// The times of the key releases the X server sent, seen before Qt handles them: a release that Qt drops
// (its window blocked by a box coming up) still tells the press of its repeat from a new press.
class XReleaseTimes : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        // The top bit of the type marks an event another client sent.
        if ((static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_KEY_RELEASE) {
            const auto* release = static_cast<const xcb_key_release_event_t*>(message);
            times_[next_] = {release->detail, release->time};
            next_ = (next_ + 1) % times_.size();
        }
        return false;
    }

    bool Released(uint keycode, ulong time) const {
        for (const Release& release : times_)
            if (release.keycode == keycode && release.time == time)
                return true;
        return false;
    }

private:
    struct Release {
        uint keycode = 0;
        ulong time = 0;
    };
    // Enough for the releases Qt may still hold queued behind the one it hands on.
    std::array<Release, 32> times_{};
    std::size_t next_ = 0;
};

class KeyPressOwner : public QObject {
public:
    explicit KeyPressOwner(QObject* parent) : QObject(parent), taken_(keys_) {
        QCoreApplication::instance()->installNativeEventFilter(&xReleases_);
    }
    ~KeyPressOwner() override {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(&xReleases_);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            ForgetWindow(static_cast<QWidget*>(watched));
            return false;
        }
        // Keys the program sends itself, and the window's own share of a key, go their way.
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !event->spontaneous() ||
            !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        const KeyEventId eventId = IdOf(*key);
        const uint id = eventId.key;
        // A key that its widget ignored passes on to its parent, one step at a time, with the verdict it
        // had; the same key anywhere else is another event.
        if (last_.at && eventId == last_.event && widget == last_.at->parentWidget()) {
            last_.at = widget;
            return Verdict(key, last_.swallowed);
        }
        last_ = {eventId, widget, false};
        taken_.Forget();
        HeldKey& held = keys_[id];
        if (type == QEvent::KeyPress) {
            // Keys made up without a time (a test's) carry none to compare.
            const ulong time = key->timestamp();
            const bool repeat =
                key->isAutoRepeat() ||
                (time != 0 &&
                 ((!held.down && held.releasedAt == time) ||
                  (key->nativeScanCode() != 0 && xReleases_.Released(key->nativeScanCode(), time))));
            if (repeat) {
                held.down = true;
                return Verdict(key, !InItsWindow(held, widget));
            }
            held = {widget->window(), false, true, std::nullopt};
            taken_.Await(widget, eventId);
            return false;
        }
        const bool delivered = held.down && InItsWindow(held, widget);
        held.down = false;
        held.releasedAt = key->timestamp();
        return Verdict(key, !delivered);
    }

private:
    // The last key event the filter judged, the widget it reached last and its verdict.
    struct LastEvent {
        KeyEventId event;
        QPointer<QWidget> at;
        bool swallowed = false;
    };

    static bool InItsWindow(const HeldKey& held, const QWidget* widget) {
        return held.taken && held.window && widget->window() == held.window;
    }

    // Taken here, so that it does not pass on to the parents either.
    bool Verdict(QKeyEvent* key, bool swallow) {
        last_.swallowed = swallow;
        if (swallow)
            key->accept();
        return swallow;
    }

    // A window that goes takes its keys along: what still repeats of them, or comes up, reaches no other.
    void ForgetWindow(const QWidget* window) {
        for (HeldKey& held : keys_)
            if (held.window == window)
                held.window = nullptr;
    }

    QHash<uint, HeldKey> keys_;
    PressTaken taken_;
    XReleaseTimes xReleases_;
    LastEvent last_;
};
} // namespace

void KeepKeysWithTheirPress() {
    static QPointer<QObject> filter;
    if (filter || !qApp)
        return;
    filter = new KeyPressOwner(qApp);
    qApp->installEventFilter(filter);
}
