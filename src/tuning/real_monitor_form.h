#pragma once

class TiRealMonitor;

// Captions the monitor's speed-change group by the speed-control combo's loop mode and lays it out; the
// integer is not used.
void ApplyLoopModeToMonitor(TiRealMonitor* monitor, int loopMode);

// Shows or hides the speed-change group's target rows and power-switch controls for a speed-control
// combo index.
void LayoutMonitorForLoopMode(TiRealMonitor* monitor, int loopIndex);
