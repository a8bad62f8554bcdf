/*
 * Checks the text format of register pages in both directions. Grid cells go through
 * FormatRegisterRowLine and FormatRegisterPage to bytes; bytes go through ParseRegisterPageFile to
 * pages of row lines, which FillRegisterRows puts back into a grid. Writing uses fixed columns,
 * while reading also takes short lines, lone line feeds and rows that come before the first
 * caption. Data rows start at grid row 1, and the order of lines in a page decides the row they
 * land in.
 */
#include "tools/register_grid.h"
#include "tools/register_page_file.h"

#include <QTest>

using namespace register_grid;

// The register page file, byte for byte: fixed-width row lines, caption lines, and reading back files
// written here or edited by hand.
class RegisterPageFileTest : public QObject {
    Q_OBJECT
private slots:
    void rowLines_data();
    void rowLines();
    void pageBytes();
    void roundTrip();
    void handEditedFile();
    void captions_data();
    void captions();
    void everyRowKept();
    void leadingRowsAndComments();
    void lineEnds();
};

// Counted from 0, the flag is at column 0, the spec starts at 3, the read value ends at 51 with
// its comma at 52, the write value ends at 60, and the // of a comment stands at 62. Both values
// are right-aligned, so the blanks before them vary with their length.
void RegisterPageFileTest::rowLines_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("line");
    const QString blank62(62, ' ');
    QTest::newRow("flagged row") << "v"
                                 << "AAA,8008_0012,1[7:0]h"
                                 << "0x12"
                                 << "0x34"
                                 << "gain"
                                 << "v  AAA,8008_0012,1[7:0]h" + QString(24, ' ') + "0x12,    0x34 //gain";
    // Without a read value the comma goes too, and without a comment the line ends right after the
    // write value: 3 + 21 + 34 + 3 = 61 characters.
    QTest::newRow("unflagged, no read, no comment") << ""
                                                    << "BBB,8008_0013,2[15:8]"
                                                    << ""
                                                    << "100"
                                                    << ""
                                                    << "   BBB,8008_0013,2[15:8]" + QString(34, ' ') + "100";
    // Cells are trimmed and the flag is turned to lower case. The spec ends at column 20, so 30
    // blanks put the read value at 51, and the missing write value leaves nine blanks up to column
    // 62.
    QTest::newRow("upper-case flag, blanks around cells")
        << " V "
        << "  C,8008_0001,1[0:0]  "
        << " 1 "
        << ""
        << "  note "
        << "v  C,8008_0001,1[0:0]" + QString(30, ' ') + "1," + QString(9, ' ') + "//note";
    // A row without a spec loses its flag and both values; only the comment is written, still at
    // column 62.
    QTest::newRow("comment only") << "v"
                                  << ""
                                  << "5"
                                  << "6"
                                  << "just text" << blank62 + "//just text";
    QTest::newRow("empty row") << ""
                               << ""
                               << ""
                               << ""
                               << "" << blank62;
}

void RegisterPageFileTest::rowLines() {
    QFETCH(QString, flag);
    QFETCH(QString, spec);
    QFETCH(QString, read);
    QFETCH(QString, write);
    QFETCH(QString, comment);
    QFETCH(QString, line);
    RegisterGridModel grid;
    grid.SetCell(kFlag, 1, flag);
    grid.SetCell(kSpec, 1, spec);
    grid.SetCell(kRead, 1, read);
    grid.SetCell(kWrite, 1, write);
    grid.SetCell(kComment, 1, comment);
    // The previous read value has no place in the line, so setting it must not change the result.
    grid.SetCell(kPreviousRead, 1, "never stored");
    QCOMPARE(FormatRegisterRowLine(grid, 1), line);
}

void RegisterPageFileTest::pageBytes() {
    // The worked example: positions of every field, and the line lengths 68 and 61.
    RegisterGridModel grid;
    grid.SetCell(kFlag, 1, "v");
    grid.SetCell(kSpec, 1, "AAA,8008_0012,1[7:0]h");
    grid.SetCell(kRead, 1, "0x12");
    grid.SetCell(kWrite, 1, "0x34");
    grid.SetCell(kComment, 1, "gain");
    grid.SetCell(kSpec, 2, "BBB,8008_0013,2[15:8]");
    grid.SetCell(kWrite, 2, "100");
    grid.SetCell(kComment, 4, "third");
    const QByteArray bytes = FormatRegisterPage("  My Page ", grid);
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), 31); // caption, 29 rows, and the empty rest after the last line end
    // Splitting at the line feed leaves the carriage return on the line, so the checks below
    // either expect it or chop it off.
    QCOMPARE(lines[0], QByteArray("[My Page]\r"));
    const QByteArray first = lines[1].chopped(1);
    // Flag column, spec, blanks, read value with comma, blanks, write value and comment: 3 + 21 +
    // 24 + 5 + 4 + 4 + 7 = 68.
    QCOMPARE(first.size(), 68);
    QCOMPARE(first.mid(0, 3), QByteArray("v  "));
    QCOMPARE(first.mid(3, 21), QByteArray("AAA,8008_0012,1[7:0]h"));
    QCOMPARE(first.mid(24, 24), QByteArray(24, ' '));
    QCOMPARE(first.mid(48, 5), QByteArray("0x12,"));
    QCOMPARE(first.mid(53, 4), QByteArray(4, ' '));
    QCOMPARE(first.mid(57, 4), QByteArray("0x34"));
    QCOMPARE(first.mid(61), QByteArray(" //gain"));
    QCOMPARE(lines[2].chopped(1).size(), 61);
    // One character shorter than 0x34, so it starts at 58 instead of 57; both end at 60.
    QCOMPARE(lines[2].chopped(1).mid(58), QByteArray("100"));
    // Row 3 was never filled, yet it has its line, which keeps the comment of row 4 on the fourth
    // row line.
    QCOMPARE(lines[3], QByteArray(62, ' ') + "\r");
    QCOMPARE(lines[4], QByteArray(62, ' ') + "//third\r");
    QCOMPARE(lines[29], QByteArray(62, ' ') + "\r");
    QVERIFY(lines[30].isEmpty());
    QVERIFY(bytes.endsWith("\r\n"));
}

void RegisterPageFileTest::roundTrip() {
    RegisterGridModel grid;
    grid.SetCell(kFlag, 1, "v");
    grid.SetCell(kSpec, 1, "AAA,8008_0012,1[7:0]h");
    grid.SetCell(kRead, 1, "0x12");
    grid.SetCell(kWrite, 1, "0x34");
    // The comment runs from the first // to the end of the line, so a second // inside it has to
    // survive.
    grid.SetCell(kComment, 1, "gain // with slashes");
    grid.SetCell(kSpec, 5, "NAME_OF_FORTY_CHARACTERS_808,8008_00FF,1");
    grid.SetCell(kRead, 5, "123456");
    grid.SetCell(kWrite, 5, "12345678");
    const QByteArray bytes = FormatRegisterPage("P", grid) + FormatRegisterPage("Q", grid);
    const RegisterPageFile file = ParseRegisterPageFile(bytes);
    QCOMPARE(file.pages.size(), 2);
    QVERIFY(file.leadingRows.isEmpty());
    QCOMPARE(file.pages[1].caption, QString("Q"));
    RegisterGridModel back;
    FillRegisterRows(back, file.pages[0].rows);
    QCOMPARE(back.RowCount(), kRows);
    QCOMPARE(back.Cell(kFlag, 1), QString("v"));
    QCOMPARE(back.Cell(kSpec, 1), QString("AAA,8008_0012,1[7:0]h"));
    QCOMPARE(back.Cell(kRead, 1), QString("0x12"));
    QCOMPARE(back.Cell(kWrite, 1), QString("0x34"));
    QCOMPARE(back.Cell(kComment, 1), QString("gain // with slashes"));
    QCOMPARE(back.Cell(kSpec, 5).size(), 40);
    QCOMPARE(back.Cell(kRead, 5), QString("123456"));
    QCOMPARE(back.Cell(kWrite, 5), QString("12345678"));
    // The unflagged row comes back with one blank, not an empty text. Formatting trims the flag,
    // so the bytes written below stay the same.
    QCOMPARE(back.Cell(kFlag, 2), QString(" "));
    // Written again, the page is the same bytes.
    QCOMPARE(FormatRegisterPage("P", back), FormatRegisterPage("P", grid));
}

void RegisterPageFileTest::handEditedFile() {
    // Blanks after the caption, a shorter row line, a tab-free overlong comment, a line of blanks and a
    // last line without its line end.
    const QString longComment(3000, 'x');
    QByteArray bytes = "[Tuning]   \r\n";
    // The spec has 22 characters and the read value 3, which still puts the comma at column 52 and
    // the // at 62, where the writer places them.
    bytes += "v  GAIN,8008_0020,1[7:4]h" + QByteArray(24, ' ') + "0x3,    0x05 //" + longComment.toLatin1() +
             "   \r\n";
    bytes += "   OFF,8008_0021,1[0:0]\r\n";
    bytes += "        \r\n";
    bytes += "[Second]\n";
    bytes += "v  LAST,8008_0022,1[7:0]h";
    const RegisterPageFile file = ParseRegisterPageFile(bytes);
    QCOMPARE(file.pages.size(), 2);
    QCOMPARE(file.pages[0].caption, QString("Tuning"));
    // The line of blanks counts as a row, so rows after such a line keep their position.
    QCOMPARE(file.pages[0].rows.size(), 3);
    const RegisterRowLine& gain = file.pages[0].rows[0];
    QCOMPARE(gain.flag, QString("v"));
    QCOMPARE(gain.spec, QString("GAIN,8008_0020,1[7:4]h"));
    QCOMPARE(gain.read, QString("0x3"));
    QCOMPARE(gain.write, QString("0x05"));
    QVERIFY(gain.comment);
    QCOMPARE(*gain.comment, longComment + "   "); // the whole line, only its line end taken off
    QCOMPARE(file.pages[0].rows[1].spec, QString("OFF,8008_0021,1[0:0]"));
    QCOMPARE(file.pages[0].rows[1].read, QString());
    // A line without // has no comment value at all, which is different from an empty comment:
    // filling a grid from it leaves the comment cell alone.
    QVERIFY(!file.pages[0].rows[1].comment);
    QCOMPARE(file.pages[0].rows[2].spec, QString());
    QCOMPARE(file.pages[1].rows.size(), 1);
    QCOMPARE(file.pages[1].rows[0].spec, QString("LAST,8008_0022,1[7:0]h"));
}

// A line is a caption when it starts with [ and has a ] somewhere after it. The text is what
// remains without the first and last character, so "[A] x" gives "A] ". Blanks at the end are
// taken off before that, as the Tuning line in handEditedFile shows.
void RegisterPageFileTest::captions_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("caption");
    QTest::addColumn<QString>("text");
    QTest::newRow("bracket inside") << QByteArray("[A]B]") << true << "A]B";
    QTest::newRow("empty caption") << QByteArray("[]") << true << "";
    QTest::newRow("text after the bracket") << QByteArray("[A] x") << true << "A] ";
    QTest::newRow("no closing bracket") << QByteArray("[A") << false << "";
    QTest::newRow("blank before the bracket") << QByteArray(" [A]") << false << "";
}

void RegisterPageFileTest::captions() {
    QFETCH(QByteArray, line);
    QFETCH(bool, caption);
    QFETCH(QString, text);
    const RegisterPageFile file = ParseRegisterPageFile(line + "\r\n");
    // A line that is no caption opens no page, so here it ends up in leadingRows.
    QCOMPARE(file.pages.size(), caption ? 1 : 0);
    if (caption)
        QCOMPARE(file.pages[0].caption, text);
    else
        QCOMPARE(file.leadingRows.size(), 1);
}

void RegisterPageFileTest::everyRowKept() {
    QByteArray bytes = "[Big]\r\n";
    // r appears in decimal in the name and as two hexadecimal digits in the address, so the last
    // row is R35 at 8008_0023.
    for (int r = 1; r <= 35; ++r)
        bytes += QString("   R%1,8008_00%2,1[7:0]h\r\n").arg(r).arg(r, 2, 16, QChar('0')).toLatin1();
    const RegisterPageFile file = ParseRegisterPageFile(bytes);
    RegisterGridModel grid;
    FillRegisterRows(grid, file.pages[0].rows);
    // RowCount includes row 0, hence 35 + 1. The grid has grown past the 29 rows that a new one
    // writes.
    QCOMPARE(grid.RowCount(), 36);
    QCOMPARE(grid.Cell(kSpec, 35), QString("R35,8008_0023,1[7:0]h"));
    // And a save writes all 35 of them again.
    QCOMPARE(FormatRegisterPage("Big", grid).count("\r\n"), 36);
}

void RegisterPageFileTest::leadingRowsAndComments() {
    RegisterGridModel grid;
    grid.SetCell(kComment, 1, "kept");
    grid.SetCell(kComment, 2, "replaced");
    // Padding to 62 characters puts the // of the second line at the comment column, while the
    // first line stops at its spec.
    const QByteArray bytes =
        "   A,8008_0001,1[7:0]\r\n" + QByteArray("   B,8008_0002,1[7:0]").leftJustified(62) + "//new\r\n";
    const RegisterPageFile file = ParseRegisterPageFile(bytes);
    QCOMPARE(file.leadingRows.size(), 2);
    FillRegisterRows(grid, file.leadingRows);
    QCOMPARE(grid.Cell(kComment, 1), QString("kept")); // a line without "//" leaves the comment
    QCOMPARE(grid.Cell(kComment, 2), QString("new"));
    QCOMPARE(grid.Cell(kSpec, 2), QString("B,8008_0002,1[7:0]"));
}

void RegisterPageFileTest::lineEnds() {
    // Only CR and LF end a line; the last character of a line without a line end stays.
    const RegisterPageFile file = ParseRegisterPageFile(
        "[P]\n" + QByteArray("   A,8008_0001,1[7:0]h").leftJustified(62) + "//x\r\r\n   B,8008_0002,1[7:0]");
    // The doubled carriage return belongs to the end of the first line: it makes no extra row and
    // leaves nothing in the comment.
    QCOMPARE(file.pages[0].rows.size(), 2);
    QCOMPARE(*file.pages[0].rows[0].comment, QString("x"));
    QCOMPARE(file.pages[0].rows[1].spec, QString("B,8008_0002,1[7:0]"));
}

QTEST_GUILESS_MAIN(RegisterPageFileTest)
#include "tst_register_page_file.moc"
