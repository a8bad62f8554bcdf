#include "parameters/parameters_placeholders_ui.h"
