#include "tools/register_access_page_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "base/base_state.h"
#include "base/design_table_ui.h"
#include "base/dialog_service.h"
#include "base/message_pump.h"
#include "base/message_texts.h"
#include "base/outside_file.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/text_utils.h"
#include "base/whole_file_write.h"
#include "tools/register_dialogs_ui.h"
#include "tools/register_grid.h"
#include "tools/register_map_tree.h"
#include "tools/register_page_file.h"
#include "tools/register_row_access.h"
#include "tools/tools_state.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

using namespace register_grid;

namespace {
constexpr char kTag[] = "Tag";
constexpr int kRowHeight = 27;
constexpr char kEditorsObject[] = "register_access_events";

TiStart* Window() {
    return Forms().iStart;
}

QTabWidget* Pages() {
    TiStart* window = Window();
    return window ? window->pc_register : nullptr;
}

template <class T> T* Control(const char* name) {
    TiStart* window = Window();
    return window ? window->Ctl<T>(name) : nullptr;
}

void FormatInvalid() {
    ShowWarning(MessageTexts().warning, "Format Invalid!");
}

QTableView* GridOfPage(QWidget* page) {
    if (!page)
        return nullptr;
    const auto children = page->findChildren<QTableView*>(QString(), Qt::FindDirectChildrenOnly);
    return children.isEmpty() ? nullptr : children.first();
}

StringGridModel* ModelOf(QTableView* view) {
    return view ? qobject_cast<StringGridModel*>(view->model()) : nullptr;
}

StringGridModel* CurrentGrid() {
    return Tools().CurrentRegisterGrid.data();
}

void RepaintCurrentGrid() {
    if (QTableView* view = CurrentRegisterGridView())
        view->viewport()->update();
}

bool TreeHasNodes() {
    return !Tools().RegisterMap.nodes.empty();
}

// Colours of the page grids: the clicked row yellow, its selected cell blue, a Read value that changed
// since the read before in red.
class RegisterGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto* grid = static_cast<const StringGridModel*>(index.model());
        const auto* view = qobject_cast<const QTableView*>(parent());
        const int row = index.row();
        const int column = index.column();
        QColor background = Qt::white;
        QColor text = Qt::black;
        if (row == Tools().RegisterCurrentRow) {
            if (view && view->currentIndex() == index) {
                background = QColor(30, 144, 255);
                text = Qt::white;
            } else {
                background = QColor(255, 255, 0);
            }
        }
        const QString previous = grid->Cell(kPreviousRead, row).trimmed();
        if (column == kRead && !previous.isEmpty() &&
            grid->Cell(kRead, row) != grid->Cell(kPreviousRead, row) && text != Qt::white)
            text = Qt::red;
        painter->save();
        painter->fillRect(option.rect, background);
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter->setPen(text);
        painter->setFont(option.font);
        const int align = Qt::AlignVCenter | (column == kFlag ? Qt::AlignHCenter : Qt::AlignLeft);
        painter->drawText(option.rect.adjusted(2, 0, -2, 0), align | Qt::TextSingleLine,
                          index.data().toString());
        painter->restore();
    }
};

// The page's event hub: grid mouse, wheel, drop and scroll events, the search box's Enter, the tab
// clicks; and what only the page needs while it runs (a layout in progress, the tree's items).
class RegisterAccessEvents : public QObject {
public:
    explicit RegisterAccessEvents(QObject* parent) : QObject(parent) { setObjectName(kEditorsObject); }

    bool eventFilter(QObject* watched, QEvent* event) override;

    bool layingOut = false;
    QPointer<QWidget> captionPage; // the page whose caption is being edited
    std::vector<QTreeWidgetItem*> treeItems;
};

RegisterAccessEvents* Events() {
    TiStart* window = Window();
    return window ? window->findChild<RegisterAccessEvents*>(kEditorsObject) : nullptr;
}

QTableView* ViewOfViewport(QObject* watched) {
    auto* viewport = qobject_cast<QWidget*>(watched);
    return viewport ? qobject_cast<QTableView*>(viewport->parentWidget()) : nullptr;
}

bool RegisterAccessEvents::eventFilter(QObject* watched, QEvent* event) {
    if (QTableView* view = ViewOfViewport(watched); view && view->viewport() == watched) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            RegisterAccessPage::RegisterGridMouseDown(view,
                                                      static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::Wheel:
            if (static_cast<QWheelEvent*>(event)->angleDelta().y() < 0)
                HideRowEditors(0);
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
            static_cast<QDropEvent*>(event)->acceptProposedAction();
            if (TiStart* window = Window())
                window->unsetCursor();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            RegisterAccessPage::RegisterGridDragDrop(view, drop->position().toPoint());
            drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
        return false;
    }
    // Enter on a grid writes the row when the Write cell was clicked last; an open editor takes its
    // keys itself.
    if (auto* grid = qobject_cast<QTableView*>(watched); grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Tools().RegisterCurrentColumn == kWrite) {
            RegisterAccessPage::btn_writeClick();
            return true;
        }
        return false;
    }
    auto* search = Control<QComboBox>("cb_register_search");
    if (event->type() == QEvent::KeyPress && search && watched == search->lineEdit()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && TreeHasNodes()) {
            if (auto* combo = Control<QComboBox>("cb_register_search"))
                RegisterAccessPage::FindRegisterNode(combo->currentText());
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress) {
        if (auto* bar = qobject_cast<QTabBar*>(watched)) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (auto* edit = Control<QLineEdit>("edit_sheet_caption"))
                edit->hide();
            const int tab = bar->tabAt(mouse->position().toPoint());
            if (mouse->button() == Qt::LeftButton && tab >= 0)
                RegisterAccessPage::pc_registerTabClick(tab);
            HideRowEditors(1);
        }
    }
    return false;
}

void RememberColumnWidths(QTableView* view) {
    RegisterAccessEvents* events = Events();
    if (!view || (events && events->layingOut))
        return;
    for (int c = 0; c < 5; ++c)
        Tools().RegisterColumnWidths[static_cast<size_t>(c)] = view->columnWidth(c);
    for (const char* name : {"btn_adr_para", "btn_read", "btn_write", "updown_wr", "cb_items"}) {
        if (auto* editor = Control<QWidget>(name))
            editor->hide();
    }
    if (auto* items = Control<QComboBox>("cb_items"))
        items->clear();
}

// The row editors over the clicked row, at the right ends of the field, Read and Write cells.
void PlaceRowEditors(QTableView* view, int row) {
    QWidget* sheet = Control<QWidget>("sheet_register");
    if (!sheet)
        return;
    auto cell = [&](int column) {
        const QRect r = view->visualRect(view->model()->index(row, column));
        return QRect(view->viewport()->mapTo(sheet, r.topLeft()), r.size());
    };
    const QRect spec = cell(kSpec);
    const QRect read = cell(kRead);
    const QRect write = cell(kWrite);
    const int height = std::max(spec.height(), kRowHeight);
    auto place = [&](const char* name, int right, int width) {
        if (auto* editor = Control<QWidget>(name)) {
            editor->setGeometry(right + 5 - width, spec.top() + 1, width, height);
            editor->show();
            editor->raise();
        }
    };
    place("btn_adr_para", spec.right(), 24);
    place("btn_read", read.right(), 24);
    place("updown_wr", write.right(), 18);
    place("btn_write", write.right() - 18, 24);
}

void ShowNodeInfo(int index) {
    auto* memo = Control<QTextEdit>("memo_register_info");
    const ToolsState& tools = Tools();
    if (!memo || tools.RegisterTreeLoading || index < 0 ||
        index >= static_cast<int>(tools.RegisterMap.nodes.size()))
        return;
    const auto& node = tools.RegisterMap.nodes[static_cast<size_t>(index)];
    if (!node.data)
        return;
    memo->setPlainText(RegisterNodeInfo(*node.data, tools.RegisterMapBaseAddress).join("\n"));
    memo->moveCursor(QTextCursor::Start);
}

int SelectedNodeIndex() {
    auto* tree = Control<QTreeWidget>("treeview_register");
    QTreeWidgetItem* item = tree ? tree->currentItem() : nullptr;
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void SelectNode(int index) {
    RegisterAccessEvents* events = Events();
    auto* tree = Control<QTreeWidget>("treeview_register");
    if (!events || !tree || index < 0 || index >= static_cast<int>(events->treeItems.size()))
        return;
    tree->setCurrentItem(events->treeItems[static_cast<size_t>(index)]);
    tree->setFocus();
    ShowNodeInfo(index);
}

void FillTree(const RegisterMapTree& map) {
    RegisterAccessEvents* events = Events();
    auto* tree = Control<QTreeWidget>("treeview_register");
    if (!events || !tree)
        return;
    tree->clear();
    events->treeItems.clear();
    const int selectedImages[] = {5, 3, 1};
    for (size_t i = 0; i < map.nodes.size(); ++i) {
        const RegisterTreeNode& node = map.nodes[i];
        QTreeWidgetItem* item =
            node.parent < 0 ? new QTreeWidgetItem(tree)
                            : new QTreeWidgetItem(events->treeItems[static_cast<size_t>(node.parent)]);
        item->setText(0, node.caption);
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        item->setData(0, Qt::UserRole + 1, node.data ? selectedImages[std::min<int>(node.data->kind, 2)] : 0);
        events->treeItems.push_back(item);
    }
}

void DestroyPage(QTabWidget* pages, int index) {
    QWidget* page = pages->widget(index);
    pages->removeTab(index);
    delete page;
}
} // namespace

QTableView* CurrentRegisterGridView() {
    QTabWidget* pages = Pages();
    StringGridModel* grid = CurrentGrid();
    if (!pages || !grid)
        return nullptr;
    for (int i = 0; i < pages->count(); ++i) {
        QTableView* view = GridOfPage(pages->widget(i));
        if (view && view->model() == grid)
            return view;
    }
    return nullptr;
}

void NewRegisterPage(QTabWidget* pages) {
    if (!pages)
        return;
    ToolsState& tools = Tools();
    const int number = ++tools.RegisterPageCounter;
    auto* page = new QWidget;
    page->setObjectName(QString("register_page_%1").arg(number));
    page->setProperty(kTag, number);
    page->resize(pages->width() - 10, pages->height() - 20);

    auto* view = new QTableView(page);
    view->setObjectName(QString("register_grid_%1").arg(number));
    view->setProperty(kTag, number);
    auto* model = new RegisterGridModel(view);
    view->setModel(model);
    view->setRowHidden(0, true); // row 0 is shown as the column headers
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setMinimumSectionSize(1);
    view->horizontalHeader()->setHighlightSections(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFont(QFont("Cambria", 12));
    view->setGeometry(10, 4, pages->width() - 30, pages->height() - 40);
    view->setDragDropMode(QAbstractItemView::DropOnly);
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    auto* delegate = new RegisterGridDelegate(view);
    view->setItemDelegate(delegate);
    const auto& widths = tools.RegisterColumnWidths;
    for (int c = 0; c < 5; ++c)
        view->setColumnWidth(c, widths[static_cast<size_t>(c)]);
    view->setColumnWidth(kPreviousRead, 1);
    if (RegisterAccessEvents* events = Events()) {
        view->viewport()->installEventFilter(events);
        view->installEventFilter(events);
        QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, events,
                         [] { HideRowEditors(1); });
        QObject::connect(view->horizontalHeader(), &QHeaderView::sectionResized, events, [view](int section) {
            if (section < 5)
                RememberColumnWidths(view);
        });
        // Enter in the Write cell writes the row.
        QObject::connect(delegate, &QAbstractItemDelegate::closeEditor, events,
                         [](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                             if (hint == QAbstractItemDelegate::SubmitModelCache &&
                                 Tools().RegisterCurrentColumn == kWrite)
                                 RegisterAccessPage::btn_writeClick();
                         });
    }

    tools.CurrentRegisterGrid = model;
    const int index = pages->addTab(page, QString("Page%1").arg(number));
    pages->setCurrentIndex(index);
    tools.CurrentRegisterGrid = model;
    if (RegisterAccessEvents* events = Events())
        events->captionPage = page;
    LayoutRegisterGrid();
}

void HideRowEditors(int repaint) {
    for (const char* name : {"btn_read", "btn_write", "btn_adr_para", "updown_wr", "cb_items"}) {
        if (auto* editor = Control<QWidget>(name))
            editor->hide();
    }
    if (auto* items = Control<QComboBox>("cb_items"))
        items->clear();
    if (repaint == 1)
        RepaintCurrentGrid();
}

void SelectRegisterGrid(QTabWidget* pages, int pageNumber) {
    if (!pages)
        return;
    QWidget* page = pages->currentWidget();
    QTableView* view = GridOfPage(page);
    if (view && view->property(kTag).toInt() == pageNumber)
        Tools().CurrentRegisterGrid = ModelOf(view);
}

void LayoutRegisterGrid() {
    QTabWidget* pages = Pages();
    QTableView* view = CurrentRegisterGridView();
    if (!pages || !view)
        return;
    RegisterAccessEvents* events = Events();
    const bool was = events && events->layingOut;
    if (events)
        events->layingOut = true;
    auto& widths = Tools().RegisterColumnWidths;
    view->resize(pages->width() - 30, pages->height() - 40);
    int used = 0;
    for (int c = 0; c < 4; ++c) {
        view->setColumnWidth(c, widths[static_cast<size_t>(c)]);
        used += widths[static_cast<size_t>(c)];
    }
    view->setColumnWidth(kComment, std::max(20, view->width() - used - 25));
    // Column 4 is always what the grid's width leaves, so only the user's widths are remembered.
    for (int c = 0; c < 4; ++c)
        widths[static_cast<size_t>(c)] = view->columnWidth(c);
    view->setColumnWidth(kPreviousRead, 1);
    if (events)
        events->layingOut = was;
}

Success SaveAllRegisterPages(QTabWidget* pages, const QString& path) {
    QByteArray bytes;
    for (int i = 0; pages && i < pages->count(); ++i) {
        StringGridModel* grid = ModelOf(GridOfPage(pages->widget(i)));
        if (grid)
            bytes += FormatRegisterPage(pages->tabText(i), *grid);
    }
    const Success written = WriteWholeFile(path, bytes);
    if (!IsGood(written))
        LogLine("Save Register Page Fail: " + path);
    return written;
}

void SaveRegisterPage(QTabWidget* pages, int pageIndex, QWidget* grid, const QString& path) {
    if (!pages)
        return;
    QByteArray bytes;
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        OutsideFileRead existing = ReadOutsideFile(path, kMaxTextFileBytes);
        if (!existing.ok()) {
            LogLine(existing.message);
            ShowWarning(MessageTexts().warning, "Save Page File Fail!\n" + existing.message);
            return;
        }
        bytes = std::move(existing.bytes);
    }
    const QString caption = pages->tabText(pageIndex);
    if (StringGridModel* model = ModelOf(qobject_cast<QTableView*>(grid)))
        bytes += FormatRegisterPage(caption, *model);
    else
        bytes += ("[" + caption.trimmed() + "]\r\n").toLatin1();
    if (!IsGood(WriteWholeFile(path, bytes)))
        ShowWarning(MessageTexts().warning, "Save Page File Fail!");
}

Success LoadRegisterPages(QTabWidget* pages, const QString& path) {
    OutsideFileRead refusal;
    const RegisterPageFile parsed = ReadRegisterPageFile(path, refusal);
    if (!refusal.ok())
        LogLine(refusal.message);
    if (!pages || !refusal.ok())
        return Success::Failed;
    ShowRegisterPages(pages, parsed);
    return Success::Done;
}

void ShowRegisterPages(QTabWidget* pages, const RegisterPageFile& parsed) {
    if (StringGridModel* grid = CurrentGrid(); grid && !parsed.leadingRows.isEmpty())
        FillRegisterRows(*grid, parsed.leadingRows);
    for (const RegisterFilePage& page : parsed.pages) {
        NewRegisterPage(pages);
        pages->setTabText(pages->currentIndex(), page.caption);
        if (StringGridModel* grid = CurrentGrid())
            FillRegisterRows(*grid, page.rows);
    }
}

QString PromptRegisterFileName(int save) {
    FileDialogRequest request;
    request.title = save == 1 ? "Save File" : "Open File";
    request.filter = "Register File(*.Txt)|*.Txt";
    request.defaultExtension = "*.Txt";
    auto* lastDir = Control<QCheckBox>("chkbox_use_last_dir");
    request.folder = lastDir && lastDir->isChecked() ? QString() : Base().ExeFolder;
    request.fileName = "*.txt";
    const QString path = save == 1 ? Dialogs().SaveFile(request) : Dialogs().OpenFile(request);
    if (path.isEmpty())
        return QString();
    // The old file is replaced only once the new one is written whole.
    if (save == 1 && QFile::exists(path) && !ConfirmOverwrite())
        return QString();
    return path;
}

namespace RegisterAccessPage {
void btn_load_xmlClick() {
    auto* edit = Control<QLineEdit>("edit_register_xml");
    auto* button = Control<QAbstractButton>("btn_load_xml");
    if (!edit)
        return;
    FileDialogRequest request;
    request.title = button ? button->text() : QString("Select XML");
    request.filter = "XML File(*.XML)|*.xml";
    request.defaultExtension = "*.XML";
    request.folder = Base().ExeFolder + "XML/";
    request.fileName = "*.XML";
    const QString path = Dialogs().OpenFile(request);
    if (path.isEmpty() || path.contains(".bak") || path.contains(".Bak") || path.contains(".BAK")) {
        edit->clear();
        return;
    }
    const QString shown = edit->text();
    edit->setText(path);
    const RegisterMapLoad load = LoadRegisterMapFile(path);
    // A file that cannot be read, or is no register map, leaves the tree it replaces and its name.
    if (!load.ok) {
        edit->setText(shown);
        LogLine("Register Map XML Error: " + load.error);
        ShowWarning(MessageTexts().warning, "Register Map File Format Is Invalid!\n" + load.error);
        return;
    }
    ToolsState& tools = Tools();
    auto* combo = Control<QComboBox>("cb_register_search");
    auto* tree = Control<QTreeWidget>("treeview_register");
    {
        WindowUpdateLock lock(Window());
        BusyFlag loading(tools.RegisterTreeLoading);
        if (combo) {
            combo->clear();
            combo->clearEditText();
        }
        tools.RegisterMap = load.tree;
        if (load.tree.baseAddress)
            tools.RegisterMapBaseAddress = *load.tree.baseAddress;
        FillTree(tools.RegisterMap);
        if (combo)
            combo->addItems(tools.RegisterMap.searchList);
        if (combo)
            combo->clearEditText();
        if (auto* memo = Control<QTextEdit>("memo_register_info"))
            memo->clear();
    }
    if (tree) {
        tree->expandAll();
        tree->setFocus();
        tree->scrollToTop();
    }
    tools.RegisterChoiceCache.clear();
}

void FindRegisterNode(const QString& text) {
    auto* combo = Control<QComboBox>("cb_register_search");
    auto* tree = Control<QTreeWidget>("treeview_register");
    if (!combo || !tree)
        return;
    QString upper = text;
    for (QChar& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    }
    combo->setEditText(upper);
    tree->expandAll();
    const int index = FindRegisterNodeExact(Tools().RegisterMap, combo->currentText().trimmed());
    if (index >= 0) {
        SelectNode(index);
    } else if (auto* memo = Control<QTextEdit>("memo_register_info")) {
        memo->clear();
    }
}

void FindRegisterInTree(int direction) {
    auto* combo = Control<QComboBox>("cb_register_search");
    if (!combo)
        return;
    const QString needle = combo->currentText().toUpper();
    const ToolsState& tools = Tools();
    if (needle.isEmpty() || tools.RegisterMap.nodes.empty())
        return;
    const int start = std::max(SelectedNodeIndex(), 0);
    const int found =
        FindRegisterNodeStep(tools.RegisterMap, needle, start, direction == 1, tools.RegisterMapBaseAddress);
    if (found < 0) {
        ShowWarning(MessageTexts().warning, "Register Not Found!");
        return;
    }
    SelectNode(found);
}

void btn_readClick() {
    StringGridModel* grid = CurrentGrid();
    const int row = Tools().RegisterCurrentRow;
    if (!grid || row < 1)
        return;
    const RowAccess result = ReadRegisterRow(*grid, row, true);
    if (result == RowAccess::FormatInvalid) {
        FormatInvalid();
        return;
    }
    if (result == RowAccess::Done) {
        Tools().RegisterCurrentColumn = kRead;
        RepaintCurrentGrid();
    }
}

namespace {
bool ReadBackOn() {
    auto* readBack = Control<QAbstractButton>("spdbtn_read_back");
    return readBack && readBack->isChecked();
}

void AfterSingleWrite(RowAccess result) {
    if (result == RowAccess::FormatInvalid)
        FormatInvalid();
    else if (result == RowAccess::Done && ReadBackOn())
        btn_readClick();
    RepaintCurrentGrid();
}
} // namespace

void btn_writeClick() {
    StringGridModel* grid = CurrentGrid();
    const int row = Tools().RegisterCurrentRow;
    if (!grid || row < 1)
        return;
    AfterSingleWrite(WriteRegisterRow(*grid, row));
}

void updown_wrClick(bool up) {
    StringGridModel* grid = CurrentGrid();
    const int row = Tools().RegisterCurrentRow;
    if (!grid || row < 1)
        return;
    AfterSingleWrite(StepRegisterRow(*grid, row, up));
}

void btn_adr_paraClick() {
    ToolsState& tools = Tools();
    tools.AddressDialogSpec.clear();
    QTabWidget* pages = Pages();
    StringGridModel* grid = CurrentGrid();
    if (!pages || pages->count() == 0 || !grid)
        return;
    const int row = tools.RegisterCurrentRow;
    tools.AddressDialogSpec = grid->Cell(kSpec, row);
    if (tools.AddressDialogSpec.isEmpty())
        return;
    LogLine(tools.AddressDialogSpec);
    if (QWidget* form = static_cast<QWidget*>(Forms().iAdrInfo)) {
        RegisterDialogs::BuildAddressInfoForm(form);
        RegisterDialogs::AddressInfoFormShow(form);
        RegisterDialogs::RunModal(form);
    }
    if (grid == CurrentGrid())
        grid->SetCell(kSpec, row, tools.AddressDialogSpec);
}

namespace {
void BulkRead(uint8_t all) {
    if (StringGridModel* grid = CurrentGrid()) {
        const BulkRowResult result = ReadRegisterRows(*grid, all);
        Tools().RegisterCurrentColumn = kRead;
        RepaintCurrentGrid();
        if (result.invalidRow >= 0)
            FormatInvalid();
    }
}

void BulkWrite(uint8_t all) {
    if (StringGridModel* grid = CurrentGrid()) {
        const BulkRowResult result = WriteRegisterRows(*grid, all, ReadBackOn());
        Tools().RegisterCurrentColumn = kWrite;
        RepaintCurrentGrid();
        if (result.invalidRow >= 0)
            FormatInvalid();
    }
}
} // namespace

void btn_read_allClick() {
    BulkRead(1);
}
void btn_read_selectClick() {
    BulkRead(0);
}
void btn_write_allClick() {
    BulkWrite(1);
}
void btn_write_selectClick() {
    BulkWrite(0);
}

void btn_check_allClick() {
    if (StringGridModel* grid = CurrentGrid())
        SelectAllRegisterRows(*grid);
    HideRowEditors(1);
}

void btn_deselect_allClick() {
    if (StringGridModel* grid = CurrentGrid())
        DeselectAllRegisterRows(*grid);
    HideRowEditors(1);
}

namespace {
uint8_t AskPageMode(uint8_t mode) {
    ToolsState& tools = Tools();
    tools.PageDialogMode = mode;
    tools.PageDialogResult = 0;
    if (QWidget* form = static_cast<QWidget*>(Forms().iSelectPage)) {
        RegisterDialogs::BuildSelectPageForm(form);
        RegisterDialogs::SelectPageFormShow(form);
        RegisterDialogs::RunModal(form);
    }
    return tools.PageDialogResult;
}
} // namespace

void btn_register_saveClick() {
    QTabWidget* pages = Pages();
    if (!pages)
        return;
    const uint8_t result = pages->count() == 1 ? 1 : AskPageMode(1);
    if (result == 0)
        return;
    const QString path = PromptRegisterFileName(1);
    if (path.isEmpty())
        return;
    Success written = Success::Failed;
    if (result == 1) {
        StringGridModel* grid = CurrentGrid();
        if (grid)
            written = WriteWholeFile(path, FormatRegisterPage(pages->tabText(pages->currentIndex()), *grid));
    } else {
        written = SaveAllRegisterPages(pages, path);
    }
    if (!IsGood(written))
        ShowWarning(MessageTexts().warning, "Save Page File Fail!");
    HideRowEditors(1);
}

void btn_register_loadClick() {
    QTabWidget* pages = Pages();
    if (!pages)
        return;
    const uint8_t result = AskPageMode(2);
    if (result == 0)
        return;
    const QString path = PromptRegisterFileName(0);
    if (path.isEmpty())
        return;
    // The open pages are closed only for a file that was read whole.
    OutsideFileRead refusal;
    const RegisterPageFile parsed = ReadRegisterPageFile(path, refusal);
    if (!refusal.ok()) {
        LogLine(refusal.message);
        ShowWarning(MessageTexts().warning, "Load Page File Fail!\n" + refusal.message);
        return;
    }
    if (result == 4) {
        Tools().CurrentRegisterGrid = nullptr;
        while (pages->count() > 0)
            DestroyPage(pages, pages->count() - 1);
    }
    ShowRegisterPages(pages, parsed);
    if (pages->count() == 0)
        NewRegisterPage(pages);
    HideRowEditors(1);
}

void RegisterGridMouseDown(QTableView* view, const QPoint& position) {
    StringGridModel* grid = ModelOf(view);
    if (!grid)
        return;
    ToolsState& tools = Tools();
    tools.CurrentRegisterGrid = grid;
    const QModelIndex index = view->indexAt(position);
    if (!index.isValid() || index.row() < 1)
        return;
    const int row = index.row();
    const int column = index.column();
    if (column == kFlag && !grid->Cell(kSpec, row).trimmed().isEmpty())
        grid->SetCell(kFlag, row, grid->Cell(kFlag, row).trimmed().isEmpty() ? "v" : "");
    view->setEditTriggers(column == kFlag || column == kRead
                              ? QAbstractItemView::NoEditTriggers
                              : QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    if (auto* items = Control<QComboBox>("cb_items"))
        items->clear();
    QString spec = grid->Cell(kSpec, row).trimmed();
    if (spec.isEmpty()) {
        HideRowEditors(0);
    } else {
        if (!tools.RegisterChoiceCache.contains(spec) && !spec.endsWith("h"))
            spec += "h";
        if (!tools.RegisterChoiceCache.contains(spec) && TreeHasNodes()) {
            FindRegisterNode(spec.section(',', 0, 0));
            const int node = SelectedNodeIndex();
            QStringList info;
            if (node >= 0 && tools.RegisterMap.nodes[static_cast<size_t>(node)].data)
                info = RegisterNodeInfo(*tools.RegisterMap.nodes[static_cast<size_t>(node)].data,
                                        tools.RegisterMapBaseAddress);
            tools.RegisterChoiceCache.insert(spec, RegisterChoiceText(info));
        }
        PlaceRowEditors(view, row);
    }
    tools.RegisterCurrentRow = row;
    tools.RegisterCurrentColumn = column;
    view->viewport()->update();
}

void RegisterGridDragDrop(QTableView* view, const QPoint& position) {
    StringGridModel* grid = ModelOf(view);
    auto* memo = Control<QTextEdit>("memo_register_info");
    if (!grid || !memo || !TreeHasNodes())
        return;
    const QModelIndex index = view->indexAt(position);
    const int row = index.isValid() ? index.row() : 1;
    if (row < 1)
        return;
    if (row == grid->RowCount() - 1)
        view->scrollToBottom();
    grid->SetCell(kSpec, row, memo->toPlainText().section('\n', 0, 0));
    if (TiStart* window = Window())
        window->unsetCursor();
}

void popup_registerPopup() {
    auto* menu = Control<QMenu>("popup_register");
    if (!menu)
        return;
    const ToolsState& tools = Tools();
    const bool tree = TreeHasNodes();
    QTabWidget* pages = Pages();
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        bool enabled = tree;
        if (tree && name == "rowpaste")
            enabled = (tools.RegisterCutRow >= 0 && tools.RegisterCutGrid) ||
                      (tools.RegisterCopyRow >= 0 && tools.RegisterCopyGrid);
        else if (tree && name == "DeleteSheet")
            enabled = pages && pages->count() > 1;
        else if (tree && (name == "rowmoveup" || name == "rowmovedown"))
            enabled = tools.RegisterCurrentRow != -1;
        action->setEnabled(enabled);
    }
}

namespace {
void ShowPageCaptionEditor() {
    QTabWidget* pages = Pages();
    auto* edit = Control<QLineEdit>("edit_sheet_caption");
    QWidget* sheet = Control<QWidget>("sheet_register");
    RegisterAccessEvents* events = Events();
    if (!TreeHasNodes() || !pages || !edit || !sheet || !events || pages->count() == 0)
        return;
    events->captionPage = pages->currentWidget();
    const QRect tab = pages->tabBar()->tabRect(pages->currentIndex());
    edit->setGeometry(QRect(pages->tabBar()->mapTo(sheet, tab.topLeft()), tab.size()));
    edit->setText(pages->tabText(pages->currentIndex()));
    edit->show();
    edit->raise();
    edit->setFocus();
}
} // namespace

void AddSheetClick() {
    if (!TreeHasNodes())
        return;
    Tools().RegisterCurrentRow = -1;
    NewRegisterPage(Pages());
    HideRowEditors(1);
}

void DeleteSheetClick() {
    QTabWidget* pages = Pages();
    if (!pages || pages->count() < 2)
        return;
    const int index = pages->currentIndex();
    pages->setCurrentIndex(index == 0 ? 1 : index - 1);
    DestroyPage(pages, index);
    QWidget* active = pages->currentWidget();
    SelectRegisterGrid(pages, active ? active->property(kTag).toInt() : 0);
}

void ClearSheetClick() {
    if (!TreeHasNodes())
        return;
    if (StringGridModel* grid = CurrentGrid())
        ClearRegisterGrid(*grid);
    HideRowEditors(1);
}

void RenameSheetClick() {
    ShowPageCaptionEditor();
}

void rowcopyClick() {
    ToolsState& tools = Tools();
    if (tools.RegisterCurrentRow == -1 || !CurrentGrid())
        return;
    tools.RegisterCopyRow = tools.RegisterCurrentRow;
    tools.RegisterCopyGrid = CurrentGrid();
}

void rowcutClick() {
    ToolsState& tools = Tools();
    if (tools.RegisterCurrentRow == -1 || !CurrentGrid())
        return;
    tools.RegisterCutRow = tools.RegisterCurrentRow;
    tools.RegisterCutGrid = CurrentGrid();
}

void rowpasteClick() {
    ToolsState& tools = Tools();
    StringGridModel* grid = CurrentGrid();
    const int row = tools.RegisterCurrentRow;
    if (row == -1 || !grid)
        return;
    // The remembered row is taken from the grid it was cut or copied in, whichever page is current now.
    if (tools.RegisterCutRow >= 0 && tools.RegisterCutGrid) {
        StringGridModel* source = tools.RegisterCutGrid.data();
        const int cut = tools.RegisterCutRow;
        CopyRegisterRowCells(*source, cut, *grid, row);
        EmptyRegisterRow(*source, cut);
        if (source == grid)
            tools.RegisterCurrentRow = cut;
        if (source->RowCount() == 2)
            EmptyRegisterRow(*source, 1);
        else
            DeleteRegisterRow(*source, cut);
        HideRowEditors(1);
        tools.RegisterCutRow = -1;
        tools.RegisterCutGrid = nullptr;
    } else if (tools.RegisterCopyRow >= 0 && tools.RegisterCopyGrid) {
        CopyRegisterRowCells(*tools.RegisterCopyGrid, tools.RegisterCopyRow, *grid, row);
    }
    RepaintCurrentGrid();
}

namespace {
void MoveRow(bool up) {
    ToolsState& tools = Tools();
    StringGridModel* grid = CurrentGrid();
    const int row = tools.RegisterCurrentRow;
    if (row == -1 || !grid || (up && row == 1) || (!up && row >= grid->RowCount() - 1))
        return;
    const int moved = MoveRegisterRow(*grid, row, up);
    if (QTableView* view = CurrentRegisterGridView())
        view->setCurrentIndex(grid->index(moved, kSpec));
    tools.RegisterCurrentRow = moved;
    HideRowEditors(1);
}
} // namespace

void rowmoveupClick() {
    MoveRow(true);
}

void rowmovedownClick() {
    MoveRow(false);
}

void rowdeleteClick() {
    ToolsState& tools = Tools();
    StringGridModel* grid = CurrentGrid();
    if (tools.RegisterCurrentRow == -1 || !grid)
        return;
    if (grid->RowCount() == 2) {
        EmptyRegisterRow(*grid, 1);
        tools.RegisterCurrentRow = 1;
    } else {
        DeleteRegisterRow(*grid, tools.RegisterCurrentRow);
    }
    HideRowEditors(1);
}

void rowaddClick() {
    ToolsState& tools = Tools();
    StringGridModel* grid = CurrentGrid();
    if (tools.RegisterCurrentRow == -1 || !grid)
        return;
    InsertRegisterRow(*grid, tools.RegisterCurrentRow);
    HideRowEditors(1);
}

void pc_registerTabClick(int index) {
    ToolsState& tools = Tools();
    if (index == tools.RegisterLastClickedTab)
        ShowPageCaptionEditor();
    tools.RegisterLastClickedTab = index;
}

void edit_sheet_captionExit() {
    auto* edit = Control<QLineEdit>("edit_sheet_caption");
    RegisterAccessEvents* events = Events();
    QTabWidget* pages = Pages();
    if (!edit || !edit->isVisible())
        return;
    edit->hide();
    if (events && events->captionPage && pages) {
        const int index = pages->indexOf(events->captionPage);
        if (index >= 0)
            pages->setTabText(index, edit->text());
    }
}
} // namespace RegisterAccessPage

namespace {
// The page's own controls beside the designed search box, tree and memo. The row editors sit on the
// sheet, so that they can be laid over any grid's row.
const DesignRow kRegisterDesign[] = {
    {DesignKind::Button, "btn_find_previous", "sheet_register", 300, 4, 30, 25, "<"},
    {DesignKind::Button, "btn_find_next", "sheet_register", 332, 4, 30, 25, ">"},
    {DesignKind::Button, "btn_load_xml", "sheet_register", 370, 4, 90, 25, "Select XML"},
    {DesignKind::Edit, "edit_register_xml", "sheet_register", 465, 5, 520, 22, "", false, false, true},
    {DesignKind::Button, "btn_register_new", "sheet_register", 300, 32, 44, 36, "New"},
    {DesignKind::Button, "btn_register_close", "sheet_register", 345, 32, 44, 36, "Del"},
    {DesignKind::Button, "btn_register_load", "sheet_register", 390, 32, 44, 36, "Load"},
    {DesignKind::Button, "btn_register_save", "sheet_register", 435, 32, 44, 36, "Save"},
    {DesignKind::Button, "btn_register_cut", "sheet_register", 490, 32, 44, 36, "Cut"},
    {DesignKind::Button, "btn_register_copy", "sheet_register", 535, 32, 44, 36, "Copy"},
    {DesignKind::Button, "btn_register_paste", "sheet_register", 580, 32, 44, 36, "Paste"},
    {DesignKind::Button, "btn_register_move_up", "sheet_register", 625, 32, 44, 36, "Up"},
    {DesignKind::Button, "btn_register_movedown", "sheet_register", 670, 32, 44, 36, "Down"},
    {DesignKind::Button, "btn_register_row_remove", "sheet_register", 715, 32, 44, 36, "-Row"},
    {DesignKind::Button, "btn_register_row_add", "sheet_register", 760, 32, 44, 36, "+Row"},
    {DesignKind::Button, "btn_check_all", "sheet_register", 815, 32, 44, 36, "v All"},
    {DesignKind::Button, "btn_deselect_all", "sheet_register", 860, 32, 44, 36, "v None"},
    {DesignKind::Button, "btn_read_all", "sheet_register", 915, 32, 44, 36, "RD\nAll"},
    {DesignKind::Button, "btn_read_select", "sheet_register", 960, 32, 44, 36, "RD\nSel"},
    {DesignKind::Button, "btn_write_all", "sheet_register", 1005, 32, 44, 36, "WR\nAll"},
    {DesignKind::Button, "btn_write_select", "sheet_register", 1050, 32, 44, 36, "WR\nSel"},
    {DesignKind::Button, "btn_adr_para", "sheet_register", 0, 0, 24, 27, "...", true},
    {DesignKind::Button, "btn_read", "sheet_register", 0, 0, 24, 27, "R", true},
    {DesignKind::Button, "btn_write", "sheet_register", 0, 0, 24, 27, "W", true},
    {DesignKind::Combo, "cb_items", "sheet_register", 0, 0, 150, 27, "", true},
    {DesignKind::Edit, "edit_sheet_caption", "sheet_register", 0, 0, 80, 22, "", true},
};

struct Hint {
    const char* name;
    const char* hint;
};
constexpr Hint kHints[] = {
    {"btn_read_all", "Read All Rows"},         {"btn_read_select", "Read Select Rows"},
    {"btn_write_all", "Write All Rows"},       {"btn_write_select", "Write Select Rows"},
    {"spdbtn_read_back", "Read After Write"},  {"btn_register_new", "New Page"},
    {"btn_register_close", "Delete Page"},     {"btn_register_load", "Load Page"},
    {"btn_register_save", "Save Page"},        {"btn_register_cut", "Cut Row"},
    {"btn_register_copy", "Copy Row"},         {"btn_register_paste", "Paste Row"},
    {"btn_register_move_up", "Move Row Up"},   {"btn_register_movedown", "Move Row Down"},
    {"btn_register_row_remove", "Remove Row"}, {"btn_register_row_add", "Insert Row"},
};

void OnClick(TiStart* window, const char* name, std::function<void()> handler) {
    if (auto* button = window->Ctl<QAbstractButton>(name))
        QObject::connect(button, &QAbstractButton::clicked, window,
                         [handler = std::move(handler)] { handler(); });
}

void BuildUpDown(QWidget* sheet) {
    auto* box = new QWidget(sheet);
    box->setObjectName("updown_wr");
    box->hide();
    auto* up = new QToolButton(box);
    up->setObjectName("updown_wr_up");
    up->setArrowType(Qt::UpArrow);
    up->setGeometry(0, 0, 18, 13);
    auto* down = new QToolButton(box);
    down->setObjectName("updown_wr_down");
    down->setArrowType(Qt::DownArrow);
    down->setGeometry(0, 13, 18, 14);
    QObject::connect(up, &QToolButton::clicked, box, [] { RegisterAccessPage::updown_wrClick(true); });
    QObject::connect(down, &QToolButton::clicked, box, [] { RegisterAccessPage::updown_wrClick(false); });
}

void BuildPopup(TiStart* window) {
    auto* menu = new QMenu(window);
    menu->setObjectName("popup_register");
    using namespace RegisterAccessPage;
    const std::tuple<const char*, const char*, void (*)()> items[] = {
        {"AddSheet", "Add Page", AddSheetClick},
        {"DeleteSheet", "Delete Page", DeleteSheetClick},
        {"ClearSheet", "Clear Page", ClearSheetClick},
        {"RenameSheet", "Rename Page", RenameSheetClick},
        {"", "", nullptr},
        {"rowcopy", "Copy Row", rowcopyClick},
        {"rowpaste", "Paste Row", rowpasteClick},
        {"rowcut", "Cut Row", rowcutClick},
        {"rowmoveup", "Move Row Up", rowmoveupClick},
        {"rowmovedown", "Move Row Down", rowmovedownClick},
        {"rowdelete", "Delete Row", rowdeleteClick},
        {"rowadd", "Add Row", rowaddClick},
    };
    for (const auto& [name, caption, handler] : items) {
        if (!handler) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        QObject::connect(action, &QAction::triggered, window, handler);
    }
    QObject::connect(menu, &QMenu::aboutToShow, window, popup_registerPopup);
    QTabWidget* pages = window->pc_register;
    pages->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(pages, &QWidget::customContextMenuRequested, menu,
                     [menu, pages](const QPoint& at) { menu->popup(pages->mapToGlobal(at)); });
}
} // namespace

void ConnectRegisterAccess(TiStart* window) {
    QWidget* sheet = window->Sheet(TiStart::kSheetRegister);
    auto* events = new RegisterAccessEvents(window);
    BuildDesign(window, kRegisterDesign);
    auto* readBack = new QToolButton(sheet);
    readBack->setObjectName("spdbtn_read_back");
    readBack->setCheckable(true);
    readBack->setText("RD\nBack");
    readBack->setGeometry(1095, 32, 44, 36);
    BuildUpDown(sheet);
    for (const Hint& hint : kHints) {
        if (auto* control = window->Ctl<QWidget>(hint.name))
            control->setToolTip(hint.hint);
    }
    window->Ctl<QWidget>("btn_register_paste")->setEnabled(false);
    window->pc_register->setGeometry(300, 72, 930, 545);

    if (auto* combo = window->Ctl<QComboBox>("cb_register_search")) {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->lineEdit()->installEventFilter(events);
    }
    if (auto* tree = window->Ctl<QTreeWidget>("treeview_register")) {
        tree->setDragEnabled(true);
        tree->setDragDropMode(QAbstractItemView::DragOnly);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QObject::connect(tree, &QTreeWidget::currentItemChanged, events, [](QTreeWidgetItem* item) {
            if (item)
                ShowNodeInfo(item->data(0, Qt::UserRole).toInt());
        });
    }
    if (auto* memo = window->Ctl<QTextEdit>("memo_register_info")) {
        memo->setLineWrapMode(QTextEdit::NoWrap);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    window->pc_register->tabBar()->installEventFilter(events);
    QObject::connect(window->pc_register, &QTabWidget::currentChanged, events, [] {
        HideRowEditors(0);
        QTabWidget* pages = Pages();
        if (QWidget* active = pages ? pages->currentWidget() : nullptr) {
            SelectRegisterGrid(pages, active->property(kTag).toInt());
            LayoutRegisterGrid();
            RepaintCurrentGrid();
        }
    });
    if (auto* caption = window->Ctl<QLineEdit>("edit_sheet_caption"))
        QObject::connect(caption, &QLineEdit::editingFinished, events,
                         RegisterAccessPage::edit_sheet_captionExit);

    using namespace RegisterAccessPage;
    OnClick(window, "btn_load_xml", btn_load_xmlClick);
    OnClick(window, "btn_find_next", [] { FindRegisterInTree(1); });
    OnClick(window, "btn_find_previous", [] { FindRegisterInTree(0); });
    OnClick(window, "btn_read", btn_readClick);
    OnClick(window, "btn_write", btn_writeClick);
    OnClick(window, "btn_adr_para", btn_adr_paraClick);
    OnClick(window, "btn_read_all", btn_read_allClick);
    OnClick(window, "btn_read_select", btn_read_selectClick);
    OnClick(window, "btn_write_all", btn_write_allClick);
    OnClick(window, "btn_write_select", btn_write_selectClick);
    OnClick(window, "btn_check_all", btn_check_allClick);
    OnClick(window, "btn_deselect_all", btn_deselect_allClick);
    OnClick(window, "btn_register_save", btn_register_saveClick);
    OnClick(window, "btn_register_load", btn_register_loadClick);
    OnClick(window, "btn_register_new", AddSheetClick);
    OnClick(window, "btn_register_close", [] {
        DeleteSheetClick();
        HideRowEditors(1);
    });
    OnClick(window, "btn_register_cut", [window] {
        if (!CurrentGrid())
            return;
        rowcutClick();
        window->Ctl<QWidget>("btn_register_paste")->setEnabled(true);
    });
    OnClick(window, "btn_register_copy", [window] {
        rowcopyClick();
        window->Ctl<QWidget>("btn_register_paste")->setEnabled(true);
    });
    OnClick(window, "btn_register_paste", rowpasteClick);
    OnClick(window, "btn_register_move_up", rowmoveupClick);
    OnClick(window, "btn_register_movedown", rowmovedownClick);
    OnClick(window, "btn_register_row_remove", rowdeleteClick);
    OnClick(window, "btn_register_row_add", rowaddClick);
    BuildPopup(window);
}
