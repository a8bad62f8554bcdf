#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTextEdit;
class QWidget;

// The Production page's controls that its handlers use.
struct ProductionControls {
    QTabWidget* SheetControl = nullptr;
    QWidget* sheet_product = nullptr;
    QLineEdit* tntedit_production_set_file_name = nullptr;
    QPushButton* btn_mp_load_set = nullptr;
    QPushButton* btn_mp_burn = nullptr;
    QPushButton* btn_mp_set_2_quadrel = nullptr;
    QWidget* btn_mp_enable_i2c = nullptr;
    QWidget* btn_mp_buzzer_off = nullptr;
    QWidget* btn_mp_12v_on = nullptr;
    QWidget* btn_mp_12v_off = nullptr;
    QTableView* grid_mp_info = nullptr;
    QTextEdit* redit_mp_msg = nullptr;
    QLineEdit* edit_file_cs = nullptr;        // optional
    QComboBox* cb_mp_lcm_display = nullptr;   // optional
    QTextEdit* memo_mp_lcm_display = nullptr; // optional
};
// Builds the identity grid (grid_mp_info) on the page; the page's design table has no grid kind for it.
// The grid gets its model and look at the page's first show.
void BuildProductionInfoGrid(QWidget* root);
// The identity grid on its model, with the page's waiting work done first. Every reader and writer of
// the grid goes through it.
QTableView* ProductionInfoGrid(const ProductionControls& c);
ProductionControls BindProductionControls(QWidget* root);
// The live window's page; empty while there is no window.
ProductionControls& ProductionPage();

// The Production page: its controls' fonts (taken at its first show) and starting states, the
// identity grid on its model, the log and the small display handlers.
void ConnectProductionPage(const ProductionControls& c);

// The production view: only the Production tab (the Register Access tab keeps its visibility), the
// "WR To Quadrel" caption, the identity grid's captions, an empty log and the tester buttons.
void ShowProductionPage(const ProductionControls& c);
// The same on the live window.
void ShowProductionPage();

// The production log of the live window. on 0 clears it; on 1 adds the text in the colour and font size,
// on a new line when newLine is 1 (with a "hh:mm:ss.zzz" and tab stamp below size 32, bare from 32 up),
// else at the end of the last line.
void ProductionLogLine(uint8_t on, const QString& text, const QColor& colour, int size, uint8_t newLine);

// The "WR To Quadrel" caption, with the adapter version text in brackets when there is one.
QString SetToQuadrelCaption(const QString& adapterVersionText);

namespace ProductionPageHandlers {
// Focus leaves the set's file name at once: to BURN when it is enabled, else to "WR To Quadrel".
void tntedit_production_set_file_nameEnter(const ProductionControls& c);
} // namespace ProductionPageHandlers
