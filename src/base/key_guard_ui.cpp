#include "base/key_guard_ui.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <cstring>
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

// Sees a first press reach its widget, past every application filter.
class PressTaken : public QObject {
public:
    explicit PressTaken(QHash<uint, HeldKey>& keys) : keys_(keys) {}

    void Await(QWidget* widget, const QEvent* press, uint id) {
        if (watched_ && watched_ != widget)
            watched_->removeEventFilter(this);
        watched_ = widget;
        press_ = press;
        id_ = id;
        // Installed last, it sees the press first of the widget's own filters.
        widget->installEventFilter(this);
    }
    // Another key came: the press awaited, dropped before its widget, is no longer on its way.
    void Forget() { press_ = nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event == press_ && event->type() == QEvent::KeyPress) {
            keys_[id_].taken = true;
            press_ = nullptr;
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    QHash<uint, HeldKey>& keys_;
    QPointer<QWidget> watched_;
    const QEvent* press_ = nullptr;
    uint id_ = 0;
};

// The times of the key releases the X server sent, seen before Qt handles them: a release that Qt drops
// (its window blocked by a box coming up) still tells the press of its repeat from a new press.
class XReleaseTimes : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        // The X protocol's key event: its type, the key code, a sequence number, then the server time.
        struct XKeyEventHead {
            uint8_t type;
            uint8_t keycode;
            uint16_t sequence;
            uint32_t time;
        };
        XKeyEventHead head;
        std::memcpy(&head, message, sizeof head);
        constexpr uint8_t kKeyRelease = 3;
        if ((head.type & 0x7f) == kKeyRelease) {
            times_[next_] = {head.keycode, head.time};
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
        const uint id = KeyId(*key);
        // A key that its widget ignored passes on to the parents with the verdict it had.
        if (event == last_.event && type == last_.type && id == last_.id && key->timestamp() == last_.time &&
            last_.at && widget->isAncestorOf(last_.at)) {
            last_.at = widget;
            return Verdict(key, last_.swallowed);
        }
        last_ = {event, type, id, key->timestamp(), widget, false};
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
            taken_.Await(widget, event, id);
            return false;
        }
        const bool delivered = held.down && InItsWindow(held, widget);
        held.down = false;
        held.releasedAt = key->timestamp();
        return Verdict(key, !delivered);
    }

private:
    struct LastEvent {
        const QEvent* event = nullptr;
        QEvent::Type type = QEvent::None;
        uint id = 0;
        ulong time = 0;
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

    // A key's press and release carry the same scan code; keys made up without one (a test's) their code.
    static uint KeyId(const QKeyEvent& key) {
        return key.nativeScanCode() != 0 ? (key.nativeScanCode() | 0x80000000u) : uint(key.key());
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
