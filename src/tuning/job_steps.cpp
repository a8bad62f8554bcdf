#include "tuning/job_steps.h"

// Every step shows what it measures, so each lives with its form: AverageSpeedStep with the speed
// read-back, SamplingStep and SpeedChangeStep with the monitor window, DutyScanStep with the scan panel.
