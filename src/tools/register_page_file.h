#pragma once

#include "base/outside_file.h"
#include "definitions/string_grid_model.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The register page file: per page a caption line "[caption]" and one fixed-width line per data row,
// lines ending in CR LF, one byte per character.

// One row line: flag, field text (columns 4-43), "Read," right-aligned at 45-53, Write right-aligned at
// 54-61, "//comment" from 63; a row without a field is 62 blanks and the comment.
QString FormatRegisterRowLine(const StringGridModel& grid, int row);
// The caption line and every data row of the grid.
QByteArray FormatRegisterPage(const QString& caption, const StringGridModel& grid);

struct RegisterRowLine {
    QString flag;
    QString spec;
    QString read;
    QString write;
    std::optional<QString> comment; // only when the line holds "//"
};
struct RegisterFilePage {
    QString caption;
    QList<RegisterRowLine> rows;
};
struct RegisterPageFile {
    QList<RegisterRowLine> leadingRows; // row lines before the first caption line
    QList<RegisterFilePage> pages;
};

RegisterRowLine ParseRegisterRowLine(const QString& line);
// Every line of the file, whole: only CR and LF are taken off its end.
RegisterPageFile ParseRegisterPageFile(const QByteArray& bytes);
// The most lines a page file holds: far more rows than a page of registers needs, few enough that the
// grids stay quick.
constexpr int kMaxRegisterPageFileLines = 8192;
// The page file of a path, parsed; a file that is no regular file, is larger than 1 MiB or has more
// lines than above gives no pages and the refusal that names it.
RegisterPageFile ReadRegisterPageFile(const QString& path, OutsideFileRead& refusal);
// Fills data rows from the first one on; the grid grows to hold every row.
void FillRegisterRows(StringGridModel& grid, const QList<RegisterRowLine>& rows);
