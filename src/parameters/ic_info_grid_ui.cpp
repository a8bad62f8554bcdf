#include "parameters/ic_info_grid_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/session_flags.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/control_pools_ui.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/adapter_controls_form.h"
#include "device/tester_board.h"
#include "parameters/parameters_state.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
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

QString ChecksumCaption() {
    if (Forms().iStart) {
        if (auto* label = Forms().iStart->FindCtl<QLabel>("lbl_checksum"))
            return label->text();
    }
    return MessageText("lbl_checksum", "CheckSum");
}

void ShowIcInfoRows() {
    TiStart* window = Forms().iStart;
    if (!window)
        return;
    auto* grid = window->Ctl<QTableView>("ic_info_grid");
    const int rows = Chip().ic_info_grid->RowCount() - 1;
    const int pitch = grid->rowHeight(0) + 1;
    if (rows > 0)
        grid->resize(grid->width(), pitch * rows);
    ControlPoolView* view = PoolView(window);
    if (!view)
        return;
    const QList<QComboBox*>& combos = view->Widgets(kPoolIcInformation).Combos;
    for (QComboBox* combo : combos) {
        // cb_otp_cp_selChange: a pick hands the focus to the information box.
        if (combo->property("icInfoFocusHooked").toBool())
            continue;
        combo->setProperty("icInfoFocusHooked", true);
        QObject::connect(combo, &QComboBox::activated, combo, [window] {
            if (QWidget* box = window->FindCtl<QWidget>("gb_info_window"))
                box->setFocus();
        });
    }
    for (int entry = 0; entry < combos.size() && entry < 16; ++entry) {
        const int row = Parameters().IcInfoComboRows[static_cast<size_t>(entry)];
        if (row >= 0)
            combos[entry]->move(combos[entry]->x(), pitch * row + grid->y());
    }
}

void ClearTesterMessage() {
    if (Forms().iStart) {
        if (auto* edit = Forms().iStart->FindCtl<QLineEdit>("edit_velmora_msg"))
            edit->clear();
    }
}

void ClearIcView() {
    LogLine("ReadICInfoError");
    StringGridModel& image = *Definitions().otp_grid;
    for (int row = 1; row < image.RowCount(); ++row) {
        for (int column = 0; column < image.ColCount(); ++column)
            image.SetCell(column, row, QString());
    }
    ControlPool& pool = Pool(kPoolIcInformation);
    for (int entry = 0; entry < 16 && entry < static_cast<int>(pool.Combos.size()); ++entry) {
        pool.Combos[static_cast<size_t>(entry)].ClearItems();
        pool.Combos[static_cast<size_t>(entry)].Visible = false;
        Parameters().IcInfoComboRows[static_cast<size_t>(entry)] = -1;
        TouchPoolRow(kPoolIcInformation, entry);
    }
    StringGridModel& info = *Chip().ic_info_grid;
    for (int row = 0; row < info.RowCount(); ++row) {
        info.SetCell(1, row, QString());
        info.SetCell(0, row, QString());
    }
    InitializeElements();
    ResetSessionFlags();
    Config().ModelSignature.clear();

    const uint8_t board = ReadTesterBoardStatus();
    if (board != 0 && board != 2)
        return;
    LogIfFailed(SetTesterBoardPower(0x82), "SetTesterBoardPower");
    ShowVelmoraMessage(MessageText("msg_dc_power_off", "Turn Power Off!"), Qt::blue);
    if (Forms().iStart) {
        if (auto* power = Forms().iStart->FindCtl<QAbstractButton>("btn_pwr_off"))
            power->setText(MessageText("btn_power_on", "Power On"));
    }
    Config().ModelSignature.clear();
}
