#include "parameters/ic_info_grid_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "chip/chip_state.h"

#include <QTableView>

void SetUpIcInfoGrid() {
    StringGridModel& model = *Chip().ic_info_grid;
    model.SetColCount(2);
    model.SetRowCount(14);
    if (!Forms().iStart)
        return;
    auto* grid = Forms().iStart->Ctl<QTableView>("ic_info_grid");
    if (!grid)
        return;
    grid->resize(250, 355);
    grid->setColumnWidth(0, 122);
    grid->setColumnWidth(1, 122);
}
