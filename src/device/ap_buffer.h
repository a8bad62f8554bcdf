#pragma once

#include "base/status.h"
#include "device/register_access.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

// The AP buffer grid: one row per OTP byte of the burn table (register spec text and its value as
// "0x%02X" or empty). Grid row 0 holds the captions; model row r is grid row r + 1.
class ApBufferGrid : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Grid rows, the caption row included.
    int GridRowCount() const { return static_cast<int>(cells_.size()) + 1; }
    void SetGridRowCount(int rows);
    // Cells of grid rows 1 onward; out-of-range rows read empty and ignore writes.
    QString Cell(int column, int gridRow) const;
    void SetCell(int column, int gridRow, const QString& text);

private:
    std::vector<std::array<QString, 2>> cells_;
};

ApBufferGrid& ApGrid();

// Rebuilds column 0 and the range from the burn-table texts as a grid column shows them (grid rows
// 0..n-1, row 0 being its caption row).
void FillApBufferGrid(const QStringList& otpGridColumn0);
// The burn table laid out as the OTP grid's first column after a load: a caption row, one row per
// register, then five spare rows.
QStringList BurnTableGridColumn(const QStringList& burnTable);
// Bytes 0 (and 1) of the field's register from the grid; an empty cell reads 0xFF. Always Done: a field
// without a row leaves the bytes as they were and is logged.
Success ReadApBufferCell(const REG_STRU& field, uint8_t* bytes);
// Merges the field value (1 byte, or 2 low first) into the grid; Done when the address has a row.
Success WriteApBufferCell(const REG_STRU& field, const uint8_t* value);
void ShowApBufferModeUnsupported();
