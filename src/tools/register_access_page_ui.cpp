/*
 * Runs the register access page: tab pages that each hold one grid of register rows, a tree filled
 * from an XML register map, and the buttons that read and write the chip row by row or in bulk. A
 * press in a grid stores the current grid, row and column in Tools(), and the row buttons, Enter,
 * the popup menu and the painting all work from that shared state. The small row editors belong to
 * the sheet and not to a grid, so whatever scrolls, resizes or reorders rows has to hide them.
 * BuildRegisterAccessPage comes first, then BindRegisterControls, then ConnectRegisterAccess,
 * because the controls and the event hub are looked up by object name. Saving and loading go
 * through whole files, and a file that is refused leaves the open pages as they were.
 */
#include "tools/register_access_page_ui.h"

#include "base/action_outcome_ui.h"
#include "base/action_sign_ui.h"
#include "base/action_steps.h"
#include "base/base_state.h"
#include "base/caption_text_ui.h"
#include "base/design_table_ui.h"
#include "base/device_operation.h"
#include "base/dialog_service.h"
#include "base/main_frame_ui.h"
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
#include "tools/register_row_field.h"
#include "tools/tools_state.h"

#include <QAction>
#include <QApplication>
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

#include <memory>

using namespace register_grid;

namespace {
// Property under which a page widget and its grid both carry the page number. SelectRegisterGrid
// compares the two.
constexpr char kTag[] = "Tag";
// Height of the grid rows, and the least height the row editors are given.
constexpr int kRowHeight = 27;
// Object name of the event hub. BindRegisterControls finds the hub by it, so the constructor and
// the lookup must use the same text.
constexpr char kEditorsObject[] = "register_access_events";

// The main window keeps its own cursor while a register is dragged over a grid.
void ResetWindowCursor() {
    if (QWidget* window = Frame().window)
        window->unsetCursor();
}

// The editors laid over the clicked row.
std::array<QWidget*, 5> RowEditors(const RegisterControls& c) {
    // An entry is null when its control was not bound, so the callers test each one.
    return {c.btn_read, c.btn_write, c.btn_adr_para, c.updown_wr, c.cb_items};
}

void FormatInvalid() {
    ShowWarning(MessageTexts().warning, "Format Invalid!");
}

// The refusal of rows whose Write value is wider than their field, one line per row.
void FieldsTooWide(const StringGridModel& grid, const std::vector<int>& rows) {
    QStringList lines;
    for (const int row : rows) {
        // A row whose spec does not parse adds no line, since there is no field to compare its
        // value with.
        const QString spec = grid.Cell(register_grid::kSpec, row).trimmed();
        if (const auto field = ParseRegisterRowSpec(spec))
            lines << FieldTooWideMessage(spec, *field, grid.Cell(register_grid::kWrite, row));
    }
    // BulkWrite calls this with an empty row list too when nothing was refused; no lines means no
    // box.
    if (!lines.isEmpty())
        ShowWarning(MessageTexts().warning, lines.join('\n'));
}

// Looks at direct children only, so a table nested deeper in a page is not taken for its grid.
// Null comes back for a null page, which is what an empty tab widget hands over.
QTableView* GridOfPage(QWidget* page) {
    if (!page)
        return nullptr;
    const auto children = page->findChildren<QTableView*>(QString(), Qt::FindDirectChildrenOnly);
    return children.isEmpty() ? nullptr : children.first();
}

// Null for a null view and also for a view with some other model, so one test by the caller covers
// both.
StringGridModel* ModelOf(QTableView* view) {
    return view ? qobject_cast<StringGridModel*>(view->model()) : nullptr;
}

StringGridModel* CurrentGrid() {
    return Tools().CurrentRegisterGrid.data();
}

// Repaints the whole viewport, because the row colours come from Tools() and not from the model:
// changing the current row sends no dataChanged that would redraw the old and the new row.
void RepaintCurrentGrid(const RegisterControls& c) {
    if (QTableView* view = CurrentRegisterGridView(c))
        view->viewport()->update();
}

// True once a register map with at least one node is loaded. Adding, clearing and renaming pages,
// searching with Enter and dropping on a grid do nothing before that.
bool TreeHasNodes() {
    return !Tools().RegisterMap.nodes.empty();
}

// Colours of the page grids: the clicked row yellow, its selected cell blue, a Read value that changed
// since the read before in red.
class RegisterGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the cell completely by itself without calling the base class, so the style's own
    // selection and focus marks do not appear over these colours.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The cast holds because NewRegisterPage gives this delegate only to views whose model is
        // a RegisterGridModel. Another model under it would need a checked cast here.
        const auto* grid = static_cast<const StringGridModel*>(index.model());
        // The delegate is created with its view as parent; that is how the selected cell can be
        // told from the rest of the current row.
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
        // Trimming serves only the test for an empty cell; the comparison below takes both cells
        // as they are. With "12" before and "13" now the value is red, and with no earlier value
        // it stays black. The selected cell keeps its white text even when its value changed, as
        // red on blue would be hard to read.
        const QString previous = grid->Cell(kPreviousRead, row).trimmed();
        if (column == kRead && !previous.isEmpty() &&
            grid->Cell(kRead, row) != grid->Cell(kPreviousRead, row) && text != Qt::white)
            text = Qt::red;
        // The painter is shared by the cells of one paint run, so pen and font are put back at the
        // end.
        painter->save();
        painter->fillRect(option.rect, background);
        painter->setPen(option.palette.color(QPalette::Mid));
        // A one pixel pen draws a rectangle one pixel wider and higher than its size; without the
        // adjustment the right and bottom lines would fall into the neighbouring cells.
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
    // The name must be set here, since BindRegisterControls later searches the root's children for
    // it.
    explicit RegisterAccessEvents(QObject* parent) : QObject(parent) { setObjectName(kEditorsObject); }

    bool eventFilter(QObject* watched, QEvent* event) override;

    RegisterControls c; // the page the hub serves, once it is connected
    // Set while LayoutRegisterGrid changes column widths. RememberColumnWidths then returns at
    // once, so computed widths are not stored as the user's.
    bool layingOut = false;
    // The guarded pointer turns null when DestroyPage deletes the page, and edit_sheet_captionExit
    // then renames nothing.
    QPointer<QWidget> captionPage; // the page whose caption is being edited
    // Item i belongs to node i of Tools().RegisterMap. The tree owns the items, so this list must
    // be cleared and refilled together with it, as FillTree does.
    std::vector<QTreeWidgetItem*> treeItems;
};

// The static cast relies on BindRegisterControls, which stores only an object found as
// RegisterAccessEvents. A hub that was not found stays null, so most callers test the result.
RegisterAccessEvents* EventsOf(const RegisterControls& c) {
    return static_cast<RegisterAccessEvents*>(c.register_access_events);
}

// A viewport's parent widget is its table. Other children of a table, such as its headers, pass
// this lookup as well, so eventFilter also checks that the watched object is really the viewport.
QTableView* ViewOfViewport(QObject* watched) {
    auto* viewport = qobject_cast<QWidget*>(watched);
    return viewport ? qobject_cast<QTableView*>(viewport->parentWidget()) : nullptr;
}

// Returning true swallows the event, returning false lets the watched widget handle it as usual.
// The branches run from viewport to grid, search line and tab bar; the viewport branch returns by
// itself, so viewport events do not reach the later tests.
bool RegisterAccessEvents::eventFilter(QObject* watched, QEvent* event) {
    if (QTableView* view = ViewOfViewport(watched); view && view->viewport() == watched) {
        switch (event->type()) {
        // The filter runs before the view sees the press. The edit triggers that
        // RegisterGridMouseDown sets for the clicked column therefore already apply to this same
        // click, which the view then handles normally.
        case QEvent::MouseButtonPress:
            RegisterAccessPage::RegisterGridMouseDown(c, view,
                                                      static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::Wheel:
            // A negative angle is a turn that scrolls down. Real movement in either direction also
            // hides the editors through the scroll bar's valueChanged, connected in
            // NewRegisterPage.
            if (static_cast<QWheelEvent*>(event)->angleDelta().y() < 0)
                HideRowEditors(c, 0);
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
            // The drag is accepted here and the event swallowed, so the view does not go on to
            // judge the drop by its model's rules. Both drag event types derive from QDropEvent,
            // which makes the cast valid.
            static_cast<QDropEvent*>(event)->acceptProposedAction();
            ResetWindowCursor();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // The view's own drop handling is skipped: RegisterGridDragDrop fills the spec cell
            // itself.
            RegisterAccessPage::RegisterGridDragDrop(c, view, drop->position().toPoint());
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
        // A read, or a write with read back, moves the current column to Read. Enter pressed again
        // after that does not write the row a second time, until the Write cell is clicked again.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Tools().RegisterCurrentColumn == kWrite) {
            RegisterAccessPage::btn_writeClick(c);
            return true;
        }
        return false;
    }
    auto* search = c.cb_register_search;
    // The combo box has no line edit before it is made editable, and a null line edit cannot equal
    // the watched object, so this needs no test of its own.
    if (event->type() == QEvent::KeyPress && search && watched == search->lineEdit()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // With no map loaded Enter is passed on to the combo box.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && TreeHasNodes()) {
            if (auto* combo = c.cb_register_search)
                RegisterAccessPage::FindRegisterNode(c, combo->currentText());
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress) {
        if (auto* bar = qobject_cast<QTabBar*>(watched)) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (auto* edit = c.edit_sheet_caption)
                edit->hide();
            // tabAt gives -1 beside the tabs, and such a press opens no caption editor. The filter
            // sees the press before the tab bar changes the page, so the current page is still the
            // old one here.
            const int tab = bar->tabAt(mouse->position().toPoint());
            if (mouse->button() == Qt::LeftButton && tab >= 0)
                RegisterAccessPage::pc_registerTabClick(c, tab);
            HideRowEditors(c, 1);
        }
    }
    return false;
}

// Called when a column header is dragged. The widths are shared by the pages, so
// LayoutRegisterGrid gives the next page shown the same columns. The editors are hidden because
// the cell edges they were placed at have moved.
void RememberColumnWidths(const RegisterControls& c, QTableView* view) {
    RegisterAccessEvents* events = EventsOf(c);
    if (!view || (events && events->layingOut))
        return;
    for (int column = 0; column < 5; ++column)
        Tools().RegisterColumnWidths[static_cast<size_t>(column)] = view->columnWidth(column);
    for (QWidget* editor : RowEditors(c)) {
        if (editor)
            editor->hide();
    }
    if (auto* items = c.cb_items)
        items->clear();
}

// The row editors over the clicked row, at the right ends of the field, Read and Write cells.
void PlaceRowEditors(const RegisterControls& c, QTableView* view, int row) {
    // The editors are children of the sheet while the cells lie in a grid inside a tab page, so
    // the cell rectangles are mapped to the sheet first. mapTo requires the sheet to be an
    // ancestor of the viewport.
    QWidget* sheet = c.sheet_register;
    if (!sheet)
        return;
    auto cell = [&](int column) {
        const QRect r = view->visualRect(view->model()->index(row, column));
        return QRect(view->viewport()->mapTo(sheet, r.topLeft()), r.size());
    };
    const QRect spec = cell(kSpec);
    const QRect read = cell(kRead);
    const QRect write = cell(kWrite);
    // A row made lower than the default still gets editors of full height.
    const int height = std::max(spec.height(), kRowHeight);
    // Places an editor by its right end, reaching slightly over the cell's border. With a right
    // edge of 200 and a width of 24 it starts at 181 and covers up to pixel 204.
    auto place = [&](QWidget* editor, int right, int width) {
        if (editor) {
            editor->setGeometry(right + 5 - width, spec.top() + 1, width, height);
            editor->show();
            editor->raise();
        }
    };
    place(c.btn_adr_para, spec.right(), 24);
    place(c.btn_read, read.right(), 24);
    place(c.updown_wr, write.right(), 18);
    // Moved left by the 18 pixels of the up/down box so that the two stand side by side. With a
    // right edge of 400 the box covers 387 to 404 and this button 363 to 386.
    place(c.btn_write, write.right() - 18, 24);
}

void ShowNodeInfo(const RegisterControls& c, int index) {
    auto* memo = c.memo_register_info;
    // While a map is being loaded the tree changes its current item by itself, and its indexes may
    // not fit the node list yet; RegisterTreeLoading keeps such changes from showing anything.
    const ToolsState& tools = Tools();
    if (!memo || tools.RegisterTreeLoading || index < 0 ||
        index >= static_cast<int>(tools.RegisterMap.nodes.size()))
        return;
    const auto& node = tools.RegisterMap.nodes[static_cast<size_t>(index)];
    // A node without data leaves the text of the node shown before.
    if (!node.data)
        return;
    memo->setPlainText(RegisterNodeInfo(*node.data, tools.RegisterMapBaseAddress).join("\n"));
    // Back to the top, so that the first line is in view. That line is the text
    // RegisterGridDragDrop puts into a grid row.
    memo->moveCursor(QTextCursor::Start);
}

// Gives the node index that FillTree stored in the item, or -1 with no current item.
int SelectedNodeIndex(const RegisterControls& c) {
    auto* tree = c.treeview_register;
    QTreeWidgetItem* item = tree ? tree->currentItem() : nullptr;
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

// The index counts nodes of the loaded map. An index outside the filled items, such as -1 from a
// failed search, changes nothing.
void SelectNode(const RegisterControls& c, int index) {
    RegisterAccessEvents* events = EventsOf(c);
    auto* tree = c.treeview_register;
    if (!events || !tree || index < 0 || index >= static_cast<int>(events->treeItems.size()))
        return;
    tree->setCurrentItem(events->treeItems[static_cast<size_t>(index)]);
    tree->setFocus();
    // Setting the current item shows its data only when the item changes. This call also fills the
    // memo when the node was current already, for example after a failed search had cleared it.
    ShowNodeInfo(c, index);
}

// Builds one item for each node, in list order. A parent has to stand before its children in the
// list, because a child takes its parent's item from those already made.
void FillTree(const RegisterControls& c, const RegisterMapTree& map) {
    RegisterAccessEvents* events = EventsOf(c);
    auto* tree = c.treeview_register;
    if (!events || !tree)
        return;
    // Clearing the tree deletes its items, so the stored pointers have to go with them.
    tree->clear();
    events->treeItems.clear();
    const int selectedImages[] = {5, 3, 1};
    for (size_t i = 0; i < map.nodes.size(); ++i) {
        const RegisterTreeNode& node = map.nodes[i];
        QTreeWidgetItem* item =
            node.parent < 0 ? new QTreeWidgetItem(tree)
                            : new QTreeWidgetItem(events->treeItems[static_cast<size_t>(node.parent)]);
        item->setText(0, node.caption);
        // The node index travels with the item; ShowNodeInfo and SelectedNodeIndex find the node
        // by it again.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        // Kinds 0, 1 and 2 give 5, 3 and 1. A higher kind is held at 2, so kind 4 gives 1 as well,
        // and a node without data gives 0.
        item->setData(0, Qt::UserRole + 1, node.data ? selectedImages[std::min<int>(node.data->kind, 2)] : 0);
        events->treeItems.push_back(item);
    }
}

// removeTab only takes the page out of the tab widget, so the page is deleted here. Its grid,
// model and delegate go with it, as they are its children in turn.
void DestroyPage(QTabWidget* pages, int index) {
    QWidget* page = pages->widget(index);
    pages->removeTab(index);
    delete page;
}
} // namespace

// Finds the view by its model, not by the visible tab, so callers get the view that belongs to
// Tools().CurrentRegisterGrid. Null when no open page shows that model.
QTableView* CurrentRegisterGridView(const RegisterControls& c) {
    QTabWidget* pages = c.pc_register;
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

// Adds a page with an empty grid, connects it to the hub and leaves it as the current tab and
// current grid. Callers rely on that: ShowRegisterPages fills CurrentGrid() right after this call.
void NewRegisterPage(const RegisterControls& c, QTabWidget* pages) {
    if (!pages)
        return;
    ToolsState& tools = Tools();
    // Deleting a page does not give its number back: after Page1 and Page2, with Page2 deleted,
    // the next one is Page3. This keeps the tag of an open page from being used twice.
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
    // Lets the column of the earlier Read value shrink to the one pixel set below; the style's own
    // minimum would keep it wider.
    view->horizontalHeader()->setMinimumSectionSize(1);
    view->horizontalHeader()->setHighlightSections(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    // No cell can be edited before a click. RegisterGridMouseDown then chooses the triggers by the
    // column.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFont(QFont("Cambria", 12));
    view->setGeometry(10, 4, pages->width() - 30, pages->height() - 40);
    view->setDragDropMode(QAbstractItemView::DropOnly);
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    auto* delegate = new RegisterGridDelegate(view);
    view->setItemDelegate(delegate);
    // These widths are set before sectionResized is connected, so building a page does not pass
    // for a resize by the user.
    const auto& widths = tools.RegisterColumnWidths;
    for (int column = 0; column < 5; ++column)
        view->setColumnWidth(column, widths[static_cast<size_t>(column)]);
    view->setColumnWidth(kPreviousRead, 1);
    if (RegisterAccessEvents* events = EventsOf(c)) {
        // Mouse, wheel and drag events arrive at the viewport and keys at the view itself, so the
        // hub has to watch both.
        view->viewport()->installEventFilter(events);
        view->installEventFilter(events);
        // The editors do not scroll along with the row they were laid over.
        QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, events,
                         [c] { HideRowEditors(c, 1); });
        QObject::connect(view->horizontalHeader(), &QHeaderView::sectionResized, events,
                         [c, view](int section) {
                             // Columns from 5 on are not remembered, as the width list is used for
                             // columns 0 to 4.
                             if (section < 5)
                                 RememberColumnWidths(c, view);
                         });
        // Enter in the Write cell writes the row.
        QObject::connect(delegate, &QAbstractItemDelegate::closeEditor, events,
                         [c](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                             // The standard delegate closes with this hint on Enter, after it has
                             // committed the text, so the model already holds the new value when
                             // the write reads it. Leaving the cell by Tab, Escape or loss of
                             // focus closes with other hints and writes nothing.
                             if (hint == QAbstractItemDelegate::SubmitModelCache &&
                                 Tools().RegisterCurrentColumn == kWrite)
                                 RegisterAccessPage::btn_writeClick(c);
                         });
    }

    // Set before the tab is added, because adding it can already raise currentChanged, whose
    // handler lays out and repaints the current grid.
    tools.CurrentRegisterGrid = model;
    const int index = pages->addTab(page, QString("Page%1").arg(number));
    pages->setCurrentIndex(index);
    // Whatever the handlers of the tab change selected, the new page's grid ends as the current
    // one, and the layout below needs it to find its view.
    tools.CurrentRegisterGrid = model;
    if (RegisterAccessEvents* events = EventsOf(c))
        events->captionPage = page;
    LayoutRegisterGrid(c);
}

// Also empties the item list. Pass 1 to redraw the current grid as well, after its rows or the
// current row changed; 0 serves callers whose view is redrawn anyway.
void HideRowEditors(const RegisterControls& c, int repaint) {
    for (QWidget* editor : RowEditors(c)) {
        if (editor)
            editor->hide();
    }
    if (auto* items = c.cb_items)
        items->clear();
    if (repaint == 1)
        RepaintCurrentGrid(c);
}

// Makes the visible page's grid the current one, but only if that page carries the given number.
// For any other number the current grid stays as it is.
void SelectRegisterGrid(QTabWidget* pages, int pageNumber) {
    if (!pages)
        return;
    QWidget* page = pages->currentWidget();
    QTableView* view = GridOfPage(page);
    if (view && view->property(kTag).toInt() == pageNumber)
        Tools().CurrentRegisterGrid = ModelOf(view);
}

// Fits the current grid to the tab widget: columns 0 to 3 get the remembered widths and the
// comment column takes what is left.
void LayoutRegisterGrid(const RegisterControls& c) {
    QTabWidget* pages = c.pc_register;
    QTableView* view = CurrentRegisterGridView(c);
    if (!pages || !view)
        return;
    RegisterAccessEvents* events = EventsOf(c);
    // The earlier value is put back at the end instead of false, so a layout called inside another
    // one does not lift the outer one's guard.
    const bool was = events && events->layingOut;
    if (events)
        events->layingOut = true;
    auto& widths = Tools().RegisterColumnWidths;
    view->resize(pages->width() - 30, pages->height() - 40);
    int used = 0;
    for (int column = 0; column < 4; ++column) {
        view->setColumnWidth(column, widths[static_cast<size_t>(column)]);
        used += widths[static_cast<size_t>(column)];
    }
    // The 25 pixels leave room for the vertical scroll bar, which is always shown. In a tab widget
    // 930 wide the view is 900; if the first four columns take 600, the comment gets 275. However
    // wide the others are, it keeps at least 20.
    view->setColumnWidth(kComment, std::max(20, view->width() - used - 25));
    // Column 4 is always what the grid's width leaves, so only the user's widths are remembered.
    for (int column = 0; column < 4; ++column)
        widths[static_cast<size_t>(column)] = view->columnWidth(column);
    view->setColumnWidth(kPreviousRead, 1);
    if (events)
        events->layingOut = was;
}

// Joins the pages in tab order into one text and writes it in one go; tabs without a grid are left
// out. A failure is logged here, and the box is up to the caller, who gets the result.
Success SaveAllRegisterPages(QTabWidget* pages, const QString& path) {
    QByteArray bytes;
    for (int i = 0; pages && i < pages->count(); ++i) {
        StringGridModel* grid = ModelOf(GridOfPage(pages->widget(i)));
        if (grid)
            bytes += FormatRegisterPage(TabCaption(pages, i), *grid);
    }
    const Success written = WriteWholeFile(path, bytes);
    if (!IsGood(written))
        LogLine("Save Register Page Fail: " + path);
    return written;
}

namespace {
// A page file that could not be written or read: what it leaves and what to do, before the file's reason.
QString PageFileSaveFailText() {
    return MessageText("register_page_file_save_fail",
                       "Saving the register pages to the file failed: the file holds what it held before. "
                       "Choose another file or folder and save again.");
}

QString PageFileLoadFailText() {
    return MessageText("register_page_file_load_fail",
                       "Loading the register page file failed: the open pages stay as they were.");
}
} // namespace

// Adds one page to the end of a file: what the file holds is read first, the page is appended and
// the whole is written anew.
void SaveRegisterPage(QTabWidget* pages, int pageIndex, QWidget* grid, const QString& path) {
    if (!pages)
        return;
    QByteArray bytes;
    // exists() is false for a link whose target is gone, so links are asked for separately. Such a
    // path is then read like an existing file and not taken for a new one.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        OutsideFileRead existing = ReadOutsideFile(path, kMaxTextFileBytes);
        // Going on without the old content would write a file holding just this page, so the save
        // ends here.
        if (!existing.ok()) {
            LogLine(existing.message);
            ShowWarning(MessageTexts().warning, PageFileSaveFailText() + "\n" + existing.message);
            return;
        }
        bytes = std::move(existing.bytes);
    }
    const QString caption = TabCaption(pages, pageIndex);
    // Without a grid only the page's heading line is written: the caption " Page2 " gives
    // "[Page2]" and a line end.
    if (StringGridModel* model = ModelOf(qobject_cast<QTableView*>(grid)))
        bytes += FormatRegisterPage(caption, *model);
    else
        bytes += ("[" + caption.trimmed() + "]\r\n").toLatin1();
    if (!IsGood(WriteWholeFile(path, bytes)))
        ShowWarning(MessageTexts().warning, PageFileSaveFailText());
}

// Adds the file's pages to the open ones. A refused file is only logged and changes nothing; the
// caller learns of it by the result.
Success LoadRegisterPages(const RegisterControls& c, QTabWidget* pages, const QString& path) {
    OutsideFileRead refusal;
    const RegisterPageFile parsed = ReadRegisterPageFile(path, refusal);
    if (!refusal.ok())
        LogLine(refusal.message);
    if (!pages || !refusal.ok())
        return Success::Failed;
    ShowRegisterPages(c, pages, parsed);
    return Success::Done;
}

// Reads the file at once but builds the grids when the page is first shown. The result therefore
// speaks of the reading, not of pages already on screen.
Success OpenStartRegisterPages(const RegisterControls& c, const QString& path) {
    const bool fromFile = !path.isEmpty();
    // Shared because the function stored for the first showing outlives this call; its copies hold
    // the same parsed pages instead of duplicating them.
    auto parsed = std::make_shared<RegisterPageFile>();
    bool read = false;
    if (fromFile) {
        OutsideFileRead refusal;
        *parsed = ReadRegisterPageFile(path, refusal);
        if (!refusal.ok())
            LogLine(refusal.message);
        // Without the tab widget there is nothing to show the pages in, so that counts as not
        // read.
        read = refusal.ok() && c.pc_register;
    }
    // A grid costs as much as a page of controls; nobody sees one before the page is shown.
    WhenPageFirstShown(c.sheet_register, [c, parsed, fromFile, read] {
        QTabWidget* pages = c.pc_register;
        if (read)
            ShowRegisterPages(c, pages, *parsed);
        if (fromFile)
            HideRowEditors(c, 1);
        // A refused or empty file and a start without a file all end with one blank page, so there
        // is a grid to work in.
        if (pages && pages->count() == 0)
            NewRegisterPage(c, pages);
    });
    // No path given is Done, a path that was read is Done, and a path that was refused is Failed.
    return !fromFile || read ? Success::Done : Success::Failed;
}

void ShowRegisterPages(const RegisterControls& c, QTabWidget* pages, const RegisterPageFile& parsed) {
    // Rows that stand before the first page heading belong to no page of the file and go into the
    // grid current at this point. This has to happen before the loop, which makes each new page's
    // grid the current one.
    if (StringGridModel* grid = CurrentGrid(); grid && !parsed.leadingRows.isEmpty())
        FillRegisterRows(*grid, parsed.leadingRows);
    for (const RegisterFilePage& page : parsed.pages) {
        NewRegisterPage(c, pages);
        SetTabCaption(pages, pages->currentIndex(), page.caption);
        if (StringGridModel* grid = CurrentGrid())
            FillRegisterRows(*grid, page.rows);
    }
}

// Asks for a file to save (1) or to open (any other value). An empty result means that the user
// cancelled or did not agree to overwrite; the callers then stop without a message.
QString PromptRegisterFileName(const RegisterControls& c, int save) {
    FileDialogRequest request;
    request.title = save == 1 ? "Save File" : "Open File";
    request.filter = "Register File(*.Txt)|*.Txt";
    request.defaultExtension = "*.Txt";
    auto* lastDir = c.chkbox_use_last_dir;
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
// Replaces the register map: the file is loaded completely before the tree, search list or stored
// map is touched.
void btn_load_xmlClick(const RegisterControls& c) {
    auto* edit = c.edit_register_xml;
    auto* button = c.btn_load_xml;
    if (!edit)
        return;
    BuildPageNow(c.sheet_register); // the search box's edit text is written below
    FileDialogRequest request;
    request.title = button ? CaptionOf(button) : QString("Select XML");
    request.filter = "XML File(*.XML)|*.xml";
    request.defaultExtension = "*.XML";
    request.folder = Base().ExeFolder + "XML/";
    request.fileName = "*.XML";
    const QString path = Dialogs().OpenFile(request);
    // A cancelled dialog and a path with one of these backup endings are treated alike: the name
    // shown is cleared, and the map loaded before stays.
    if (path.isEmpty() || path.contains(".bak") || path.contains(".Bak") || path.contains(".BAK")) {
        edit->clear();
        return;
    }
    // Kept so that the earlier name can be put back when the new file turns out to be no register
    // map.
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
    auto* combo = c.cb_register_search;
    auto* tree = c.treeview_register;
    {
        WindowUpdateLock<QWidget> lock(Frame().window);
        // While this flag is set, ShowNodeInfo ignores the selection changes caused by emptying
        // and filling the tree.
        BusyFlag loading(tools.RegisterTreeLoading);
        if (combo) {
            combo->clear();
            combo->clearEditText();
        }
        tools.RegisterMap = load.tree;
        // A map that names no base address leaves the one in use.
        if (load.tree.baseAddress)
            tools.RegisterMapBaseAddress = *load.tree.baseAddress;
        // The stored map is replaced first, since the indexes FillTree puts into the items are
        // later looked up in it.
        FillTree(c, tools.RegisterMap);
        if (combo)
            combo->addItems(tools.RegisterMap.searchList);
        // Filling an empty combo box selects its first entry and shows it in the edit line; the
        // second clearing leaves the search text blank.
        if (combo)
            combo->clearEditText();
        if (auto* memo = c.memo_register_info)
            memo->clear();
    }
    if (tree) {
        tree->expandAll();
        tree->setFocus();
        tree->scrollToTop();
    }
    // The cached choices are keyed by row spec and were taken from the old map. Kept, they would
    // be offered for registers of the new one.
    tools.RegisterChoiceCache.clear();
}

// Puts the text into the search box in capitals, looks for an exact match and selects it in the
// tree. With no match the memo is emptied and no box appears, as this also runs on mouse clicks in
// a grid.
void FindRegisterNode(const RegisterControls& c, const QString& text) {
    // The search box becomes editable when the page is built; before that, setEditText would have
    // no line to write to.
    BuildPageNow(c.sheet_register);
    auto* combo = c.cb_register_search;
    auto* tree = c.treeview_register;
    if (!combo || !tree)
        return;
    QString upper = text;
    for (QChar& c : upper) {
        // Changes the letters a to z only, so "ctrl_1" becomes "CTRL_1" and other characters stay
        // as typed.
        if (c >= 'a' && c <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    }
    combo->setEditText(upper);
    tree->expandAll();
    const int index = FindRegisterNodeExact(Tools().RegisterMap, combo->currentText().trimmed());
    if (index >= 0) {
        SelectNode(c, index);
    } else if (auto* memo = c.memo_register_info) {
        memo->clear();
    }
}

// Steps to another node that matches the search text, forwards for direction 1 and backwards
// otherwise. Unlike FindRegisterNode it tells the user when nothing was found.
void FindRegisterInTree(const RegisterControls& c, int direction) {
    BuildPageNow(c.sheet_register);
    auto* combo = c.cb_register_search;
    if (!combo)
        return;
    const QString needle = combo->currentText().toUpper();
    const ToolsState& tools = Tools();
    if (needle.isEmpty() || tools.RegisterMap.nodes.empty())
        return;
    // With nothing selected the search starts from node 0.
    const int start = std::max(SelectedNodeIndex(c), 0);
    const int found =
        FindRegisterNodeStep(tools.RegisterMap, needle, start, direction == 1, tools.RegisterMapBaseAddress);
    if (found < 0) {
        ShowWarning(MessageTexts().warning, "Register Not Found!");
        return;
    }
    SelectNode(c, found);
}

namespace {
// The row's grid, or none when the row buttons must not act: no row is current, or a device operation
// runs. The row accesses keep the page enabled, so a click or a held step button's repeat can come from
// the events a row access pumps in its pauses; it is dropped, as its commands would be refused halfway.
StringGridModel* RowButtonGrid() {
    StringGridModel* grid = CurrentGrid();
    // Row 0 holds the headings and -1 means that no row was clicked; neither can be read or
    // written.
    if (!grid || Tools().RegisterCurrentRow < 1 || DeviceOperationRunning())
        return nullptr;
    return grid;
}
} // namespace

namespace {
// A row access claims nothing at its end; a read or write of the chip that failed is said beside the
// button, where the row would otherwise just stay empty or unchanged.
void EndRowAccess(ActionSteps& steps, QWidget* button) {
    EndAction(steps, {ActionTold::Sign, QString(), button});
}
} // namespace

// Reads the current row alone. A badly formed row ends with the box; the other results go on to
// the sign beside the button.
void btn_readClick(const RegisterControls& c) {
    ActionSteps steps;
    StringGridModel* grid = RowButtonGrid();
    if (!grid)
        return;
    const RowAccess result = ReadRegisterRowAlone(*grid, Tools().RegisterCurrentRow);
    if (result == RowAccess::FormatInvalid) {
        FormatInvalid();
        return;
    }
    if (result == RowAccess::Done) {
        // The current column moves to Read, so Enter on the grid does not write until the Write
        // cell is clicked again.
        Tools().RegisterCurrentColumn = kRead;
        RepaintCurrentGrid(c);
    }
    EndRowAccess(steps, c.btn_read);
}

namespace {
bool ReadBackOn(const RegisterControls& c) {
    auto* readBack = c.spdbtn_read_back;
    return readBack && readBack->isChecked();
}

// The write ran its read back ("R") when the write was tried.
void AfterSingleWrite(const RegisterControls& c, RowAccess result, bool readBack) {
    // The column moves to Read only if the write was tried with read back on. A row refused for
    // its format or width was not sent, so the current column stays and the user can correct the
    // value and press Enter again.
    if (result == RowAccess::FormatInvalid)
        FormatInvalid();
    else if (result == RowAccess::TooWide && CurrentGrid())
        FieldsTooWide(*CurrentGrid(), {Tools().RegisterCurrentRow});
    else if (readBack && (result == RowAccess::Done || result == RowAccess::Failed))
        Tools().RegisterCurrentColumn = kRead;
    // Repainted for every result, as the colours follow the current column and the cells may have
    // new text.
    RepaintCurrentGrid(c);
}
} // namespace

void btn_writeClick(const RegisterControls& c) {
    ActionSteps steps;
    StringGridModel* grid = RowButtonGrid();
    if (!grid)
        return;
    // The switch is read once, so the write and what follows it agree even if the user toggles it
    // while the write lets events through.
    const bool readBack = ReadBackOn(c);
    AfterSingleWrite(c, WriteRegisterRow(*grid, Tools().RegisterCurrentRow, readBack), readBack);
    EndRowAccess(steps, c.btn_write);
}

// Follows the same path as btn_writeClick, but StepRegisterRow takes the direction and steps the
// row instead of writing the value as it stands.
void updown_wrClick(const RegisterControls& c, bool up) {
    ActionSteps steps;
    StringGridModel* grid = RowButtonGrid();
    if (!grid)
        return;
    const bool readBack = ReadBackOn(c);
    AfterSingleWrite(c, StepRegisterRow(*grid, Tools().RegisterCurrentRow, up, readBack), readBack);
    EndRowAccess(steps, c.updown_wr);
}

// Hands the row's spec to the address dialog and takes the result back through
// Tools().AddressDialogSpec. The field is cleared first, so an early return leaves no spec of
// another row in it.
void btn_adr_paraClick(const RegisterControls& c) {
    ToolsState& tools = Tools();
    tools.AddressDialogSpec.clear();
    QTabWidget* pages = c.pc_register;
    StringGridModel* grid = CurrentGrid();
    if (!pages || pages->count() == 0 || !grid)
        return;
    // Remembered before the dialog opens, so the answer goes into the row it was asked for.
    const int row = tools.RegisterCurrentRow;
    tools.AddressDialogSpec = grid->Cell(kSpec, row);
    if (tools.AddressDialogSpec.isEmpty())
        return;
    LogLine(tools.AddressDialogSpec);
    if (QWidget* form = RegisterDialogForm(RegisterDialogFormSet().addressInfo)) {
        RegisterDialogs::BuildAddressInfoForm(form);
        RegisterDialogs::AddressInfoFormShow(form);
        RegisterDialogs::RunModal(form);
    }
    // The answer is dropped if another grid became current while the dialog was open. With no
    // dialog form the cell gets its own text back.
    if (grid == CurrentGrid())
        grid->SetCell(kSpec, row, tools.AddressDialogSpec);
}

namespace {
// The bulk accesses grey the page while they talk to the chip, which takes the focus from the button
// pressed: it is given back.
void GiveFocusBack(const QPointer<QWidget>& focus) {
    // The guarded pointer is null if the widget was deleted during the access, and a disabled
    // widget could not take the focus.
    if (focus && focus->isEnabled())
        focus->setFocus();
}

// Reads all rows for 1 and the selected ones for 0. The current column ends on Read, so Enter
// afterwards writes nothing by accident.
void BulkRead(const RegisterControls& c, uint8_t all) {
    ActionSteps steps;
    if (StringGridModel* grid = CurrentGrid()) {
        // Taken before the access starts, because disabling the page moves the focus away.
        const QPointer<QWidget> focus = QApplication::focusWidget();
        const BulkRowResult result = ReadRegisterRows(*grid, all);
        GiveFocusBack(focus);
        Tools().RegisterCurrentColumn = kRead;
        RepaintCurrentGrid(c);
        if (result.invalidRow >= 0)
            FormatInvalid();
        EndRowAccess(steps, all == 1 ? c.btn_read_all : c.btn_read_select);
    }
}

// Writes all rows for 1 and the selected ones for 0, then sums up the result in the sign beside
// the button pressed. Only a format error reported as invalidRow ends it early, with a box and no
// sign.
void BulkWrite(const RegisterControls& c, uint8_t all) {
    if (StringGridModel* grid = CurrentGrid()) {
        const QPointer<QWidget> focus = QApplication::focusWidget();
        const BulkRowResult result = WriteRegisterRows(*grid, all, ReadBackOn(c));
        GiveFocusBack(focus);
        Tools().RegisterCurrentColumn = kWrite;
        RepaintCurrentGrid(c);
        if (result.invalidRow >= 0) {
            FormatInvalid();
            return;
        }
        // Rows whose text is no value of their field are passed over without a box: the sign counts them.
        QString sign =
            QString("Write %1 Rows: %2 Written").arg(all == 1 ? "All" : "Select").arg(result.written);
        // Each kind of row left unwritten adds its own part, and only when there is one. Five rows
        // written and one skipped with "All" give "Write All Rows: 5 Written, 1 Skipped (Format
        // Invalid)."
        if (result.skipped > 0)
            sign += QString(", %1 Skipped (Format Invalid)").arg(result.skipped);
        if (!result.tooWide.empty())
            sign += QString(", %1 Refused (Too Wide)").arg(result.tooWide.size());
        if (result.failed > 0)
            sign += QString(", %1 Failed").arg(result.failed);
        // A row left unwritten is a failure the user must see: that sign stands until the next action.
        const bool everyRowWritten = result.failed == 0 && result.skipped == 0 && result.tooWide.empty();
        ShowActionSign(all == 1 ? c.btn_write_all : c.btn_write_select, sign + ".",
                       everyRowWritten ? SignLasts::FewSeconds : SignLasts::UntilNextAction);
        // The sign gives the number of rows that were too wide; this box names each field and its
        // value. It comes last, so the sign already stands behind it.
        FieldsTooWide(*grid, result.tooWide);
    }
}
} // namespace

void btn_read_allClick(const RegisterControls& c) {
    BulkRead(c, 1);
}
void btn_read_selectClick(const RegisterControls& c) {
    BulkRead(c, 0);
}
void btn_write_allClick(const RegisterControls& c) {
    BulkWrite(c, 1);
}
void btn_write_selectClick(const RegisterControls& c) {
    BulkWrite(c, 0);
}

void btn_check_allClick(const RegisterControls& c) {
    if (StringGridModel* grid = CurrentGrid())
        SelectAllRegisterRows(*grid);
    HideRowEditors(c, 1);
}

void btn_deselect_allClick(const RegisterControls& c) {
    if (StringGridModel* grid = CurrentGrid())
        DeselectAllRegisterRows(*grid);
    HideRowEditors(c, 1);
}

namespace {
// Passes the mode, 1 for saving and 2 for loading, to the modal page dialog and returns its
// answer. The answer is set to 0 first, so a closed dialog or a missing form counts as cancelled
// and not as the previous choice.
uint8_t AskPageMode(uint8_t mode) {
    ToolsState& tools = Tools();
    tools.PageDialogMode = mode;
    tools.PageDialogResult = 0;
    if (QWidget* form = RegisterDialogForm(RegisterDialogFormSet().selectPage)) {
        RegisterDialogs::BuildSelectPageForm(form);
        RegisterDialogs::SelectPageFormShow(form);
        RegisterDialogs::RunModal(form);
    }
    return tools.PageDialogResult;
}
} // namespace

void btn_register_saveClick(const RegisterControls& c) {
    QTabWidget* pages = c.pc_register;
    if (!pages)
        return;
    // With a single page there is nothing to choose, so the dialog is skipped and that page is
    // saved. Result 1 saves the current page, any other non-zero result saves them all.
    const uint8_t result = pages->count() == 1 ? 1 : AskPageMode(1);
    if (result == 0)
        return;
    const QString path = PromptRegisterFileName(c, 1);
    if (path.isEmpty())
        return;
    // Starts as Failed, so having no current grid is reported like a write that went wrong.
    Success written = Success::Failed;
    if (result == 1) {
        StringGridModel* grid = CurrentGrid();
        if (grid)
            written =
                WriteWholeFile(path, FormatRegisterPage(TabCaption(pages, pages->currentIndex()), *grid));
    } else {
        written = SaveAllRegisterPages(pages, path);
    }
    if (!IsGood(written))
        ShowWarning(MessageTexts().warning, PageFileSaveFailText());
    HideRowEditors(c, 1);
}

void btn_register_loadClick(const RegisterControls& c) {
    QTabWidget* pages = c.pc_register;
    if (!pages)
        return;
    // Answer 4 replaces the open pages; other non-zero answers add the file's pages to them.
    const uint8_t result = AskPageMode(2);
    if (result == 0)
        return;
    const QString path = PromptRegisterFileName(c, 0);
    if (path.isEmpty())
        return;
    // The open pages are closed only for a file that was read whole.
    OutsideFileRead refusal;
    const RegisterPageFile parsed = ReadRegisterPageFile(path, refusal);
    if (!refusal.ok()) {
        LogLine(refusal.message);
        ShowWarning(MessageTexts().warning, PageFileLoadFailText() + "\n" + refusal.message);
        return;
    }
    if (result == 4) {
        Tools().CurrentRegisterGrid = nullptr;
        // Taken from the end, so the pages still to be removed keep their indexes.
        while (pages->count() > 0)
            DestroyPage(pages, pages->count() - 1);
    }
    ShowRegisterPages(c, pages, parsed);
    // A file without page headings must not leave the tab widget empty after a replacement.
    if (pages->count() == 0)
        NewRegisterPage(c, pages);
    HideRowEditors(c, 1);
}

// Makes the pressed cell current, toggles the row's flag, chooses how the cell may be edited and
// lays the row editors over the row. It is called from the event filter, before the view handles
// the press.
void RegisterGridMouseDown(const RegisterControls& c, QTableView* view, const QPoint& position) {
    StringGridModel* grid = ModelOf(view);
    if (!grid)
        return;
    ToolsState& tools = Tools();
    tools.CurrentRegisterGrid = grid;
    const QModelIndex index = view->indexAt(position);
    // A press below the last row still makes this grid current, but the row and column stay as
    // they were.
    if (!index.isValid() || index.row() < 1)
        return;
    const int row = index.row();
    const int column = index.column();
    // A press on the flag cell switches between "v" and empty. A row without a spec cannot be
    // flagged, as there is no register to access.
    if (column == kFlag && !grid->Cell(kSpec, row).trimmed().isEmpty())
        grid->SetCell(kFlag, row, grid->Cell(kFlag, row).trimmed().isEmpty() ? "v" : "");
    // Flag and Read cells are filled by the program and take no typing. The triggers hold for the
    // whole view, so they are chosen anew at every press on a row.
    view->setEditTriggers(column == kFlag || column == kRead
                              ? QAbstractItemView::NoEditTriggers
                              : QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    if (auto* items = c.cb_items)
        items->clear();
    QString spec = grid->Cell(kSpec, row).trimmed();
    if (spec.isEmpty()) {
        HideRowEditors(c, 0);
    } else {
        // A spec without the final "h" that is not cached as it stands is looked up with one: "12"
        // is looked up and stored as "12h".
        if (!tools.RegisterChoiceCache.contains(spec) && !spec.endsWith("h"))
            spec += "h";
        // Each spec is searched in the tree once, and later presses use the cache until another
        // map is loaded.
        if (!tools.RegisterChoiceCache.contains(spec) && TreeHasNodes()) {
            // The part before the first comma is searched. This goes through the search box, so a
            // press on a new spec also changes the box's text.
            FindRegisterNode(c, spec.section(',', 0, 0));
            const int node = SelectedNodeIndex(c);
            QStringList info;
            if (node >= 0 && tools.RegisterMap.nodes[static_cast<size_t>(node)].data)
                info = RegisterNodeInfo(*tools.RegisterMap.nodes[static_cast<size_t>(node)].data,
                                        tools.RegisterMapBaseAddress);
            tools.RegisterChoiceCache.insert(spec, RegisterChoiceText(info));
        }
        PlaceRowEditors(c, view, row);
    }
    tools.RegisterCurrentRow = row;
    tools.RegisterCurrentColumn = column;
    // The whole view is redrawn, since the row that was current before has to lose its yellow.
    view->viewport()->update();
}

// Writes the first line of the memo, which shows the node selected in the tree, into the row's
// spec cell. The dragged data itself is not looked at.
void RegisterGridDragDrop(const RegisterControls& c, QTableView* view, const QPoint& position) {
    StringGridModel* grid = ModelOf(view);
    auto* memo = c.memo_register_info;
    if (!grid || !memo || !TreeHasNodes())
        return;
    const QModelIndex index = view->indexAt(position);
    // A drop below the rows goes to row 1; the heading row takes none.
    const int row = index.isValid() ? index.row() : 1;
    if (row < 1)
        return;
    if (row == grid->RowCount() - 1)
        view->scrollToBottom();
    grid->SetCell(kSpec, row, memo->toPlainText().section('\n', 0, 0));
    ResetWindowCursor();
}

// Sets what each menu entry allows, just before the menu opens. Entries are told apart by the
// object names given in BuildPopup, so a renamed entry falls back to the plain test for a loaded
// map.
void popup_registerPopup(const RegisterControls& c) {
    auto* menu = c.popup_register;
    if (!menu)
        return;
    const ToolsState& tools = Tools();
    const bool tree = TreeHasNodes();
    QTabWidget* pages = c.pc_register;
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        // Without a map everything is off. With one, only the entries named below have a further
        // condition: paste needs a remembered row whose grid still exists, and delete needs a
        // second page.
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
// Lays the caption edit exactly over the current tab, in the sheet's coordinates since the edit
// belongs to the sheet.
void ShowPageCaptionEditor(const RegisterControls& c) {
    QTabWidget* pages = c.pc_register;
    auto* edit = c.edit_sheet_caption;
    QWidget* sheet = c.sheet_register;
    RegisterAccessEvents* events = EventsOf(c);
    if (!TreeHasNodes() || !pages || !edit || !sheet || !events || pages->count() == 0)
        return;
    // The page is remembered here because another tab may be current by the time the editing ends.
    events->captionPage = pages->currentWidget();
    const QRect tab = pages->tabBar()->tabRect(pages->currentIndex());
    edit->setGeometry(QRect(pages->tabBar()->mapTo(sheet, tab.topLeft()), tab.size()));
    edit->setText(TabCaption(pages, pages->currentIndex()));
    edit->show();
    edit->raise();
    edit->setFocus();
}
} // namespace

void AddSheetClick(const RegisterControls& c) {
    if (!TreeHasNodes())
        return;
    // No row of the new page was clicked yet, so the row commands do nothing until one is.
    Tools().RegisterCurrentRow = -1;
    NewRegisterPage(c, c.pc_register);
    HideRowEditors(c, 1);
}

void DeleteSheetClick(const RegisterControls& c) {
    QTabWidget* pages = c.pc_register;
    // The last page cannot be deleted, so one grid remains.
    if (!pages || pages->count() < 2)
        return;
    const int index = pages->currentIndex();
    // A neighbour becomes current before the page is removed: for page 0 it is page 1, for page 2
    // it is page 1. Nothing has been removed yet, so the old index still fits in the next line.
    pages->setCurrentIndex(index == 0 ? 1 : index - 1);
    DestroyPage(pages, index);
    QWidget* active = pages->currentWidget();
    // The current grid is taken from the page now visible, so it does not stay on the deleted one.
    SelectRegisterGrid(pages, active ? active->property(kTag).toInt() : 0);
}

void ClearSheetClick(const RegisterControls& c) {
    if (!TreeHasNodes())
        return;
    if (StringGridModel* grid = CurrentGrid())
        ClearRegisterGrid(*grid);
    HideRowEditors(c, 1);
}

void RenameSheetClick(const RegisterControls& c) {
    ShowPageCaptionEditor(c);
}

// Remembers only where the row is. Its cells are copied when it is pasted, so changes made in
// between are pasted too.
void rowcopyClick(const RegisterControls& c) {
    ToolsState& tools = Tools();
    if (tools.RegisterCurrentRow == -1 || !CurrentGrid())
        return;
    tools.RegisterCopyRow = tools.RegisterCurrentRow;
    tools.RegisterCopyGrid = CurrentGrid();
}

// The row stays in its grid until it is pasted; cutting another row before that just replaces the
// remembered place.
void rowcutClick(const RegisterControls& c) {
    ToolsState& tools = Tools();
    if (tools.RegisterCurrentRow == -1 || !CurrentGrid())
        return;
    tools.RegisterCutRow = tools.RegisterCurrentRow;
    tools.RegisterCutGrid = CurrentGrid();
}

// Pastes onto the current row. A waiting cut goes before a waiting copy and is used up by the
// paste, while a copied row can be pasted again and again.
void rowpasteClick(const RegisterControls& c) {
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
        // Two rows are the headings and one data row. That last data row is emptied instead of
        // deleted, so the grid keeps a row to click.
        if (source->RowCount() == 2)
            EmptyRegisterRow(*source, 1);
        else
            DeleteRegisterRow(*source, cut);
        HideRowEditors(c, 1);
        tools.RegisterCutRow = -1;
        tools.RegisterCutGrid = nullptr;
    } else if (tools.RegisterCopyRow >= 0 && tools.RegisterCopyGrid) {
        CopyRegisterRowCells(*tools.RegisterCopyGrid, tools.RegisterCopyRow, *grid, row);
    }
    RepaintCurrentGrid(c);
}

namespace {
// Row 0 holds the headings, so row 1 cannot go up, and the last row cannot go down.
void MoveRow(const RegisterControls& c, bool up) {
    ToolsState& tools = Tools();
    StringGridModel* grid = CurrentGrid();
    const int row = tools.RegisterCurrentRow;
    if (row == -1 || !grid || (up && row == 1) || (!up && row >= grid->RowCount() - 1))
        return;
    // The row's new position comes back, and both the view's selection and the current row follow
    // it, so repeated clicks keep moving the same row.
    const int moved = MoveRegisterRow(*grid, row, up);
    if (QTableView* view = CurrentRegisterGridView(c))
        view->setCurrentIndex(grid->index(moved, kSpec));
    tools.RegisterCurrentRow = moved;
    HideRowEditors(c, 1);
}
} // namespace

void rowmoveupClick(const RegisterControls& c) {
    MoveRow(c, true);
}

void rowmovedownClick(const RegisterControls& c) {
    MoveRow(c, false);
}

void rowdeleteClick(const RegisterControls& c) {
    ToolsState& tools = Tools();
    StringGridModel* grid = CurrentGrid();
    if (tools.RegisterCurrentRow == -1 || !grid)
        return;
    // As with a pasted cut, the only data row is emptied and not removed.
    if (grid->RowCount() == 2) {
        EmptyRegisterRow(*grid, 1);
        tools.RegisterCurrentRow = 1;
    } else {
        DeleteRegisterRow(*grid, tools.RegisterCurrentRow);
    }
    HideRowEditors(c, 1);
}

void rowaddClick(const RegisterControls& c) {
    ToolsState& tools = Tools();
    StringGridModel* grid = CurrentGrid();
    if (tools.RegisterCurrentRow == -1 || !grid)
        return;
    InsertRegisterRow(*grid, tools.RegisterCurrentRow);
    HideRowEditors(c, 1);
}

// The first press on a tab just remembers it; a press on the same tab again opens the caption
// edit, however much later it comes. After tab 0, pressing tab 1 switches the page and pressing it
// once more renames it.
void pc_registerTabClick(const RegisterControls& c, int index) {
    ToolsState& tools = Tools();
    if (index == tools.RegisterLastClickedTab)
        ShowPageCaptionEditor(c);
    tools.RegisterLastClickedTab = index;
}

void edit_sheet_captionExit(const RegisterControls& c) {
    auto* edit = c.edit_sheet_caption;
    RegisterAccessEvents* events = EventsOf(c);
    QTabWidget* pages = c.pc_register;
    // editingFinished comes on Enter and again when the edit loses the focus; a call that finds
    // the edit hidden has nothing left to do.
    if (!edit || !edit->isVisible())
        return;
    edit->hide();
    if (events && events->captionPage && pages) {
        // The page is looked up again, as its index may have changed since the editing began, and
        // -1 means it is no longer among the tabs.
        const int index = pages->indexOf(events->captionPage);
        if (index >= 0)
            SetTabCaption(pages, index, edit->text());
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

// Pairs a control's object name with its tool tip.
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

// Ignores a null button, so callers need no test. The button is also the connection's context,
// which ends the connection when the button is deleted.
void OnClick(QAbstractButton* button, std::function<void()> handler) {
    if (button)
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [handler = std::move(handler)] { handler(); });
}

// Stacks two arrow buttons of 13 and 14 pixels, together the 27 of a row, in a box 18 wide, the
// width PlaceRowEditors gives it. The box stays hidden until a row is clicked.
void BuildUpDown(QWidget* sheet) {
    auto* box = new QWidget(sheet);
    box->setObjectName("updown_wr");
    box->hide();
    // Held down, an arrow steps again and again, as an up/down control does.
    auto* up = new QToolButton(box);
    up->setObjectName("updown_wr_up");
    up->setArrowType(Qt::UpArrow);
    // Each repeat sends clicked again, so holding the arrow calls updown_wrClick each time;
    // RowButtonGrid drops those that come while an access is running.
    up->setAutoRepeat(true);
    up->setGeometry(0, 0, 18, 13);
    auto* down = new QToolButton(box);
    down->setObjectName("updown_wr_down");
    down->setArrowType(Qt::DownArrow);
    down->setAutoRepeat(true);
    down->setGeometry(0, 13, 18, 14);
}

// An entry of the popup menu. One without a handler stands for a separator.
struct PopupItem {
    const char* name;
    const char* caption;
    void (*handler)(const RegisterControls&);
};
const PopupItem kPopupItems[] = {
    {"AddSheet", "Add Page", RegisterAccessPage::AddSheetClick},
    {"DeleteSheet", "Delete Page", RegisterAccessPage::DeleteSheetClick},
    {"ClearSheet", "Clear Page", RegisterAccessPage::ClearSheetClick},
    {"RenameSheet", "Rename Page", RegisterAccessPage::RenameSheetClick},
    {"", "", nullptr},
    {"rowcopy", "Copy Row", RegisterAccessPage::rowcopyClick},
    {"rowpaste", "Paste Row", RegisterAccessPage::rowpasteClick},
    {"rowcut", "Cut Row", RegisterAccessPage::rowcutClick},
    {"rowmoveup", "Move Row Up", RegisterAccessPage::rowmoveupClick},
    {"rowmovedown", "Move Row Down", RegisterAccessPage::rowmovedownClick},
    {"rowdelete", "Delete Row", RegisterAccessPage::rowdeleteClick},
    {"rowadd", "Add Row", RegisterAccessPage::rowaddClick},
};

// Makes the entries only. Their handlers need the bound controls, so ConnectPopup attaches them
// later and finds each entry by its object name.
void BuildPopup(QWidget* root) {
    auto* menu = new QMenu(root);
    menu->setObjectName("popup_register");
    for (const PopupItem& item : kPopupItems) {
        if (!item.handler) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.caption);
        action->setObjectName(item.name);
    }
}

// Requires both the menu and the tab widget to be bound, as neither is tested here.
void ConnectPopup(const RegisterControls& c) {
    QMenu* menu = c.popup_register;
    for (const PopupItem& item : kPopupItems) {
        if (!item.handler)
            continue;
        if (auto* action = menu->findChild<QAction*>(item.name, Qt::FindDirectChildrenOnly))
            QObject::connect(action, &QAction::triggered, menu, [c, h = item.handler] { h(c); });
    }
    // The entries are judged at each opening, so cuts, deleted pages and newly loaded maps count
    // at once.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [c] { RegisterAccessPage::popup_registerPopup(c); });
    QTabWidget* pages = c.pc_register;
    pages->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(pages, &QWidget::customContextMenuRequested, menu,
                     [menu, pages](const QPoint& at) { menu->popup(pages->mapToGlobal(at)); });
}
} // namespace

// Creates the controls that the designed sheet does not have, without connecting them. It must run
// once per root and before BindRegisterControls, since a second run would create the hub and the
// controls again.
void BuildRegisterAccessPage(QWidget* root) {
    QWidget* sheet = Ctl<QWidget>(root, "sheet_register");
    // The root owns the hub, and BindRegisterControls finds it there by name.
    new RegisterAccessEvents(root);
    BuildDesign(root, kRegisterDesign);
    auto* readBack = new QToolButton(sheet);
    readBack->setObjectName("spdbtn_read_back");
    readBack->setCheckable(true);
    readBack->setText("RD\nBack");
    readBack->setGeometry(1095, 32, 44, 36);
    BuildUpDown(sheet);
    // Done after the read back switch is created, because that one is looked up by name here as
    // well.
    for (const Hint& hint : kHints) {
        if (auto* control = Ctl<QWidget>(root, hint.name))
            control->setToolTip(hint.hint);
    }
    // Nothing has been cut or copied yet. The cut and copy buttons switch it on in
    // ConnectRegisterAccess.
    Ctl<QWidget>(root, "btn_register_paste")->setEnabled(false);
    Ctl<QTabWidget>(root, "pc_register")->setGeometry(300, 72, 930, 545);
    BuildPopup(root);
}

// Collects pointers to controls that the widget tree owns, so the struct may be copied freely but
// must not be used after the page is gone.
RegisterControls BindRegisterControls(QWidget* root) {
    RegisterControls c;
    c.pc_register = Ctl<QTabWidget>(root, "pc_register");
    c.sheet_register = Ctl<QWidget>(root, "sheet_register");
    c.cb_register_search = Ctl<QComboBox>(root, "cb_register_search");
    c.treeview_register = Ctl<QTreeWidget>(root, "treeview_register");
    c.memo_register_info = Ctl<QTextEdit>(root, "memo_register_info");
    c.edit_register_xml = Ctl<QLineEdit>(root, "edit_register_xml");
    c.edit_sheet_caption = Ctl<QLineEdit>(root, "edit_sheet_caption");
    c.chkbox_use_last_dir = Ctl<QCheckBox>(root, "chkbox_use_last_dir");
    c.cb_items = Ctl<QComboBox>(root, "cb_items");
    c.updown_wr = Ctl<QWidget>(root, "updown_wr");
    c.popup_register = Ctl<QMenu>(root, "popup_register");
    c.spdbtn_read_back = Ctl<QAbstractButton>(root, "spdbtn_read_back");
    c.btn_adr_para = Ctl<QAbstractButton>(root, "btn_adr_para");
    c.btn_read = Ctl<QAbstractButton>(root, "btn_read");
    c.btn_write = Ctl<QAbstractButton>(root, "btn_write");
    c.btn_load_xml = Ctl<QAbstractButton>(root, "btn_load_xml");
    c.btn_find_previous = Ctl<QAbstractButton>(root, "btn_find_previous");
    c.btn_find_next = Ctl<QAbstractButton>(root, "btn_find_next");
    c.btn_register_new = Ctl<QAbstractButton>(root, "btn_register_new");
    c.btn_register_close = Ctl<QAbstractButton>(root, "btn_register_close");
    c.btn_register_load = Ctl<QAbstractButton>(root, "btn_register_load");
    c.btn_register_save = Ctl<QAbstractButton>(root, "btn_register_save");
    c.btn_register_cut = Ctl<QAbstractButton>(root, "btn_register_cut");
    c.btn_register_copy = Ctl<QAbstractButton>(root, "btn_register_copy");
    c.btn_register_paste = Ctl<QAbstractButton>(root, "btn_register_paste");
    c.btn_register_move_up = Ctl<QAbstractButton>(root, "btn_register_move_up");
    c.btn_register_movedown = Ctl<QAbstractButton>(root, "btn_register_movedown");
    c.btn_register_row_remove = Ctl<QAbstractButton>(root, "btn_register_row_remove");
    c.btn_register_row_add = Ctl<QAbstractButton>(root, "btn_register_row_add");
    c.btn_check_all = Ctl<QAbstractButton>(root, "btn_check_all");
    c.btn_deselect_all = Ctl<QAbstractButton>(root, "btn_deselect_all");
    c.btn_read_all = Ctl<QAbstractButton>(root, "btn_read_all");
    c.btn_read_select = Ctl<QAbstractButton>(root, "btn_read_select");
    c.btn_write_all = Ctl<QAbstractButton>(root, "btn_write_all");
    c.btn_write_select = Ctl<QAbstractButton>(root, "btn_write_select");
    c.register_access_events = root->findChild<RegisterAccessEvents*>(kEditorsObject);
    return c;
}

// The one set of controls used by the overloads at the end that take none. Its pointers have to be
// filled before those are called.
RegisterControls& RegisterPage() {
    static RegisterControls page;
    return page;
}

// Connects the bound controls. The handlers capture a copy of the struct, so it must be completely
// bound by now: a pointer set later would not reach them.
void ConnectRegisterAccess(const RegisterControls& c) {
    RegisterAccessEvents* events = EventsOf(c);
    // From here on eventFilter works with the page's controls; before this the hub's copy is
    // empty.
    events->c = c;
    // The search box gets its edit line when the page is first shown, or when a form first reads or
    // writes its text: made editable on a page nobody has opened, it costs a whole line edit at start.
    if (QComboBox* combo = c.cb_register_search) {
        WhenPageFirstShown(c.sheet_register, [combo, events] {
            combo->setEditable(true);
            // Keeps Enter from adding the typed text to the list of registers.
            combo->setInsertPolicy(QComboBox::NoInsert);
            // The line edit exists only once the box is editable, so the filter for Enter cannot
            // be installed earlier.
            combo->lineEdit()->installEventFilter(events);
        });
    }
    if (QTreeWidget* tree = c.treeview_register) {
        tree->setDragEnabled(true);
        tree->setDragDropMode(QAbstractItemView::DragOnly);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The item is null when the tree is emptied, and the memo then keeps its text.
        QObject::connect(tree, &QTreeWidget::currentItemChanged, events, [c](QTreeWidgetItem* item) {
            if (item)
                ShowNodeInfo(c, item->data(0, Qt::UserRole).toInt());
        });
    }
    if (QTextEdit* memo = c.memo_register_info) {
        memo->setLineWrapMode(QTextEdit::NoWrap);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    c.pc_register->tabBar()->installEventFilter(events);
    // The order matters: the visible page's grid is made current first, since the layout and the
    // repaint both work on the current grid.
    QObject::connect(c.pc_register, &QTabWidget::currentChanged, events, [c] {
        HideRowEditors(c, 0);
        QTabWidget* pages = c.pc_register;
        if (QWidget* active = pages ? pages->currentWidget() : nullptr) {
            SelectRegisterGrid(pages, active->property(kTag).toInt());
            LayoutRegisterGrid(c);
            RepaintCurrentGrid(c);
        }
    });
    if (QLineEdit* caption = c.edit_sheet_caption)
        QObject::connect(caption, &QLineEdit::editingFinished, events,
                         [c] { RegisterAccessPage::edit_sheet_captionExit(c); });
    if (QWidget* box = c.updown_wr) {
        if (auto* up = box->findChild<QToolButton*>("updown_wr_up"))
            QObject::connect(up, &QToolButton::clicked, box,
                             [c] { RegisterAccessPage::updown_wrClick(c, true); });
        if (auto* down = box->findChild<QToolButton*>("updown_wr_down"))
            QObject::connect(down, &QToolButton::clicked, box,
                             [c] { RegisterAccessPage::updown_wrClick(c, false); });
    }

    using namespace RegisterAccessPage;
    // The page buttons and the popup menu share handlers such as AddSheetClick and rowpasteClick,
    // so a change to one of them affects both ways in.
    const std::pair<QAbstractButton*, void (*)(const RegisterControls&)> buttons[] = {
        {c.btn_load_xml, btn_load_xmlClick},
        {c.btn_read, btn_readClick},
        {c.btn_write, btn_writeClick},
        {c.btn_adr_para, btn_adr_paraClick},
        {c.btn_read_all, btn_read_allClick},
        {c.btn_read_select, btn_read_selectClick},
        {c.btn_write_all, btn_write_allClick},
        {c.btn_write_select, btn_write_selectClick},
        {c.btn_check_all, btn_check_allClick},
        {c.btn_deselect_all, btn_deselect_allClick},
        {c.btn_register_save, btn_register_saveClick},
        {c.btn_register_load, btn_register_loadClick},
        {c.btn_register_new, AddSheetClick},
        {c.btn_register_paste, rowpasteClick},
        {c.btn_register_move_up, rowmoveupClick},
        {c.btn_register_movedown, rowmovedownClick},
        {c.btn_register_row_remove, rowdeleteClick},
        {c.btn_register_row_add, rowaddClick},
    };
    // The handler is copied under a new name because a structured binding cannot be captured
    // directly in every language version.
    for (const auto& [button, handler] : buttons)
        OnClick(button, [c, h = handler] { h(c); });
    OnClick(c.btn_find_next, [c] { FindRegisterInTree(c, 1); });
    OnClick(c.btn_find_previous, [c] { FindRegisterInTree(c, 0); });
    // The editors may still lie over a row of the deleted page, so they are hidden afterwards.
    OnClick(c.btn_register_close, [c] {
        DeleteSheetClick(c);
        HideRowEditors(c, 1);
    });
    // Only the button's own state is changed here; the menu's paste entry is judged separately
    // when the menu opens.
    OnClick(c.btn_register_cut, [c] {
        if (!CurrentGrid())
            return;
        rowcutClick(c);
        c.btn_register_paste->setEnabled(true);
    });
    OnClick(c.btn_register_copy, [c] {
        rowcopyClick(c);
        c.btn_register_paste->setEnabled(true);
    });
    ConnectPopup(c);
}

// This overload and the ones after it serve callers that hold no controls: they pass
// RegisterPage() on to the function of the same name.
QTableView* CurrentRegisterGridView() {
    return CurrentRegisterGridView(RegisterPage());
}

void NewRegisterPage(QTabWidget* pages) {
    NewRegisterPage(RegisterPage(), pages);
}

void HideRowEditors(int repaint) {
    HideRowEditors(RegisterPage(), repaint);
}

void LayoutRegisterGrid() {
    LayoutRegisterGrid(RegisterPage());
}

Success LoadRegisterPages(QTabWidget* pages, const QString& path) {
    return LoadRegisterPages(RegisterPage(), pages, path);
}

Success OpenStartRegisterPages(const QString& path) {
    return OpenStartRegisterPages(RegisterPage(), path);
}
