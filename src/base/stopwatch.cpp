/*
 * Reads the steady clock as a 32-bit millisecond count and gets elapsed times by subtraction.
 */
#include "base/stopwatch.h"

#include <chrono>

uint32_t StopwatchNow() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void StopwatchStart(uint32_t& start) {
    start = StopwatchNow();
}

uint32_t StopwatchElapsedBetween(uint32_t start, uint32_t now) {
    // Unsigned subtraction: start 0xFFFFFFF0 and now 0x10 give 32.
    return now - start;
}

uint32_t StopwatchElapsed(const uint32_t& start) {
    return StopwatchElapsedBetween(start, StopwatchNow());
}
