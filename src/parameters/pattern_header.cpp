/*
 * Builds a small C header from one grid column and writes it to disk. ComposePatternHeader gathers
 * addresses and values in step, so the remark and the array list the same bytes in the same order,
 * and ExportPatternHeader writes only what was composed completely.
 */
#include "parameters/pattern_header.h"

#include "base/delimited_split.h"
#include "base/program_log.h"
#include "base/whole_file_write.h"
#include "definitions/string_grid_model.h"
#include "parameters/otp_image_grid.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
// Accepts "10" or "0x1F"; "1F", "-1" and texts with spaces fail.
bool IsNumberText(const QString& text) {
    static const QRegularExpression number("^(0[xX][0-9A-Fa-f]+|[0-9]+)$");
    return number.match(text).hasMatch();
}

bool IsHexPair(const QString& text) {
    static const QRegularExpression pair("^[0-9A-Fa-f]{2}$");
    return pair.match(text).hasMatch();
}
} // namespace

std::optional<QByteArray> ComposePatternHeader(const StringGridModel& grid, int sourceColumn,
                                               const QString& checksum, const QString& partNumber) {
    QString addresses;
    QString values;
    int count = 0;
    for (int row = 1; row < grid.RowCount(); ++row) {
        const QString spec = grid.Cell(kOtpColSpec, row);
        const QString value = grid.Cell(sourceColumn, row);
        if (spec.isEmpty() || value.isEmpty())
            continue;
        // A spec that does not split into exactly three items is left out, together with its
        // value.
        const QStringList items = SplitDelimited(spec, ',');
        if (items.size() != 3)
            continue;
        // Only the last two characters count: "0B12" gives 0x12. A single digit is no pair and
        // stops the whole export.
        const QString low = items[1].right(2);
        if (!IsHexPair(low) || !IsNumberText(value))
            return std::nullopt;
        const QString comma = row == 1 ? QString() : QString(",");
        addresses += comma + "0x" + low;
        values += comma + value;
        ++count;
    }
    // An empty checksum edit leaves the array's last element empty; any other text must be a number.
    if ((!checksum.isEmpty() && !IsNumberText(checksum)) || partNumber.contains('\r') ||
        partNumber.contains('\n'))
        return std::nullopt;
    values += "," + checksum;
    const QString line2 = QString("//Remark Address =>%1,CS").arg(addresses);
    // The extra element is the checksum: three exported values give Cus2Hex[4].
    const QString line3 = QString("short Cus2Hex[%1]={%2};").arg(count + 1).arg(values);
    LogLine(line2);
    LogLine(line3);
    const QByteArray end("\r\r\n");
    // The part number sits in a // comment; a line break in it would end the comment, hence the
    // refusal above.
    return QString("//Header file for %1 ").arg(partNumber).toLatin1() + end + line2.toLatin1() + end +
           line3.toLatin1();
}

Success ExportPatternHeader(const QString& path, const StringGridModel& grid, int sourceColumn,
                            const QString& checksum, const QString& partNumber) {
    const std::optional<QByteArray> bytes = ComposePatternHeader(grid, sourceColumn, checksum, partNumber);
    if (!bytes)
        return Success::Failed;
    return WriteWholeFile(path, *bytes);
}
