#pragma once

#include "base/device_operation.h"

#include <QtCore/qnamespace.h>

#include <concepts>
#include <cstdint>
#include <functional>
#include <utility>

// One guard per state that a long operation takes. Each puts its state back as it found it on every
// way out of the scope, a thrown conversion error included. They are widget-free: the window, the page
// control and the popup are reached through the few members the guard calls, so a QWidget fits, and
// so does a stand-in in a test.

// Runs one undo step when the scope ends.
class ScopeUndo {
public:
    explicit ScopeUndo(std::function<void()> undo) : undo_(std::move(undo)) {}
    ~ScopeUndo() {
        if (undo_)
            undo_();
    }
    ScopeUndo(const ScopeUndo&) = delete;
    ScopeUndo& operator=(const ScopeUndo&) = delete;

private:
    std::function<void()> undo_;
};

template <class T>
concept UpdatesSwitch = requires(T& t, bool on) {
    { t.updatesEnabled() } -> std::convertible_to<bool>;
    t.setUpdatesEnabled(on);
    t.repaint();
};

template <class T>
concept EnabledSwitch = requires(T& t, bool on) {
    { t.isEnabled() } -> std::convertible_to<bool>;
    t.setEnabled(on);
};

template <class T>
concept ShownSwitch = requires(T& t) {
    { t.isVisible() } -> std::convertible_to<bool>;
    t.show();
    t.hide();
};

// Gives a window its updates back and paints it at once. A repaint request still queued when the
// updates went off is consumed while they are off: Qt then keeps the window's dirty areas but believes
// a request is still on its way, so no later update() asks again and the window keeps its old picture
// until the window system happens to expose it. The immediate repaint settles that state.
// Nothing happens when the updates are on, so a handler that paints may call it.
template <UpdatesSwitch Window> void ResumeWindowUpdates(Window& window) {
    if (window.updatesEnabled())
        return;
    window.setUpdatesEnabled(true);
    window.repaint();
}

// Window updates held back while the window's controls are rebuilt or rewritten.
template <UpdatesSwitch Window> class WindowUpdateLock {
public:
    explicit WindowUpdateLock(Window* window) : window_(window), was_(window && window->updatesEnabled()) {
        if (window_)
            window_->setUpdatesEnabled(false);
    }
    ~WindowUpdateLock() {
        if (window_ && was_)
            ResumeWindowUpdates(*window_);
        else if (window_)
            window_->setUpdatesEnabled(false);
    }
    WindowUpdateLock(const WindowUpdateLock&) = delete;
    WindowUpdateLock& operator=(const WindowUpdateLock&) = delete;

private:
    Window* window_;
    bool was_;
};

// Whether the control itself is switched on, whatever the windows and pages around it: while a device
// operation runs the pages are disabled, and every control on them reads as disabled through isEnabled().
// A stand-in without Qt's attributes answers with its isEnabled().
template <class Control> bool OwnEnabled(const Control* control) {
    if (!control)
        return false;
    if constexpr (requires { control->testAttribute(Qt::WA_ForceDisabled); })
        return !control->testAttribute(Qt::WA_ForceDisabled);
    else
        return control->isEnabled();
}

// The page control disabled, so that no page change starts while the operation talks to the chip; its own
// switch is given back, as the page around it may be disabled by an operation already running.
template <EnabledSwitch Control> class PageControlDisabled {
public:
    explicit PageControlDisabled(Control* control) : control_(control), was_(OwnEnabled(control)) {
        if (control_)
            control_->setEnabled(false);
    }
    ~PageControlDisabled() {
        if (control_)
            control_->setEnabled(was_);
    }
    PageControlDisabled(const PageControlDisabled&) = delete;
    PageControlDisabled& operator=(const PageControlDisabled&) = delete;

private:
    Control* control_;
    bool was_;
};

// The "In Process" popup shown for the operation; a popup that was already up stays up.
template <ShownSwitch Popup> class InProcessPopupShown {
public:
    explicit InProcessPopupShown(Popup* popup) : popup_(popup), was_(popup && popup->isVisible()) {
        if (!popup_)
            return;
        // The work the popup announces starts right after: a popup that can, paints before it returns.
        if constexpr (requires { popup_->ShowNow(); })
            popup_->ShowNow();
        else
            popup_->show();
    }
    ~InProcessPopupShown() {
        if (popup_ && !was_)
            popup_->hide();
    }
    InProcessPopupShown(const InProcessPopupShown&) = delete;
    InProcessPopupShown& operator=(const InProcessPopupShown&) = delete;

private:
    Popup* popup_;
    bool was_;
};

// A busy flag set to 1 for the operation and given back its former value. Every busy flag marks an
// operation that talks to the adapter, so it holds a device operation too.
class BusyFlag {
public:
    explicit BusyFlag(uint8_t& flag) : flag_(flag), was_(flag) { flag_ = 1; }
    ~BusyFlag() { flag_ = was_; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    DeviceOperation device_;
    uint8_t& flag_;
    uint8_t was_;
};

// One bit of a job mask set (or cleared) for the operation; only that bit is put back, since other
// jobs may start or stop meanwhile. A set may go through the job protocol's start (which resumes the
// ticker) instead of writing the bit directly.
class JobBitGuard {
public:
    enum class Action { Set, Clear };

    JobBitGuard(uint8_t& mask, uint8_t bit, Action action, const std::function<void(uint8_t)>& start = {})
        : mask_(mask), bit_(bit), was_(mask & bit) {
        if (action == Action::Clear)
            mask_ = static_cast<uint8_t>(mask_ & ~bit_);
        else if (start)
            start(bit_);
        else
            mask_ = static_cast<uint8_t>(mask_ | bit_);
    }
    ~JobBitGuard() { mask_ = static_cast<uint8_t>((mask_ & ~bit_) | was_); }
    JobBitGuard(const JobBitGuard&) = delete;
    JobBitGuard& operator=(const JobBitGuard&) = delete;

private:
    uint8_t& mask_;
    uint8_t bit_;
    uint8_t was_;
};

// The chip's OTP mode, entered for the operation and left on every way out, so that an aborted burn
// never leaves the chip in a programming mode.
class OtpModeGuard {
public:
    OtpModeGuard(const std::function<void()>& enter, std::function<void()> leave) : leave_(std::move(leave)) {
        enter();
    }
    ~OtpModeGuard() {
        if (leave_)
            leave_();
    }
    OtpModeGuard(const OtpModeGuard&) = delete;
    OtpModeGuard& operator=(const OtpModeGuard&) = delete;

private:
    std::function<void()> leave_;
};
