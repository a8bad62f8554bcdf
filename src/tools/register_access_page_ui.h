#pragma once

#include "base/status.h"

#include <QString>

struct RegisterPageFile;
class QPoint;
class QTabWidget;
class QTableView;
class QWidget;
class TiStart;

// The Register Access page: builds its toolbar, row editors and popup beside the designed tree and
// attaches the handlers.
void ConnectRegisterAccess(TiStart* window);

// Done when the page file could be read: its pages are added after the open ones, every row of a page
// kept (the grid grows). A file that is no page file (not a regular file, too large, too many lines)
// is logged and leaves the pages as they were.
Success LoadRegisterPages(QTabWidget* pages, const QString& path);
// The pages of a file read before, added after the open ones.
void ShowRegisterPages(QTabWidget* pages, const RegisterPageFile& parsed);
void NewRegisterPage(QTabWidget* pages);
void HideRowEditors(int repaint);
// Adds one page (the caption of the page at the index, the rows of the grid) to the end of the file,
// the file being rewritten whole. A failed write shows a warning.
void SaveRegisterPage(QTabWidget* pages, int pageIndex, QWidget* grid, const QString& path);
// Writes every page, in tab order, into the file in one whole-file write.
Success SaveAllRegisterPages(QTabWidget* pages, const QString& path);
// Sizes the current register grid to its page control and its columns to the remembered widths.
void LayoutRegisterGrid();
// Among the pages, the grid whose Tag is the number becomes the current register grid.
void SelectRegisterGrid(QTabWidget* pages, int pageNumber);
// The view of the current register grid, or none.
QTableView* CurrentRegisterGridView();
QString PromptRegisterFileName(int save);

// The handlers of the page, as the controls run them.
namespace RegisterAccessPage {
void btn_load_xmlClick();
void FindRegisterNode(const QString& text);
void FindRegisterInTree(int direction);
void btn_readClick();
void btn_writeClick();
void updown_wrClick(bool up);
void btn_adr_paraClick();
void btn_read_allClick();
void btn_read_selectClick();
void btn_write_allClick();
void btn_write_selectClick();
void btn_check_allClick();
void btn_deselect_allClick();
void btn_register_saveClick();
void btn_register_loadClick();
void RegisterGridMouseDown(QTableView* grid, const QPoint& position);
void RegisterGridDragDrop(QTableView* grid, const QPoint& position);
void popup_registerPopup();
void AddSheetClick();
void DeleteSheetClick();
void ClearSheetClick();
void RenameSheetClick();
void rowcopyClick();
void rowpasteClick();
void rowcutClick();
void rowmoveupClick();
void rowmovedownClick();
void rowdeleteClick();
void rowaddClick();
void pc_registerTabClick(int index);
void edit_sheet_captionExit();
} // namespace RegisterAccessPage
