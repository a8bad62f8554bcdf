#pragma once

// Clears the flags of one session with a chip (compare type, monitor log, unsent curve and waveform,
// PWM mode); during Read IC Info it also marks the chip read-protected until a read proves otherwise.
void ResetSessionFlags();
