#include "parameters/production_set_ui.h"

#include "base/dialog_service.h"
#include "base/operation_edge.h"
#include "chip/chip_probes.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "device/adapter_controls_form.h"
#include "parameters/burn_compare_ui.h"
#include "parameters/lcm_lines_ui.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameters_state.h"
#include "parameters/production_burn_ui.h"
#include "parameters/production_page_ui.h"
#include "parameters/production_set.h"
#include "parameters/setting_file_ui.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

namespace {
constexpr int kInfoRows = 6;

void SetSetButtons(const ProductionControls& c, bool enabled) {
    for (QWidget* button : {c.btn_mp_burn, c.btn_mp_set_2_quadrel}) {
        if (button)
            button->setEnabled(enabled);
    }
}

// Column 1 of grid_mp_info; the page gives column 0 its captions.
void ShowSetInfo(const ProductionControls& c, const ProductionSet& set) {
    QTableView* grid = ProductionInfoGrid(c);
    if (!grid || !grid->model())
        return;
    if (auto* table = qobject_cast<QTableWidget*>(grid)) {
        table->setColumnCount(std::max(table->columnCount(), 2));
        table->setRowCount(std::max(table->rowCount(), kInfoRows));
    }
    QAbstractItemModel* model = grid->model();
    const QStringList values = set.InfoColumn();
    for (int row = 0; row < kInfoRows && row < model->rowCount(); ++row)
        model->setData(model->index(row, 1), values[row]);
}

// A set made for another part than the chip the program knows is named at its load: BURN would refuse
// it on this chip. The program knows the chip that Read IC Info identified or that the last BURN found;
// the load reads no chip itself.
void ReportPartOfKnownChip(const ProductionSet& set) {
    const std::optional<uint16_t> chip = Chip().model.IcPartNumber;
    if (!chip || *chip == 0xFFFF || PartNumberOfText(set.icNum) == chip)
        return;
    AddProductionLogLine(QString("Part Number Not Match! Set %1, Chip %2.")
                             .arg(set.icNum.isEmpty() ? QString("(none)") : set.icNum, PartNumberText(*chip)),
                         LogMeaning::Problem, true);
}
} // namespace

namespace ProductionButtons {
void btn_mp_load_setClick(const ProductionControls& c) {
    ProductionSet& set = Parameters().LoadedProductionSet;
    set.icNum.clear();
    set.chipVersion.clear();
    set.icCode.clear();
    const QString path = AskSettingFileToOpen();
    if (path.isEmpty())
        return;
    // A file that is no set is refused with its message before the page changes: the set shown, its
    // name and its buttons stay those of the set loaded before.
    ProductionSet read;
    const bool completed = RunAtEdge([&] { read = ReadProductionSet(path); });
    if (!completed)
        return;
    SetSetButtons(c, false);
    if (QLineEdit* name = c.tntedit_production_set_file_name)
        name->setText(path);
    // The otp_grid columns now hold the production set, not a setting file of the IC OTP page.
    Parameters().SettingFileBurnable = 0;
    set = std::move(read);
    const uint8_t r = ShowProductionSet(set, *Parameters().otp_grid);
    ShowSetInfo(c, set);
    if (QLineEdit* cs = c.edit_file_cs)
        cs->setText(set.checksum);

    for (const ProductionLogEntry& entry : SetLoadLog(completed, r))
        ShowProductionEntry(entry);
    if (completed && r == 0) {
        ReportPartOfKnownChip(set);
        SetSetButtons(c, true);
        Parameters().LcmSource = {set.partNum, set.releaseDate};
        PreviewLcmText(path, 0); // the lines of the set as just loaded
        if (QComboBox* combo = c.cb_mp_lcm_display)
            combo->setEnabled(true);
        LcmDisplay::cb_mp_lcm_displayChange();
        return;
    }
    if (QTextEdit* memo = c.memo_mp_lcm_display)
        memo->clear();
}

void btn_mp_set_2_quadrelClick(const ProductionControls& c) {
    if (QWidget* load = c.btn_mp_load_set)
        load->setFocus();
    const QString path =
        c.tntedit_production_set_file_name ? c.tntedit_production_set_file_name->text() : QString();
    QTextEdit* memo = c.memo_mp_lcm_display;
    if (path.isEmpty() || !memo || memo->toPlainText().isEmpty())
        return;
    ProductionLogLine(0, QString(), Qt::black, 16, 1);
    AddProductionLogLine("Write Set To Quadrel!", LogMeaning::Value, true);
    bool fits = false;
    QString found;
    const bool checked = RunAtEdge([&] {
        fits = CheckSetForAdapter(path, Config().IniFilePath, Chip().model.ModelChipVersions, &found);
    });
    if (!checked || !fits) {
        // What the check found, before the status line that ends the log.
        if (!found.isEmpty())
            AddProductionLogLine(found, LogMeaning::Problem, true);
        AddProductionLogLine("Write Set To Quadrel Fail,Chip Ver Abnormal In Xml!", LogMeaning::Fail, true);
        return;
    }
    AdapterTableWrite written;
    // Without the main window there are no display lines to write.
    const BurnCompareControls& page = BurnComparePage();
    const bool completed = page.window && RunAtEdge([&] {
                               written = WriteAdapterSetTableFromWindow(page, kTransferFile, path);
                           });
    if (completed && IsGood(written.result))
        AddProductionLogLine("Write Set To Quadrel Pass!", LogMeaning::Pass, true);
    else
        AddProductionLogLine("Write Set To Quadrel Fail!", LogMeaning::Fail, true);
}
} // namespace ProductionButtons

void ConnectProductionSetButtons(const ProductionControls& c) {
    // Nothing to burn or write before a set has loaded.
    SetSetButtons(c, false);
    const std::pair<QPushButton*, void (*)(const ProductionControls&)> buttons[] = {
        {c.btn_mp_load_set, ProductionButtons::btn_mp_load_setClick},
        {c.btn_mp_set_2_quadrel, ProductionButtons::btn_mp_set_2_quadrelClick},
        {c.btn_mp_burn, ProductionButtons::btn_mp_burnClick},
    };
    for (const auto& [control, handler] : buttons) {
        if (control)
            QObject::connect(control, &QAbstractButton::clicked, control, [c, h = handler] { h(c); });
    }
}
