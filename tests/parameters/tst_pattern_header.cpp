/*
 * Builds pattern headers from a small OTP grid and compares them byte for byte with the expected C
 * text. ComposePatternHeader returns the bytes in memory and ExportPatternHeader writes them to a
 * path, so the layout tests can do without a file, while the refusal and cut-off tests look at
 * what is left on disk. FillExample supplies the grid and each test changes the cells it needs
 * before exporting. Files go into one temporary folder shared by the tests, so each needs its own
 * file name.
 */
#include "base/base_state.h"
#include "definitions/string_grid_model.h"
#include "parameters/otp_image_grid.h"
#include "parameters/pattern_header.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The pattern header's exact bytes, the rows it leaves out, and the texts it refuses to paste into C.
class PatternHeaderTest : public QObject {
    Q_OBJECT
private slots:
    void exampleBytes();
    void emptyChecksumLeavesTheLastElementEmpty();
    void rowsLeftOut();
    void bufferSource();
    void noExportableRows();
    void textsThatAreNoNumbers_data();
    void textsThatAreNoNumbers();
    void cutOffWriteKeepsTheOldFile();

private:
    // The image of three rows whose specs end in 00, 01 and 2F.
    static void FillExample(StringGridModel& grid);
    static QByteArray Read(const QString& path);
    QTemporaryDir dir_;
};

// Row 0 stays empty, and the three exported rows are 1 to 3. Only the file column gets values, so
// a test of another column starts without any.
void PatternHeaderTest::FillExample(StringGridModel& grid) {
    grid.SetColCount(5);
    grid.SetRowCount(4);
    grid.SetCell(0, 1, "DEFAULT,8008_0000,1[7:0]h");
    grid.SetCell(0, 2, "DEFAULT,8008_0001,1[7:0]h");
    grid.SetCell(0, 3, "DEFAULT,8008_002F,1[7:0]h");
    grid.SetCell(kOtpColFile, 1, "0x12");
    grid.SetCell(kOtpColFile, 2, "0x34");
    grid.SetCell(kOtpColFile, 3, "0x56");
}

// The file is opened without text mode, so line endings arrive untranslated. A file that cannot be
// opened gives empty bytes, which never equal a written header.
QByteArray PatternHeaderTest::Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void PatternHeaderTest::exampleBytes() {
    const QString path = dir_.filePath("example.h");
    StringGridModel grid(5, 4);
    FillExample(grid);
    QVERIFY(IsGood(ExportPatternHeader(path, grid, kOtpColFile, "0x009C", "4D21")));
    // The array size is 4 for three values plus the checksum, which the remark line marks as CS.
    // Each address is shown by its last two hex digits, so 8008_002F becomes 0x2F. The last line
    // has no line ending.
    QCOMPARE(Read(path), QByteArray("//Header file for 4D21 \r\r\n"
                                    "//Remark Address =>0x00,0x01,0x2F,CS\r\r\n"
                                    "short Cus2Hex[4]={0x12,0x34,0x56,0x009C};"));
}

// The example with an empty checksum edit: still exported, nothing after the last comma.
void PatternHeaderTest::emptyChecksumLeavesTheLastElementEmpty() {
    const QString path = dir_.filePath("no_checksum.h");
    StringGridModel grid(5, 4);
    FillExample(grid);
    QVERIFY(IsGood(ExportPatternHeader(path, grid, kOtpColFile, QString(), "4D21")));
    QCOMPARE(Read(path), QByteArray("//Header file for 4D21 \r\r\n"
                                    "//Remark Address =>0x00,0x01,0x2F,CS\r\r\n"
                                    "short Cus2Hex[4]={0x12,0x34,0x56,};"));
}

void PatternHeaderTest::rowsLeftOut() {
    StringGridModel grid(5, 4);
    FillExample(grid);
    grid.SetCell(kOtpColFile, 1, QString());         // no value: out of both lists and the count
    grid.SetCell(0, 2, "MY NAME,8008_0001,1[7:0]h"); // a blank splits the field text into four items
    grid.SetRowCount(5);
    grid.SetCell(0, 4, "DEFAULT,8008_0030,1[7:0]h");
    // The value is pasted as the text it is, so a decimal 7 stays 7 beside the hex values. Rows 3
    // and 4 remain, which with the checksum makes a size of 3.
    grid.SetCell(kOtpColFile, 4, "7");
    const std::optional<QByteArray> bytes = ComposePatternHeader(grid, kOtpColFile, "0x005D", "P");
    QVERIFY(bytes);
    // The first exported row is not row 1, so both lists begin with a comma.
    QCOMPARE(*bytes, QByteArray("//Header file for P \r\r\n"
                                "//Remark Address =>,0x2F,0x30,CS\r\r\n"
                                "short Cus2Hex[3]={,0x56,7,0x005D};"));
}

void PatternHeaderTest::bufferSource() {
    StringGridModel grid(5, 4);
    FillExample(grid);
    // Row 2 gets no buffer value and must drop out, although its file column still holds 0x34.
    // Addresses 0x00 and 0x2F remain.
    grid.SetCell(kOtpColBuffer, 1, "0x01");
    grid.SetCell(kOtpColBuffer, 3, "0x02");
    const std::optional<QByteArray> bytes = ComposePatternHeader(grid, kOtpColBuffer, "0x0003", "X");
    QVERIFY(bytes);
    QVERIFY(bytes->endsWith("\r\r\nshort Cus2Hex[3]={0x01,0x02,0x0003};"));
    QVERIFY(bytes->contains("=>0x00,0x2F,CS\r\r\n"));
}

void PatternHeaderTest::noExportableRows() {
    // With no row to export the result is still a header, not a refusal: the checksum is the only
    // element, behind a leading comma, and the size is 1.
    StringGridModel grid(5, 3);
    const std::optional<QByteArray> bytes = ComposePatternHeader(grid, kOtpColFile, "0x0000", "X");
    QVERIFY(bytes);
    QVERIFY(bytes->endsWith("//Remark Address =>,CS\r\r\nshort Cus2Hex[1]={,0x0000};"));
}

void PatternHeaderTest::textsThatAreNoNumbers_data() {
    // Row 0 is a marker: the value then replaces the spec of grid row 3. Other numbers name the
    // row whose file value is replaced.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("checksum");
    QTest::newRow("value closes the array") << 2 << "1};x"
                                            << "0x009C";
    QTest::newRow("value with a blank") << 2 << "0x12 "
                                        << "0x009C";
    // ParameterImage::ByteOfText takes -1 as 0xFF, but the header export refuses the sign.
    QTest::newRow("value with a sign") << 2 << "-1"
                                       << "0x009C";
    QTest::newRow("checksum no number") << 2 << "0x34"
                                        << "0x9C};";
    // A blank checksum is refused, whereas an empty one is exported as an empty last element.
    QTest::newRow("checksum blank") << 2 << "0x34"
                                    << " ";
    QTest::newRow("address no hex pair") << 0 << "DEFAULT,8008_00};,1[7:0]h"
                                         << "0x009C";
}

void PatternHeaderTest::textsThatAreNoNumbers() {
    QFETCH(int, row);
    QFETCH(QString, value);
    QFETCH(QString, checksum);
    StringGridModel grid(5, 4);
    FillExample(grid);
    if (row == 0)
        grid.SetCell(0, 3, value);
    else
        grid.SetCell(kOtpColFile, row, value);
    // The data tag gives each case its own file name, so the check that no file exists cannot be
    // upset by another case.
    const QString path = dir_.filePath(QString("refused_%1.h").arg(QTest::currentDataTag()));
    QVERIFY(!IsGood(ExportPatternHeader(path, grid, kOtpColFile, checksum, "4D21")));
    QVERIFY(!QFile::exists(path));
}

void PatternHeaderTest::cutOffWriteKeepsTheOldFile() {
    // A folder of its own lets the last check list everything the export left behind.
    QTemporaryDir folder;
    const QString path = folder.filePath("kept.h");
    StringGridModel grid(5, 4);
    FillExample(grid);
    QVERIFY(IsGood(ExportPatternHeader(path, grid, kOtpColFile, "0x009C", "4D21")));
    const QByteArray old = Read(path);
    // With a changed value the new header would differ from the old one, so equal bytes prove that
    // the old file survived.
    grid.SetCell(kOtpColFile, 1, "0x99");
    // The first header line alone is 26 bytes long, so a limit of 20 cannot hold the whole file.
    Base().WholeFileWriteLimit = 20;
    const Success result = ExportPatternHeader(path, grid, kOtpColFile, "0x0123", "4D21");
    // The limit is shared state and is put back before the checks, because a failing QVERIFY
    // leaves the function at once and later exports would still be cut off.
    Base().WholeFileWriteLimit = -1;
    QVERIFY(!IsGood(result));
    QCOMPARE(Read(path), old);
    // Hidden files are listed too, so a partly written temporary file would show up here.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.h"});
}

QTEST_GUILESS_MAIN(PatternHeaderTest)
#include "tst_pattern_header.moc"
