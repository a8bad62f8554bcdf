#include "parameters/production_page_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/program_log.h"
#include "definitions/definitions_state.h"
#include "device/device_state.h"
#include "device/tester_board.h"
#include "parameters/parameters_state.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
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

TiStart* Window() {
    return Forms().iStart;
}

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

class FileNameFocusFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            ProductionPage::tntedit_production_set_file_nameEnter();
        return QObject::eventFilter(watched, event);
    }
};

void BuildInfoGrid(TiStart* window) {
    if (window->FindCtl<QWidget>("grid_mp_info"))
        return;
    auto* grid = new QTableView(window->Sheet(TiStart::kSheetProduct));
    grid->setObjectName("grid_mp_info");
    grid->setGeometry(8, 200, 200, 160);
    grid->setModel(Parameters().grid_mp_info.get());
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->hide();
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Six rows of 24 pixels fill the grid's 160 without a hidden last row.
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setItemDelegate(new MpInfoDelegate(grid));
}
} // namespace

QString SetToQuadrelCaption(const QString& adapterVersionText) {
    QString caption = "WR To Quadrel";
    if (!adapterVersionText.isEmpty())
        caption += "(" + adapterVersionText + ")";
    return caption;
}

void ConnectProductionPage(TiStart* window) {
    BuildInfoGrid(window);
    QWidget* sheet = window->Sheet(TiStart::kSheetProduct);
    for (QWidget* control : sheet->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        QFont font = control->font();
        font.setFamily(kPageFont);
        control->setFont(font);
    }
    for (const char* name : {"btn_mp_burn", "btn_mp_set_2_quadrel"}) {
        if (QWidget* button = window->Ctl<QWidget>(name))
            button->setEnabled(false); // a good set load enables them
    }
    if (auto* fileName = window->Ctl<QWidget>("tntedit_production_set_file_name")) {
        fileName->setProperty("readOnly", true);
        fileName->installEventFilter(new FileNameFocusFilter(fileName));
    }
}

void ShowProductionPage() {
    TiStart* window = Window();
    if (!window)
        return;
    QTabWidget* pages = window->SheetControl;
    for (int i = 0; i < TiStart::kSheetCount; ++i) {
        if (i != TiStart::kSheetRegister)
            pages->setTabVisible(i, i == TiStart::kSheetProduct);
    }

    if (auto* button = window->Ctl<QAbstractButton>("btn_mp_set_2_quadrel"))
        button->setText(SetToQuadrelCaption(Device().AdapterVersionText));

    StringGridModel& info = *Parameters().grid_mp_info;
    if (auto* grid = window->Ctl<QTableView>("grid_mp_info")) {
        const int width = grid->width() / 2 - 2;
        grid->setColumnWidth(0, width);
        grid->setColumnWidth(1, width);
    }
    for (int row = 0; row < static_cast<int>(kInfoCaptions.size()); ++row)
        info.SetCell(0, row, kInfoCaptions[static_cast<size_t>(row)]);

    ProductionLogLine(0, QString(), QColor(), 0, 0);

    const bool tester = TesterBoardAnswers(ReadTesterBoardStatus());
    const std::pair<const char*, bool> buttons[] = {{"btn_mp_enable_i2c", false},
                                                    {"btn_mp_buzzer_off", false},
                                                    {"btn_mp_12v_on", tester},
                                                    {"btn_mp_12v_off", tester}};
    for (const auto& [name, shown] : buttons) {
        if (QWidget* button = window->Ctl<QWidget>(name))
            button->setVisible(shown);
    }

    const ModelInfoTexts& model = Definitions().ModelInfo;
    LogLine("PartNumber " + model.PartNumber);
    LogLine("Chip Version " + model.ChipVersion);
    LogLine("IC Code " + model.IcCode);
    LogLine("Alias " + model.Alias);
}

void ProductionLogLine(uint8_t on, const QString& text, const QColor& colour, int size, uint8_t newLine) {
    TiStart* window = Window();
    auto* log = window ? window->FindCtl<QTextEdit>("redit_mp_msg") : nullptr;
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
    log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
}

namespace ProductionPage {
void tntedit_production_set_file_nameEnter() {
    TiStart* window = Window();
    if (!window)
        return;
    QWidget* burn = window->Ctl<QWidget>("btn_mp_burn");
    QWidget* target = burn && burn->isEnabled() ? burn : window->Ctl<QWidget>("btn_mp_set_2_quadrel");
    // Before any set is loaded both buttons are disabled and cannot take the focus; the page does.
    if (!target || !target->isEnabled())
        target = window->Sheet(TiStart::kSheetProduct);
    target->setFocus();
}
} // namespace ProductionPage
