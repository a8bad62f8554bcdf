/*
 * Both builders ignore their argument and create no widgets.
 */
#include "definitions/definitions_placeholders_ui.h"

#include "app/main_window_form.h"
#include "app/forms_ui.h"

void BuildControlPool(int) {}

void BuildParameterPageControls(TiStart*) {}
