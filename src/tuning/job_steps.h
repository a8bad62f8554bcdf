#pragma once

// One step of each periodic job, run by the ticker. A step returns false when it ends the whole tick
// early; a failing step sets the job mask to 0 before it returns.
bool AverageSpeedStep();
bool SpeedChangeStep();
bool DutyScanStep();
bool SamplingStep();
