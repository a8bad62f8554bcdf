/*
 * Checks the rules of the OTP image grid on small hand-made grids: column checksums, blank
 * classes, which cells a compare paints, the source and target radio buttons, and how a burn table
 * sets the spec rows. Most tests take their cases from a _data function and build a grid with
 * Image, whose spec column decides where the image ends. The last test works on the shared program
 * state instead, so it resets that state before and after itself.
 */
#include "base/program_state.h"
#include "base/text_utils.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameters_state.h"

#include <QTest>

#include <algorithm>
#include <memory>

// The image grid's arithmetic: column sums, blank classes, compare painting and the radio rules.
class OtpImageGridTest : public QObject {
    Q_OBJECT
private slots:
    void checksumText_data();
    void checksumText();
    void checksumStopsAtTheEndOfTheImage();
    void classifyColumn_data();
    void classifyColumn();
    void classifyRejectsATextThatIsNoNumber();
    void comparedPairs_data();
    void comparedPairs();
    void paintsExactlyTheDifferingCells_data();
    void paintsExactlyTheDifferingCells();
    void clearKeepsSpecsAndHeader();
    void showBurnTable_data();
    void showBurnTable();
    void gridFollowsTheBurnTableAcrossResets();
    void radioRules_data();
    void radioRules();
};

namespace {
// An image of n spec rows with the given texts in one data column.
std::unique_ptr<StringGridModel> Image(int column, const QStringList& values, int specRows = -1) {
    // Thirty rows leave row 0 for the captions and up to 29 rows for the image.
    auto image = std::make_unique<StringGridModel>(kOtpGridColumns, 30);
    StringGridModel& grid = *image;
    // By default each value gets a spec. A smaller count leaves values below the end of the image,
    // and a larger one leaves specs without a value.
    const int rows = specRows < 0 ? int(values.size()) : specRows;
    for (int r = 0; r < rows; ++r)
        grid.SetCell(kOtpColSpec, r + 1, QString::asprintf("P%d,8008_00%02X,1[7:0]h", r, 0x40 + r));
    for (int r = 0; r < values.size(); ++r)
        grid.SetCell(column, r + 1, values[r]);
    return image;
}
} // namespace

// The sum is kept to 16 bits and shown as four hex digits: 0x01 + 0x02 + 0xFF = 258 gives
// "0x0102", and 0xFFFF + 0x0003 = 0x10002 wraps to "0x0002".
void OtpImageGridTest::checksumText_data() {
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("text");
    QTest::newRow("bytes") << QStringList{"0x01", "0x02", "0xFF"} << "0x0102";
    QTest::newRow("decimal and hex") << QStringList{"10", "0x0A"} << "0x0014";
    QTest::newRow("16-bit wraps") << QStringList{"0xFFFF", "0x0003"} << "0x0002";
    // An empty value is skipped and the sum goes on below it, 0x10 + 0x20 = 0x30. ClassifyColumn
    // differs here, as it stops at the first empty cell.
    QTest::newRow("empty cells left out") << QStringList{"0x10", "", "0x20"} << "0x0030";
    QTest::newRow("no value") << QStringList{"", ""} << "0x0000";
}

void OtpImageGridTest::checksumText() {
    QFETCH(QStringList, values);
    QFETCH(QString, text);
    const auto image = Image(kOtpColOtp, values);
    StringGridModel& grid = *image;
    QCOMPARE(ChecksumText(ColumnChecksum(grid, kOtpColOtp)), text);
}

void OtpImageGridTest::checksumStopsAtTheEndOfTheImage() {
    // Two image rows; a stale value below the first empty spec is not part of the image.
    const auto image = Image(kOtpColFile, {"0x01", "0x02", "0x80"}, 2);
    StringGridModel& grid = *image;
    // The spec column sets the count, not the values. If the third row were counted, the sum would
    // be 0x0083 instead of 0x0003.
    QCOMPARE(ImageRowCount(grid), 2);
    QCOMPARE(ChecksumText(ColumnChecksum(grid, kOtpColFile)), QString("0x0003"));
}

void OtpImageGridTest::classifyColumn_data() {
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("cls");
    QTest::newRow("no value") << QStringList{} << int(kColumnAllFF);
    // The empty first cell ends the scan before a value is seen, and a column without values
    // counts as all 0xFF. The 0x00 and 0x12 below it have no effect.
    QTest::newRow("first cell empty, later values") << QStringList{"", "0x00", "0x12"} << int(kColumnAllFF);
    QTest::newRow("0xFF and 255") << QStringList{"0xFF", "255", "0xff"} << int(kColumnAllFF);
    QTest::newRow("only 0x00") << QStringList{"0x00", "0x00", "0"} << int(kColumnAllZero);
    QTest::newRow("255 and 0 mixed") << QStringList{"255", "0"} << int(kColumnMixed);
    // Values are compared as numbers, so the width of the text does not matter; "255" and "0xff"
    // count as 0xFF as well.
    QTest::newRow("16-bit 0x00FF") << QStringList{"0x00FF"} << int(kColumnAllFF);
    QTest::newRow("one other value") << QStringList{"0xFF", "0x7F"} << int(kColumnMixed);
    QTest::newRow("stops at the first empty") << QStringList{"0x00", "", "0x12"} << int(kColumnAllZero);
}

void OtpImageGridTest::classifyColumn() {
    QFETCH(QStringList, values);
    QFETCH(int, cls);
    // Five specs are more than any case has values, so the scan has to end at an empty value and
    // not at the end of the image.
    const auto image = Image(kOtpColBuffer, values, 5);
    StringGridModel& grid = *image;
    QCOMPARE(int(ClassifyColumn(grid, kOtpColBuffer)), cls);
}

void OtpImageGridTest::classifyRejectsATextThatIsNoNumber() {
    // 0x01 alone already makes the column mixed, yet the text after it must still be converted and
    // raise the error.
    const auto image = Image(kOtpColBuffer, {"0x01", "abc"});
    StringGridModel& grid = *image;
    try {
        (void)ClassifyColumn(grid, kOtpColBuffer);
        QFAIL("no conversion error");
    } catch (const ConversionError& e) {
        QCOMPARE(e.text, QString("abc"));
        QVERIFY(QString(e.what()).contains("not a valid integer"));
    }
}

// A compare type is the sum of its two columns' weights: File 1, OTP 2, Buffer 4, Quadrel 8. Type
// 6 is therefore 4 + 2, Buffer against OTP.
void OtpImageGridTest::comparedPairs_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("3 File/OTP") << 3 << kOtpColFile << kOtpColOtp;
    QTest::newRow("5 File/Buffer") << 5 << kOtpColFile << kOtpColBuffer;
    QTest::newRow("6 Buffer/OTP") << 6 << kOtpColBuffer << kOtpColOtp;
    QTest::newRow("9 File/Quadrel") << 9 << kOtpColFile << kOtpColQuadrel;
    QTest::newRow("10 OTP/Quadrel") << 10 << kOtpColOtp << kOtpColQuadrel;
    QTest::newRow("12 Buffer/Quadrel") << 12 << kOtpColBuffer << kOtpColQuadrel;
    // These types have no weight, a single one, or more than two, so no pair comes back; -1 stands
    // for that in the row.
    for (int type : {0, 1, 2, 4, 7, 8, 11, 13, 15, 255})
        QTest::newRow(qPrintable(QString("none %1").arg(type))) << type << -1 << -1;
}

void OtpImageGridTest::comparedPairs() {
    QFETCH(int, type);
    QFETCH(int, first);
    QFETCH(int, second);
    const auto pair = ComparedColumns(uint8_t(type));
    if (first < 0) {
        QVERIFY(!pair);
        return;
    }
    // Leaves the test when there is no pair, so the lines below can dereference it.
    QVERIFY(pair);
    QCOMPARE(pair->first, first);
    QCOMPARE(pair->second, second);
}

void OtpImageGridTest::paintsExactlyTheDifferingCells_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("red"); // "column,row" of every cell painted red

    // Cells are compared as text: row 3 is painted for "0x0A" against "10" although the numbers
    // are equal. A cell that reads just "0" stays unpainted while its partner is painted, so row 4
    // lists 2,4 but not 1,4.
    QTest::newRow("File/Buffer") << 5 << QStringList{"1,1", "2,1", "1,3", "2,3", "2,4", "1,5", "2,5"};
    QTest::newRow("Buffer/OTP") << 6 << QStringList{"2,1", "3,1", "2,3", "3,3", "2,4"};
    QTest::newRow("File only weighs 1") << 1 << QStringList{};
    QTest::newRow("no compare") << 0 << QStringList{};
}

void OtpImageGridTest::paintsExactlyTheDifferingCells() {
    QFETCH(int, type);
    QFETCH(QStringList, red);
    const auto image = Image(kOtpColFile, {"0x01", "0x02", "0x0A", "0", "0x05"});
    StringGridModel& grid = *image;
    const QStringList buffer{"0x00", "0x02", "10", "0x07", "0x06"};
    const QStringList otp{"0x01", "0x02", "0x0A", "0", "0x06"};
    for (int r = 0; r < 5; ++r) {
        grid.SetCell(kOtpColBuffer, r + 1, buffer[r]);
        grid.SetCell(kOtpColOtp, r + 1, otp[r]);
        // This value differs from all the others, so a compare that wrongly took in the Quadrel
        // column would show up as extra red cells.
        grid.SetCell(kOtpColQuadrel, r + 1, "0x99");
    }
    grid.SetCell(kOtpColFile, 0, "File"); // header texts never paint
    grid.SetCell(kOtpColBuffer, 0, "IC Buffer");
    QStringList painted;
    // The scan starts at the caption row, where "File" and "IC Buffer" differ and still must not
    // be painted.
    for (int row = 0; row < grid.RowCount(); ++row) {
        for (int column = 0; column < kOtpGridColumns; ++column) {
            if (CellDiffers(grid, uint8_t(type), column, row))
                painted << QString("%1,%2").arg(column).arg(row);
        }
    }
    std::sort(painted.begin(), painted.end());
    std::sort(red.begin(), red.end());
    QCOMPARE(painted, red);
}

void OtpImageGridTest::clearKeepsSpecsAndHeader() {
    const auto image = Image(kOtpColQuadrel, {"0x01", "0x02"});
    StringGridModel& grid = *image;
    grid.SetCell(kOtpColFile, 0, "File");
    grid.SetCell(kOtpColFile, 1, "0x33");
    // This cell is far below the two spec rows, so clearing has to run to the last row of the grid
    // and not stop at the end of the image.
    grid.SetCell(kOtpColOtp, 29, "0x44");
    const QString spec = grid.Cell(kOtpColSpec, 1);
    ClearImageCells(grid);
    QCOMPARE(grid.Cell(kOtpColSpec, 1), spec);
    QCOMPARE(grid.Cell(kOtpColFile, 0), QString("File"));
    for (int row = 1; row < grid.RowCount(); ++row) {
        for (int column = 1; column < kOtpGridColumns; ++column)
            QVERIFY(grid.Cell(column, row).isEmpty());
    }
}

// Codes run File 1, Buffer 2, OTP 3, Quadrel 4, unlike the compare weights. When both panels name
// the same place the target moves to the next code, and 4 wraps to 1. The exception is a click on
// From Buffer, which sends the target back to File (1) and not on to OTP (3).
void OtpImageGridTest::radioRules_data() {
    QTest::addColumn<bool>("target");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<int>("other");
    QTest::addColumn<int>("moved"); // the target checked afterwards, 0 when none moves

    QTest::newRow("To File / From File") << true << 1 << 1 << 2;
    QTest::newRow("To Buffer / From Buffer") << true << 2 << 2 << 3;
    QTest::newRow("To OTP / From OTP") << true << 3 << 3 << 4;
    QTest::newRow("To Quadrel / From Quadrel") << true << 4 << 4 << 1;
    QTest::newRow("From File / To File") << false << 1 << 1 << 2;
    QTest::newRow("From Buffer / To Buffer") << false << 2 << 2 << 1;
    QTest::newRow("From OTP / To OTP") << false << 3 << 3 << 4;
    QTest::newRow("From Quadrel / To Quadrel") << false << 4 << 4 << 1;
    QTest::newRow("apart already") << false << 3 << 1 << 0;
    QTest::newRow("nothing on the other panel") << true << 2 << 0 << 0;
}

void OtpImageGridTest::radioRules() {
    QFETCH(bool, target);
    QFETCH(int, clicked);
    QFETCH(int, other);
    QFETCH(int, moved);
    const auto result = TargetAfterRadioClick(target, TransferCode(clicked), TransferCode(other));
    // No result means the target stays where it is. It is turned into 0, which is none of the four
    // codes.
    QCOMPARE(result ? int(*result) : 0, moved);
}

// A table that was read gives the grid its spec count plus six rows: 48 specs make 54 rows, 3 make
// 9 and none leave 6. An empty table that was not read clears the specs but leaves the row count
// alone.
void OtpImageGridTest::showBurnTable_data() {
    QTest::addColumn<int>("rowsBefore");
    QTest::addColumn<int>("specsBefore");
    QTest::addColumn<int>("specs");
    QTest::addColumn<bool>("read"); // the DEF's group gave the table
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("first load grows the grid") << 30 << 0 << 48 << true << 54;
    QTest::newRow("first load shrinks the grid") << 30 << 0 << 3 << true << 9;
    QTest::newRow("shorter table leaves no earlier spec") << 54 << 48 << 40 << true << 46;
    QTest::newRow("longer table") << 46 << 40 << 48 << true << 54;
    QTest::newRow("emptied table keeps the rows") << 54 << 48 << 0 << false << 54;
    QTest::newRow("group without rows leaves six") << 30 << 0 << 0 << true << 6;
    QTest::newRow("group without rows after a table") << 54 << 48 << 0 << true << 6;
}

void OtpImageGridTest::showBurnTable() {
    QFETCH(int, rowsBefore);
    QFETCH(int, specsBefore);
    QFETCH(int, specs);
    QFETCH(bool, read);
    QFETCH(int, rowsAfter);
    StringGridModel grid(kOtpGridColumns, rowsBefore);
    grid.SetCell(kOtpColSpec, 0, "Address");
    grid.SetCell(kOtpColFile, 0, "File");
    for (int row = 1; row <= specsBefore; ++row)
        grid.SetCell(kOtpColSpec, row, QString::asprintf("OLD,8008_00%02X,1[7:0]h", row));
    // Row 1 survives even the smallest result of six rows, so this value can be checked after each
    // resize.
    grid.SetCell(kOtpColFile, 1, "0x5A");
    QStringList table;
    for (int n = 0; n < specs; ++n)
        table << QString::asprintf("NEW,8008_00%02X,1[7:0]h", 0x40 + n);

    ShowBurnTable(grid, table, read);
    QCOMPARE(grid.RowCount(), rowsAfter);
    QCOMPARE(grid.ColCount(), kOtpGridColumns);
    // Rows past the new table must have an empty spec, so an OLD text left by a longer table fails
    // here. With 48 old and 40 new specs, rows 41 to 45 show this.
    for (int row = 1; row < grid.RowCount(); ++row)
        QCOMPARE(grid.Cell(kOtpColSpec, row), row <= specs ? table[row - 1] : QString());
    // The captions and the copies are not the burn table's.
    QCOMPARE(grid.Cell(kOtpColSpec, 0), QString("Address"));
    QCOMPARE(grid.Cell(kOtpColFile, 0), QString("File"));
    QCOMPARE(grid.Cell(kOtpColFile, 1), QString("0x5A"));
}

// Loading, emptying and resetting, in either order: the grid shows the table the definitions hold, and
// each reset gives its own start value.
void OtpImageGridTest::gridFollowsTheBurnTableAcrossResets() {
    ResetProgramState();
    const QStringList table{"A,8008_0040,1[7:0]h", "B,8008_0041,1[7:0]h"};
    // The table is stored first and BurnTableChanged then brings it into the grid, giving two
    // specs plus six rows.
    Definitions().BurnTable = table;
    BurnTableChanged();
    QCOMPARE(Parameters().otp_grid->RowCount(), 2 + 6);
    QCOMPARE(Parameters().otp_grid->Cell(kOtpColSpec, 2), table[1]);

    // Initializing the elements empties the table, and the grid drops its specs with it but stays
    // at eight rows, as for an emptied table in showBurnTable.
    InitializeElements();
    QVERIFY(Definitions().BurnTable.isEmpty());
    QCOMPARE(Parameters().otp_grid->RowCount(), 2 + 6);
    QCOMPARE(Parameters().otp_grid->Cell(kOtpColSpec, 1), QString());

    Definitions().BurnTable = table;
    BurnTableChanged();
    // This reset gives the grid its own start value, 30 rows without specs, and not the size of
    // the last table. The grid is fetched through Parameters() on each line, as a reference held
    // from before the reset might no longer be the current one.
    ResetParametersState();
    QCOMPARE(Parameters().otp_grid->RowCount(), 30);
    QCOMPARE(Parameters().otp_grid->Cell(kOtpColSpec, 1), QString());
    ResetDefinitionsState();
    QVERIFY(Definitions().BurnTable.isEmpty());

    // The fresh grid still follows.
    Definitions().BurnTable = table;
    BurnTableChanged();
    QCOMPARE(Parameters().otp_grid->Cell(kOtpColSpec, 1), table[0]);
    // Clearing must reach the grid by itself, with no call to BurnTableChanged after it.
    ClearBurnTable();
    QCOMPARE(Parameters().otp_grid->Cell(kOtpColSpec, 1), QString());
    ResetProgramState();
}

// The tests work on grid models and plain functions without a window, so the program runs without
// a GUI application.
QTEST_GUILESS_MAIN(OtpImageGridTest)
#include "tst_otp_image_grid.moc"
