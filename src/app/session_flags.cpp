/*
 * Writes straight into the parameter and tuning states; IcReadProtected is set only while
 * ReadingIcInfo is 1 and otherwise keeps its value.
 */
#include "app/session_flags.h"

#include "parameters/parameters_state.h"
#include "tuning/tuning_state.h"

void ResetSessionFlags() {
    Parameters().CompareType = 0;
    Tuning().MonitorLogFlag = 0;
    Tuning().SpeedCurveUnsent = 0;
    Tuning().WaveformUnsent = 0;
    Tuning().PwmModeFlag = 0;
    if (Parameters().ReadingIcInfo == 1)
        Parameters().IcReadProtected = 1;
}
