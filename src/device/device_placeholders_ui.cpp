/*
 * Both calls do nothing, and the window pointer goes unused.
 */
#include "device/device_placeholders_ui.h"

void ShowAdapterConnection(uint8_t) {}

void BuildAdapterControls(TiStart*) {}
