/*
 * Converts register pages between grid rows and fixed-width text lines, in both directions. Saving
 * goes from FormatRegisterPage to FormatRegisterRowLine; loading goes from ReadRegisterPageFile
 * through ParseRegisterPageFile and ParseRegisterRowLine to FillRegisterRows. The column positions
 * exist twice, as paddings in the formatter and as offsets in the parser, so a change to one needs
 * the same change in the other.
 */
#include "tools/register_page_file.h"

#include "base/text_utils.h"
#include "tools/register_grid.h"

#include <utility>

using namespace register_grid;

namespace {
// Equals the width of a full row before its comment: 2 + 1 + 40 + 1 + 9 + 8 + 1 = 62, so comments
// line up in both kinds of row.
constexpr int kBlankRowWidth = 62;

QString TrimmedRight(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end);
}

// A formatted row line starts with "v" or a blank, so it cannot be taken for a caption.
bool IsCaptionLine(const QString& line) {
    return line.startsWith('[') && line.contains(']');
}
} // namespace

QString FormatRegisterRowLine(const StringGridModel& grid, int row) {
    const QString spec = grid.Cell(kSpec, row).trimmed();
    const QString comment = grid.Cell(kComment, row).trimmed();
    const QString commentText = comment.isEmpty() ? QString() : "//" + comment;
    if (spec.isEmpty())
        return QString(kBlankRowWidth, ' ') + commentText;
    const QString flag = grid.Cell(kFlag, row).trimmed().compare("v", Qt::CaseInsensitive) == 0 ? "v " : "  ";
    const QString read = grid.Cell(kRead, row).trimmed();
    const QString readText = read.isEmpty() ? QString() : read + ",";
    const QString write = grid.Cell(kWrite, row).trimmed();
    // The justify calls pad but do not cut: the later columns stay in place only while the field
    // text has at most 40 characters.
    const QString line = flag + " " + spec.leftJustified(40) + " " + readText.rightJustified(9) +
                         write.rightJustified(8) + " " + commentText;
    return TrimmedRight(line);
}

// Blank rows are written too, so that the rows after them come back at the same position.
QByteArray FormatRegisterPage(const QString& caption, const StringGridModel& grid) {
    QString text = "[" + caption.trimmed() + "]\r\n";
    for (int r = 1; r < grid.RowCount(); ++r)
        text += FormatRegisterRowLine(grid, r) + "\r\n";
    return text.toLatin1();
}

RegisterRowLine ParseRegisterRowLine(const QString& line) {
    RegisterRowLine row;
    row.flag = line.left(1);
    row.spec = line.mid(3, 41).trimmed();
    const qsizetype comment = line.indexOf("//");
    if (comment >= 0)
        row.comment = line.mid(comment + 2);
    // The read text and its comma end at index 52, so taking 46 to 51 leaves the comma out. On a
    // line shortened by trimming, mid past the end gives an empty text.
    row.read = line.mid(46, 6).trimmed();
    row.write = line.mid(53, 8).trimmed();
    return row;
}

RegisterPageFile ParseRegisterPageFile(const QByteArray& bytes) {
    RegisterPageFile file;
    QStringList lines = DecodeTextFile(bytes).split('\n');
    // A final line end ends the last line; it starts no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString line : lines) {
        while (line.endsWith('\r') || line.endsWith('\n'))
            line.chop(1);
        // Blanks typed after the closing bracket do not belong to the caption.
        const QString trimmedLine = TrimmedRight(line);
        if (IsCaptionLine(trimmedLine)) {
            file.pages.append({trimmedLine.mid(1, trimmedLine.size() - 2), {}});
        } else if (file.pages.isEmpty()) {
            file.leadingRows.append(ParseRegisterRowLine(line));
        } else {
            file.pages.last().rows.append(ParseRegisterRowLine(line));
        }
    }
    return file;
}

RegisterPageFile ReadRegisterPageFile(const QString& path, OutsideFileRead& refusal) {
    refusal = ReadOutsideFile(path, kMaxTextFileBytes);
    if (!refusal.ok())
        return {};
    // Takes the bytes out of the refusal, so on success the caller gets back an ok status without
    // the file's content.
    const QByteArray bytes = std::exchange(refusal.bytes, QByteArray());
    // Counted on the bytes before decoding: only LF ends a line of a page file.
    if (bytes.count('\n') > kMaxRegisterPageFileLines) {
        refusal = TooManyRows(path, kMaxRegisterPageFileLines);
        return {};
    }
    return ParseRegisterPageFile(bytes);
}

// Row 0 is left alone, and the grid is not shrunk: rows beyond the list keep their content. A line
// without "//" leaves the comment cell as it was, whereas a bare "//" empties it.
void FillRegisterRows(StringGridModel& grid, const QList<RegisterRowLine>& rows) {
    if (grid.RowCount() < rows.size() + 1)
        grid.SetRowCount(static_cast<int>(rows.size()) + 1);
    int r = 1;
    for (const RegisterRowLine& row : rows) {
        grid.SetCell(kFlag, r, row.flag);
        grid.SetCell(kSpec, r, row.spec);
        if (row.comment)
            grid.SetCell(kComment, r, *row.comment);
        grid.SetCell(kRead, r, row.read);
        grid.SetCell(kWrite, r, row.write);
        ++r;
    }
}
