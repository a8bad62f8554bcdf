/*
 * Moves values between the grid's Read and Write cells and the device registers that the rows'
 * field texts describe. The public functions open a DeviceOperation and run the row helpers inside
 * it, except ReadRegisterRow, which relies on its caller for that, and PlanRegisterRows, which
 * touches no device. A row goes from field text to parsed field, then to a range-checked value,
 * and only then to WriteField. Single accesses report a RowAccess, while bulk accesses collect
 * counts and row numbers in a BulkRowResult.
 */
#include "tools/register_row_access.h"

#include "base/device_operation.h"
#include "base/program_log.h"
#include "device/register_access.h"
#include "tools/register_grid.h"
#include "tools/register_row_field.h"

using namespace register_grid;

namespace {
// The digit count is a minimum, not a limit: with 2, 10 becomes "0x0A" and 0x1FF stays "0x1FF".
// The prefix is added after toUpper so that its x remains small.
QString ValueText(uint32_t value, bool hex, int digits) {
    if (!hex)
        return QString::number(value);
    return "0x" + QString("%1").arg(value, digits, 16, QChar('0')).toUpper();
}

// The Write cell after a write, by the rule that read the text.
QString WrittenText(const WriteTextValue& value, const REG_STRU& field, bool wideOnPrefix) {
    // Keeps the notation the user typed. On a 16-bit field "0x5" becomes "0x0005" after a single
    // write, which asks for the wide form, and "0x05" after a bulk write, which does not.
    switch (value.rule) {
    case WriteTextRule::Prefixed:
        return ValueText(value.value, true, wideOnPrefix && field.width != 1 ? 4 : 2);
    case WriteTextRule::HexSpec:
        return ValueText(value.value, true, 2);
    case WriteTextRule::Decimal:
        break;
    }
    return ValueText(value.value, false, 0);
}

void ShowReadValue(StringGridModel& grid, int row, const QString& text, bool logLine) {
    // The old text must be taken before the Read cell is overwritten. After a failed read the new
    // text is empty, and the last value is still found in the hidden column.
    const QString previous = grid.Cell(kRead, row);
    grid.SetCell(kPreviousRead, row, previous);
    grid.SetCell(kRead, row, text);
    if (logLine)
        LogLine(QString("Hidden=%1,Read=%2").arg(previous, text));
}

// Reads the field; an empty text when the read failed, so that no stale or zero value is shown.
QString ReadFieldText(const REG_STRU& field, bool hex, bool wideHex) {
    uint8_t bytes[4] = {};
    const ScsiStatus status = ReadRegister(field, bytes);
    if (!IsGood(status)) {
        LogIfFailed(status, Step::ReadRegister);
        return QString();
    }
    const uint32_t value = field.width == 2 ? GetBitField16(field, bytes) : GetBitField8(field, bytes);
    return ValueText(value, hex, wideHex && field.width == 2 ? 4 : 2);
}

bool WriteField(const REG_STRU& field, uint32_t value) {
    // Low byte first: 0x1234 is passed as 0x34, 0x12. Bits above 16 would be lost, so callers
    // check the value against RegisterFieldMaximum beforehand.
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    const ScsiStatus status = WriteRegister(field, bytes);
    LogIfFailed(status, Step::WriteRegister);
    return IsGood(status);
}

RowAccess WriteRowNow(StringGridModel& grid, int row) {
    const QString spec = grid.Cell(kSpec, row).trimmed();
    const QString text = grid.Cell(kWrite, row);
    if (spec.isEmpty() || text.isEmpty())
        return RowAccess::Skipped;
    const auto field = ParseRegisterRowSpec(spec);
    if (!field)
        return RowAccess::FormatInvalid;
    const auto value = ParseWriteText(text, IsHexRowSpec(spec));
    if (!value) {
        // Only an unreadable Write text is emptied; an invalid field text returns earlier and
        // leaves the Write cell untouched.
        grid.SetCell(kWrite, row, QString());
        return RowAccess::FormatInvalid;
    }
    // Has to come before the cell is rewritten, so that a refused value stays as the user typed
    // it.
    if (value->value > RegisterFieldMaximum(*field))
        return RowAccess::TooWide;
    grid.SetCell(kWrite, row, WrittenText(*value, *field, true));
    return WriteField(*field, value->value) ? RowAccess::Done : RowAccess::Failed;
}

RowAccess StepRowNow(StringGridModel& grid, int row, bool up) {
    const QString spec = grid.Cell(kSpec, row).trimmed();
    if (spec.isEmpty())
        return RowAccess::Skipped;
    const auto field = ParseRegisterRowSpec(spec);
    if (!field)
        return RowAccess::FormatInvalid;
    const bool hex = IsHexRowSpec(spec);
    const uint32_t maximum = RegisterFieldMaximum(*field);
    uint32_t current = 0;
    // Kept untrimmed, so that a failed step can put back exactly what the cell held.
    const QString former = grid.Cell(kWrite, row);
    const QString text = former.trimmed();
    if (!text.isEmpty()) {
        const auto value = ParseWriteText(text, hex);
        if (!value)
            return RowAccess::FormatInvalid;
        if (value->value > maximum)
            return RowAccess::TooWide;
        // An empty Write cell leaves the value at 0: a step up then writes 1 and a step down
        // writes 0.
        current = value->value;
    }
    if (up)
        current = current < maximum ? current + 1 : maximum;
    else
        current = current > 0 ? current - 1 : 0;
    grid.SetCell(kWrite, row, ValueText(current, hex, 2));
    if (WriteField(*field, current))
        return RowAccess::Done;
    // Undoes the text set before the write; otherwise the next step would count on from a value
    // that was not written.
    grid.SetCell(kWrite, row, former);
    return RowAccess::Failed;
}

// The row read back after a write that was tried, inside the write's operation.
RowAccess ReadBackAfter(StringGridModel& grid, int row, RowAccess written, bool readBack) {
    // Skipped, FormatInvalid and TooWide return before any device command, so there is nothing to
    // read back. The read's own result is dropped because the caller asked about the write.
    if (readBack && (written == RowAccess::Done || written == RowAccess::Failed))
        (void)ReadRegisterRow(grid, row, true);
    return written;
}
} // namespace

// Row 0 is passed over, and the flag must be exactly "v". The bulk functions loop over this
// finished list, so the cells they change on the way do not alter which rows take part.
std::vector<int> PlanRegisterRows(const StringGridModel& grid, uint8_t all) {
    std::vector<int> rows;
    for (int r = 1; r < grid.RowCount(); ++r) {
        if ((all == 1 || grid.Cell(kFlag, r) == "v") && !grid.Cell(kSpec, r).isEmpty())
            rows.push_back(r);
    }
    return rows;
}

RowAccess ReadRegisterRow(StringGridModel& grid, int row, bool wideHex, bool logLine) {
    const QString spec = grid.Cell(kSpec, row).trimmed();
    if (spec.isEmpty())
        return RowAccess::Skipped;
    const auto field = ParseRegisterRowSpec(spec);
    if (!field)
        return RowAccess::FormatInvalid;
    ShowReadValue(grid, row, ReadFieldText(*field, IsHexRowSpec(spec), wideHex), logLine);
    // Done means that the row could be tried, not that the device answered: a failed read shows
    // only as an empty Read cell.
    return RowAccess::Done;
}

RowAccess ReadRegisterRowAlone(StringGridModel& grid, int row) {
    // The named object has to live until the function returns, so that the read below runs inside
    // the operation.
    const DeviceOperation reading(LinkChange::EndsOperation, OperationControls::Kept);
    return ReadRegisterRow(grid, row, true);
}

RowAccess WriteRegisterRow(StringGridModel& grid, int row, bool readBack) {
    const DeviceOperation writing(LinkChange::EndsOperation, OperationControls::Kept);
    // The write is an argument of the call, so it is finished before ReadBackAfter starts, and
    // both run within the one operation.
    return ReadBackAfter(grid, row, WriteRowNow(grid, row), readBack);
}

RowAccess StepRegisterRow(StringGridModel& grid, int row, bool up, bool readBack) {
    const DeviceOperation stepping(LinkChange::EndsOperation, OperationControls::Kept);
    return ReadBackAfter(grid, row, StepRowNow(grid, row, up), readBack);
}

BulkRowResult ReadRegisterRows(StringGridModel& grid, uint8_t all) {
    // An adapter removed or arriving between two rows ends the reads: the later rows would show another
    // adapter's or chip's values.
    const DeviceOperation reading;
    for (const int row : PlanRegisterRows(grid, all)) {
        // Only an invalid field text stops the loop; a failed device read comes back as Done and
        // the next row follows.
        if (ReadRegisterRow(grid, row, false) == RowAccess::FormatInvalid) {
            BulkRowResult result;
            result.invalidRow = row;
            return result;
        }
    }
    return {};
}

BulkRowResult WriteRegisterRows(StringGridModel& grid, uint8_t all, bool readBack) {
    // An adapter removed or arriving between two rows ends the writes, as in ReadRegisterRows.
    const DeviceOperation writing;
    BulkRowResult result;
    for (const int row : PlanRegisterRows(grid, all)) {
        const QString spec = grid.Cell(kSpec, row);
        const QString text = grid.Cell(kWrite, row).trimmed();
        // Tested before the field text is parsed, so a row with nothing to write cannot stop the
        // run, and it is not counted as skipped either.
        if (text.isEmpty())
            continue;
        const auto field = ParseRegisterRowSpec(spec);
        if (!field) {
            result.invalidRow = row;
            return result;
        }
        // "0x" with no digits after it is no number: the write stops there, as at a spec that is none.
        if (text == "0x") {
            // The result is returned with the counts gathered so far, since the rows before this
            // one have already been written.
            result.invalidRow = row;
            return result;
        }
        const bool hex = IsHexRowSpec(spec);
        const auto value = ParseWriteText(text, hex);
        if (!value) {
            ++result.skipped;
            continue;
        }
        if (value->value > RegisterFieldMaximum(*field)) {
            result.tooWide.push_back(row);
            continue;
        }
        grid.SetCell(kWrite, row, WrittenText(*value, *field, false));
        if (WriteField(*field, value->value))
            ++result.written;
        else
            ++result.failed;
        // Runs after a failed write as well, and uses the field already parsed. Unlike
        // ReadRegisterRow it leaves no log line for the row.
        if (readBack)
            ShowReadValue(grid, row, ReadFieldText(*field, hex, false), false);
    }
    return result;
}
