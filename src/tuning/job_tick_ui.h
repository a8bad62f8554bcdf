#pragma once

// One tick of the job ticker, on the GUI thread: prompt and caption blinking, the job steps, and the
// restore and suspend of an empty job mask.
void JobTick();
