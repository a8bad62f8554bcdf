#include "parameters/ic_info_grid_ui.h"

#include "base/caption_text_ui.h"
#include "base/design_table_ui.h"
#include "base/main_frame_ui.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/control_pools_ui.h"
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

#include <algorithm>

namespace {
ControlPoolView* WindowPoolView() {
    QWidget* window = Frame().window;
    return window ? window->findChild<ControlPoolView*>("control_pool_view", Qt::FindDirectChildrenOnly)
                  : nullptr;
}
} // namespace

IcInfoGridControls BindIcInfoGridControls(QWidget* root) {
    IcInfoGridControls c;
    c.ic_info_grid = Ctl<QTableView>(root, "ic_info_grid");
    c.lbl_checksum = FindCtl<QLabel>(root, "lbl_checksum");
    c.gb_info_window = FindCtl<QWidget>(root, "gb_info_window");
    c.edit_velmora_msg = FindCtl<QLineEdit>(root, "edit_velmora_msg");
    c.btn_pwr_off = FindCtl<QAbstractButton>(root, "btn_pwr_off");
    return c;
}

IcInfoGridControls& IcInfoGridPage() {
    static IcInfoGridControls page;
    return page;
}

IcInfoGridHooks& IcInfoGridHookSet() {
    static IcInfoGridHooks hooks;
    return hooks;
}

void SetUpIcInfoGrid() {
    StringGridModel& model = *Chip().ic_info_grid;
    model.SetColCount(2);
    model.SetRowCount(14);
    QTableView* grid = IcInfoGridPage().ic_info_grid;
    if (!grid)
        return;
    for (int row = 0; row < model.RowCount(); ++row)
        grid->setRowHidden(row, false);
    // The design height holds the 14 rows only at a small font's row height; at ours the grid grows to
    // its rows (the page scrolls), as a read sizes it later. A scroll bar beside the rows would also take
    // the room of the two columns and add a second bar below them.
    const int rowsHeight = grid->rowHeight(0) * model.RowCount() + 2 * grid->frameWidth();
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->resize(250, std::max(355, rowsHeight));
    grid->setColumnWidth(0, 122);
    grid->setColumnWidth(1, 122);
}

QString ChecksumCaption() {
    if (QLabel* label = IcInfoGridPage().lbl_checksum)
        return label->text();
    return MessageText("lbl_checksum", "CheckSum");
}

void ShowIcInfoRows() {
    const IcInfoGridControls& c = IcInfoGridPage();
    QTableView* grid = c.ic_info_grid;
    if (!grid)
        return;
    const int rows = Chip().ic_info_grid->RowCount() - 1;
    // A view's row height takes in its grid line, so the rows follow one another at that height; the
    // frame lies around them. The grid shows exactly its filled rows: the empty last one needs no bar.
    const int pitch = grid->rowHeight(0);
    const int top = grid->y() + grid->frameWidth();
    if (rows > 0) {
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->resize(grid->width(), pitch * rows + 2 * grid->frameWidth());
        // The empty row after the last one stays out of the view: with it the grid would scroll by a row
        // under the mouse wheel, away from the combo boxes that lie on its rows, and a wheel over it now
        // scrolls the page.
        for (int row = 0; row < rows + 1 && row < Chip().ic_info_grid->RowCount(); ++row)
            grid->setRowHidden(row, row >= rows);
        grid->scrollToTop();
    }
    ControlPoolView* view = WindowPoolView();
    if (!view)
        return;
    const QList<QComboBox*>& combos = view->Widgets(kPoolIcInformation).Combos;
    for (QComboBox* combo : combos) {
        // cb_otp_cp_selChange: a pick hands the focus to the information box.
        if (combo->property("icInfoFocusHooked").toBool())
            continue;
        combo->setProperty("icInfoFocusHooked", true);
        QObject::connect(combo, &QComboBox::activated, combo, [box = c.gb_info_window] {
            if (box)
                box->setFocus();
        });
    }
    for (int entry = 0; entry < combos.size() && entry < 16; ++entry) {
        const int row = Parameters().IcInfoComboRows[static_cast<size_t>(entry)];
        if (row >= 0)
            combos[entry]->move(combos[entry]->x(), pitch * row + top);
    }
}

void ClearTesterMessage() {
    if (QLineEdit* edit = IcInfoGridPage().edit_velmora_msg)
        edit->clear();
}

void ClearIcView() {
    LogLine("ReadICInfoError");
    StringGridModel& image = *Parameters().otp_grid;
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
    if (const auto& reset = IcInfoGridHookSet().resetSessionFlags)
        reset();
    else
        ReportMissingControl(nullptr, "resetSessionFlags", "hook");
    Config().ModelSignature.clear();

    const uint8_t board = ReadTesterBoardStatus();
    if (board != 0 && board != 2)
        return;
    LogIfFailed(SetTesterBoardPower(0x82), Step::SetTesterBoardPower);
    ShowVelmoraMessage(MessageText("msg_dc_power_off", "Turn Power Off!"), Qt::blue);
    if (QAbstractButton* power = IcInfoGridPage().btn_pwr_off)
        SetCaption(power, MessageText("btn_power_on", "Power On"));
    Config().ModelSignature.clear();
}
