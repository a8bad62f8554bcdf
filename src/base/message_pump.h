#pragma once

#include <cstdint>

// Serves the window message queue from inside a long loop. It runs the event loop only when at least
// 10 ms have passed since it last did, so a loop over a large file stays fast and the window responsive.
void PumpMessages();

// Serves the message queue now, whatever the time since the last pump.
void ProcessMessages();

// Milliseconds until PumpMessages serves the queue again, 0 when it would now: a wait that pumps sleeps
// this long between two pumps instead of asking again and again.
int64_t MsUntilNextPump();
