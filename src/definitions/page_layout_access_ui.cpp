#include "definitions/page_layout_parts_ui.h"

#include "config/message_texts.h"
#include "device/device_state.h"

#include <QComboBox>
#include <QTableWidget>
#include <QWidget>

#include <cmath>

namespace page_layout {

int PoolRows(int) {
    return 0;
}

RowWidgets PoolRow(int, int) {
    return {};
}

bool PoolRowShown(int, int) {
    return false;
}

uint8_t PoolEntryClass(int, int) {
    return 0;
}

void SetPoolRow(int, int, bool, bool) {}

uint8_t ElementClass(const QString&) {
    return 0;
}

float ElementDefault(const QString&) {
    return 0.0f;
}

int Truncated(float value) {
    return static_cast<int>(std::trunc(value));
}

bool ApBufferModeOn() {
    return false;
}

QString AreaText(const QString& key, const QString& builtIn) {
    return MessageText(key, builtIn);
}

void SetGridColumns(QTableView* grid, int columns) {
    if (auto* table = qobject_cast<QTableWidget*>(grid))
        table->setColumnCount(columns);
}

void SetGridRows(QTableView* grid, int rows) {
    if (auto* table = qobject_cast<QTableWidget*>(grid))
        table->setRowCount(rows);
}

int GridRows(const QTableView* grid) {
    return grid && grid->model() ? grid->model()->rowCount() : 0;
}

QString GridCell(const QTableView* grid, int column, int row) {
    if (!grid || !grid->model())
        return {};
    return grid->model()->index(row, column).data().toString();
}

void SetGridCell(QTableView* grid, int column, int row, const QString& text) {
    if (auto* table = qobject_cast<QTableWidget*>(grid)) {
        if (row < table->rowCount() && column < table->columnCount())
            table->setItem(row, column, new QTableWidgetItem(text));
    }
}

bool IsShown(const QWidget* c) {
    // A child of a page that was never on screen is not hidden unless it was hidden on purpose.
    return c && !(c->isHidden() && c->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

void SetShown(QWidget* c, bool shown) {
    if (c)
        c->setVisible(shown);
}

void SetEnabled(QWidget* c, bool enabled) {
    if (c)
        c->setEnabled(enabled);
}

int ComboIndex(const QWidget* c) {
    const auto* combo = qobject_cast<const QComboBox*>(c);
    return combo ? combo->currentIndex() : -1;
}

void SetLeft(QWidget* c, int left) {
    if (c)
        c->move(left, c->y());
}

void SetTop(QWidget* c, int top) {
    if (c)
        c->move(c->x(), top);
}

void SetWidth(QWidget* c, int width) {
    if (c)
        c->resize(width, c->height());
}

void SetHeight(QWidget* c, int height) {
    if (c)
        c->resize(c->width(), height);
}

void Move(QWidget* c, int left, int top) {
    if (c)
        c->move(left, top);
}

int LeftOf(const QWidget* c) {
    return c ? c->x() : 0;
}

int TopOf(const QWidget* c) {
    return c ? c->y() : 0;
}

int WidthOf(const QWidget* c) {
    return c ? c->width() : 0;
}

int HeightOf(const QWidget* c) {
    return c ? c->height() : 0;
}

int RightOf(const QWidget* c) {
    return c ? c->x() + c->width() : 0;
}

int BottomOf(const QWidget* c) {
    return c ? c->y() + c->height() : 0;
}

} // namespace page_layout
