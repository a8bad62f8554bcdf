#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// The job ticker. It keeps the worker thread's contract (created suspended, resumed by the first job,
// suspended by a tick that finds the job mask empty) but ticks from a precise 1 ms timer on the GUI
// thread, which is where every tick ran anyway.
class BGThread : public QObject {
    Q_OBJECT
public:
    explicit BGThread(bool createSuspended, QObject* parent = nullptr);

    void SetTick(std::function<void()> tick) { tick_ = std::move(tick); }
    void Resume();
    void Suspend();
    // The wait before the next tick, at least 1 ms; a resume and every new job go back to 1 ms.
    void SetTickGap(int ms);
    bool Suspended() const { return suspended_; }
    // Runs one tick now, outside the timer (the quiet wait's restoring tick).
    void RunTickNow();
    bool InTick() const { return inTick_; }

private:
    void OnTimeout();

    QTimer timer_;
    std::function<void()> tick_;
    bool inTick_ = false;
    bool suspended_ = true;
};

// Job protocol on the GUI thread.
namespace JobBit {
constexpr uint8_t AverageSpeed = 0x02;
constexpr uint8_t DutyScan = 0x04;
constexpr uint8_t Sampling = 0x08;
constexpr uint8_t PromptBlink = 0x10;
constexpr uint8_t SpeedChange = 0x20;
} // namespace JobBit

// Sets a job's bit, resuming the ticker when the mask was empty.
void StartJob(uint8_t bit);
// Stops every job and waits until the ticker is suspended; returns at once when no job runs.
void QuietWait();
// The busy flags that keep the "In Process" prompt blinking.
bool AnyBlinkBusyFlag();
