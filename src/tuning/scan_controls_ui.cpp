#include "tuning/scan_controls.h"

#include "tuning/tuning_state.h"

void EnableScanControls(bool enable) {
    if (enable) {
        Tuning().MonitorLogFlag = 0;
        Tuning().DutyScan.LogFlag = 0;
    }
}
