#include "tuning/job_steps.h"

// The speed-change test's step does nothing yet and lets the tick go on. The other steps show what
// they measure, so they live with their forms: AverageSpeedStep with the speed read-back,
// SamplingStep with the monitor window, DutyScanStep with the scan panel.
bool SpeedChangeStep() {
    return true;
}
