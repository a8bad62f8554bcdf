#include "tuning/bg_thread.h"

#include "parameters/parameters_state.h"
#include "tuning/tuning_state.h"

BGThread::BGThread(bool createSuspended, QObject* parent) : QObject(parent), timer_(this) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    connect(&timer_, &QTimer::timeout, this, &BGThread::OnTimeout);
    if (!createSuspended)
        Resume();
}

void BGThread::Resume() {
    if (!suspended_)
        return;
    suspended_ = false;
    timer_.setInterval(1);
    // Inside a tick the timer restarts when the tick ends.
    if (!inTick_)
        timer_.start();
}

void BGThread::SetTickGap(int ms) {
    const int gap = ms < 1 ? 1 : ms;
    if (timer_.interval() != gap)
        timer_.setInterval(gap);
}

void BGThread::Suspend() {
    suspended_ = true;
    timer_.stop();
}

void BGThread::OnTimeout() {
    if (inTick_ || !tick_)
        return;
    RunTickNow();
}

void BGThread::RunTickNow() {
    if (!tick_)
        return;
    const bool outer = inTick_;
    inTick_ = true;
    // A modal box or a message pump inside a tick must not be woken every millisecond by ticks that
    // would only be skipped: the timer rests until the tick ends.
    timer_.stop();
    tick_();
    inTick_ = outer;
    if (!inTick_ && !suspended_ && !timer_.isActive())
        timer_.start();
}

void StartJob(uint8_t bit) {
    TuningState& t = Tuning();
    if (t.JobMask == 0 && t.Thread)
        t.Thread->Resume();
    if (t.Thread)
        t.Thread->SetTickGap(1);
    t.JobMask |= bit;
}

void QuietWait() {
    TuningState& t = Tuning();
    if (t.JobMask == 0)
        return;
    t.JobMask = 0;
    // The restoring tick runs at once instead of spinning the message loop until a timer tick comes.
    if (t.Thread && !t.Thread->Suspended())
        t.Thread->RunTickNow();
}

bool AnyBlinkBusyFlag() {
    const ParametersState& p = Parameters();
    const TuningState& t = Tuning();
    return t.FeedbackModeBusy == 1 || p.ReadingIcInfo == 1 || p.LoadingSetFile == 1 || p.ReadingOtp == 1 ||
           p.BurningOtp == 1 || t.WritingSpeedCurve == 1;
}
