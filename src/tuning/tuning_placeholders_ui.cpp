#include "tuning/tuning_placeholders_ui.h"

void waveformClick(QAction*) {}
