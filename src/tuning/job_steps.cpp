#include "tuning/job_steps.h"

// The job bodies belong to the duty scan, monitor and speed-change work; until it lands a step does
// nothing and lets the tick go on. AverageSpeedStep shows its average on the Motion Control page and
// lives with the speed read-back; DutyScanStep shows its warnings and lives with the scan panel.
bool SpeedChangeStep() {
    return true;
}

bool SamplingStep() {
    return true;
}
