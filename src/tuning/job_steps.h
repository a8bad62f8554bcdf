#pragma once

// One step of each periodic job, run by the ticker. A step returns false when it ends the whole tick
// early; a failing step sets the job mask to 0 before it returns. Every step shows what it measures,
// so each lives with its form: AverageSpeedStep with the speed read-back, SamplingStep and
// SpeedChangeStep with the monitor window, DutyScanStep with the scan panel.
bool AverageSpeedStep();
bool SpeedChangeStep();
bool DutyScanStep();
bool SamplingStep();
