#include "parameters/production_page_ui.h"

#include "base/caption_text_ui.h"
#include "base/design_table_ui.h"
#include "base/main_frame_ui.h"
#include "base/program_log.h"
#include "definitions/definitions_state.h"
#include "device/device_state.h"
#include "device/tester_board.h"
#include "parameters/parameters_state.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTextEdit>
#include <QTime>

#include <array>

namespace {
constexpr const char* kPageFont = "Cambria";
constexpr int kStatusLineSize = 32;

constexpr std::array<const char*, 6> kInfoCaptions{"PartNumber",     "ChipVersion", "ICCode",
                                                   "ReleaseVersion", "ReleaseDate", "CheckSum"};

// The selected cell shows no highlight: white, its text in black; a value cell's text on one line,
// vertically centred at the left edge. Other cells draw as usual.
class MpInfoDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (!option.state.testFlag(QStyle::State_Selected))
            return;
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->save();
        painter->fillRect(option.rect, Qt::white);
        painter->setPen(Qt::black);
        if (index.row() > 0 && index.column() > 0)
            painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        else
            painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
        painter->restore();
    }
};

// The memo's last lines brought into view whole, where the window shows only part of it (its canvas
// scrolls at a display scale where the design does not fit the screen): every scroll area it lies in
// shows the memo's bottom-left corner, and its lines wrap at the width the window shows of it. The verdict
// it ends with is what the operator acts on.
void ShowLastLinesWhole(QTextEdit* log) {
    for (QWidget* parent = log->parentWidget(); parent; parent = parent->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(parent);
        if (!area || !area->widget())
            continue;
        const QPoint corner = log->mapTo(area->widget(), QPoint(0, log->height() - 1));
        area->ensureVisible(corner.x(), corner.y(), 0, 0);
    }
    QWidget* view = log->viewport();
    const QRect shown = view->visibleRegion().boundingRect();
    // A memo not on screen, or shown whole across, wraps at its own width.
    if (shown.isEmpty() || shown.width() >= view->width()) {
        log->setLineWrapMode(QTextEdit::WidgetWidth);
        return;
    }
    log->setLineWrapMode(QTextEdit::FixedPixelWidth);
    log->setLineWrapColumnOrWidth(shown.right() + 1 - 2 * int(log->document()->documentMargin()));
}

class FileNameFocusFilter : public QObject {
public:
    FileNameFocusFilter(const ProductionControls& c, QObject* parent) : QObject(parent), c_(c) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            ProductionPageHandlers::tntedit_production_set_file_nameEnter(c_);
        return QObject::eventFilter(watched, event);
    }

private:
    const ProductionControls c_;
};
} // namespace

void BuildProductionInfoGrid(QWidget* root) {
    if (FindCtl<QWidget>(root, "grid_mp_info"))
        return;
    QWidget* page = Ctl<QWidget>(root, "sheet_product");
    auto* grid = new QTableView(page);
    grid->setObjectName("grid_mp_info");
    grid->setGeometry(8, 200, 200, 160);
    // A view takes its model's rows and columns into its headers; on a page nobody has opened yet that
    // waits for the page's first show, or for the first reader (ProductionInfoGrid).
    const QPointer<QTableView> view(grid);
    const auto setUp = [view] {
        if (!view)
            return;
        view->setModel(Parameters().grid_mp_info.get());
        view->verticalHeader()->hide();
        view->horizontalHeader()->hide();
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Six rows of 24 pixels fill the grid's 160 without a hidden last row.
        view->verticalHeader()->setMinimumSectionSize(1);
        view->verticalHeader()->setDefaultSectionSize(24);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setItemDelegate(new MpInfoDelegate(view));
    };
    if (page)
        WhenPageFirstShown(page, setUp);
    else
        setUp();
}

QTableView* ProductionInfoGrid(const ProductionControls& c) {
    if (c.grid_mp_info)
        BuildPageNow(c.sheet_product);
    return c.grid_mp_info;
}

ProductionControls BindProductionControls(QWidget* root) {
    ProductionControls c;
    c.SheetControl = Ctl<QTabWidget>(root, "SheetControl");
    c.sheet_product = Ctl<QWidget>(root, "sheet_product");
    c.tntedit_production_set_file_name = Ctl<QLineEdit>(root, "tntedit_production_set_file_name");
    c.btn_mp_load_set = Ctl<QPushButton>(root, "btn_mp_load_set");
    c.btn_mp_burn = Ctl<QPushButton>(root, "btn_mp_burn");
    c.btn_mp_set_2_quadrel = Ctl<QPushButton>(root, "btn_mp_set_2_quadrel");
    c.btn_mp_enable_i2c = Ctl<QWidget>(root, "btn_mp_enable_i2c");
    c.btn_mp_buzzer_off = Ctl<QWidget>(root, "btn_mp_buzzer_off");
    c.btn_mp_12v_on = Ctl<QWidget>(root, "btn_mp_12v_on");
    c.btn_mp_12v_off = Ctl<QWidget>(root, "btn_mp_12v_off");
    c.grid_mp_info = Ctl<QTableView>(root, "grid_mp_info");
    c.redit_mp_msg = FindCtl<QTextEdit>(root, "redit_mp_msg");
    c.edit_file_cs = FindCtl<QLineEdit>(root, "edit_file_cs");
    c.cb_mp_lcm_display = FindCtl<QComboBox>(root, "cb_mp_lcm_display");
    c.memo_mp_lcm_display = FindCtl<QTextEdit>(root, "memo_mp_lcm_display");
    return c;
}

ProductionControls& ProductionPage() {
    static ProductionControls page;
    return page;
}

QString SetToQuadrelCaption(const QString& adapterVersionText) {
    QString caption = "WR To Quadrel";
    if (!adapterVersionText.isEmpty())
        caption += "(" + adapterVersionText + ")";
    return caption;
}

void ConnectProductionPage(const ProductionControls& c) {
    // Each font change makes its control measure its text again; on a page not shown yet that is work
    // for nothing, so the page's controls of now take the page's font when it is first shown.
    QList<QPointer<QWidget>> controls;
    for (QWidget* control : c.sheet_product->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        controls.append(control);
    WhenPageFirstShown(c.sheet_product, [controls] {
        for (QWidget* control : controls) {
            if (!control)
                continue;
            QFont font = control->font();
            font.setFamily(kPageFont);
            control->setFont(font);
        }
    });
    for (QWidget* button : {c.btn_mp_burn, c.btn_mp_set_2_quadrel}) {
        if (button)
            button->setEnabled(false); // a good set load enables them
    }
    if (QLineEdit* fileName = c.tntedit_production_set_file_name) {
        fileName->setProperty("readOnly", true);
        fileName->installEventFilter(new FileNameFocusFilter(c, fileName));
    }
}

void ShowProductionPage(const ProductionControls& c) {
    if (!c.SheetControl)
        return;
    QTabWidget* pages = c.SheetControl;
    for (int i = 0; i < kSheetCount; ++i) {
        if (i != kSheetRegister)
            pages->setTabVisible(i, i == kSheetProduct);
    }

    if (c.btn_mp_set_2_quadrel)
        SetCaption(c.btn_mp_set_2_quadrel, SetToQuadrelCaption(Device().AdapterVersionText));

    StringGridModel& info = *Parameters().grid_mp_info;
    if (QTableView* grid = ProductionInfoGrid(c)) {
        const int width = grid->width() / 2 - 2;
        grid->setColumnWidth(0, width);
        grid->setColumnWidth(1, width);
    }
    for (int row = 0; row < static_cast<int>(kInfoCaptions.size()); ++row)
        info.SetCell(0, row, kInfoCaptions[static_cast<size_t>(row)]);

    ProductionLogLine(0, QString(), QColor(), 0, 0);

    const bool tester = TesterBoardAnswers(ReadTesterBoardStatus());
    const std::pair<QWidget*, bool> buttons[] = {{c.btn_mp_enable_i2c, false},
                                                 {c.btn_mp_buzzer_off, false},
                                                 {c.btn_mp_12v_on, tester},
                                                 {c.btn_mp_12v_off, tester}};
    for (const auto& [button, shown] : buttons) {
        if (button)
            button->setVisible(shown);
    }

    const ModelInfoTexts& model = Definitions().ModelInfo;
    LogLine("PartNumber " + model.PartNumber);
    LogLine("Chip Version " + model.ChipVersion);
    LogLine("IC Code " + model.IcCode);
    LogLine("Alias " + model.Alias);
}

void ShowProductionPage() {
    ShowProductionPage(ProductionPage());
}

void ProductionLogLine(uint8_t on, const QString& text, const QColor& colour, int size, uint8_t newLine) {
    QTextEdit* log = ProductionPage().redit_mp_msg;
    if (!log)
        return;
    if (on == 0) {
        log->clear();
        return;
    }
    QTextCharFormat format;
    format.setForeground(colour);
    format.setFontPointSize(size);
    format.setFontFamilies({kPageFont});

    QTextCursor cursor(log->document());
    cursor.movePosition(QTextCursor::End);
    const bool empty = log->document()->isEmpty();
    if (newLine == 1) {
        if (!empty)
            cursor.insertBlock();
        const QString stamp = QTime::currentTime().toString("hh:mm:ss.zzz") + "\t";
        cursor.insertText(size < kStatusLineSize ? stamp + text : text, format);
    } else {
        // Appending to an empty log starts its first line, without a stamp.
        cursor.insertText(text, format);
    }
    QFont font = log->font();
    font.setFamily(kPageFont);
    log->setFont(font);
    log->setTextCursor(cursor);
    log->viewport()->update();
    if (newLine == 1 && size >= kStatusLineSize)
        ShowLastLinesWhole(log);
    log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
}

namespace ProductionPageHandlers {
void tntedit_production_set_file_nameEnter(const ProductionControls& c) {
    if (!c.sheet_product)
        return;
    QWidget* burn = c.btn_mp_burn;
    QWidget* target = burn && burn->isEnabled() ? burn : c.btn_mp_set_2_quadrel;
    // Before any set is loaded both buttons are disabled and cannot take the focus; the page does.
    if (!target || !target->isEnabled())
        target = c.sheet_product;
    target->setFocus();
}
} // namespace ProductionPageHandlers
