/*
 * Runs the self-test page: a definition is loaded into a tree, its items are collected into a
 * queue, the queue is saved, loaded or written to the adapter as a command table, and results or
 * raw memory are shown. The queue lives in the list widget and is read from there when needed. The
 * definition is the shared Tools().SelfTest, filled by the open handler and used by the others. An
 * empty tree stands for no definition, and saving, loading a queue, writing and parsing stop on
 * it. BindSelfTestControls supplies the controls that ConnectSelfTestPage wires to the handlers.
 */
#include "tools/self_test_ui.h"

#include "base/action_outcome_ui.h"
#include "base/action_steps.h"
#include "base/base_state.h"
#include "base/design_table_ui.h"
#include "base/device_operation.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "definitions/page_layout_parts_ui.h"
#include "tools/command_queue.h"
#include "tools/self_test_tables.h"
#include "tools/tools_state.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

void FocusCommandGroup(const SelfTestControls& w) {
    if (QWidget* group = w.gb_selftest_cmd)
        group->setFocus();
}

QTreeWidget* Tree(const SelfTestControls& w) {
    return w.treeview_selftest;
}

QListWidget* Queue(const SelfTestControls& w) {
    return w.listbox_selftest_cqf;
}

bool TreeEmpty(const SelfTestControls& w) {
    QTreeWidget* tree = Tree(w);
    // FillSelfTestTree adds a root even for a definition without items, so a count of 0 means that
    // nothing is loaded; a page without the tree counts the same.
    return !tree || tree->topLevelItemCount() == 0;
}

// List order is kept: the entry at row n becomes byte 16 + n of the command table.
QStringList QueueEntries(const SelfTestControls& w) {
    QStringList entries;
    if (QListWidget* list = Queue(w)) {
        for (int i = 0; i < list->count(); ++i)
            entries << list->item(i)->text();
    }
    return entries;
}

// Replaces the whole list. No limit is applied here; a queue of more than 48 entries is refused
// later by BuildCommandTable.
void ShowQueue(const SelfTestControls& w, const QStringList& entries) {
    if (QListWidget* list = Queue(w)) {
        list->clear();
        list->addItems(entries);
    }
}

QString XmlPathText(const SelfTestControls& w) {
    QLineEdit* edit = w.edit_selftest_xml_filename;
    return edit ? edit->text() : QString();
}

void ShowStop(const QString& text) {
    ShowMessageBox(MessageTexts().stop, text, DialogIcon::Stop);
}

void FillSelfTestTree(QTreeWidget* tree, const SelfTestDefinition& def) {
    if (!tree)
        return;
    tree->clear();
    // The constructors attach each item to its parent, so the tree owns them and clear() deletes
    // them. btn_selftest_rightClick relies on this shape: one root with the item names directly
    // below it.
    auto* root = new QTreeWidgetItem(tree, QStringList{def.info.ProductName});
    for (const QString& name : SelfTestItemNames(def))
        new QTreeWidgetItem(root, QStringList{name});
    root->setExpanded(true);
}

void ClearSelfTestTree(const SelfTestControls& w) {
    if (QTreeWidget* tree = Tree(w))
        tree->clear();
}

// The name is joined directly to ExeFolder, which must therefore end with a separator.
QString SelfTestFolder(const char* name) {
    return Base().ExeFolder + name + "/";
}

// The grid's character columns on a light background, and the current cell's partner column marked.
class MemoryGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the whole cell itself without calling the base class, so the style's own selection and
    // focus marks do not appear. Row 0 and column 0 carry no table bytes; columns 1 to 16 hold the
    // hex text and 17 to 32 the characters.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const int column = index.column();
        const bool characters = column >= 17;
        const QModelIndex current = view ? view->currentIndex() : QModelIndex();
        // Current column 5 has partner 21 and the other way round. Without a current cell column()
        // is -1, which leads to -1 here, and no painted column equals that.
        const int partner = current.column() >= 1 && current.column() <= 16    ? current.column() + 16
                            : current.column() >= 17 && current.column() <= 32 ? current.column() - 16
                                                                               : -1;
        const bool marked = (option.state & QStyle::State_Selected) ||
                            (index.row() > 0 && index.row() == current.row() && column == partner);
        QColor background = option.palette.base().color();
        QColor text = option.palette.text().color();
        if (characters && index.row() > 0)
            background = option.palette.light().color();
        if (marked && index.row() > 0) {
            background = characters ? QColor(Qt::yellow) : option.palette.highlight().color();
            text = characters ? QColor(Qt::black) : QColor(Qt::white);
        }
        painter->fillRect(option.rect, background);
        painter->setPen(text);
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data().toString());
    }
};

} // namespace

// bytes points at the first byte to show, while firstHalf only shifts where it lands. With
// firstHalf 1, bytes[18] has table offset 530 and goes to row 34, columns 3 and 19. With halves 0
// the grid is left as it is.
void FillTableGridRows(const uint8_t* bytes, int halves, int firstHalf, QTableView* grid) {
    if (!grid)
        return;
    const int start = firstHalf * kSelfTestHalf;
    for (int i = 0; i < halves * kSelfTestHalf; ++i) {
        const int offset = start + i;
        const uint8_t byte = bytes[i];
        page_layout::SetGridCell(grid, offset % 16 + 1, offset / 16 + 1, QString::asprintf("%02X", byte));
        page_layout::SetGridCell(grid, offset % 16 + 17, offset / 16 + 1, TableCharText(byte));
    }
}

void FillTableGrid(const uint8_t* table, QTableView* grid) {
    FillTableGridRows(table, 2, 0, grid);
}

// The loader fills Tools().SelfTest directly, so the tree is brought in line after each load:
// filled on success, cleared otherwise. The linked queue comes last because its name is part of
// the definition.
void btn_selftest_openClick(const SelfTestControls& w) {
    SelfTestDefinition& def = Tools().SelfTest;
    const QString xmlFolder = SelfTestFolder("SelfXML");
    if (QDir(xmlFolder).exists()) {
        FileDialogRequest request;
        request.title = "Load SelfTest File";
        request.filter = "XML File(*.XML)|*.xml";
        request.defaultExtension = "*.xml";
        QAbstractButton* lastDir = w.chkbox_use_last_dir;
        if (lastDir && lastDir->isChecked()) {
            request.folder = Base().ExeFolder;
            request.fileName = "*.xml";
        } else {
            request.folder = xmlFolder;
            request.fileName = xmlFolder + "*.xml";
        }
        const QString path = Dialogs().OpenFile(request);
        if (!path.isEmpty()) {
            // XmlPathText reads this edit later: its file name is stored in the command table and
            // compared by the parse.
            if (QLineEdit* edit = w.edit_selftest_xml_filename)
                edit->setText(path);
            SelfTestLoadResult result;
            const bool completed = RunAtEdge([&] { result = LoadSelfTestXml(path, def); });
            // A file that failed half-way leaves no items: the tree must not offer what is not loaded.
            if (!completed) {
                ClearSelfTestTree(w);
                return;
            }
            if (!result.loaded) {
                ClearSelfTestTree(w);
                if (!result.message.isEmpty())
                    ShowStop(result.message);
            } else {
                FillSelfTestTree(Tree(w), def);
            }
        }
    } else {
        ShowStop(QString("Folder \"%1\" does not exist: there is no self-test file to open.")
                     .arg(QDir::toNativeSeparators(xmlFolder)));
    }
    if (!def.info.CommandQueueFile.isEmpty()) {
        const QString path = LinkedCommandQueuePath(Base().ExeFolder, def.info.CommandQueueFile);
        if (!path.isEmpty() && FileIsReadable(path) == 1) {
            const QueueFileLoad load = LoadLinkedCommandQueueFile(path, def.info);
            if (load.loaded)
                ShowQueue(w, load.queue);
            else
                ShowStop(load.message);
        } else {
            ShowStop("cqf File Not Exist!");
        }
    }
    FocusCommandGroup(w);
}

// Also runs on a double click in the tree. Selected items are appended in tree order, not in the
// order of clicking, and an item may be queued more than once.
void btn_selftest_rightClick(const SelfTestControls& w) {
    QTreeWidget* tree = Tree(w);
    QListWidget* list = Queue(w);
    if (!tree || !list || tree->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QList<QTreeWidgetItem*> chosen;
    for (int i = 0; i < root->childCount(); ++i) {
        if (root->child(i)->isSelected())
            chosen << root->child(i);
    }
    if (chosen.isEmpty())
        return;
    for (QTreeWidgetItem* item : chosen) {
        // Checked before each addition: with room for two and three items chosen, two are added
        // and then the message ends the loop.
        if (list->count() >= kQueueMaxBuiltEntries) {
            ShowStop(QString("Command Queue Only Support %1 Items!").arg(kQueueMaxBuiltEntries));
            return;
        }
        list->addItem(item->text(0));
    }
}

void btn_selftest_leftClick(const SelfTestControls& w) {
    QListWidget* list = Queue(w);
    // takeItem removes the entry and hands over its ownership, so the delete is needed to free it.
    if (list && list->currentRow() >= 0 && list->currentItem() && list->currentItem()->isSelected())
        delete list->takeItem(list->currentRow());
}

namespace {
// step is -1 or 1. The target row is tested before anything is taken out, so an entry at either
// end stays in the list.
void MoveQueueEntry(const SelfTestControls& w, int step) {
    QListWidget* list = Queue(w);
    if (!list || !list->currentItem() || !list->currentItem()->isSelected())
        return;
    const int row = list->currentRow();
    const int target = row + step;
    if (target < 0 || target >= list->count())
        return;
    QListWidgetItem* item = list->takeItem(row);
    // target needs no correction after the removal: moving B down in A, B, C leaves A, C and
    // inserts at 2, giving A, C, B.
    list->insertItem(target, item);
    list->setFocus();
    // Keeps the moved entry current, so that repeated clicks carry the same entry on.
    list->setCurrentRow(target);
}
} // namespace

void btn_selftest_upClick(const SelfTestControls& w) {
    MoveQueueEntry(w, -1);
}

void btn_selftest_downClick(const SelfTestControls& w) {
    MoveQueueEntry(w, 1);
}

void btn_selftest_save_cqfClick(const SelfTestControls& w) {
    const QString folder = SelfTestFolder("SelfCQF");
    // mkpath also succeeds for a folder that is already there. A failure is only logged and does
    // not end the save.
    if (!QDir().mkpath(folder))
        LogLine("Create Folder Fail: " + folder);
    const QStringList queue = QueueEntries(w);
    if (TreeEmpty(w) || queue.isEmpty())
        return;
    FileDialogRequest request;
    request.title = "Save Command File";
    request.filter = "Command Queue File(*.cqf)|*.cqf";
    request.defaultExtension = "*.cqf";
    request.folder = folder;
    request.fileName = folder + "*.cqf";
    const QString path = Dialogs().SaveFile(request);
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path) &&
        AskYesNo(MessageTexts().question, MessageText("file_exist_overwrite", "File Exist, Overwrite It?")) !=
            DialogButton::Yes)
        return;
    if (!IsGood(SaveCommandQueueFile(path, Tools().SelfTest.info, queue))) {
        ShowStop("Saving the command queue file failed.");
        return;
    }
    if (QLineEdit* edit = w.edit_selftest_cqf_filename)
        edit->setText(path);
}

// A queue file is read against the loaded definition's info, so a definition must be there first.
// A refused file leaves the displayed queue unchanged, though its path is already in the edit.
void btn_selftest_open_cqfClick(const SelfTestControls& w) {
    const QString folder = SelfTestFolder("SelfCQF");
    if (TreeEmpty(w) || !QDir(folder).exists())
        return;
    FileDialogRequest request;
    request.title = "Load Command Queue File";
    request.filter = "CQF File(*.CQF)|*.cqf";
    request.defaultExtension = "*.cqf";
    request.folder = folder;
    request.fileName = "*.cqf";
    const QString path = Dialogs().OpenFile(request);
    if (!path.isEmpty()) {
        QLineEdit* edit = w.edit_selftest_cqf_filename;
        if (edit)
            edit->setText(path);
        const QueueFileLoad load = OpenCommandQueueFile(edit ? edit->text() : path, Tools().SelfTest.info);
        if (load.loaded)
            ShowQueue(w, load.queue);
        else
            ShowMessageBox(MessageTexts().information, load.message, DialogIcon::None);
    }
    FocusCommandGroup(w);
}

void btn_selftest_write_cmd_tableClick(const SelfTestControls& w) {
    ActionSteps steps;
    FocusCommandGroup(w);
    const QStringList queue = QueueEntries(w);
    if (TreeEmpty(w) || queue.isEmpty())
        return;
    // An unknown queue name or a limit that is no number throws out of the build; RunAtEdge takes
    // that, and the adapter has not been touched by then.
    RunAtEdge([&] {
        // Everything is converted and checked before the first byte goes to the adapter.
        const CommandTableBuild build = BuildCommandTable(Tools().SelfTest, queue, XmlPathText(w));
        if (!build.built) {
            ShowStop(build.message);
            return;
        }
        // Declared outside the block because the outcome is told after it: writing is destroyed at
        // the closing brace, so no message box waits for the user while that operation is still
        // open.
        bool written = false;
        {
            // The reset and the table go to one adapter: one arriving in between ends the write. A reset
            // that failed leaves the last run's results for the parse; the table is written all the same.
            const DeviceOperation writing;
            if (!IsGood(WriteResultTableReset()))
                LogLine("Result table not reset: the last run's results stay for the parse");
            written = IsGood(WriteCommandTable(build.table));
        }
        if (written)
            EndAction(steps, {ActionTold::Box, "Write Data To Table Completed!"});
        else
            ShowStop("Write Data To Table Failed!");
        // The grid gets the table as built, not as read back, and also after a failed write;
        // btn_dump_tableClick shows what the adapter holds.
        FillTableGrid(build.table.data(), w.memory_selftest);
    });
}

void btn_selftest_result_parseClick(const SelfTestControls& w) {
    if (TreeEmpty(w))
        return;
    QTextEdit* memo = w.memo_result_table;
    if (!memo)
        return;
    memo->clear();
    // Read failures and a file name mismatch come back as ordinary lines, so they appear in the
    // memo as well.
    for (const QString& line : ParseResultTable(Tools().SelfTest, XmlPathText(w)))
        memo->append(line);
}

// The combo's index is the choice itself, 0 for Command and 1 for Result, so the order of its
// entries must not change. Without a combo, -1 asks for nothing.
void btn_dump_tableClick(const SelfTestControls& w) {
    FocusCommandGroup(w);
    QComboBox* combo = w.cb_dump_table;
    const TableDump dump = ReadTableForDump(combo ? combo->currentIndex() : -1);
    // Only halves that arrived are filled: after one half that is rows 1 to 32, and the other rows
    // are not touched.
    FillTableGridRows(dump.table.data(), dump.halvesRead, 0, w.memory_selftest);
    if (IsGood(dump.status))
        ShowMessageBox(MessageTexts().information, "Dump Data From Table Completed!",
                       DialogIcon::Information);
    else
        ShowStop(QString("Dumping the data from the table failed (status %1).").arg(StatusByte(dump.status)));
}

// The names are matched at run time, so renaming a widget on the page needs the same change here;
// the compiler cannot notice a mismatch.
SelfTestControls BindSelfTestControls(QWidget* root) {
    SelfTestControls c;
    c.treeview_selftest = Ctl<QTreeWidget>(root, "treeview_selftest");
    c.listbox_selftest_cqf = Ctl<QListWidget>(root, "listbox_selftest_cqf");
    c.edit_selftest_xml_filename = Ctl<QLineEdit>(root, "edit_selftest_xml_filename");
    c.edit_selftest_cqf_filename = Ctl<QLineEdit>(root, "edit_selftest_cqf_filename");
    c.memory_selftest = Ctl<QTableWidget>(root, "memory_selftest");
    c.memo_result_table = Ctl<QTextEdit>(root, "memo_result_table");
    c.cb_dump_table = Ctl<QComboBox>(root, "cb_dump_table");
    c.gb_selftest_cmd = FindCtl<QWidget>(root, "gb_selftest_cmd");
    c.chkbox_use_last_dir = FindCtl<QAbstractButton>(root, "chkbox_use_last_dir");
    c.btn_selftest_open = Ctl<QAbstractButton>(root, "btn_selftest_open");
    c.btn_selftest_right = Ctl<QAbstractButton>(root, "btn_selftest_right");
    c.btn_selftest_left = Ctl<QAbstractButton>(root, "btn_selftest_left");
    c.btn_selftest_up = Ctl<QAbstractButton>(root, "btn_selftest_up");
    c.btn_selftest_down = Ctl<QAbstractButton>(root, "btn_selftest_down");
    c.btn_selftest_save_cqf = Ctl<QAbstractButton>(root, "btn_selftest_save_cqf");
    c.btn_selftest_open_cqf = Ctl<QAbstractButton>(root, "btn_selftest_open_cqf");
    c.btn_selftest_write_cmd_table = Ctl<QAbstractButton>(root, "btn_selftest_write_cmd_table");
    c.btn_selftest_result_parse = Ctl<QAbstractButton>(root, "btn_selftest_result_parse");
    c.btn_dump_table = Ctl<QAbstractButton>(root, "btn_dump_table");
    return c;
}

// Call once per page: connections to lambdas add up, and a second call would make each click run
// its handler twice. The lambdas hold their own copy of the controls, so they do not depend on how
// long the caller's object lives.
void ConnectSelfTestPage(const SelfTestControls& c) {
    if (QComboBox* combo = c.cb_dump_table) {
        if (combo->count() == 0)
            combo->addItems({"Command", "Result"});
        combo->setCurrentIndex(0);
        // activated comes only from a user's choice, so setting the index above does not move the
        // focus.
        QObject::connect(combo, &QComboBox::activated, combo, [c] { FocusCommandGroup(c); });
    }
    if (QTreeWidget* tree = Tree(c)) {
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [c] { btn_selftest_rightClick(c); });
    }
    if (QListWidget* list = Queue(c))
        QObject::connect(list, &QListWidget::itemDoubleClicked, list, [c] { btn_selftest_leftClick(c); });
    if (QTableWidget* grid = c.memory_selftest) {
        // The view does not take ownership of a delegate, so the grid is made its parent to free
        // it.
        grid->setItemDelegate(new MemoryGridDelegate(grid));
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // A new current cell also moves the mark on its partner column, which Qt does not know to
        // repaint; the whole viewport is therefore redrawn.
        QObject::connect(grid, &QTableWidget::cellClicked, grid, [grid] { grid->viewport()->update(); });
    }
    const std::pair<QAbstractButton*, void (*)(const SelfTestControls&)> buttons[] = {
        {c.btn_selftest_open, btn_selftest_openClick},
        {c.btn_selftest_right, btn_selftest_rightClick},
        {c.btn_selftest_left, btn_selftest_leftClick},
        {c.btn_selftest_up, btn_selftest_upClick},
        {c.btn_selftest_down, btn_selftest_downClick},
        {c.btn_selftest_save_cqf, btn_selftest_save_cqfClick},
        {c.btn_selftest_open_cqf, btn_selftest_open_cqfClick},
        {c.btn_selftest_write_cmd_table, btn_selftest_write_cmd_tableClick},
        {c.btn_selftest_result_parse, btn_selftest_result_parseClick},
        {c.btn_dump_table, btn_dump_tableClick},
    };
    for (const auto& [button, handler] : buttons) {
        // The handler is copied into h because the array ends with this function, and plain
        // capture of a structured binding is not allowed before C++20.
        if (button)
            QObject::connect(button, &QAbstractButton::clicked, button, [c, h = handler] { h(c); });
    }
}
