#include "definitions/definitions_placeholders_ui.h"

#include "app/main_window_form.h"
#include "app/forms_ui.h"

void BuildControlPool(int) {}

void LayoutPage(int)
{
    // Until the page layout lands the page control simply fills the window below its header.
    if (TiStart* w = Forms().iStart)
        w->SheetControl->setGeometry(0, TiStart::kHeaderHeight, w->width(), w->height() - TiStart::kHeaderHeight);
}


void BuildParameterPageControls(TiStart*) {}
