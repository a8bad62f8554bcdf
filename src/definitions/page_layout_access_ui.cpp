/*
 * Gives the page layout code small accessors for pool rows, element records, grids and widgets.
 * Null widgets and invalid pool rows are tolerated: setters do nothing and getters return a
 * neutral value, so layout code can run without testing each control. Pool rows are changed in
 * their stored state and then announced with TouchPoolRow, while their placement goes through the
 * pool view of the main window. Visibility and enabling of fixed controls are written to the
 * widget and to any state kept under its object name.
 */
#include "definitions/page_layout_parts_ui.h"

#include "base/design_table_ui.h"
#include "base/main_frame_ui.h"
#include "base/message_texts.h"
#include "base/text_utils.h"
#include "definitions/control_pools_ui.h"
#include "definitions/def_field_names.h"
#include "definitions/definitions_state.h"
#include "definitions/string_grid_model.h"
#include "device/device_state.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QWidget>

#include <cmath>

namespace page_layout {

namespace {
// The group is tested first, because kPoolSizes may be indexed only once the group is known to
// have rows.
bool ValidRow(int group, int row) {
    return PoolHasRows(group) && row >= 0 && row < kPoolSizes[group];
}

const ElementRecord* RecordNamed(const QString& name) {
    const int index = DefElementIndexOf(name);
    return index < 0 ? nullptr : &Definitions().DefElements[static_cast<size_t>(index)];
}

// A fixed control that the page builders keep a state of follows what the layout sets on it.
ControlState* BoundState(const QWidget* c) {
    // States are keyed by object name, so an unnamed widget has none. The lookup adds no entry,
    // and the pointer leads into the shared container, so use it at once rather than keep it.
    if (!c || c->objectName().isEmpty())
        return nullptr;
    auto& controls = Definitions().FixedControls;
    const auto it = controls.find(c->objectName());
    return it == controls.end() ? nullptr : &it.value();
}
} // namespace

int PoolRows(int group) {
    return PoolHasRows(group) ? kPoolSizes[group] : 0;
}

void PlacePoolRow(int group, int row, QPoint labelAt, int editGap) {
    ControlPoolView* view = PoolView(Frame().window);
    if (view && ValidRow(group, row))
        view->PlaceRow(group, row, labelAt, editGap);
}

// Without a view or a valid row the result is value-initialized, which a caller can't tell from a
// row really placed there.
PoolRowRects PoolRowPlace(int group, int row) {
    ControlPoolView* view = PoolView(Frame().window);
    if (!view || !ValidRow(group, row))
        return {};
    const auto [label, combo] = view->RowPlace(group, row);
    return {label, combo};
}

// Answers from the label's stored state, not from the widget on screen.
bool PoolRowShown(int group, int row) {
    return ValidRow(group, row) && Pool(group).Labels[static_cast<size_t>(row)].Visible;
}

// An invalid row gives 0, the same as a stored class of 0.
uint8_t PoolEntryClass(int group, int row) {
    return ValidRow(group, row) ? Pool(group).Attrs[static_cast<size_t>(row)].attrClass : 0;
}

void SetPoolRow(int group, int row, bool shown, bool comboEnabled) {
    if (!ValidRow(group, row))
        return;
    ControlPool& pool = Pool(group);
    const auto r = static_cast<size_t>(row);
    pool.Labels[r].Visible = shown;
    pool.Combos[r].Visible = shown;
    // Hiding a row leaves the enabled flags as they are; showing it sets them again. A pool may
    // have fewer edits than rows, hence the size test below. The touch comes last so that it
    // covers all the changes.
    if (shown) {
        pool.Labels[r].Enabled = true;
        pool.Combos[r].Enabled = comboEnabled;
    }
    if (r < pool.Edits.size()) {
        pool.Edits[r].Visible = shown;
        if (shown)
            pool.Edits[r].Enabled = true;
    }
    TouchPoolRow(group, row);
}

uint8_t ElementClass(const QString& name) {
    const ElementRecord* record = RecordNamed(name);
    return record ? record->attrClass : 0;
}

// An unknown name gives 0, the same as a record whose default is 0.
float ElementDefault(const QString& name) {
    const ElementRecord* record = RecordNamed(name);
    return record ? record->value : 0.0f;
}

int Truncated(float value) {
    // A value with no 32-bit form becomes 0 instead of an undefined conversion.
    return CheckedToInt32(value).value_or(0);
}

bool ApBufferModeOn() {
    return Device().ApBufferMode == 1;
}

QString AreaText(const QString& key, const QString& builtIn) {
    return MessageText(key, builtIn);
}

// A grid is either a view on a StringGridModel or a QTableWidget, and the grid setters try them in
// that order. Other views are left unchanged.
void SetGridColumns(QTableView* grid, int columns) {
    if (auto* model = grid ? qobject_cast<StringGridModel*>(grid->model()) : nullptr)
        model->SetColCount(columns);
    else if (auto* table = qobject_cast<QTableWidget*>(grid))
        table->setColumnCount(columns);
}

void SetGridRows(QTableView* grid, int rows) {
    if (auto* model = grid ? qobject_cast<StringGridModel*>(grid->model()) : nullptr)
        model->SetRowCount(rows);
    else if (auto* table = qobject_cast<QTableWidget*>(grid))
        table->setRowCount(rows);
}

int GridRows(const QTableView* grid) {
    return grid && grid->model() ? grid->model()->rowCount() : 0;
}

QString GridCell(const QTableView* grid, int column, int row) {
    if (!grid || !grid->model())
        return {};
    // These helpers take the column first, but the model's index() wants the row first.
    return grid->model()->index(row, column).data().toString();
}

void SetGridCell(QTableView* grid, int column, int row, const QString& text) {
    if (auto* model = grid ? qobject_cast<StringGridModel*>(grid->model()) : nullptr)
        model->SetCell(column, row, text);
    else if (auto* table = qobject_cast<QTableWidget*>(grid)) {
        // The table takes ownership of an item placed in a valid cell and deletes the one it
        // replaces. Outside the table the new item would have no owner, so it isn't created.
        if (row < table->rowCount() && column < table->columnCount())
            table->setItem(row, column, new QTableWidgetItem(text));
    }
}

// Unlike isVisible(), this doesn't depend on the parents: a control on a page now behind another
// still counts as shown.
bool IsShown(const QWidget* c) {
    // A child of a page that was never on screen is not hidden unless it was hidden on purpose.
    return c && !(c->isHidden() && c->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

void SetShown(QWidget* c, bool shown) {
    // The stored state gets the same value as the widget so that the two agree. No touch is
    // needed, since the widget is set directly below.
    if (ControlState* state = BoundState(c))
        state->Visible = shown;
    if (c)
        c->setVisible(shown);
}

void SetEnabled(QWidget* c, bool enabled) {
    if (ControlState* state = BoundState(c))
        state->Enabled = enabled;
    if (c)
        c->setEnabled(enabled);
}

int ComboIndex(const QWidget* c) {
    const auto* combo = qobject_cast<const QComboBox*>(c);
    // -1 stands both for a combo box with no selection and for a widget that is no combo box.
    return combo ? combo->currentIndex() : -1;
}

// Each of these setters changes one value and passes the current other one back, so position and
// size can be set in any order.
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
    // The first x past the control, where a neighbour can start: x 10 and width 50 give 60, while
    // QRect::right() would give 59. BottomOf works the same way downwards.
    return c ? c->x() + c->width() : 0;
}

int TextWidthOf(const QWidget* c) {
    // The width the control asks for with its present content, which can differ from the width it
    // has now.
    return c ? c->sizeHint().width() : 0;
}

int BottomOf(const QWidget* c) {
    return c ? c->y() + c->height() : 0;
}

} // namespace page_layout
