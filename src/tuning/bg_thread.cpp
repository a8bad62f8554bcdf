#include "tuning/bg_thread.h"

#include "parameters/parameters_state.h"
#include "tuning/tuning_state.h"

BGThread::BGThread(bool createSuspended, QObject* parent) : QObject(parent) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    connect(&timer_, &QTimer::timeout, this, &BGThread::OnTimeout);
    if (!createSuspended)
        timer_.start();
}

void BGThread::Resume() {
    if (!timer_.isActive()) {
        timer_.setInterval(1);
        timer_.start();
    }
}

void BGThread::SetTickGap(int ms) {
    const int gap = ms < 1 ? 1 : ms;
    if (timer_.interval() != gap)
        timer_.setInterval(gap);
}

void BGThread::Suspend() {
    timer_.stop();
}

void BGThread::OnTimeout() {
    // A modal box or a message pump inside a tick lets the timer fire again; that tick is skipped.
    if (inTick_ || !tick_)
        return;
    RunTickNow();
}

void BGThread::RunTickNow() {
    if (!tick_)
        return;
    const bool outer = inTick_;
    inTick_ = true;
    tick_();
    inTick_ = outer;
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
