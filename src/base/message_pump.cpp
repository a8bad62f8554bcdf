#include "base/message_pump.h"

#include "base/base_state.h"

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
    if (now - Base().LastPumpMs < kPumpIntervalMs)
        return;
    Base().LastPumpMs = now;
    QCoreApplication::processEvents();
}

void ProcessMessages() {
    Base().LastPumpMs = SteadyNowMs();
    QCoreApplication::processEvents();
}
