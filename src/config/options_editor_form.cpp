/*
 * Builds and runs the dialog that edits the INI options. Each showing loads the file into a line
 * buffer and fills the controls from it; the user then edits boxes, fields and lists in memory,
 * and only Update carries them through the buffer to disk. Update also applies some values to the
 * running program and its tabs at once. The functions at the end keep the one editor pointer and
 * stop the main window's repainting from the opening until the dialog closes or an update ends.
 */
#include "config/options_editor_form.h"

#include "base/base_state.h"
#include "base/delimited_split.h"
#include "base/design_table_ui.h"
#include "base/dialog_service.h"
#include "base/main_frame_ui.h"
#include "base/message_texts.h"
#include "base/number_edit_ui.h"
#include "base/operation_edge.h"
#include "base/outside_file.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/text_utils.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "config/options_gate_ui.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>

namespace {
// Slots count from 0, so the keys run from WAVE00 to WAVE99, the last number that fits the two
// digits of the key format.
constexpr int kMaxWaveforms = 100;
// The same number as kModelSlots in config/model_catalogue.h; the key endings run from 00 to 19.
constexpr int kMaxModels = 20;

// Lets only the typed characters of one FilterKey mode reach an edit, and every key that edits (Delete,
// the clipboard keys, undo); pasted text is left to the edit's validator.
class KeyFilter : public QObject {
public:
    KeyFilter(QObject* parent, uint8_t mode) : QObject(parent), mode_(mode) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning true swallows the key press before the edit sees it; other events go on to the
        // base class.
        if (event->type() == QEvent::KeyPress &&
            TypesRefusedText(static_cast<QKeyEvent*>(event), FilterKeyMode(mode_)))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    uint8_t mode_;
};

using K = DesignKind;

// The editor's controls at their design geometry; the unnamed labels are captions only.
const DesignRow kOptionsDesign[] = {
    {K::Group, "gb_options", "", 8, 4, 1000, 700, "Options"},

    {K::Group, "gb_shhet_enables", "gb_options", 10, 20, 250, 125, "SHEET ENABLE"},
    {K::Check, "chkbox_initial_sw_setting", "gb_shhet_enables", 10, 20, 230, 20, "Initial SW Setting"},
    {K::Check, "chkbox_flash_tool", "gb_shhet_enables", 10, 45, 230, 20, "Flash Tool"},
    {K::Check, "chkbox_register_access", "gb_shhet_enables", 10, 70, 230, 20, "Register Access"},
    {K::Check, "chkbox_selftest", "gb_shhet_enables", 10, 95, 230, 20, "SelfTest Script", true},

    {K::Group, "gb_production", "gb_options", 270, 20, 250, 150, "PRODUCTION"},
    {K::Check, "chkbox_production_mode", "gb_production", 10, 20, 230, 20, "Production Mode"},
    {K::Check, "chkbox_close_read_protect", "gb_production", 10, 45, 230, 20, "Close Read Protect"},
    {K::Check, "chkbox_bypass_boot_mode", "gb_production", 10, 70, 230, 20, "Keep I2C Available After Burn"},
    {K::Check, "chkbox_eqc_mode", "gb_production", 10, 95, 230, 20, "EQC Mode"},
    {K::Check, "chkbox_lcm", "gb_production", 10, 120, 230, 20, "LCM Display"},

    {K::Group, "gb_misc", "gb_options", 530, 20, 300, 200, "MISC"},
    {K::Check, "chkbox_direct_wr_buffer", "gb_misc", 10, 20, 230, 20, "Auto-Reload IC For Write"},
    {K::Check, "chkbox_ap_buffer_check", "gb_misc", 10, 45, 230, 20, "Support AP Buffer Mode"},
    {K::Check, "chkbox_bypass_disable_wronly", "gb_misc", 10, 70, 230, 20, "Bypass Disable Wr Only"},
    {K::Check, "chkbox_pwm_support", "gb_misc", 10, 95, 230, 20, "PWM Mode Support"},
    {K::Check, "chkbox_buzzer_mode", "gb_misc", 10, 120, 230, 20, "Buzzer Mode"},
    {K::Label, "lbl_12v_freq", "gb_misc", 10, 145, 140, 22, "Power Control Pulse:"},
    {K::Edit, "edit_12v_freq", "gb_misc", 155, 145, 80, 22, "1"},
    {K::Check, "chkbox_enable_debug_log", "gb_misc", 10, 170, 230, 20, "Output Debug Log File"},

    {K::Group, "gb_waveform_list", "gb_options", 10, 225, 820, 200, "WAVEFORM LIST"},
    {K::Grid, "grid_waveform_list", "gb_waveform_list", 10, 20, 700, 56},
    {K::Combo, "cb_options_method", "gb_waveform_list", 11, 21, 67, 26, "", true},
    {K::List, "listbox_waveform", "gb_waveform_list", 10, 86, 800, 104},
    {K::Button, "btn_add_waveformlist", "gb_waveform_list", 720, 20, 75, 25, "Add"},
    {K::Button, "btn_remove_waveformlist", "gb_waveform_list", 720, 47, 75, 25, "Remove"},

    {K::Group, "gb_model_list", "gb_options", 10, 430, 820, 230, "MODEL"},
    {K::Label, "", "gb_model_list", 10, 22, 90, 22, "Define File:"},
    {K::Edit, "edit_def_xml", "gb_model_list", 100, 22, 200, 22},
    {K::Button, "btn_def_sel", "gb_model_list", 302, 22, 25, 22, "..."},
    {K::Edit, "edit_def_cs", "gb_model_list", 330, 22, 70, 22, "", false, false, true},
    {K::Label, "", "gb_model_list", 410, 22, 70, 22, "XML File:"},
    {K::Edit, "edit_xml_xml", "gb_model_list", 480, 22, 200, 22},
    {K::Button, "btn_xml_sel", "gb_model_list", 682, 22, 25, 22, "..."},
    {K::Edit, "edit_xml_cs", "gb_model_list", 710, 22, 70, 22, "", false, false, true},
    {K::Label, "lbl_alias", "gb_model_list", 10, 50, 40, 22, "Alias"},
    {K::Edit, "edit_alias", "gb_model_list", 50, 50, 100, 22},
    {K::Label, "", "gb_model_list", 160, 50, 90, 22, "Part Number:"},
    {K::Edit, "edit_partnum", "gb_model_list", 250, 50, 80, 22},
    {K::Label, "", "gb_model_list", 340, 50, 90, 22, "Chip Version:"},
    {K::Edit, "edit_chip_ver", "gb_model_list", 430, 50, 80, 22},
    {K::Label, "", "gb_model_list", 520, 50, 70, 22, "IC Code:"},
    {K::Edit, "edit_ic_code", "gb_model_list", 590, 50, 80, 22},
    {K::List, "listbox_model", "gb_model_list", 10, 82, 700, 138},
    {K::Button, "btn_add_model", "gb_model_list", 720, 50, 75, 25, "Add"},
    {K::Button, "btn_remove_model", "gb_model_list", 720, 85, 75, 25, "Remove"},
    {K::Button, "bitbtn_up", "gb_model_list", 715, 120, 25, 25, "\u25B2"},
    {K::Button, "bitbtn_down", "gb_model_list", 715, 147, 25, 25, "\u25BC"},

    {K::Label, "", "gb_options", 10, 668, 80, 22, "Start Page:"},
    {K::Edit, "edit_start_page", "gb_options", 90, 668, 200, 22},
    {K::Button, "btn_start_page_sel", "gb_options", 292, 668, 25, 22, "..."},
    {K::Edit, "edit_start_page_cs", "gb_options", 320, 668, 70, 22, "", false, false, true},
    {K::Button, "btn_ini_update", "gb_options", 0, 0, 75, 25, "Update"},
    {K::Button, "btn_ini_close", "gb_options", 0, 0, 75, 25, "Close"},
};

// Decides whether a box is checked. Text that is no number throws ConversionError, which the
// RunAtEdge call in FormShow has to take.
bool NonZeroInteger(const QString& value) {
    return StrToInt(TrimControls(value)) != 0;
}

// A cell that has no item reads as empty text, so callers need no null test.
QString CellText(QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Keeps an existing item, and with it the item's flags; a new item passes into the ownership of
// the grid.
void SetCellText(QTableWidget* grid, int row, int column, const QString& text) {
    if (QTableWidgetItem* item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

void WarnEditor(const QString& text) {
    ShowWarning(MessageTexts().warning, text);
}

// A plain pointer, so code that destroys the editor has to call SetOptionsEditor with null.
Tini_options* editorForm = nullptr;
// Permits OpenOptionsEditor to create the dialog. While this is false and no editor was set,
// opening does nothing.
bool editorBuiltOnDemand = false;

// Stops or resumes the repainting of the main window, not its input. ShowOptionsEditor locks and
// FormClose unlocks; btn_ini_updateClick puts a pair of its own around WriteKeys. No nesting is
// counted here.
void LockMainWindow(bool locked) {
    QWidget* window = Frame().window;
    if (window && locked)
        window->setUpdatesEnabled(false);
    else if (window)
        ResumeWindowUpdates(*window);
}
} // namespace

// The order of the steps matters: the design rows create the controls, the canvas takes them over,
// the members are bound by object name, and only then can filters, ranges and signals be attached.
// FormCreate comes last because it computes the layout from the bound controls and their design
// geometry.
Tini_options::Tini_options(QWidget* parent) : QDialog(parent) {
    setObjectName("ini_options");
    setWindowTitle("Initialize Kestrum Parameters");
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    BuildDesign(this, kOptionsDesign);
    // On a screen smaller than the design (a high display scale) the editor fits the screen and its
    // controls scroll, as the main window's pages do: Update and Close stay within reach.
    scroller_ = new CanvasScrollArea(this, "options_scroller");
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    canvas_ = new QWidget;
    canvas_->setObjectName("options_canvas");
    MoveChildrenToCanvas(this, scroller_, canvas_);
    scroller_->setWidget(canvas_);
    // Each member is the control of its own name.
    const auto bind = [this](auto*& member, const char* name) {
        // The member's declared type selects the class that Ctl is asked for, so a new control
        // needs a design row, a member and one bind line with the same name.
        member = Ctl<std::remove_reference_t<decltype(*member)>>(this, name);
    };
    bind(gb_options, "gb_options");
    bind(gb_shhet_enables, "gb_shhet_enables");
    bind(chkbox_initial_sw_setting, "chkbox_initial_sw_setting");
    bind(chkbox_flash_tool, "chkbox_flash_tool");
    bind(chkbox_register_access, "chkbox_register_access");
    bind(chkbox_selftest, "chkbox_selftest");
    bind(gb_production, "gb_production");
    bind(chkbox_production_mode, "chkbox_production_mode");
    bind(chkbox_close_read_protect, "chkbox_close_read_protect");
    bind(chkbox_bypass_boot_mode, "chkbox_bypass_boot_mode");
    bind(chkbox_eqc_mode, "chkbox_eqc_mode");
    bind(chkbox_lcm, "chkbox_lcm");
    bind(gb_misc, "gb_misc");
    bind(chkbox_direct_wr_buffer, "chkbox_direct_wr_buffer");
    bind(chkbox_ap_buffer_check, "chkbox_ap_buffer_check");
    bind(chkbox_bypass_disable_wronly, "chkbox_bypass_disable_wronly");
    bind(chkbox_pwm_support, "chkbox_pwm_support");
    bind(chkbox_buzzer_mode, "chkbox_buzzer_mode");
    bind(lbl_12v_freq, "lbl_12v_freq");
    bind(edit_12v_freq, "edit_12v_freq");
    bind(chkbox_enable_debug_log, "chkbox_enable_debug_log");
    bind(gb_waveform_list, "gb_waveform_list");
    bind(grid_waveform_list, "grid_waveform_list");
    bind(cb_options_method, "cb_options_method");
    bind(listbox_waveform, "listbox_waveform");
    bind(btn_add_waveformlist, "btn_add_waveformlist");
    bind(btn_remove_waveformlist, "btn_remove_waveformlist");
    bind(gb_model_list, "gb_model_list");
    bind(edit_def_xml, "edit_def_xml");
    bind(btn_def_sel, "btn_def_sel");
    bind(edit_def_cs, "edit_def_cs");
    bind(edit_xml_xml, "edit_xml_xml");
    bind(btn_xml_sel, "btn_xml_sel");
    bind(edit_xml_cs, "edit_xml_cs");
    bind(lbl_alias, "lbl_alias");
    bind(edit_alias, "edit_alias");
    bind(edit_partnum, "edit_partnum");
    bind(edit_chip_ver, "edit_chip_ver");
    bind(edit_ic_code, "edit_ic_code");
    bind(listbox_model, "listbox_model");
    bind(btn_add_model, "btn_add_model");
    bind(btn_remove_model, "btn_remove_model");
    bind(bitbtn_up, "bitbtn_up");
    bind(bitbtn_down, "bitbtn_down");
    bind(edit_start_page, "edit_start_page");
    bind(btn_start_page_sel, "btn_start_page_sel");
    bind(edit_start_page_cs, "edit_start_page_cs");
    bind(btn_ini_update, "btn_ini_update");
    bind(btn_ini_close, "btn_ini_close");

    // The edit is also the filter's parent, so both are destroyed together and the dialog needs no
    // member for the filter.
    edit_12v_freq->installEventFilter(new KeyFilter(edit_12v_freq, 0));
    edit_chip_ver->installEventFilter(new KeyFilter(edit_chip_ver, 3));
    // Beyond the keys, typed or pasted text is only what each number holds: the pulse is a 16-bit count,
    // the part number 16 bits and the IC code 8 bits in hexadecimal digits, and the chip versions one
    // hexadecimal digit each (their count has its own message).
    SetNumberRange(edit_12v_freq, {65535, 0});
    SetNumberRange(edit_partnum, {0xFFFF, 0, false, true});
    SetNumberRange(edit_ic_code, {0xFF, 0, false, true});
    // Both letter cases are accepted here; btn_add_modelClick turns the digits to upper case when
    // it builds the row.
    edit_chip_ver->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]*"), edit_chip_ver));
    gb_waveform_list->setToolTip("Maxumum Quantity is 20");
    // With this policy the grid shows no menu itself but emits customContextMenuRequested, which
    // the lambda below answers.
    grid_waveform_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // These texts go unchanged into the Type cell and from there into the WAVE entries, so
    // rewording one changes what is written to the file.
    cb_options_method->addItems({"Asy_0", "Sin_1"});
    popup_waveform = new QMenu(this);
    popup_waveform->setObjectName("popup_waveform");
    waveform_copy = popup_waveform->addAction("Copy");
    waveform_copy->setObjectName("waveform_copy");
    waveform_paste = popup_waveform->addAction("Paste");
    waveform_paste->setObjectName("waveform_paste");

    connect(btn_ini_update, &QPushButton::clicked, this, &Tini_options::btn_ini_updateClick);
    connect(btn_ini_close, &QPushButton::clicked, this, &Tini_options::btn_ini_closeClick);
    connect(btn_add_waveformlist, &QPushButton::clicked, this, &Tini_options::btn_add_waveformlistClick);
    connect(btn_remove_waveformlist, &QPushButton::clicked, this,
            &Tini_options::btn_remove_waveformlistClick);
    // itemClicked comes from the user's mouse only. The setCurrentRow calls in the add handlers
    // therefore do not load a row back into the input cells.
    connect(listbox_waveform, &QListWidget::itemClicked, this, &Tini_options::listbox_waveformClick);
    connect(grid_waveform_list, &QTableWidget::cellClicked, this, &Tini_options::grid_waveform_listMouseUp);
    // activated also fires when the user picks the entry that is already current, so the cell is
    // filled and the combo hidden in that case too; currentIndexChanged would stay silent.
    connect(cb_options_method, &QComboBox::activated, this, &Tini_options::cb_options_methodChange);
    connect(grid_waveform_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The enabled state of Copy and Paste has to follow the current cell before the menu
        // appears.
        popup_waveformPopup();
        popup_waveform->popup(grid_waveform_list->viewport()->mapToGlobal(pos));
    });
    connect(waveform_copy, &QAction::triggered, this, &Tini_options::waveform_copyClick);
    connect(waveform_paste, &QAction::triggered, this, &Tini_options::waveform_pasteClick);
    connect(listbox_model, &QListWidget::itemClicked, this, &Tini_options::listbox_modelClick);
    connect(btn_add_model, &QPushButton::clicked, this, &Tini_options::btn_add_modelClick);
    connect(btn_remove_model, &QPushButton::clicked, this, &Tini_options::btn_remove_modelClick);
    connect(bitbtn_up, &QPushButton::clicked, this, &Tini_options::bitbtn_upClick);
    connect(bitbtn_down, &QPushButton::clicked, this, &Tini_options::bitbtn_downClick);
    connect(btn_def_sel, &QPushButton::clicked, this, &Tini_options::btn_def_selClick);
    connect(btn_xml_sel, &QPushButton::clicked, this, &Tini_options::btn_xml_selClick);
    connect(btn_start_page_sel, &QPushButton::clicked, this, &Tini_options::btn_start_page_selClick);
    // toggled also reports changes made by code. When FormShow switches Production Mode on, the
    // box of the initial page, loaded just before it, is cleared the same way as after a click.
    connect(chkbox_production_mode, &QCheckBox::toggled, this, &Tini_options::chkbox_production_modeClick);

    FormCreate();
}

// Sets up the two grid rows, then places the controls and sizes the dialog. Each position builds
// on the ones before it, from the waveform group over the model group down to Update and Close, so
// the steps cannot be swapped freely.
void Tini_options::FormCreate() {
    QTableWidget* grid = grid_waveform_list;
    grid->setColumnCount(4);
    grid->setRowCount(2);
    const QStringList headers{"Type", "Method", "Alias", "Point 00~15"};
    // Row 0 is an ordinary table row that serves as caption line: with the enabled flag alone its
    // cells can be neither selected nor edited. Row 1 is the one input row and keeps the default
    // flags.
    for (int column = 0; column < 4; ++column) {
        auto* header = new QTableWidgetItem(headers[column]);
        header->setFlags(Qt::ItemIsEnabled);
        grid->setItem(0, column, header);
        grid->setItem(1, column, new QTableWidgetItem);
    }
    grid->setColumnWidth(0, 66);
    grid->setColumnWidth(1, 60);
    grid->setColumnWidth(2, 60);
    // The three fixed columns take 66 + 60 + 60 = 186 pixels and 10 more stay free; a grid 700
    // wide leaves 504 for the points.
    grid->setColumnWidth(3, grid->width() - 196);
    grid->setRowHeight(0, 24);
    grid->setRowHeight(1, 24);

    const QRect g = grid->geometry();
    // Both groups have the same parent, so their x values compare directly. By the design rows
    // MISC ends at 829, and this group, starting at 10, becomes 819 wide.
    gb_waveform_list->setFixedWidth(gb_misc->geometry().right() - gb_waveform_list->x());
    // QRect::bottom is the last pixel row inside the rectangle, hence the + 1 before each gap. A
    // grid at y 20 with height 56 has its bottom at 75, and the list starts at 86.
    listbox_waveform->setGeometry(g.left(), g.bottom() + 1 + 10, gb_waveform_list->width() - 2 * g.left(),
                                  gb_waveform_list->height() - 10 - (g.bottom() + 1 + 10));
    btn_add_waveformlist->move(g.right() + 1 + 10, g.top());
    btn_remove_waveformlist->move(btn_add_waveformlist->x(),
                                  btn_add_waveformlist->geometry().bottom() + 1 + 2);
    gb_model_list->setFixedWidth(gb_waveform_list->width());
    // The alias row spans 50 to 71 in the design, so the model list starts at 82, again with a gap
    // of 10.
    const int modelTop = lbl_alias->geometry().bottom() + 1 + 10;
    // The model buttons stand in one column right of the list: Add, Remove, then the arrows.
    btn_add_model->move(btn_add_waveformlist->x(), edit_partnum->y());
    btn_remove_model->move(btn_add_model->x(), btn_add_model->geometry().bottom() + 1 + 10);
    listbox_model->setGeometry(g.left(), modelTop, btn_add_model->x() - 10 - g.left(),
                               gb_model_list->height() - 10 - modelTop);
    bitbtn_up->move(btn_remove_model->x(), btn_remove_model->geometry().bottom() + 1 + 10);
    bitbtn_down->move(bitbtn_up->x(), bitbtn_up->geometry().bottom() + 1 + 2);

    const QRect model = gb_model_list->geometry();
    // The design rows give Update and Close no place of their own. Close ends flush with the model
    // group, which puts it at 754, 662, and Update stands 10 pixels to its left at 669.
    btn_ini_close->move(model.right() + 1 - btn_ini_close->width(), model.bottom() + 1 + 2);
    btn_ini_update->move(btn_ini_close->x() - 10 - btn_ini_update->width(), btn_ini_close->y());
    gb_options->resize(model.right() + 11, btn_ini_close->geometry().bottom() + 10);
    // The button's geometry is relative to gb_options, so the group's own y is added: 4 + 686 + 60
    // gives a height of 750, and 846 + 9 a width of 855.
    contentSize_ =
        QSize(gb_options->geometry().right() + 9, gb_options->y() + btn_ini_close->geometry().bottom() + 60);
    // The design size where the screen holds it, as before; a smaller size and scroll bars where not,
    // with room for the bar of the one direction that scrolls when the screen has that room.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    QSize wanted = contentSize_;
    // Missing height brings a vertical bar, which takes up width, and missing width brings a
    // horizontal bar, which takes up height; that is why each test enlarges the other dimension.
    for (int pass = 0; pass < 2; ++pass) {
        const QSize fit = FitToScreen(this, wanted);
        if (fit.height() < contentSize_.height())
            wanted.setWidth(contentSize_.width() + bar);
        if (fit.width() < contentSize_.width())
            wanted.setHeight(contentSize_.height() + bar);
    }
    // Where the screen holds the design size, maximum and minimum are equal and the dialog cannot
    // be resized. On a smaller screen the minimum is what fits, and the maximum may include the
    // room for a bar.
    setMaximumSize(wanted);
    setMinimumSize(FitToScreen(this, contentSize_));
    resize(FitToScreen(this, wanted));
    SizeCanvas();
}

// Runs from FormCreate and from each resize event. The test covers an event that arrives before
// the scroller exists or the content size is known.
void Tini_options::SizeCanvas() {
    if (scroller_ && contentSize_.isValid())
        SizeScrolledCanvas(this, scroller_, canvas_, contentSize_);
}

void Tini_options::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    SizeCanvas();
}

// Each show event loads the file again, so edits that were not written by Update do not outlive
// the dialog's closing.
void Tini_options::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Close button, Escape and title bar all lead through QDialog's reject to this method, which makes
// it the one place where the main window's repainting is released on closing.
void Tini_options::done(int result) {
    FormClose();
    QDialog::done(result);
}

// Empties the buffer and the inputs first, then fills the controls from the file. If loading fails
// the buffer stays empty, and btn_ini_updateClick takes that as the sign not to write.
void Tini_options::FormShow() {
    tnt_options_buffer.clear();
    for (int column = 0; column < 3; ++column)
        SetCellText(grid_waveform_list, 1, column, QString());
    for (QLineEdit* edit : {edit_def_xml, edit_def_cs, edit_xml_xml, edit_xml_cs, edit_alias, edit_partnum,
                            edit_chip_ver, edit_ic_code})
        edit->clear();

    // An error, such as a box value that is no number, ends the filling at that point instead of
    // leaving the event handler as an exception.
    RunAtEdge([this] {
        tnt_options_buffer = LoadIniText(Config().IniFilePath);
        QStringList& ini = tnt_options_buffer;
        for (const OptionBox& b : OptionBoxes())
            b.check->setChecked(NonZeroInteger(IniLookup(ini, 0, b.section, b.key, "0")));
        edit_12v_freq->setText(IniLookup(ini, 0, "MISC", "12V_FREQ", "0"));
        edit_start_page->setText(TrimControls(IniLookup(ini, 0, "MISC", "START_PAGE", "")));
        edit_start_page_cs->setText(TrimControls(IniLookup(ini, 0, "MISC", "START_PAGE_CS", "")));

        listbox_waveform->clear();
        // The first empty slot ends the list: with WAVE00 to WAVE02 filled and WAVE03 empty, three
        // entries are shown whatever the later slots hold. WriteKeys leaves no gaps, as it numbers
        // the rows from 0.
        for (int n = 0; n < kMaxWaveforms; ++n) {
            const QString value = IniLookup(ini, 0, "WAVEFORM", QString::asprintf("WAVE%02d", n), "");
            if (value.isEmpty())
                break;
            AddSortedWaveform(value);
        }

        listbox_model->clear();
        for (int slot = 0; slot < kMaxModels; ++slot) {
            QStringList fields;
            // This key order is the field order of a model row. btn_add_modelClick,
            // listbox_modelClick and WriteKeys depend on the same order, so a change has to be
            // made in all four places.
            for (const char* key :
                 {"DEF_FILE", "DEF_CS", "XML_FILE", "XML_CS", "ALIAS", "PART_NUM", "CHIP_VER", "IC_CODE"})
                fields << IniLookup(ini, 0, "MODEL", QString::asprintf("%s%02d", key, slot), "");
            // A slot counts only when all eight values are present; the first incomplete one ends
            // the list.
            if (std::any_of(fields.begin(), fields.end(), [](const QString& f) { return f.isEmpty(); }))
                break;
            // The comma separates the fields when the row is split again, so no value may contain
            // one.
            listbox_model->addItem(fields.join(','));
        }
    });
}

// Clears all four input cells and ends the repaint lock that ShowOptionsEditor took.
void Tini_options::FormClose() {
    for (int column = 0; column < 4; ++column)
        SetCellText(grid_waveform_list, 1, column, QString());
    LockMainWindow(false);
}

// The exclusion works in one direction: switching Production Mode on clears the initial page box,
// but checking that box leaves Production Mode as it is.
void Tini_options::chkbox_production_modeClick() {
    if (chkbox_production_mode->isChecked())
        chkbox_initial_sw_setting->setChecked(false);
}

// Stops at the first row that sorts after the item and inserts there; because of the <= an equal
// text goes behind those already present. Case is ignored, so "b" lands between "A" and "C".
// WriteKeys numbers the slots by row, which makes this the order in the file as well.
void Tini_options::AddSortedWaveform(const QString& item) {
    int row = 0;
    while (row < listbox_waveform->count() &&
           QString::compare(listbox_waveform->item(row)->text(), item, Qt::CaseInsensitive) <= 0)
        ++row;
    listbox_waveform->insertItem(row, item);
}

// The type combo is no cell widget but lies over the grid. A click on the input cell of the Type
// column shows it there, and a click on another cell hides it without changing the value.
void Tini_options::grid_waveform_listMouseUp(int row, int column) {
    if (row == 1 && column == 0) {
        // visualRect is relative to the grid's viewport, so the grid's own position is added
        // below. Both rows have the same height, which lets the header cell's height serve for the
        // input cell.
        const QRect header = grid_waveform_list->visualRect(grid_waveform_list->model()->index(0, 0));
        cb_options_method->setGeometry(grid_waveform_list->x() + 1,
                                       grid_waveform_list->y() + header.bottom() + 1 + 1,
                                       grid_waveform_list->columnWidth(0) + 1, header.height());
        QFont font = cb_options_method->font();
        font.setPointSize(12);
        cb_options_method->setFont(font);
        cb_options_method->raise();
        cb_options_method->setVisible(true);
    } else {
        cb_options_method->setVisible(false);
    }
}

void Tini_options::cb_options_methodChange() {
    SetCellText(grid_waveform_list, 1, 0, cb_options_method->currentText());
    cb_options_method->setVisible(false);
}

// Copy and Paste work on the Alias input cell, row 1 and column 2, and on no other, so they are
// enabled only while that cell is current.
void Tini_options::popup_waveformPopup() {
    const bool alias = grid_waveform_list->currentRow() == 1 && grid_waveform_list->currentColumn() == 2;
    waveform_copy->setEnabled(alias);
    waveform_paste->setEnabled(alias);
}

void Tini_options::waveform_copyClick() {
    QGuiApplication::clipboard()->setText(CellText(grid_waveform_list, 1, 2));
}

void Tini_options::waveform_pasteClick() {
    // The clipboard text goes in as it is; its characters are checked when
    // btn_add_waveformlistClick takes the row.
    SetCellText(grid_waveform_list, 1, 2, QGuiApplication::clipboard()->text());
    grid_waveform_list->viewport()->update();
    gb_waveform_list->setFocus();
}

void Tini_options::listbox_waveformClick() {
    const QListWidgetItem* item = listbox_waveform->currentItem();
    if (!item)
        return;
    // The points contain commas themselves, so everything from the fourth field on is joined
    // again: "Asy_0,4,Ab,1,2,3" gives the cells Asy_0, 4, Ab and "1,2,3". A missing field yields
    // an empty cell.
    const QStringList parts = SplitDelimited(item->text(), ',');
    for (int column = 0; column < 3; ++column)
        SetCellText(grid_waveform_list, 1, column, parts.value(column));
    SetCellText(grid_waveform_list, 1, 3, parts.mid(3).join(','));
}

// Checks the count, then the four cells, then duplicates, and inserts only when all three pass.
// The change stays in the list until Update writes it.
void Tini_options::btn_add_waveformlistClick() {
    if (listbox_waveform->count() >= kMaxWaveforms) {
        WarnEditor(QString::asprintf("Only Accept %d Items, Please Remove Item For Add New Waveform!",
                                     kMaxWaveforms));
        return;
    }
    // Type is only checked for presence; Method, Alias and the points by their character kinds.
    const int modes[4] = {-1, 4, 2, 6};
    QStringList cells;
    for (int column = 0; column < 4; ++column) {
        // Empty text fails before the mode is considered, so all four cells are required; the -1
        // of Type then skips only the character check.
        const QString text = CellText(grid_waveform_list, 1, column);
        if (text.isEmpty() ||
            (modes[column] >= 0 && ValidateText(text, static_cast<uint8_t>(modes[column])) == 0)) {
            // Making the refused cell current before the warning shows the user where to correct
            // the input.
            grid_waveform_list->setCurrentCell(1, column);
            WarnEditor("Data Format Error!");
            return;
        }
        cells << text;
    }
    const QString item = cells.join(',');
    bool duplicated = false;
    for (int row = 0; row < listbox_waveform->count(); ++row) {
        // Both sides are trimmed, so entries that differ only in what TrimControls removes count
        // as equal. Unlike the sorting, this comparison respects case.
        if (TrimControls(listbox_waveform->item(row)->text()) == TrimControls(item)) {
            duplicated = true;
            listbox_waveform->setCurrentRow(row);
            WarnEditor("Data Duplicated!");
        }
    }
    if (duplicated)
        return;
    AddSortedWaveform(item);
    listbox_waveform->setCurrentRow(listbox_waveform->count() - 1);
}

void Tini_options::btn_remove_waveformlistClick() {
    // The current item need not be the selected one, so both are tested. Deleting a
    // QListWidgetItem also takes its row out of the list.
    if (QListWidgetItem* item = listbox_waveform->currentItem(); item && item->isSelected())
        delete item;
}

void Tini_options::listbox_modelClick() {
    const QListWidgetItem* item = listbox_model->currentItem();
    if (!item)
        return;
    const QStringList parts = SplitDelimited(item->text(), ',');
    // The edits stand in the field order of the row. For a row with fewer than eight fields, value
    // returns empty text and the remaining edits are cleared.
    QLineEdit* edits[] = {edit_def_xml, edit_def_cs,  edit_xml_xml,  edit_xml_cs,
                          edit_alias,   edit_partnum, edit_chip_ver, edit_ic_code};
    for (int i = 0; i < 8; ++i)
        edits[i]->setText(parts.value(i));
}

// The order of the checks decides what the user sees: a missing required field ends the call
// silently, while a wrong length, range, count or format and a duplicate each give a message.
// Nothing is added unless all of them pass.
void Tini_options::btn_add_modelClick() {
    for (QLineEdit* edit : {edit_def_xml, edit_xml_xml, edit_alias, edit_partnum, edit_chip_ver}) {
        if (edit->text().isEmpty())
            return;
    }
    // One character stands for one accepted version, and ChipVersionAccepted fills just five
    // places.
    if (edit_chip_ver->text().size() > 5) {
        WarnEditor("Chip Version Only Accept Less Or Equal 5 Items!");
        return;
    }
    if (edit_ic_code->text().isEmpty())
        return;
    if (RefuseOutOfRange({edit_partnum, edit_ic_code}))
        return;
    if (listbox_model->count() >= kMaxModels) {
        WarnEditor(
            QString::asprintf("Only Accept %d Items, Please Remove Item For Add New Model!", kMaxModels));
        return;
    }
    // Pairs each edit with the ValidateText mode its text has to pass; a result of 0 refuses the
    // row. The two checksum edits are not in the list.
    const std::pair<QLineEdit*, uint8_t> checks[] = {{edit_def_xml, 0},  {edit_xml_xml, 0},
                                                     {edit_alias, 2},    {edit_partnum, 7},
                                                     {edit_chip_ver, 7}, {edit_ic_code, 7}};
    for (const auto& [edit, mode] : checks) {
        // Trimmed the same way as for the row below, so the text that is checked is the text that
        // is stored.
        if (ValidateText(TrimControls(edit->text()), mode) == 0) {
            edit->setFocus();
            WarnEditor("Data Format Error!");
            return;
        }
    }
    // Only the chip versions are turned to upper case, so "1a" is stored as "1A":
    // ChipVersionAccepted compares with upper-case digits and would not match the small letter.
    const QString item = QStringList{TrimControls(edit_def_xml->text()),
                                     TrimControls(edit_def_cs->text()),
                                     TrimControls(edit_xml_xml->text()),
                                     TrimControls(edit_xml_cs->text()),
                                     TrimControls(edit_alias->text()),
                                     TrimControls(edit_partnum->text()),
                                     TrimControls(edit_chip_ver->text()).toUpper(),
                                     TrimControls(edit_ic_code->text())}
                             .join(',');
    LogLine(item);
    bool duplicated = false;
    for (int row = 0; row < listbox_model->count(); ++row) {
        // The new row was built from trimmed fields, so only the text from the list is trimmed
        // here.
        if (TrimControls(listbox_model->item(row)->text()) == item) {
            duplicated = true;
            listbox_model->setCurrentRow(row);
            WarnEditor("Data Duplicated!");
        }
    }
    if (duplicated)
        return;
    // Appended, not sorted, because the row number becomes the slot number; the arrow buttons let
    // the user change that order.
    listbox_model->addItem(item);
    listbox_model->setCurrentRow(listbox_model->count() - 1);
}

void Tini_options::btn_remove_modelClick() {
    if (QListWidgetItem* item = listbox_model->currentItem(); item && item->isSelected())
        delete item;
}

void Tini_options::bitbtn_upClick() {
    const int row = listbox_model->currentRow();
    // Row 0 cannot move up, and -1 means that no row is current. Both end the test before
    // currentItem is used, so the pointer is not null there.
    if (row < 1 || !listbox_model->currentItem()->isSelected())
        return;
    // takeItem gives up ownership and insertItem takes it over, so the item is moved, not copied.
    // The rows above keep their numbers, and the item lands before its former predecessor.
    listbox_model->insertItem(row - 1, listbox_model->takeItem(row));
    listbox_model->setFocus();
    listbox_model->setCurrentRow(row - 1);
}

void Tini_options::bitbtn_downClick() {
    const int row = listbox_model->currentRow();
    // The last row cannot move down: with 5 rows, row 4 gives 4 + 1 >= 5. An empty list has row -1
    // and ends at the first test.
    if (row < 0 || row + 1 >= listbox_model->count() || !listbox_model->currentItem()->isSelected())
        return;
    // takeItem runs before the insertion and moves the follower up to this row, so row + 1 is the
    // place behind it: moving B in A, B, C leaves A, C, then gives A, C, B.
    listbox_model->insertItem(row + 1, listbox_model->takeItem(row));
    listbox_model->setFocus();
    listbox_model->setCurrentRow(row + 1);
}

// Returns a path only for a file directly in the XML folder beside the program; a cancelled dialog
// and a file from elsewhere both give empty text. The callers keep just the file name, so the
// folder has to be the known one.
QString Tini_options::PickXmlFile(const QString& title) {
    const QString folder = Base().ExeFolder + "XML/";
    FileDialogRequest request;
    request.title = title;
    request.filter = "XML File(*.xml)|*.xml";
    request.defaultExtension = "*.xml";
    request.folder = folder;
    request.fileName = folder + "*.xml";
    const QString path = Dialogs().OpenFile(request);
    // QFileInfo::path has no closing slash, so one is added for the comparison. This is a
    // comparison of plain text: a file in a subfolder of XML is refused, and ExeFolder has to end
    // with a slash.
    if (path.isEmpty() || QFileInfo(path).path() + "/" != folder)
        return QString();
    return path;
}

// Changes the name and the checksum together, after the file proved readable, or leaves both as
// they were. False means that a warning was shown.
bool Tini_options::PickXmlInto(const QString& title, QLineEdit* nameEdit, QLineEdit* checksumEdit) {
    const QString path = PickXmlFile(title);
    if (path.isEmpty()) {
        WarnEditor("No Available File Name!");
        return false;
    }
    // A file that cannot be read would be kept with the checksum of nothing.
    if (const OutsideFileRead check = CheckOutsideFile(path, kMaxXmlFileBytes); !check.ok()) {
        LogLine(check.message);
        WarnEditor(check.message);
        return false;
    }
    nameEdit->setText(QFileInfo(path).fileName());
    // Padded to four hexadecimal digits, so a sum of 171 is written as 0x00AB.
    checksumEdit->setText(QString::asprintf("0x%04X", FileChecksum16(path)));
    return true;
}

void Tini_options::btn_def_selClick() {
    PickXmlInto("Load Define File", edit_def_xml, edit_def_cs);
    setWindowTitle(QDir::currentPath());
}

void Tini_options::btn_xml_selClick() {
    PickXmlInto("Load XML File", edit_xml_xml, edit_xml_cs);
}

void Tini_options::btn_start_page_selClick() {
    PickXmlInto("Load Start Page File", edit_start_page, edit_start_page_cs);
    setWindowTitle(QDir::currentPath());
}

// One table pairs each box with its section and key, for loading in FormShow as well as for saving
// in WriteKeys. The order counts while loading: the initial page box comes before Production Mode,
// whose switching on may clear it.
std::vector<Tini_options::OptionBox> Tini_options::OptionBoxes() const {
    // The keys have to equal those that ReadIniSettingsFrom looks up, letter for letter, the
    // spelling LCM_DISPYLAY included.
    return {{chkbox_initial_sw_setting, "SHEET", "TAB_INITIAL_PARAMETER_SETTING_ENABLE"},
            {chkbox_flash_tool, "SHEET", "TAB_FLASH_BIN_ENABLE"},
            {chkbox_register_access, "SHEET", "TAB_REGISTER_ACCESS_ENABLE"},
            {chkbox_selftest, "SHEET", "TAB_SELFTEST_ENABLE"},
            {chkbox_production_mode, "PRODUCTION", "PRODUCTION_MODE"},
            {chkbox_close_read_protect, "PRODUCTION", "CLOSE_READ_PROTECT"},
            {chkbox_bypass_boot_mode, "PRODUCTION", "ENABLE_I2C_AFTER_BURN"},
            {chkbox_eqc_mode, "PRODUCTION", "EQC_MODE"},
            {chkbox_lcm, "PRODUCTION", "LCM_DISPYLAY"},
            {chkbox_direct_wr_buffer, "MISC", "DIRECT_WR_BUFFER"},
            {chkbox_ap_buffer_check, "MISC", "AP_BUFFER_CHECK"},
            {chkbox_bypass_disable_wronly, "MISC", "BYPASS_DISABLE_WRITE_ONLY"},
            {chkbox_pwm_support, "MISC", "PWM_SUPPORT"},
            {chkbox_buzzer_mode, "MISC", "BUZZER_RELAY"},
            {chkbox_enable_debug_log, "MISC", "DEBUG_LOG"}};
}

// Puts the state of the controls into tnt_options_buffer, where 1 makes IniLookup write, and
// applies a few values to the running program on the way. The file itself is written afterwards by
// btn_ini_updateClick.
void Tini_options::WriteKeys() {
    QStringList& ini = tnt_options_buffer;
    for (const OptionBox& b : OptionBoxes())
        IniLookup(ini, 1, b.section, b.key, b.check->isChecked() ? "1" : "0");
    // These three pages appear or vanish at once; without a tab control only the buffer and the
    // settings change.
    if (QTabWidget* pages = Frame().SheetControl) {
        pages->setTabVisible(kSheetInitParam, chkbox_initial_sw_setting->isChecked());
        pages->setTabVisible(kSheetFlash, chkbox_flash_tool->isChecked());
        pages->setTabVisible(kSheetRegister, chkbox_register_access->isChecked());
    }
    Config().TabEnables[0] = chkbox_initial_sw_setting->isChecked() ? 1 : 0;

    IniLookup(ini, 1, "MISC", "12V_FREQ", edit_12v_freq->text());
    IniLookup(ini, 1, "MISC", "START_PAGE", TrimControls(edit_start_page->text()));
    IniLookup(ini, 1, "MISC", "START_PAGE_CS", TrimControls(edit_start_page_cs->text()));

    // These two flags change in the running program right away, while PWM support, for example,
    // goes only into the buffer here.
    Base().DebugLogEnabled = chkbox_enable_debug_log->isChecked() ? 1 : 0;
    Config().ApBufferCheck = chkbox_ap_buffer_check->isChecked() ? 1 : 0;

    // All 20 slots are written. Slots past the end of the list get empty values, which erases
    // removed models and makes the next FormShow stop there.
    for (int slot = 0; slot < kMaxModels; ++slot) {
        QStringList fields;
        if (slot < listbox_model->count())
            fields = SplitDelimited(TrimControls(listbox_model->item(slot)->text()), ',');
        const char* keys[] = {"DEF_FILE", "DEF_CS",   "XML_FILE", "XML_CS",
                              "ALIAS",    "PART_NUM", "CHIP_VER", "IC_CODE"};
        // Beyond the last field value returns empty text, so an unused slot needs no case of its
        // own.
        for (int i = 0; i < 8; ++i)
            IniLookup(ini, 1, "MODEL", QString::asprintf("%s%02d", keys[i], slot), fields.value(i));
    }
    // Unused waveform slots are emptied too: with 3 rows, WAVE00 to WAVE02 hold them and WAVE03 to
    // WAVE99 are written empty.
    for (int n = 0; n < kMaxWaveforms; ++n) {
        const QString value =
            n < listbox_waveform->count() ? TrimControls(listbox_waveform->item(n)->text()) : QString();
        IniLookup(ini, 1, "WAVEFORM", QString::asprintf("WAVE%02d", n), value);
    }
}

// The pulse is checked before anything else happens, so a refused value leaves the buffer, the
// running settings and the file unchanged.
void Tini_options::btn_ini_updateClick() {
    // An empty buffer means that the file was not loaded; saving it now would replace the file's
    // content with this dialog's keys alone.
    if (tnt_options_buffer.isEmpty())
        return;
    if (RefuseOutOfRange({edit_12v_freq})) {
        edit_12v_freq->setFocus();
        return;
    }
    // Start-up reads the pulse as a number; an empty or other text there would stop its option reading.
    try {
        // Called only for the exception it throws; the number itself is not needed, as WriteKeys
        // stores the text.
        StrToInt(TrimControls(edit_12v_freq->text()));
    } catch (const ConversionError&) {
        edit_12v_freq->setFocus();
        WarnEditor(FieldCaption(edit_12v_freq) + ": Data Format Error!");
        return;
    }
    gb_options->setEnabled(false);
    // The guard enables the group again on each way out, the early return after a failed save
    // included.
    const auto enableAgain = qScopeGuard([this] { gb_options->setEnabled(true); });
    // With repainting held, the tab changes made by WriteKeys appear in one step.
    LockMainWindow(true);
    WriteKeys();
    LockMainWindow(false);
    // After a failed save the success message is skipped; what WriteKeys already applied to the
    // running program stays.
    if (!RunAtEdge([this] { SaveIniText(Config().IniFilePath, tnt_options_buffer); }))
        return;
    const QTabWidget* pages = Frame().SheetControl;
    // The message depends on the page open behind the dialog; a missing tab control counts as a
    // page other than production.
    const bool production = pages && pages->currentIndex() == kSheetProduct;
    ShowMessageBox(MessageTexts().information,
                   production ? "Update OK, Remeber To Re-Start AP!"
                              : "Update OK, Remeber To Re-Press [Read IC Info]!",
                   DialogIcon::None);
}

void Tini_options::btn_ini_closeClick() {
    // close ends in done and so runs FormClose; merely hiding the dialog would leave out that
    // step.
    close();
}

// May return null and creates nothing; OpenOptionsEditor is the call that builds a missing editor.
Tini_options* OptionsEditor() {
    return editorForm;
}

// Replaces the stored pointer without deleting the former editor, so its lifetime stays with the
// caller.
void SetOptionsEditor(Tini_options* editor) {
    editorForm = editor;
}

void SetOptionsEditorBuiltOnDemand(bool onDemand) {
    editorBuiltOnDemand = onDemand;
}

// Builds the dialog at the first call that finds none and returns the same one from then on. The
// result is null when no editor was set and building on demand is off.
Tini_options* OpenOptionsEditor() {
    // Its show handler loads the INI file every time it opens: nothing of start-up is missed.
    if (!editorForm && editorBuiltOnDemand)
        editorForm = new Tini_options;
    return editorForm;
}

void ShowOptionsEditor() {
    Tini_options* editor = OpenOptionsEditor();
    if (!editor)
        return;
    // Locked only after the null test: without a dialog no FormClose would follow to release the
    // main window.
    LockMainWindow(true);
    // open shows the dialog modally and returns at once, so the lock outlasts this function.
    editor->open();
}
