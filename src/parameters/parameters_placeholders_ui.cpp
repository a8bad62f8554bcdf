#include "parameters/parameters_placeholders_ui.h"

#include "app/main_window_form.h"

void ShowProductionPage() {}

void ProductionLogLine(uint8_t, const QString&, const QColor&, int, uint8_t) {}

void TiStart::btn_check_otp_blankClick() {}
