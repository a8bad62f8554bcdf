#include "parameters/ic_info_grid_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"

#include <QTableWidget>

void SetUpIcInfoGrid() {
    if (!Forms().iStart)
        return;
    auto* grid = Forms().iStart->Ctl<QTableWidget>("ic_info_grid");
    if (!grid)
        return;
    grid->resize(250, 355);
    grid->setColumnCount(2);
    grid->setRowCount(14);
    grid->setColumnWidth(0, 122);
    grid->setColumnWidth(1, 122);
}
