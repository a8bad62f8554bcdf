#pragma once

#include <cstdint>

// Millisecond stopwatch on the steady clock. Values are 32-bit and wrap; the elapsed time is taken
// modulo 2^32 so a wait across the wrap still measures correctly.
uint32_t StopwatchNow();
void StopwatchStart(uint32_t& start);
uint32_t StopwatchElapsed(const uint32_t& start);
uint32_t StopwatchElapsedBetween(uint32_t start, uint32_t now);
