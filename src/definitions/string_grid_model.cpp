/*
 * Keeps a rectangular grid of texts and tells attached views about each change. Program code goes
 * through Cell and SetCell, views through data and setData, and both end in the same
 * bounds-checked accessors. Every row holds exactly columns_ texts, which is what lets a checked
 * index go straight into the lists.
 */
#include "definitions/string_grid_model.h"

StringGridModel::StringGridModel(int columns, int rows, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns) {
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row.append(QString());
        rows_.append(row);
    }
}

void StringGridModel::SetColCount(int columns) {
    // A full reset, since every row changes its length; views drop their selection and current
    // cell with it.
    beginResetModel();
    columns_ = qMax(0, columns);
    for (QStringList& row : rows_) {
        while (row.size() < columns_)
            row.append(QString());
        while (row.size() > columns_)
            row.removeLast();
    }
    endResetModel();
}

void StringGridModel::SetRowCount(int rows) {
    rows = qMax(0, rows);
    const int current = RowCount();
    if (rows > current) {
        // Qt wants the first and last new row announced before the list changes: growing from 2 to
        // 5 rows announces 2 to 4.
        beginInsertRows(QModelIndex(), current, rows - 1);
        for (int r = current; r < rows; ++r) {
            QStringList row;
            for (int c = 0; c < columns_; ++c)
                row.append(QString());
            rows_.append(row);
        }
        endInsertRows();
    } else if (rows < current) {
        beginRemoveRows(QModelIndex(), rows, current - 1);
        rows_.erase(rows_.begin() + rows, rows_.end());
        endRemoveRows();
    }
}

QString StringGridModel::Cell(int column, int row) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= columns_)
        return QString();
    return rows_[row][column];
}

void StringGridModel::SetCell(int column, int row, const QString& text) {
    if (row < 0 || row >= RowCount() || column < 0 || column >= columns_)
        return;
    // An unchanged text emits nothing, which spares the views a repaint.
    if (rows_[row][column] == text)
        return;
    rows_[row][column] = text;
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at);
}

int StringGridModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has to report 0.
    return parent.isValid() ? 0 : RowCount();
}

int StringGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant StringGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return Cell(index.column(), index.row());
}

bool StringGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    SetCell(index.column(), index.row(), value.toString());
    return true;
}

// Without ItemIsEditable a view opens no editor, though setData accepts calls from code.
Qt::ItemFlags StringGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
