/*
 * Checks the text of the four 16-column display lines, first from values given directly, then from
 * the header of a setting file written to a temporary home. A last table checks which two of the
 * four lines a selection index shows.
 */
#include "parameters/lcm_lines.h"
#include "parameters/parameters_state.h"
#include "test_home.h"

#include <QFile>
#include <QTest>

// The Quadrel's four display lines composed from a setting file's header.
class LcmLinesTest : public QObject {
    Q_OBJECT
private slots:
    void composesTheLines_data();
    void composesTheLines();
    void readsTheHeaderOfTheFile();
    void pairs_data();
    void pairs();
};

namespace {
// The header lines end in CRLF and a blank line parts them from the [ICOTP] section. The expected
// lines use only PartNum and ReleaseDate from it.
const char* const kSettingFile = "PartNum         DRV-A\r\n"
                                 "ChipVersion     2\r\n"
                                 "ICNum           4D21\r\n"
                                 "ICCode          6\r\n"
                                 "Version         1.0\r\n"
                                 "ReleaseVersion  1.0\r\n"
                                 "ReleaseDate     20250108\r\n"
                                 "\r\n"
                                 "[ICOTP]\r\n"
                                 "ADDRESS=8008_0040,DATA=0x01\r\n"
                                 "CS=0x0001";
} // namespace

// The first line is a ten-column name field followed by the six-character checksum: DRVA gets six
// spaces, ZX4D21AB is cut to ZX4D21 and gets four, and an empty name leaves ten spaces. The file
// name is cut at 16 characters but not padded, so x.Set stays five long.
void LcmLinesTest::composesTheLines_data() {
    QTest::addColumn<QString>("partNum");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("four-character part name is padded")
        << QString("DRVA") << QString("demo.Set")
        << QStringList{"DRVA      0x1234", "20250108 PPP-FFF", "0x1234 PPPPP-FFF", "demo.Set"};
    QTest::newRow("eight-character part name gives six")
        << QString("ZX4D21AB") << QString("a_rather_long_setting_file.Set")
        << QStringList{"ZX4D21    0x1234", "20250108 PPP-FFF", "0x1234 PPPPP-FFF", "a_rather_long_se"};
    QTest::newRow("no part name") << QString() << QString("x.Set")
                                  << QStringList{"          0x1234", "20250108 PPP-FFF", "0x1234 PPPPP-FFF",
                                                 "x.Set"};
}

void LcmLinesTest::composesTheLines() {
    QFETCH(QString, partNum);
    QFETCH(QString, fileName);
    QFETCH(QStringList, lines);
    const LcmLineSet set = ComposeLcmLines(partNum, "20250108", "0x1234", fileName);
    QCOMPARE(QStringList(set.begin(), set.end()), lines);
    QCOMPARE(set[0].size(), 16);
}

void LcmLinesTest::readsTheHeaderOfTheFile() {
    TestHome home;
    const QString path = home.File("production_set_2025.Set");
    QFile file(path);
    // Opened without the Text flag, so the CRLF endings reach the disk unchanged on every
    // platform.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kSettingFile);
    // Closing flushes the buffered bytes before the header is read back through the path.
    file.close();
    // The checksum text is an argument here. The full path is passed, yet only the file name,
    // without its directory, may appear on the fourth line.
    const LcmLineSet set = LcmLinesFromHeader(ReadLcmHeader(path), path, "0x0001");
    QCOMPARE(QStringList(set.begin(), set.end()),
             (QStringList{"DRV-A     0x0001", "20250108 PPP-FFF", "0x0001 PPPPP-FFF", "production_set_2"}));
}

void LcmLinesTest::pairs_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("Default") << 0 << QStringList{"1", "2"};
    QTest::newRow("Custom") << 1 << QStringList{"3", "4"};
    // An index of -1, which Qt combos use for no selection, gives the second pair just as index 1
    // does.
    QTest::newRow("no selection") << -1 << QStringList{"3", "4"};
}

void LcmLinesTest::pairs() {
    QFETCH(int, index);
    QFETCH(QStringList, shown);
    QCOMPARE(LcmPairLines({"1", "2", "3", "4"}, index), shown);
}

QTEST_GUILESS_MAIN(LcmLinesTest)
#include "tst_lcm_lines.moc"
