#include "base/message_pump.h"

#include "base/base_state.h"

#include <QCoreApplication>

#include <chrono>

namespace {
constexpr int64_t kPumpIntervalMs = 10;

// Counts the pump as one level of events deeper, so that the running device operation can tell its own
// commands from those of the events it pumps.
void ProcessEventsCounted() {
    struct Level {
        Level() { ++Base().PumpDepth; }
        ~Level() { --Base().PumpDepth; }
    } level;
    QCoreApplication::processEvents();
}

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
    ProcessEventsCounted();
}

int64_t MsUntilNextPump() {
    const int64_t since = SteadyNowMs() - Base().LastPumpMs;
    return since >= kPumpIntervalMs ? 0 : kPumpIntervalMs - since;
}

void ProcessMessages() {
    Base().LastPumpMs = SteadyNowMs();
    ProcessEventsCounted();
}
