/*
 * Processes pending Qt events on demand, throttled in PumpMessages and unconditional in
 * ProcessMessages; both stamp the shared App().LastPumpMs.
 */
#include "app/message_pump.h"

#include "app/app_state.h"

#include <QCoreApplication>

#include <chrono>

namespace {
constexpr int64_t kPumpIntervalMs = 10;

int64_t SteadyNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

void PumpMessages() {
    const int64_t now = SteadyNowMs();
    if (now - App().LastPumpMs < kPumpIntervalMs)
        return;
    // Stamped before the events run, so a handler calling PumpMessages again within 10 ms returns
    // at once.
    App().LastPumpMs = now;
    QCoreApplication::processEvents();
}

void ProcessMessages() {
    App().LastPumpMs = SteadyNowMs();
    QCoreApplication::processEvents();
}
