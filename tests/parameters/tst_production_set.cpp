/*
 * Writes setting files into a fixture's home folder, loads them with LoadProductionSet and checks
 * the ProductionSet and the shared otp_grid that it fills. The load has three outcomes: 0 when the
 * checksum matches, 1 when it does not, and an OutsideFileError when the file cannot be taken as a
 * set, which leaves set and grid as they were. The last test runs CheckSetForAdapter on a loaded
 * file against the model slots of the INI file. Each test builds an IdentificationFixture first,
 * since the paths come from its home.
 */
#include "base/outside_file.h"
#include "base/text_utils.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "config/model_catalogue.h"
#include "definitions/string_grid_model.h"
#include "hostile_files.h"
#include "identification_fixture.h"
#include "parameters/parameters_state.h"
#include "parameters/production_set.h"

#include <QFile>
#include <QTest>

// Reading a production set into otp_grid and its identity, the checksum rule, and the INI model check
// of "WR To Quadrel".
class ProductionSetTest : public QObject {
    Q_OBJECT
private slots:
    void loadsIdentityRowsAndChecksum();
    void checksumRule_data();
    void checksumRule();
    void shorterSetLeavesNoRowsOfTheLongerOne();
    void rowsPastNinetyNineAndGridGrowth();
    void addressWithoutDataEndsTheRows();
    void dataThatIsNoNumberEndsTheLoad();
    void filesThatAreNoSetAreRefused_data();
    void filesThatAreNoSetAreRefused();
    void setFitsAdapterModel_data();
    void setFitsAdapterModel();
};

namespace {
// Defaults that pass the model check against the fixture's own INI; a test changes only the fields
// it is about. partNum and icNum are separate: the first is displayed, the second is the one
// varied for the model check.
struct SetHeader {
    QString partNum = "ZX4D21";
    QString icNum = "4D21";
    QString chipVersion = "2";
    QString icCode = "6";
    QString releaseVersion = "0.2";
    QString releaseDate = "20261214";
};

// Entry 0 gives TUNE40 with 8008_0040, entry 47 gives TUNE6F. Entry 48 starts over at TUNE40, so
// entries 48 apart have equal texts and must be told apart by their data.
QString Spec(int i) {
    return QString::asprintf("TUNE%02X,8008_00%02X,1[7:0]h", 0x40 + i % 0x30, 0x40 + i % 0x30);
}

// A set file as the setting-file writer lays it out: padded header, CR LF, no line end at the end.
QString WriteSet(const QString& path, int rows, const QString& cs = QString(), const SetHeader& h = {},
                 const std::function<QString(int)>& data = nullptr) {
    QStringList lines = {"PartNum         " + h.partNum,
                         "XMLVersion      1.0",
                         "ICNum           " + h.icNum,
                         "ChipVersion     " + h.chipVersion,
                         "ICCode          " + h.icCode,
                         "ReleaseVersion  " + h.releaseVersion,
                         "ReleaseDate     " + h.releaseDate,
                         "APReversion     3.01 Dec 14 2026 12:00:00",
                         "",
                         "[ICOTP]"};
    unsigned sum = 0;
    // The default bytes start 0x03, 0x0A, 0x11. Only these are summed: with a data function the
    // sum stays 0, so such a caller has to pass its own CS. The two-digit format grows to three
    // digits from entry 100 on.
    for (int n = 0; n < rows; ++n) {
        const QString value = data ? data(n) : QString::asprintf("0x%02X", (n * 7 + 3) & 0xFF);
        lines << QString::asprintf("ADDRESS%02d=", n) + Spec(n) << QString::asprintf("DATA%02d=", n) + value;
        sum += data ? 0 : ((n * 7 + 3) & 0xFF);
    }
    // A null cs means the computed sum; any other text, even an empty one, is written as it
    // stands.
    lines << "CS=" + (cs.isNull() ? QString::asprintf("0x%04X", sum & 0xFFFF) : cs);
    lines << ""
          << "[SPEEDCURVE]"
          << "MOTOR_SPEED_MODE=0";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // The QFile closes when it goes out of scope, so the bytes are flushed before the caller loads
    // the path.
    file.write(lines.join("\r\n").toLatin1());
    return path;
}
} // namespace

// The three bytes add up to 3 + 10 + 17 = 30, which is the 0x001E in the info column. That column
// follows the caption order of the page's info grid and leaves out icNum. In the grid, column 0
// holds the address and column 1 the data, and entry n sits in row n + 1, so row 4 must be empty.
void ProductionSetTest::loadsIdentityRowsAndChecksum() {
    IdentificationFixture f;
    const QString path = WriteSet(f.home->File("a.Set"), 3);
    ProductionSet set;
    QCOMPARE(LoadProductionSet(path, set, *Parameters().otp_grid), uint8_t(0));
    QCOMPARE(set.InfoColumn(), QStringList({"ZX4D21", "2", "6", "0.2", "20261214", "0x001E"}));
    QCOMPARE(set.icNum, QString("4D21"));
    QCOMPARE(set.addresses, QStringList({Spec(0), Spec(1), Spec(2)}));
    QCOMPARE(set.data, QStringList({"0x03", "0x0A", "0x11"}));
    QCOMPARE(set.sum, uint16_t(0x1E));
    const StringGridModel& grid = *Parameters().otp_grid;
    QCOMPARE(grid.Cell(0, 1), Spec(0));
    QCOMPARE(grid.Cell(1, 3), QString("0x11"));
    QCOMPARE(grid.Cell(0, 4), QString());
}

// A null cs has WriteSet compute the sum. The 48 default bytes add up to 0x1468, so a CS of 0x0001
// gives 1. The CS text "30" has to be read as decimal to equal the sum of three rows; as hex it
// would be 48. A set without rows is accepted when its CS is 0.
void ProductionSetTest::checksumRule_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("cs");
    QTest::addColumn<int>("result");
    QTest::newRow("matching") << 48 << QString() << 0;
    QTest::newRow("one off") << 48 << "0x0001" << 1;
    QTest::newRow("decimal text") << 3 << "30" << 0;
    QTest::newRow("no rows, CS 0") << 0 << "0x0000" << 0;
    QTest::newRow("no rows, CS 1") << 0 << "0x0001" << 1;
    // 255 rows of 0x1FF wrap the 16-bit sum: 255 x 511 = 0x1FD01.
    QTest::newRow("wrapping sum") << -1 << "0xFD01" << 0;
}

void ProductionSetTest::checksumRule() {
    QFETCH(int, rows);
    QFETCH(QString, cs);
    QFETCH(int, result);
    IdentificationFixture f;
    // A negative row count selects 255 entries of 0x1FF. Each value must be summed whole: cut to a
    // byte, the total would be 255 x 255 = 0xFE01 and miss the expected 0xFD01.
    const QString path =
        rows >= 0 ? WriteSet(f.home->File("c.Set"), rows, cs)
                  : WriteSet(f.home->File("c.Set"), 255, cs, {}, [](int) { return QString("0x1FF"); });
    ProductionSet set;
    QCOMPARE(int(LoadProductionSet(path, set, *Parameters().otp_grid)), result);
}

// The second load uses the same set and grid, so rows 31 to 40 still hold the first file's texts
// unless the load clears them. The set's lists must be replaced as well: 30 entries, not 70.
void ProductionSetTest::shorterSetLeavesNoRowsOfTheLongerOne() {
    IdentificationFixture f;
    ProductionSet set;
    QCOMPARE(LoadProductionSet(WriteSet(f.home->File("40.Set"), 40), set, *Parameters().otp_grid),
             uint8_t(0));
    QCOMPARE(LoadProductionSet(WriteSet(f.home->File("30.Set"), 30), set, *Parameters().otp_grid),
             uint8_t(0));
    const StringGridModel& grid = *Parameters().otp_grid;
    QCOMPARE(grid.Cell(0, 30), Spec(29));
    for (int row = 31; row <= 40; ++row) {
        QCOMPARE(grid.Cell(0, row), QString());
        QCOMPARE(grid.Cell(1, row), QString());
    }
    QCOMPARE(set.addresses.size(), 30);
}

// ADDRESS10 is a prefix of ADDRESS100, so a search by prefix could mix them up. The data tells
// them apart: entry 10 is 0x49 in row 11, entry 100 is 703 & 0xFF = 0xBF in row 101.
void ProductionSetTest::rowsPastNinetyNineAndGridGrowth() {
    IdentificationFixture f;
    ProductionSet set;
    QCOMPARE(LoadProductionSet(WriteSet(f.home->File("big.Set"), 101), set, *Parameters().otp_grid),
             uint8_t(0));
    QCOMPARE(set.addresses.size(), 101);
    const StringGridModel& grid = *Parameters().otp_grid;
    QVERIFY(grid.RowCount() >= 101 + 5);
    // ADDRESS10 and ADDRESS100 are told apart.
    QCOMPARE(grid.Cell(1, 11), QString::asprintf("0x%02X", (10 * 7 + 3) & 0xFF));
    QCOMPARE(grid.Cell(1, 101), QString::asprintf("0x%02X", (100 * 7 + 3) & 0xFF));
}

void ProductionSetTest::addressWithoutDataEndsTheRows() {
    IdentificationFixture f;
    const QString path = f.home->File("cut.Set");
    WriteSet(path, 3);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString text = QString::fromLatin1(file.readAll());
    file.close();
    // The file is read and written without text mode, so the CR LF ends match here and the other
    // lines keep theirs.
    text.replace("DATA02=0x11\r\n", "");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toLatin1());
    file.close();
    ProductionSet set;
    // The CS still says 0x001E while the two remaining bytes sum to 0x0D, hence the 1. After such
    // a load, addresses is one longer than data, so code that walks both lists must not take the
    // length of one for the other.
    QCOMPARE(LoadProductionSet(path, set, *Parameters().otp_grid), uint8_t(1));
    QCOMPARE(set.addresses.size(), 3);
    QCOMPARE(set.data.size(), 2);
    QCOMPARE(Parameters().otp_grid->Cell(0, 3), Spec(2));
    QCOMPARE(Parameters().otp_grid->Cell(1, 3), QString());
}

void ProductionSetTest::dataThatIsNoNumberEndsTheLoad() {
    IdentificationFixture f;
    ProductionSet set;
    QCOMPARE(LoadProductionSet(WriteSet(f.home->File("good.Set"), 4), set, *Parameters().otp_grid),
             uint8_t(0));
    // Entries 0 to 2 are valid, so the load has already read good rows when it meets the bad one.
    // None of them may reach the set or the grid, which are checked after the exception. The CS is
    // only a filler, as DATA03 is reported before it.
    const QString path = WriteSet(f.home->File("bad.Set"), 5, "0x0000", {},
                                  [](int n) { return n == 3 ? QString("0xQ1") : QString("0x01"); });
    try {
        (void)LoadProductionSet(path, set, *Parameters().otp_grid);
        QFAIL("a DATA text that is no number was taken");
    } catch (const OutsideFileError& e) {
        // DATA03 is line 18: the header's 8 lines, a blank, [ICOTP], then two lines a row.
        QCOMPARE(QString::fromStdString(e.what()),
                 QString("File \"%1\", line 18: '0xQ1' is not a valid integer value").arg(path));
        QCOMPARE(e.line, 18);
    }
    // The set and the grid loaded before stay whole.
    QCOMPARE(set.data.size(), 4);
    QCOMPARE(Parameters().otp_grid->Cell(0, 4), Spec(3));
    QCOMPARE(set.data[3], QString("0x18"));
}

void ProductionSetTest::filesThatAreNoSetAreRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("words");
    QTest::newRow("fifo") << "fifo"
                          << "is a pipe, not a file.";
    QTest::newRow("device link") << "device"
                                 << "is a device, not a file.";
    QTest::newRow("folder") << "folder"
                            << "is a folder, not a file.";
    QTest::newRow("oversized") << "oversized"
                               << "is too large (more than 1 MiB).";
    QTest::newRow("plain text") << "text"
                                << ": no checksum (CS) in [ICOTP]: not a setting file.";
    QTest::newRow("256 entries") << "rows"
                                 << ", line 521: more than 255 ADDRESS entries.";
    QTest::newRow("CS no number") << "cs"
                                  << ", line 19: 'x1' is not a valid integer value";
}

void ProductionSetTest::filesThatAreNoSetAreRefused() {
    QFETCH(QString, kind);
    QFETCH(QString, words);
    IdentificationFixture f;
    HostileFiles files;
    ProductionSet set;
    QCOMPARE(LoadProductionSet(WriteSet(f.home->File("good.Set"), 4), set, *Parameters().otp_grid),
             uint8_t(0));
    // The last branch takes whatever the chain does not name, so a new kind needs its own branch
    // or it silently tests the bad CS.
    const QString path = kind == "fifo"        ? files.Fifo()
                         : kind == "device"    ? files.DeviceLink()
                         : kind == "folder"    ? files.Folder()
                         : kind == "oversized" ? files.Oversized(100 * 1024 * 1024)
                         : kind == "text"      ? files.Write("notes.txt", "Just some notes\r\n1 2 3\r\n")
                         : kind == "rows"      ? WriteSet(f.home->File("many.Set"), 256)
                                               : WriteSet(f.home->File("cs.Set"), 4, "x1");
    try {
        (void)LoadProductionSet(path, set, *Parameters().otp_grid);
        QFAIL("the file was taken as a set");
    } catch (const OutsideFileError& e) {
        // Words that begin with a comma or colon follow the quoted path directly; the others need
        // a space.
        const QString expected = words.startsWith(',') || words.startsWith(':')
                                     ? QString("File \"%1\"%2").arg(path, words)
                                     : QString("File \"%1\" %2").arg(path, words);
        QCOMPARE(QString::fromStdString(e.what()), expected);
    }
    // The good set loaded first must have survived the refusal; the empty row 5 shows that nothing
    // of the refused file was added below its four rows.
    QCOMPARE(set.icNum, QString("4D21"));
    QCOMPARE(set.addresses.size(), 4);
    QCOMPARE(Parameters().otp_grid->Cell(0, 4), Spec(3));
    QCOMPARE(Parameters().otp_grid->Cell(0, 5), QString());
}

// The versions column is the five-entry list after the check, joined by commas. ",,,," means that
// the list was left empty. Where a slot matches, each character of its CHIP_VER text is one
// version and the rest is filled with 00: "123" becomes 1,2,3,00,00. The set fits only if its own
// version is in that list.
void ProductionSetTest::setFitsAdapterModel_data() {
    QTest::addColumn<QString>("icNum");
    QTest::addColumn<QString>("chipVersion");
    QTest::addColumn<QString>("icCode");
    QTest::addColumn<QStringList>("ini"); // key=value of [MODEL]
    QTest::addColumn<bool>("path");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QString>("versions");
    QTest::newRow("demo model") << "4D21"
                                << "2"
                                << "6" << QStringList() << true << true << "2,00,00,00,00";
    QTest::newRow("version in a list")
        << "4D21"
        << "3"
        << "6" << QStringList{"CHIP_VER00=123"} << true << true << "1,2,3,00,00";
    QTest::newRow("no set named") << "4D21"
                                  << "2"
                                  << "6" << QStringList() << false << false << ",,,,";
    QTest::newRow("other part") << "4D22"
                                << "2"
                                << "6" << QStringList() << true << false << ",,,,";
    QTest::newRow("other IC code") << "4D21"
                                   << "2"
                                   << "7" << QStringList() << true << false << ",,,,";
    // The empty slots after the model refill the versions.
    QTest::newRow("version not listed") << "4D21"
                                        << "3"
                                        << "6" << QStringList() << true << false << "00,00,00,00,00";
    QTest::newRow("no IC code") << "4D21"
                                << "2"
                                << "" << QStringList() << true << false << ",,,,";
    QTest::newRow("second slot") << "4D21"
                                 << "2"
                                 << "6"
                                 << QStringList{"PART_NUM00=4D22", "PART_NUM01=4D21", "IC_CODE01=6",
                                                "CHIP_VER01=24"}
                                 << true << true << "2,4,00,00,00";
    // A slot of the same part and code but another version empties the set's identity: a later slot
    // with the right version does not pass.
    QTest::newRow("same part, later version")
        << "4D21"
        << "4"
        << "6" << QStringList{"PART_NUM01=4D21", "IC_CODE01=6", "CHIP_VER01=4"} << true << false
        << "00,00,00,00,00";
}

void ProductionSetTest::setFitsAdapterModel() {
    QFETCH(QString, icNum);
    QFETCH(QString, chipVersion);
    QFETCH(QString, icCode);
    QFETCH(QStringList, ini);
    QFETCH(bool, path);
    QFETCH(bool, fits);
    QFETCH(QString, versions);
    IdentificationFixture f;
    // The keys are changed before CheckSetForAdapter reads the INI. An entry is split at its first
    // equals sign, so CHIP_VER00=123 sets CHIP_VER00 to 123.
    for (const QString& entry : ini)
        f.SetIniKey("MODEL", entry.section('=', 0, 0), entry.section('=', 1));
    SetHeader h;
    h.icNum = icNum;
    h.chipVersion = chipVersion;
    h.icCode = icCode;
    const QString file = WriteSet(f.home->File("m.Set"), 3, QString(), h);
    ProductionSet set;
    QCOMPARE(LoadProductionSet(file, set, *Parameters().otp_grid), uint8_t(0));
    // The set is loaded in all rows; a false path only hands the check an empty name, as when no
    // set is chosen. The call also fills ModelChipVersions, so it has to come before the compare
    // of the versions.
    QCOMPARE(
        CheckSetForAdapter(path ? file : QString(), Config().IniFilePath, Chip().model.ModelChipVersions),
        fits);
    QCOMPARE(
        QStringList(Chip().model.ModelChipVersions.begin(), Chip().model.ModelChipVersions.end()).join(','),
        versions);
}

// No GUI application is needed, as the grid is used here as a model without a view.
QTEST_GUILESS_MAIN(ProductionSetTest)
#include "tst_production_set.moc"
