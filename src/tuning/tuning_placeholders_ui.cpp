#include "tuning/tuning_placeholders_ui.h"

#include "app/main_window_form.h"

void waveformClick(QAction*) {}

void ApplyLoopModeToMonitor(TiRealMonitor*, int) {}

void UpdateSpeedPointButtons() {}

void TiStart::cb_aZeroDutyModeChange(QObject*) {}

void WaveformGroupFocus() {}
