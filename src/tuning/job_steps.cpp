#include "tuning/job_steps.h"

// The job bodies belong to the speed read-back, duty scan, monitor and speed-change work; until it
// lands a step does nothing and lets the tick go on.
bool AverageSpeedStep() {
    return true;
}

bool SpeedChangeStep() {
    return true;
}

bool DutyScanStep() {
    return true;
}

bool SamplingStep() {
    return true;
}
