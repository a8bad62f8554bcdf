#include "parameters/parameters_placeholders_ui.h"

void SetUpIcInfoGrid() {}

void ShowProductionPage() {}
