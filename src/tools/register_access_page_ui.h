#pragma once

#include "base/status.h"

#include <QString>

struct RegisterPageFile;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QObject;
class QPoint;
class QTabWidget;
class QTableView;
class QTextEdit;
class QTreeWidget;
class QWidget;

// The Register Access page's controls that its handlers use.
struct RegisterControls {
    QTabWidget* pc_register = nullptr;
    QWidget* sheet_register = nullptr;
    QComboBox* cb_register_search = nullptr;
    QTreeWidget* treeview_register = nullptr;
    QTextEdit* memo_register_info = nullptr;
    QLineEdit* edit_register_xml = nullptr;
    QLineEdit* edit_sheet_caption = nullptr;
    QCheckBox* chkbox_use_last_dir = nullptr;
    QComboBox* cb_items = nullptr;
    QWidget* updown_wr = nullptr;
    QMenu* popup_register = nullptr;
    QAbstractButton* spdbtn_read_back = nullptr;
    QAbstractButton* btn_adr_para = nullptr;
    QAbstractButton* btn_read = nullptr;
    QAbstractButton* btn_write = nullptr;
    QAbstractButton* btn_load_xml = nullptr;
    QAbstractButton* btn_find_previous = nullptr;
    QAbstractButton* btn_find_next = nullptr;
    QAbstractButton* btn_register_new = nullptr;
    QAbstractButton* btn_register_close = nullptr;
    QAbstractButton* btn_register_load = nullptr;
    QAbstractButton* btn_register_save = nullptr;
    QAbstractButton* btn_register_cut = nullptr;
    QAbstractButton* btn_register_copy = nullptr;
    QAbstractButton* btn_register_paste = nullptr;
    QAbstractButton* btn_register_move_up = nullptr;
    QAbstractButton* btn_register_movedown = nullptr;
    QAbstractButton* btn_register_row_remove = nullptr;
    QAbstractButton* btn_register_row_add = nullptr;
    QAbstractButton* btn_check_all = nullptr;
    QAbstractButton* btn_deselect_all = nullptr;
    QAbstractButton* btn_read_all = nullptr;
    QAbstractButton* btn_read_select = nullptr;
    QAbstractButton* btn_write_all = nullptr;
    QAbstractButton* btn_write_select = nullptr;
    QObject* register_access_events = nullptr; // the page's event hub, built with the page
};

// Builds the page's toolbar, row editors, popup and event hub beside the designed tree.
void BuildRegisterAccessPage(QWidget* root);
RegisterControls BindRegisterControls(QWidget* root);
// The live window's page; empty while there is no window.
RegisterControls& RegisterPage();

// Attaches the handlers of the page.
void ConnectRegisterAccess(const RegisterControls& c);

// Done when the page file could be read: its pages are added after the open ones, every row of a page
// kept (the grid grows). A file that is no page file (not a regular file, too large, too many lines)
// is logged and leaves the pages as they were.
Success LoadRegisterPages(const RegisterControls& c, QTabWidget* pages, const QString& path);
// The start's pages: the page file, when there is one, is read now (a refusal is logged now, as any
// load logs it); its pages, or one empty page when none is open, are added when the Register Access
// page is first shown (BuildPageNow on the page adds them at once). Done when there was no file or it
// could be read.
Success OpenStartRegisterPages(const RegisterControls& c, const QString& path);
// The pages of a file read before, added after the open ones.
void ShowRegisterPages(const RegisterControls& c, QTabWidget* pages, const RegisterPageFile& parsed);
void NewRegisterPage(const RegisterControls& c, QTabWidget* pages);
void HideRowEditors(const RegisterControls& c, int repaint);
// Adds one page (the caption of the page at the index, the rows of the grid) to the end of the file,
// the file being rewritten whole. A failed write shows a warning.
void SaveRegisterPage(QTabWidget* pages, int pageIndex, QWidget* grid, const QString& path);
// Writes every page, in tab order, into the file in one whole-file write.
Success SaveAllRegisterPages(QTabWidget* pages, const QString& path);
// Sizes the current register grid to its page control and its columns to the remembered widths.
void LayoutRegisterGrid(const RegisterControls& c);
// Among the pages, the grid whose Tag is the number becomes the current register grid.
void SelectRegisterGrid(QTabWidget* pages, int pageNumber);
// The view of the current register grid, or none.
QTableView* CurrentRegisterGridView(const RegisterControls& c);
QString PromptRegisterFileName(const RegisterControls& c, int save);

// The same on the live window's page, for callers outside the page's handlers.
Success LoadRegisterPages(QTabWidget* pages, const QString& path);
Success OpenStartRegisterPages(const QString& path);
void NewRegisterPage(QTabWidget* pages);
void HideRowEditors(int repaint);
void LayoutRegisterGrid();
QTableView* CurrentRegisterGridView();

// The handlers of the page, as the controls run them.
namespace RegisterAccessPage {
void btn_load_xmlClick(const RegisterControls& c);
void FindRegisterNode(const RegisterControls& c, const QString& text);
void FindRegisterInTree(const RegisterControls& c, int direction);
void btn_readClick(const RegisterControls& c);
void btn_writeClick(const RegisterControls& c);
void updown_wrClick(const RegisterControls& c, bool up);
void btn_adr_paraClick(const RegisterControls& c);
void btn_read_allClick(const RegisterControls& c);
void btn_read_selectClick(const RegisterControls& c);
void btn_write_allClick(const RegisterControls& c);
void btn_write_selectClick(const RegisterControls& c);
void btn_check_allClick(const RegisterControls& c);
void btn_deselect_allClick(const RegisterControls& c);
void btn_register_saveClick(const RegisterControls& c);
void btn_register_loadClick(const RegisterControls& c);
void RegisterGridMouseDown(const RegisterControls& c, QTableView* grid, const QPoint& position);
void RegisterGridDragDrop(const RegisterControls& c, QTableView* grid, const QPoint& position);
void popup_registerPopup(const RegisterControls& c);
void AddSheetClick(const RegisterControls& c);
void DeleteSheetClick(const RegisterControls& c);
void ClearSheetClick(const RegisterControls& c);
void RenameSheetClick(const RegisterControls& c);
void rowcopyClick(const RegisterControls& c);
void rowpasteClick(const RegisterControls& c);
void rowcutClick(const RegisterControls& c);
void rowmoveupClick(const RegisterControls& c);
void rowmovedownClick(const RegisterControls& c);
void rowdeleteClick(const RegisterControls& c);
void rowaddClick(const RegisterControls& c);
void pc_registerTabClick(const RegisterControls& c, int index);
void edit_sheet_captionExit(const RegisterControls& c);
} // namespace RegisterAccessPage
