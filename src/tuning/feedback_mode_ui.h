#pragma once

// Speed Curve feedback mode (cb_cOpenLoopSpeedControl): reloads the chip definitions for the new mode,
// rewrites the mode's defaults into the chip and lays the page out for it.
void cb_cOpenLoopSpeedControlChange();
