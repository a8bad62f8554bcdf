/*
 * Keeps register bytes in memory as a two-column table of address and value texts, and lets
 * register fields be read from it and merged into it. FillApBufferGrid lays out the address column
 * from the burn table; ReadApBufferCell and WriteApBufferCell then search that column for a
 * field's address and work on the value beside it. They share the one model that ApGrid returns,
 * so a field is found only after the grid has been filled. The first empty address cell ends the
 * search.
 */
#include "device/ap_buffer.h"

#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "device/device_state.h"

namespace {
uint8_t CellByte(const QString& text) {
    return static_cast<uint8_t>(StrToInt(text) & 0xFF);
}

// Masks to the low byte, which lets callers pass a wider value: 0x1AB4 becomes "0xB4".
QString ByteText(uint32_t value) {
    return QString::asprintf("0x%02X", value & 0xFF);
}
} // namespace

int ApBufferGrid::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children, hence 0.
    return parent.isValid() ? 0 : static_cast<int>(cells_.size());
}

int ApBufferGrid::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant ApBufferGrid::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return cells_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
}

QVariant ApBufferGrid::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    return section == 0 ? QString("Address") : QString("Value");
}

void ApBufferGrid::SetGridRowCount(int rows) {
    // The caption row has no entry in cells_. Going from 4 grid rows to 6 takes the model from 3
    // rows to 5 and announces rows 3 to 4 as inserted. Rows that stay keep both their texts, and
    // removed rows lose theirs.
    const int wanted = std::max(rows - 1, 0);
    const int now = static_cast<int>(cells_.size());
    if (wanted > now) {
        beginInsertRows(QModelIndex(), now, wanted - 1);
        cells_.resize(static_cast<size_t>(wanted));
        endInsertRows();
    } else if (wanted < now) {
        beginRemoveRows(QModelIndex(), wanted, now - 1);
        cells_.resize(static_cast<size_t>(wanted));
        endRemoveRows();
    }
}

QString ApBufferGrid::Cell(int column, int gridRow) const {
    if (gridRow < 1 || gridRow > static_cast<int>(cells_.size()) || column < 0 || column > 1)
        return QString();
    return cells_[static_cast<size_t>(gridRow - 1)][static_cast<size_t>(column)];
}

void ApBufferGrid::SetCell(int column, int gridRow, const QString& text) {
    if (gridRow < 1 || gridRow > static_cast<int>(cells_.size()) || column < 0 || column > 1)
        return;
    cells_[static_cast<size_t>(gridRow - 1)][static_cast<size_t>(column)] = text;
    // Attached views repaint the cell on this signal; writing to cells_ alone would leave them
    // showing the old text.
    const QModelIndex at = index(gridRow - 1, column);
    emit dataChanged(at, at);
}

ApBufferGrid& ApGrid() {
    DeviceState& dev = Device();
    // Created on first use and owned by the device state, so views and the field functions work on
    // the same object.
    if (!dev.ApBufferGridModel)
        dev.ApBufferGridModel = std::make_shared<ApBufferGrid>();
    return *dev.ApBufferGridModel;
}

QStringList BurnTableGridColumn(const QStringList& burnTable) {
    QStringList column{QString()};
    // The leading empty entry stands for the caption row and puts the first register at index 1.
    // Three registers give 1 + 3 + 5 = 9 entries.
    column << burnTable;
    for (int spare = 0; spare < 5; ++spare)
        column << QString();
    return column;
}

void FillApBufferGrid(const QStringList& otpGridColumn0) {
    ApBufferGrid& grid = ApGrid();
    const int otpRows = static_cast<int>(otpGridColumn0.size());
    // Old addresses are cleared so that a shorter table leaves none behind its end. The value
    // column is not touched, so a value stays with its row number even when another address moves
    // in there.
    for (int row = 1; row < otpRows; ++row)
        grid.SetCell(0, row, QString());
    grid.SetGridRowCount(otpRows);
    DeviceState& dev = Device();
    bool first = true;
    for (int row = 1; row < otpRows; ++row) {
        const QString text = otpGridColumn0[row];
        // The spare rows after the registers end the loop here. If the first row is already blank,
        // the start and end addresses keep their earlier values.
        if (text.trimmed().isEmpty())
            break;
        grid.SetCell(0, row, text);
        const uint32_t address = ParseRegisterSpec(text).address;
        if (first)
            dev.ApBufferStart = address;
        dev.ApBufferEnd = address;
        first = false;
    }
    LogLine(QString::asprintf("Start Addr=0x%Xh, End Addr=0x%Xh", dev.ApBufferStart, dev.ApBufferEnd));
}

Success ReadApBufferCell(const REG_STRU& field, uint8_t* bytes) {
    const ApBufferGrid& grid = ApGrid();
    for (int row = 1; row < grid.GridRowCount(); ++row) {
        const QString spec = grid.Cell(0, row);
        if (spec.isEmpty())
            break;
        if (ParseRegisterSpec(spec).address != field.address)
            continue;
        const QString low = grid.Cell(1, row);
        if (field.width == 1) {
            bytes[0] = low.isEmpty() ? 0xFF : CellByte(low);
        } else {
            // The high byte comes from the next grid row, whatever address that row shows. With
            // "0x34" here and "0x12" below, the bytes are 0x34 and 0x12. One empty cell turns both
            // into 0xFF, and so does a match in the last row, as Cell reads empty past the end.
            const QString high = grid.Cell(1, row + 1);
            if (low.isEmpty() || high.isEmpty()) {
                bytes[0] = 0xFF;
                bytes[1] = 0xFF;
            } else {
                bytes[0] = CellByte(low);
                bytes[1] = CellByte(high);
            }
        }
        return Success::Done;
    }
    LogLine("Fail, bGetTableData!");
    return Success::Done;
}

Success WriteApBufferCell(const REG_STRU& field, const uint8_t* value) {
    ApBufferGrid& grid = ApGrid();
    for (int row = 1; row < grid.GridRowCount(); ++row) {
        const QString spec = grid.Cell(0, row);
        if (spec.isEmpty())
            break;
        if (ParseAddressSpec(spec).address != field.address)
            continue;
        const QString lowText = grid.Cell(1, row);
        if (field.width == 1) {
            // An empty cell counts as 0 when merging, although ReadApBufferCell reports it as
            // 0xFF.
            const uint8_t old = lowText.isEmpty() ? 0 : CellByte(lowText);
            const uint8_t mask = BitFieldMask8(field);
            // With old 0x8F, mask 0x70, lsb 4 and value 5, the shifted value is 0x50 and the cell
            // becomes "0xDF". The lsb test keeps the shift within the byte; beyond it the masked
            // bits become 0.
            const uint8_t shifted = field.lsb > 7 ? 0 : static_cast<uint8_t>(value[0] << field.lsb);
            grid.SetCell(1, row, ByteText(static_cast<uint8_t>((old & ~mask) | (shifted & mask))));
            return Success::Done;
        }
        const QString highText = grid.Cell(1, row + 1);
        const uint16_t wanted = static_cast<uint16_t>(value[0] | (value[1] << 8));
        const uint16_t shifted = field.lsb > 15 ? 0 : static_cast<uint16_t>(wanted << field.lsb);
        const uint16_t mask = BitFieldMask16(field);
        uint16_t merged = shifted & mask;
        if (!lowText.isEmpty() || !highText.isEmpty()) {
            const uint16_t low = lowText.isEmpty() ? 0 : CellByte(lowText);
            const uint16_t high = highText.isEmpty() ? 0 : CellByte(highText);
            // With "0x34" and "0x12" in the cells, mask 0x0FF0, lsb 4 and value 0xAB, the old word
            // 0x1234 keeps 0x1004, gains 0x0AB0 and becomes 0x1AB4, stored as "0xB4" and then
            // "0x1A".
            merged = static_cast<uint16_t>(((low + 256 * high) & ~mask) | (shifted & mask));
        }
        grid.SetCell(1, row, ByteText(merged));
        grid.SetCell(1, row + 1, ByteText(merged >> 8));
        return Success::Done;
    }
    return Success::Failed;
}

void ShowApBufferModeUnsupported() {
    ShowMessageBox(MessageTexts().warning,
                   MessageText("ap_buffer_mode_not_support", "AP Buffer Mode Not Support!"),
                   DialogIcon::Warning);
}
