#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>

class QTableView;
class QWidget;
struct MainFrame;

// What the three layout parts share: the controls by name, the rows of the control pools, the element
// records they read and small geometry helpers.
namespace page_layout {

// LayoutPage(kLayoutPageSetUp): the pages' contents once the pools are built or a DEF file is loaded (IC OTP
// grid and tester controls, the pool rows, the lead-angle rows, the self-test memory grid).
void LayOutPageContents(const MainFrame& w);
// LayoutPage(kLayoutFormGeometry): the pages' group boxes and panels for the window's size.
void FitPagesToWindow(const MainFrame& w);
// LayoutPage(kLayoutSpeedCurveRows): the rows of the Speed Curve page for the loop mode and the speed-curve
// method.
void LayOutSpeedCurvePage(const MainFrame& w);

int PoolRows(int group);
// Puts a pool row's label at a place, its combo box right of it and its value edit (editGap >= 0)
// that far right of the combo box; a row not made yet takes the place when it is made.
void PlacePoolRow(int group, int row, QPoint labelAt, int editGap = -1);
// Where a pool row's label and combo box are, or will be when the row is made; null rectangles while
// the pool has no rows.
struct PoolRowRects {
    QRect label;
    QRect combo;
};
PoolRowRects PoolRowPlace(int group, int row);
bool PoolRowShown(int group, int row); // the row's label is shown
uint8_t PoolEntryClass(int group, int row);
// Shows (with the label and edit enabled and the combo enabled as given) or hides a pool row.
void SetPoolRow(int group, int row, bool shown, bool comboEnabled = true);

uint8_t ElementClass(const QString& name);
float ElementDefault(const QString& name);
int Truncated(float value);

// Visibility and enabled state of a designed or DEF-bound control; the page builders' state of a
// bound control follows, so a later refresh keeps what the layout set.
// AP Buffer Mode on, and the text of a message slot of the OTP page area.
bool ApBufferModeOn();
QString AreaText(const QString& key, const QString& builtIn);

// Cells of a text grid, column first, row 0 the header row.
void SetGridColumns(QTableView* grid, int columns);
void SetGridRows(QTableView* grid, int rows);
int GridRows(const QTableView* grid);
QString GridCell(const QTableView* grid, int column, int row);
void SetGridCell(QTableView* grid, int column, int row, const QString& text);

bool IsShown(const QWidget* c);
void SetShown(QWidget* c, bool shown);
void SetEnabled(QWidget* c, bool enabled);
int ComboIndex(const QWidget* c);

void SetLeft(QWidget* c, int left);
void SetTop(QWidget* c, int top);
void SetWidth(QWidget* c, int width);
void SetHeight(QWidget* c, int height);
void Move(QWidget* c, int left, int top);
int LeftOf(const QWidget* c);
int TopOf(const QWidget* c);
int WidthOf(const QWidget* c);
int HeightOf(const QWidget* c);
int RightOf(const QWidget* c);
// The width a label, check box or radio button needs for its caption in its font.
int TextWidthOf(const QWidget* c);
int BottomOf(const QWidget* c);

} // namespace page_layout
