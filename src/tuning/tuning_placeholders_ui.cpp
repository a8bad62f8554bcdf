#include "tuning/tuning_placeholders_ui.h"

#include "app/main_window_form.h"

void ApplyLoopModeToMonitor(TiRealMonitor*, int) {}
