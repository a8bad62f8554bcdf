/*
 * Gives the default-language call an empty body, so it changes nothing.
 */
#include "config/config_placeholders_ui.h"

void MakeUIDefaultLanguage() {}
