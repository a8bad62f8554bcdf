#include "tuning/job_steps.h"

// The job bodies belong to the duty scan, monitor and speed-change work; until it lands a step does
// nothing and lets the tick go on. AverageSpeedStep shows its average on the Motion Control page and
// lives with the speed read-back; SamplingStep drives the monitor window and lives with it.
bool SpeedChangeStep() {
    return true;
}

bool DutyScanStep() {
    return true;
}
