/*
 * Qt Test cases that compose, save and load setting files and compare the bytes, the image grid,
 * the emulated chip's registers and the burnable flag with expected values. Tests of loading and
 * saving build a LoadSession, which identifies the demo model on an emulator, writes files into
 * the fixture's home directory and calls the functions under test with settings taken from the
 * program's state. Config(), Chip(), Device() and Parameters() are shared program state, so a
 * session has to exist before a header is made from the identity, and a changed setting counts for
 * the calls after it. Tests that write to the chip often run on both the Full and the Lite
 * adapter, because the image takes a different path on each.
 */
#include "base/base_state.h"
#include "base/text_utils.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "config/model_catalogue.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/string_grid_model.h"
#include "device/device_state.h"
#include "device/register_access.h"
#include "fault_matches.h"
#include "identification_fixture.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameters_state.h"
#include "parameters/setting_file.h"
#include "sync_test_util.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>

// Setting files: the written bytes, the reader's identity and checksum rules, what reaches the chip,
// and files that are no setting files.
class SettingFileTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as test cases. A slot whose name ends in _data is not a case
    // itself: it fills the table for the slot of the same name without the suffix, so renaming one
    // means renaming both.
    void composeGivesTheExampleFile();
    void exampleFileLoadsOntoTheChip();
    void composeWritesOptionalLinesOnlyWhenShown();
    void composeStopsAtTheFirstEmptySpec();
    void saveThenLoadRestoresImageAndChip_data();
    void saveThenLoadRestoresImageAndChip();
    void checksumWrapsPastFFFF();
    void unmatchedAddressLeavesItsRegister_data();
    void unmatchedAddressLeavesItsRegister();
    void shorterFileLeavesNoRowsOfTheEarlierOne();
    void dataThatIsNoNumberIsRefusedBeforeTheColumnChanges_data();
    void dataThatIsNoNumberIsRefusedBeforeTheColumnChanges();
    void burnableFollowsTheLastLoad();
    void productionModeWritesNothingToTheChip();
    void loadFollowsTheSettingsAndStateGiven_data();
    void loadFollowsTheSettingsAndStateGiven();
    void headerOfTheIdentity_data();
    void headerOfTheIdentity();
    void identityChecks_data();
    void identityChecks();
    void identityReadGoneWrong_data();
    void identityReadGoneWrong();
    void malformedFiles_data();
    void malformedFiles();
    void pageSectionsComeBack();
    void saveWithoutIdentityWritesNothing();
    void cutOffSaveKeepsTheOldFile();
    void lowDutyPair_data();
    void lowDutyPair();
    void resultTexts_data();
    void resultTexts();
};

namespace {
// The identity a save's header is made of, as the window takes it.
SettingFileIdentity ProgramIdentity() {
    // Reads the program's state anew at each call, so a test that changes the IC code text or the
    // AP Buffer Mode gets the new identity at its next save.
    return SettingFileIdentityOf(Device(), Config(), Chip(), Definitions());
}

// The expected bytes in full. Header keys are padded with blanks to 16 columns, CS has four hex
// digits (0x3F + 0x80 = 0xBF gives 0x00BF), and the last line has no CR LF. Changing any blank or
// line end here changes the format the composer is held to.
const QByteArray kExampleFile = "PartNum         DRV-A\r\n"
                                "XMLVersion      1.0\r\n"
                                "ICNum           5A5A\r\n"
                                "ChipVersion     1\r\n"
                                "ICCode          3\r\n"
                                "ReleaseVersion  0.2\r\n"
                                "ReleaseDate     20250108\r\n"
                                "APReversion     3.01 Jan  8 2025 13:36:35\r\n"
                                "\r\n"
                                "[ICOTP]\r\n"
                                "ADDRESS00=DEFAULT,8008_0040,1[7:0]h\r\n"
                                "DATA00=0x3F\r\n"
                                "ADDRESS01=DEFAULT,8008_0041,1[7:0]h\r\n"
                                "DATA01=0x80\r\n"
                                "CS=0x00BF\r\n"
                                "\r\n"
                                "[SPEEDCURVE]\r\n"
                                "MOTOR_SPEED_MODE=0\r\n"
                                "MOTOR_POLE_NUMBER=2\r\n"
                                "SET_SPEED1_RPM=500\r\n"
                                "SET_SPEED1_DUTY=20\r\n"
                                "SET_SPEED2_RPM=2500\r\n"
                                "SET_SPEED2_DUTY=100\r\n"
                                "LD=20\r\n"
                                "LD_OFF=15\r\n"
                                "HD=100\r\n"
                                "LD_MOD=0\r\n"
                                "HD_MOD=0\r\n"
                                "LDOFF_MOD=0\r\n"
                                "\r\n"
                                "[PWMWAVE]\r\n"
                                "WAVEFORM_RATIO=100.0\r\n"
                                "\r\n"
                                "[MOTION]\r\n"
                                "SET_MAX_SPEED=0\r\n"
                                "SET_MAX_LEAD_ANGLE=0\r\n"
                                "SET_MIN_SPEED=0\r\n"
                                "SET_MIN_LEAD_ANGLE=0\r\n"
                                "SIGNED_EQMONITOR_VALUE=0";

// Sets only what the example file needs. The mods, the motion values and the signed flag keep
// their defaults, which the composer writes as 0, and points 3 to 5 are not shown, so they give no
// lines.
SettingPageValues ExamplePages() {
    SettingPageValues pages;
    pages.motorSpeedMode = 0;
    pages.motorPoleNumber = 2;
    pages.points[0] = {"500", "20"};
    pages.points[1] = {"2500", "100"};
    pages.ld = "20";
    pages.ldOff = "15";
    pages.hd = "100";
    pages.waveformRatio = "100.0";
    return pages;
}

// Spec(0x40) gives "DEFAULT,8008_0040,1[7:0]h". The offset has four hex digits, so the text keeps
// its length for each offset used here.
QString Spec(int offset) {
    return QString::asprintf("DEFAULT,8008_%04X,1[7:0]h", offset);
}

// A row of the demo model's burn table.
QString DemoSpec(int offset) {
    // The offset appears in the name as well: DemoSpec(0x40) gives "TUNE40,8008_0040,1[7:0]h".
    return QString::asprintf("TUNE%02X,8008_%04X,1[7:0]h", offset, offset);
}

// 0x6F - 0x40 + 1 = 48. Row r of the grid belongs to register 0x40 + r - 1, since row 0 holds no
// entry.
constexpr int kRows = 48; // the demo burn table, 8008_0040..8008_006F

// The demo model identified on the emulated chip, with the IC information read.
struct LoadSession : IdentificationFixture {
    // The base class sets up the emulator first; only then can the body identify the chip. The
    // default is the full adapter.
    explicit LoadSession(Persona persona = Persona::Full) : IdentificationFixture(persona) {
        // qFail records the failure but does not leave the constructor, so the test body still
        // runs on after it and may report more failures.
        if (IdentifyCore().error)
            QTest::qFail("the demo model was not identified", __FILE__, __LINE__);
        // Stands for a finished read of the IC information: the IC code goes into column 1, row 2.
        // It matches the IC code 6 that the identity tests expect of this chip.
        icInfo.SetCell(1, 2, "6");
    }
    // A reference to the program's own grid, not a copy: what a load puts into the File column is
    // seen here, and cells set here are what the next save takes.
    StringGridModel& Grid() { return *Parameters().otp_grid; }
    // Files live in the fixture's home directory, so a test names them without a path.
    QString Path(const QString& name) const { return home->File(name); }
    // The load and the save as the window makes them: the settings and the state are the program's.
    SettingFileLoad Load(const QString& path) {
        // Built anew for each load, so a setting changed between two loads takes effect. The
        // burnable flag is handed over so that the load can write to it; the tests read the result
        // back from Parameters().
        const SettingFileLoadState state{ChipProbeSettingsOf(Config(), Device(), Chip()), Device(),
                                         Parameters().SettingFileBurnable};
        // The load settings are also taken at the call, which is why a test can switch on the
        // production mode after the session has been built.
        return LoadSettingFile(path, Grid(), icInfo, SettingFileLoadSettingsOf(Config(), Chip()), state);
    }
    SettingFileSave Save(const QString& path, const SettingPageValues& pages) {
        // Takes the image from the Buffer column. The flag passed last is an output: 1 after a
        // good save, 0 after a save that was cut off.
        return SaveSettingFile(path, Grid(), kOtpColBuffer, pages, ProgramIdentity(),
                               Parameters().SettingFileBurnable);
    }
    // at() returns a char, which may be signed. Without the cast a register holding 0x80 could
    // compare as -128 instead of 128.
    uint8_t Register(int offset) const { return static_cast<uint8_t>(emulator->Window().at(offset)); }
    // The header of the identified chip, as a save writes it.
    static QByteArray Header() {
        // The optional is dereferenced without a check, so this needs an identified chip with a
        // whole identity. The function is static but depends on the program's state: call it only
        // while a session exists.
        const SettingFileHeader header = *SettingFileHeaderOf(ProgramIdentity());
        return QString(
                   "PartNum         %1\r\nXMLVersion      1.0\r\nICNum           %2\r\nChipVersion     %3\r\n"
                   "ICCode          %4\r\nReleaseVersion  0.2\r\nReleaseDate     20260101\r\n"
                   "APReversion     3.01\r\n")
            .arg(header.partNum, header.icNum, header.chipVersion, header.icCode)
            .toLatin1();
    }
    // Begins with an empty line to close [ICOTP], and gives no SET_SPEED points, no HD and no
    // mods. A load accepts that. The ratio 90 is the value a later test looks for in the PWM page.
    static QByteArray Tail() {
        return "\r\n[SPEEDCURVE]\r\nMOTOR_SPEED_MODE=0\r\nMOTOR_POLE_NUMBER=1\r\nLD=20\r\nLD_OFF=15\r\n"
               "\r\n[PWMWAVE]\r\nWAVEFORM_RATIO=90\r\n\r\n[MOTION]\r\nSET_MAX_SPEED=0\r\n"
               "SIGNED_EQMONITOR_VALUE=1";
    }
    // A file of the identified chip whose [ICOTP] holds the entries and the CS text given.
    QString Write(const QString& name, const QList<std::pair<QString, QString>>& entries, const QString& cs) {
        // The CS text is written as given and not computed, so a test can ask for a wrong sum.
        QByteArray bytes = Header() + "\r\n[ICOTP]\r\n";
        // The index comes from the position in the list, not from the address. %02d is a minimum
        // width: entry 100 would become ADDRESS100.
        for (int n = 0; n < entries.size(); ++n) {
            bytes += QString::asprintf("ADDRESS%02d=", n).toLatin1() + entries[n].first.toLatin1() + "\r\n";
            bytes += QString::asprintf("DATA%02d=", n).toLatin1() + entries[n].second.toLatin1() + "\r\n";
        }
        // CS follows the last DATA line and still belongs to [ICOTP]; the tail then opens the next
        // section.
        bytes += "CS=" + cs.toLatin1() + "\r\n" + Tail();
        return WriteBytes(name, bytes);
    }
    QString WriteBytes(const QString& name, const QByteArray& bytes) {
        // Opening with WriteOnly cuts an existing file to nothing, so a name can be used again.
        // The QFile is closed when the function returns, which flushes the bytes before the caller
        // loads the path.
        QFile file(Path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            QTest::qFail("the test file could not be written", __FILE__, __LINE__);
        return file.fileName();
    }
    // Rows 0x40.. with the values given, and their CS text.
    static QList<std::pair<QString, QString>> Entries(int count, int first = 0x10) {
        // Entry i gets the value first + i: Entries(20) runs from 0x10 to 0x23. Tests that load
        // twice pass another first value, so that a row left from the earlier file can be told
        // from a new one.
        QList<std::pair<QString, QString>> entries;
        for (int i = 0; i < count; ++i)
            entries.append({DemoSpec(0x40 + i), QString::asprintf("0x%02X", first + i)});
        return entries;
    }
    static QString Cs(const QList<std::pair<QString, QString>>& entries) {
        // Adds in 16 bits, so the sum wraps as the file's CS does. Entries(4) gives 0x10 + 0x11 +
        // 0x12 + 0x13 = 0x46, written as 0x0046. Call it before adding rows that should not count
        // or that have no value.
        uint16_t sum = 0;
        for (const auto& entry : entries)
            sum = static_cast<uint16_t>(sum + StrToInt(entry.second));
        return QString::asprintf("0x%04X", sum);
    }

    // Two columns and three rows, so the cell (1, 2) set by the constructor is the last one.
    // Member initialisers run before the constructor's body, so the grid exists when that cell is
    // written.
    StringGridModel icInfo{2, 3};
};
} // namespace

void SettingFileTest::composeGivesTheExampleFile() {
    // The arguments are columns, then rows. Row 0 is not written to the file, rows 1 and 2 become
    // ADDRESS00 and ADDRESS01, and row 3 has no spec, which ends the list.
    StringGridModel grid(5, 4);
    grid.SetCell(0, 1, Spec(0x40));
    grid.SetCell(0, 2, Spec(0x41));
    grid.SetCell(kOtpColBuffer, 1, "0x3F");
    grid.SetCell(kOtpColBuffer, 2, "0x80");
    uint16_t sum = 0;
    // Only the header fields, the release date and the AP version are passed in. The composer
    // itself supplies XMLVersion 1.0 and ReleaseVersion 0.2.
    const QByteArray bytes =
        ComposeSettingFile(grid, kOtpColBuffer, {"DRV-A", "5A5A", "1", "3"},
                           {"20250108", "3.01 Jan  8 2025 13:36:35"}, ExamplePages(), sum);
    QCOMPARE(bytes, kExampleFile);
    // The sum comes back through the last argument as well as in the CS line, so a caller need not
    // parse the bytes to show it.
    QCOMPARE(sum, uint16_t{0xBF});
    // The source column is copied into the File column as it is written.
    QCOMPARE(grid.Cell(kOtpColFile, 1), QString("0x3F"));
    QCOMPARE(grid.Cell(kOtpColFile, 2), QString("0x80"));
    // Every line but the last ends with CR LF.
    QCOMPARE(bytes.size(),
             kExampleFile.split('\n').size() - 1 + QByteArray(kExampleFile).replace("\n", "").size());
}

void SettingFileTest::exampleFileLoadsOntoTheChip() {
    LoadSession s;
    // The example with the identity of the emulated chip.
    const SettingFileHeader chip = *SettingFileHeaderOf(ProgramIdentity());
    // The replacements below change a copy; kExampleFile has to stay as it is for the compose
    // test.
    QByteArray bytes = kExampleFile;
    // Without the chip's own number, version and code the load would end as a chip mismatch.
    // PartNum stays DRV-A: with an ICNum in a file of release 0.2 the load goes through whatever
    // the part name says.
    bytes.replace("ICNum           5A5A", "ICNum           " + chip.icNum.toLatin1());
    bytes.replace("ChipVersion     1", "ChipVersion     " + chip.chipVersion.toLatin1());
    bytes.replace("ICCode          3", "ICCode          " + chip.icCode.toLatin1());
    // Gives the two entries the names they have in the demo burn table, so that they stand for its
    // rows 1 and 2.
    bytes.replace("DEFAULT,8008_0040", "TUNE40,8008_0040").replace("DEFAULT,8008_0041", "TUNE41,8008_0041");
    s.Grid().SetCell(kOtpColFile, 3, "0x55"); // a row of an earlier image
    const SettingFileLoad load = s.Load(s.WriteBytes("example.Set", bytes));
    QCOMPARE(load.result, uint8_t{kSetLoaded});
    // The checksum is returned as text in the form of the CS line: four digits after 0x.
    QCOMPARE(load.checksum, QString("0x00BF"));
    QCOMPARE(s.Grid().Cell(kOtpColFile, 1), QString("0x3F"));
    QCOMPARE(s.Grid().Cell(kOtpColFile, 2), QString("0x80"));
    // Row 3 is not in the file. Had the load only overwritten the rows it found, 0x55 would still
    // be there and would be part of the image.
    QVERIFY(s.Grid().Cell(kOtpColFile, 3).isEmpty());
    QCOMPARE(s.Register(0x40), uint8_t{0x3F});
    QCOMPARE(s.Register(0x41), uint8_t{0x80});
    // QVERIFY leaves the test when it fails, so the dereferences below run only when both
    // optionals hold a value.
    QVERIFY(load.speed && load.pwmMotion);
    const SettingPageValues pages = ExamplePages();
    QCOMPARE(load.speed->motorSpeedMode, pages.motorSpeedMode);
    QCOMPARE(load.speed->motorPoleNumber, pages.motorPoleNumber);
    QCOMPARE(load.speed->firstPoints[0].rpm, QString("500"));
    QCOMPARE(load.speed->firstPoints[1].duty, QString("100"));
    QCOMPARE(load.speed->ld, std::optional<QString>("20"));
    QCOMPARE(load.speed->hd, std::optional<QString>("100"));
    // Index 2 is LDOFF_MOD, which the file gives as 0. Index 3 is ZERO_DUTY_MOD, which has no
    // line, so it has to come back empty and not as 0.
    QCOMPARE(load.speed->mods[2], std::optional<int>(0));
    QVERIFY(!load.speed->mods[3]);
    QCOMPARE(load.pwmMotion->waveformRatio, QString("100.0"));
    QCOMPARE(load.pwmMotion->motion, (std::array<QString, 4>{"0", "0", "0", "0"}));
    QVERIFY(!load.pwmMotion->eqSigned);
}

void SettingFileTest::composeWritesOptionalLinesOnlyWhenShown() {
    // No row has a spec here, so [ICOTP] holds just its CS line with the sum 0.
    StringGridModel grid(5, 2);
    SettingPageValues pages = ExamplePages();
    // Point 4 is hidden while point 5 is shown. The lines keep their own numbers: SET_SPEED5
    // follows SET_SPEED3 and is not renumbered.
    pages.pointShown = {true, true, true, false, true};
    pages.points[2] = {"3000", "60"};
    pages.points[4] = {"5000", "90"};
    // The zero and full duty lines do not appear in the example file, where these fields are
    // unset; giving them a value is what makes the lines appear.
    pages.zeroDutyMod = 1;
    pages.fullDutyMod = 2;
    // Three decimals on purpose: the composer rounds to two, so 12.346 is written as 12.35.
    pages.zeroDutyOutputValue = "12.346";
    // An empty motion text is written as 0, so the four keys stay in the file even when the page's
    // fields are blank.
    pages.motion = {"1200", "", "300", ""};
    pages.eqSigned = true;
    uint16_t sum = 0;
    const QString text =
        QString::fromLatin1(ComposeSettingFile(grid, 1, {"A", "1", "1", "1"}, {"d", "v"}, pages, sum));
    QVERIFY(text.contains(
        "SET_SPEED3_RPM=3000\r\nSET_SPEED3_DUTY=60\r\nSET_SPEED5_RPM=5000\r\nSET_SPEED5_DUTY=90\r\n"));
    QVERIFY(!text.contains("SET_SPEED4"));
    QVERIFY(text.contains(
        "LDOFF_MOD=0\r\nZERO_DUTY_MOD=1\r\nFULL_DUTY_MOD=2\r\nZERO_DUTY_OUTPUT_VALUE=12.35\r\n"));
    QVERIFY(text.contains(
        "SET_MAX_SPEED=1200\r\nSET_MAX_LEAD_ANGLE=0\r\nSET_MIN_SPEED=300\r\nSET_MIN_LEAD_ANGLE=0\r\n"));
    QVERIFY(text.endsWith("SIGNED_EQMONITOR_VALUE=1"));
    QVERIFY(text.contains("[ICOTP]\r\nCS=0x0000\r\n"));

    // A comma is no decimal sign here. The composer throws, so a text that cannot be read back
    // later does not get into a file.
    pages.zeroDutyOutputValue = "1,5";
    QVERIFY_THROWS_EXCEPTION(ConversionError, ComposeSettingFile(grid, 1, {}, {}, pages, sum));
}

void SettingFileTest::composeStopsAtTheFirstEmptySpec() {
    // 299 rows with a spec are more than the format takes, so the limit ends the list and not a
    // missing spec. The offsets repeat after 255 because of the mask, which does not matter to the
    // composer.
    StringGridModel grid(5, 300);
    for (int row = 1; row < 300; ++row) {
        grid.SetCell(0, row, Spec(row & 0xFF));
        grid.SetCell(2, row, "0x01");
    }
    uint16_t sum = 0;
    QString text = QString::fromLatin1(ComposeSettingFile(grid, 2, {}, {}, ExamplePages(), sum));
    // 255 rows at most; from n = 100 on the index has three digits.
    QVERIFY(text.contains("ADDRESS254=") && !text.contains("ADDRESS255="));
    QVERIFY(text.contains("DATA100=0x01"));
    // 255 rows of value 1 add up to 255; a 256th row would make it 256.
    QCOMPARE(sum, uint16_t{255});

    // Blanks alone count as an empty spec. Rows 1 to 3 remain, so the last entry is DATA02 and the
    // sum is 3, although rows 5 to 299 still have specs.
    grid.SetCell(0, 4, "   ");
    text = QString::fromLatin1(ComposeSettingFile(grid, 2, {}, {}, ExamplePages(), sum));
    QVERIFY(text.contains("DATA02=0x01\r\nCS=0x0003"));
    // Row 2 lies before the blank spec and so is still read. The same text in row 5 would not be
    // reached.
    grid.SetCell(2, 2, "x1");
    QVERIFY_THROWS_EXCEPTION(ConversionError, ComposeSettingFile(grid, 2, {}, {}, ExamplePages(), sum));
}

void SettingFileTest::saveThenLoadRestoresImageAndChip_data() {
    // The persona travels as an int and is cast back in the test, so the enum needs no meta-type
    // declaration for the data table.
    QTest::addColumn<int>("persona");
    QTest::newRow("full") << static_cast<int>(Persona::Full);
    QTest::newRow("lite") << static_cast<int>(Persona::Lite);
}

void SettingFileTest::saveThenLoadRestoresImageAndChip() {
    QFETCH(int, persona);
    LoadSession s(static_cast<Persona>(persona));
    // Steps of 7 give 48 different bytes: 0x21, 0x28 and so on, with 0xFA followed by 0x01 at i =
    // 32. Two rows that changed places or a row shifted by one would therefore be noticed.
    for (int i = 0; i < kRows; ++i)
        s.Grid().SetCell(kOtpColBuffer, i + 1, QString::asprintf("0x%02X", (0x21 + 7 * i) & 0xFF));
    const QString path = s.Path("round.Set");
    SettingPageValues pages = ExamplePages();
    // The third text is left empty to show that the way out and back is not exact there: it is
    // saved as 0 and comes back as "0".
    pages.motion = {"1500", "20", "", "5"};
    const SettingFileSave save = s.Save(path, pages);
    QVERIFY(IsGood(save.result));
    QCOMPARE(save.checksum, ChecksumText(ColumnChecksum(s.Grid(), kOtpColBuffer)));
    // A good save makes the File column burnable by itself, since that column now holds what is in
    // the file.
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{1});

    // The save has already filled the File column. It is cleared so that the cell checks below can
    // pass only through the load.
    ClearImageCells(s.Grid());
    const SettingFileLoad load = s.Load(path);
    QCOMPARE(load.result, uint8_t{kSetLoaded});
    QCOMPARE(load.checksum, save.checksum);
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{1});
    for (int i = 0; i < kRows; ++i) {
        // The cast to uint8_t wraps as the mask above does, so both sides compare the same byte
        // past 0xFF.
        const uint8_t value = static_cast<uint8_t>(0x21 + 7 * i);
        QCOMPARE(s.Grid().Cell(kOtpColFile, i + 1), QString::asprintf("0x%02X", value));
        QCOMPARE(s.Register(0x40 + i), value);
    }
    QVERIFY(load.speed);
    QCOMPARE(load.speed->motorPoleNumber, 2);
    QCOMPARE(load.speed->firstPoints[1].rpm, QString("2500"));
    // Points 3 to 5 were not shown when saving, so the file has no lines for them and the first of
    // the further points stays empty.
    QVERIFY(!load.speed->morePoints[0]);
    QCOMPARE(load.speed->ldOff, std::optional<QString>("15"));
    QVERIFY(load.pwmMotion);
    QCOMPARE(load.pwmMotion->waveformRatio, QString("100.0"));
    QCOMPARE(load.pwmMotion->motion, (std::array<QString, 4>{"1500", "20", "0", "5"}));
    // The file is read again without a load, to look at its text. On a chip the part name is the
    // model's alias.
    QCOMPARE(ReadSettingFile(path).image->text.Lines().first(),
             QString("PartNum         ") + Definitions().ModelInfo.Alias);
}

void SettingFileTest::checksumWrapsPastFFFF() {
    LoadSession s;
    // The first two cells are wider than a byte on purpose: 0xFFFF + 0x0003 = 0x10002, of which 16
    // bits leave 0x0002. With byte values alone 48 rows would reach at most 48 * 255 = 12240 and
    // not wrap.
    s.Grid().SetCell(kOtpColBuffer, 1, "0xFFFF");
    s.Grid().SetCell(kOtpColBuffer, 2, "0x0003");
    // The other rows need a number, since a text that is none makes the composer throw. Zero
    // leaves the sum alone.
    for (int i = 2; i < kRows; ++i)
        s.Grid().SetCell(kOtpColBuffer, i + 1, "0");
    const QString path = s.Path("wrap.Set");
    QVERIFY(IsGood(s.Save(path, ExamplePages()).result));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("\r\nCS=0x0002\r\n"));
    // The load has to wrap in the same way; with a wider sum it would compute 0x10002 and refuse
    // the file that was just saved.
    const SettingFileLoad load = s.Load(path);
    QCOMPARE(load.result, uint8_t{kSetLoaded});
    QCOMPARE(load.checksum, QString("0x0002"));
}

void SettingFileTest::unmatchedAddressLeavesItsRegister_data() {
    // Both adapters are needed, because an untouched register has to survive single register
    // writes as well as a read-merge-write of the whole block.
    QTest::addColumn<int>("persona");
    QTest::newRow("full") << static_cast<int>(Persona::Full);
    QTest::newRow("lite") << static_cast<int>(Persona::Lite);
}

void SettingFileTest::unmatchedAddressLeavesItsRegister() {
    QFETCH(int, persona);
    LoadSession s(static_cast<Persona>(persona));
    // 0x20 lies below the burn table, which starts at 0x40. It gets a value other than 0 first, so
    // that writing the file's 0x00 to it would show.
    QVERIFY(IsGood(WriteRegisterValue(RegisterField(kChipRegisterBase + 0x20, 1, 0, 7), 0x5A)));
    const uint8_t before = s.Register(0x20);
    QCOMPARE(before, uint8_t{0x5A});
    auto entries = LoadSession::Entries(4);
    // Taken before the two extra entries are added, so it covers 0x10 to 0x13 only and is 0x0046.
    // It also has to come first because the last entry's empty text is no number to add.
    const QString cs = LoadSession::Cs(entries);
    // Outside the burn table and left out of the sum: the file's CS still matches.
    entries.insert(2, {Spec(0x20), "0x00"});
    // A burn-table row without a DATA value is no value 0 either.
    entries.append({DemoSpec(0x50), ""});
    // Read before the load, since the value the emulated chip starts with at 0x50 is not known to
    // the test.
    const uint8_t row50 = s.Register(0x50);
    // The inserted entry moves the later ones on by one index: register 0x42 is now ADDRESS03.
    // That 0x42 still gets 0x12 shows that rows are found by their address and not by their place
    // in the file.
    const SettingFileLoad load = s.Load(s.Write("extra.Set", entries, cs));
    QCOMPARE(load.result, uint8_t{kSetLoaded});
    QCOMPARE(s.Register(0x20), before);
    QCOMPARE(s.Register(0x50), row50);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(s.Register(0x40 + i), uint8_t(0x10 + i));
}

void SettingFileTest::shorterFileLeavesNoRowsOfTheEarlierOne() {
    LoadSession s;
    QCOMPARE(
        s.Load(s.Write("twenty.Set", LoadSession::Entries(20), LoadSession::Cs(LoadSession::Entries(20))))
            .result,
        uint8_t{kSetLoaded});
    // Shows that the first load did reach row 20 (0x10 + 19 = 0x23). Otherwise the check for empty
    // rows below would prove nothing.
    QCOMPARE(s.Grid().Cell(kOtpColFile, 20), QString("0x23"));
    // Ten rows from 0x60 to 0x69, none of which has a value the first file used.
    const auto ten = LoadSession::Entries(10, 0x60);
    QCOMPARE(s.Load(s.Write("ten.Set", ten, LoadSession::Cs(ten))).result, uint8_t{kSetLoaded});
    for (int row = 1; row <= 10; ++row)
        QCOMPARE(s.Grid().Cell(kOtpColFile, row), QString::asprintf("0x%02X", 0x60 + row - 1));
    for (int row = 11; row <= 20; ++row)
        QVERIFY(s.Grid().Cell(kOtpColFile, row).isEmpty());
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{1});
    // The sum over the File column is that of the ten rows, 0x03ED. A row left from the first file
    // would raise it, and the image would no longer fit its own CS.
    QCOMPARE(ColumnChecksum(s.Grid(), kOtpColFile), static_cast<uint16_t>(StrToInt(LoadSession::Cs(ten))));
}

void SettingFileTest::dataThatIsNoNumberIsRefusedBeforeTheColumnChanges_data() {
    QTest::addColumn<int>("persona");
    // Counted from 0 as an index into the entries. With 4, four good rows come before the bad one,
    // which would show up as a half-filled column if the load stored values while still reading
    // them.
    QTest::addColumn<int>("badRow");
    QTest::newRow("full, first row") << int(Persona::Full) << 0;
    QTest::newRow("full, later row") << int(Persona::Full) << 4;
    QTest::newRow("lite, later row") << int(Persona::Lite) << 4;
}

void SettingFileTest::dataThatIsNoNumberIsRefusedBeforeTheColumnChanges() {
    QFETCH(int, persona);
    QFETCH(int, badRow);
    LoadSession s{Persona(persona)};
    const auto good = LoadSession::Entries(8);
    QCOMPARE(s.Load(s.Write("good.Set", good, LoadSession::Cs(good))).result, uint8_t{kSetLoaded});
    // Taken after the good load, so it holds the image that has to survive the broken one.
    const QByteArray window = s.emulator->Window();

    // Starts at 0x60 instead of 0x10, so each row differs from the good file and a single row
    // taken over would be seen.
    auto broken = LoadSession::Entries(8, 0x60);
    broken[badRow].second = "0x6Q";
    // Marks a point in the emulator's command record; Since(mark) later returns the commands sent
    // after it.
    const uint64_t mark = s.Mark();
    try {
        (void)s.Load(s.Write("broken.Set", broken, "0x0000"));
        // QFAIL returns from the test at once, so the checks after the try block run only when the
        // exception was thrown.
        QFAIL("a DATA text that is no number was loaded");
    } catch (const ConversionError& error) {
        // The message has to name the text as it stands in the file, so that the user can find it
        // there. The CS of 0x0000 plays no part: the bad value ends the load with an exception and
        // not with the checksum result.
        QCOMPARE(QString::fromStdString(error.what()), QString("'0x6Q' is not a valid integer value"));
    }
    // The earlier file's image stays whole, is no longer burnable, and the chip was not written.
    for (int row = 1; row <= 8; ++row)
        QCOMPARE(s.Grid().Cell(kOtpColFile, row), good[row - 1].second);
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{0});
    QCOMPARE(s.emulator->Window(), window);
    // An unchanged window could also come from writing equal values, so the commands are checked
    // too. Byte 6 of the command block is compared as the register offset: writes outside 0x40 to
    // 0x6F are let through, as they do not touch the burn table.
    for (const CommandRecord& r : s.Since(mark)) {
        QVERIFY(r.family != CommandFamily::BufWrite);
        QVERIFY(r.family != CommandFamily::RegWrite8 || r.cdb[6] < 0x40 || r.cdb[6] >= 0x70);
    }
}

void SettingFileTest::burnableFollowsTheLastLoad() {
    LoadSession s;
    const auto entries = LoadSession::Entries(6);
    QCOMPARE(s.Load(s.Write("good.Set", entries, LoadSession::Cs(entries))).result, uint8_t{kSetLoaded});
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{1});
    const uint8_t register40 = s.Register(0x40);

    // A CS that does not match: the column shows the file, but it is no image to burn; the chip keeps
    // what it had.
    const auto other = LoadSession::Entries(6, 0x70);
    // The rows 0x70 to 0x75 add up to 0x02AF, so a CS of 0x0001 cannot match.
    const SettingFileLoad bad = s.Load(s.Write("bad.Set", other, "0x0001"));
    QCOMPARE(bad.result, uint8_t{kSetChecksumFail});
    // The checksum handed back is the one computed from the rows, not the one written in the file.
    QCOMPARE(bad.checksum, LoadSession::Cs(other));
    QCOMPARE(s.Grid().Cell(kOtpColFile, 1), QString("0x70"));
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{0});
    QCOMPARE(s.Register(0x40), register40);
    // After a wrong checksum the speed curve is withheld while the PWM and motion values are still
    // given. A caller has to test each optional by itself.
    QVERIFY(!bad.speed);
    QVERIFY(bad.pwmMotion);
    QCOMPARE(bad.pwmMotion->waveformRatio, QString("90"));

    // Brings the flag back to 1, so that the 0 after the broken file is known to come from that
    // load and not from the one before.
    QCOMPARE(s.Load(s.Write("good2.Set", entries, LoadSession::Cs(entries))).result, uint8_t{kSetLoaded});
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{1});
    // A load cut short by a value that is no number leaves it 0 as well.
    auto broken = entries;
    broken[3].second = "0x1G";
    QVERIFY_THROWS_EXCEPTION(ConversionError, s.Load(s.Write("broken.Set", broken, "0x0000")));
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{0});

    // A register write that fails: result 2, the column not burnable either.
    QCOMPARE(s.Load(s.Write("good3.Set", entries, LoadSession::Cs(entries))).result, uint8_t{kSetLoaded});
    // No count is given, so each write to 0x42 fails and a retry would not help. This session uses
    // the full adapter, which writes register by register; 0x42 is the third of the six rows, so
    // two writes come before it.
    FaultMatch match;
    match.family = CommandFamily::RegWrite8;
    match.registerOffset = 0x42;
    s.emulator->Faults().FailWhere(match);
    QCOMPARE(s.Load(s.Write("good4.Set", entries, LoadSession::Cs(entries))).result,
             uint8_t{kSetWriteRegisterFail});
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{0});
}

void SettingFileTest::productionModeWritesNothingToTheChip() {
    LoadSession s;
    // Set after the session has identified the chip; the load picks it up because Load() takes its
    // settings at the call.
    Config().ProductionMode = 1;
    // Undoes what the constructor filled in. In production mode a file is loaded without the IC
    // information having been read.
    s.icInfo.SetCell(1, 2, QString());
    const auto entries = LoadSession::Entries(5, 0x90);
    const QByteArray window = s.emulator->Window();
    const SettingFileLoad load = s.Load(s.Write("prod.Set", entries, LoadSession::Cs(entries)));
    QCOMPARE(load.result, uint8_t{kSetLoaded});
    QCOMPARE(s.emulator->Window(), window);
    // No page values come back either, though the file has both sections: in this mode a load
    // fills the File column and sets the flag, and nothing else.
    QVERIFY(!load.speed && !load.pwmMotion);
    QCOMPARE(s.Grid().Cell(kOtpColFile, 5), QString("0x94"));
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{1});
}

void SettingFileTest::loadFollowsTheSettingsAndStateGiven_data() {
    QTest::addColumn<int>("persona");
    // The value for the settings passed in; the test gives the program's own mode the opposite
    // value.
    QTest::addColumn<bool>("productionMode");
    QTest::newRow("full") << int(Persona::Full) << false;
    QTest::newRow("lite") << int(Persona::Lite) << false;
    QTest::newRow("full, production") << int(Persona::Full) << true;
    QTest::newRow("lite, production") << int(Persona::Lite) << true;
}

// The production mode and the burnable flag are the ones passed in, whatever the program's say: on the
// Lite adapter the image goes in one IC Buffer read-merge-write, on the full one register by register,
// in production mode not at all.
void SettingFileTest::loadFollowsTheSettingsAndStateGiven() {
    QFETCH(int, persona);
    QFETCH(bool, productionMode);
    LoadSession s{Persona(persona)};
    const auto entries = LoadSession::Entries(5, 0xA0);
    const QString path = s.Write("given.Set", entries, LoadSession::Cs(entries));
    // A snapshot taken before the program's mode is changed below; from here on only this copy
    // should count.
    SettingFileLoadSettings settings = SettingFileLoadSettingsOf(Config(), Chip());
    settings.productionMode = productionMode;
    // Set to the opposite of the mode passed in. A load that looked at Config() instead of its
    // argument would then write where it should not, or the other way round.
    Config().ProductionMode = productionMode ? 0 : 1;
    // 5 here and 9 below are values that the loads in these tests do not set. They show which of
    // the two flags was written: the local one becomes 1, the program's stays 5.
    Parameters().SettingFileBurnable = 5;
    uint8_t burnable = 9;
    const QByteArray window = s.emulator->Window();
    // Taken after the file is written and the session set up, so that the identification's
    // commands are not counted.
    const uint64_t mark = s.Mark();
    const SettingFileLoad load =
        LoadSettingFile(path, s.Grid(), s.icInfo, settings,
                        {ChipProbeSettingsOf(Config(), Device(), Chip()), Device(), burnable});
    QCOMPARE(load.result, uint8_t{kSetLoaded});
    QCOMPARE(burnable, uint8_t{1});
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{5});
    QCOMPARE(s.Grid().Cell(kOtpColFile, 5), QString("0xA4"));
    QCOMPARE(load.speed.has_value(), !productionMode);
    const auto records = s.Since(mark);
    const bool lite = persona == int(Persona::Lite);
    // On the Lite adapter the five rows share a single buffer write; on the full one there must be
    // none.
    QCOMPARE(CountOf(records, CommandFamily::BufWrite), !productionMode && lite ? 1 : 0);
    const QList<int> written = OffsetsOf(records, CommandFamily::RegWrite8);
    // Counts only writes to 0x40 to 0x44, the five rows of the file. Other register writes that a
    // load makes are left out, so the count does not depend on them.
    const auto imageWrites = std::count_if(written.begin(), written.end(),
                                           [](int offset) { return offset >= 0x40 && offset < 0x45; });
    QCOMPARE(int(imageWrites), !productionMode && !lite ? 5 : 0);
    if (productionMode) {
        QCOMPARE(s.emulator->Window(), window);
    } else {
        for (int i = 0; i < 5; ++i)
            QCOMPARE(s.Register(0x40 + i), uint8_t(0xA0 + i));
    }
}

void SettingFileTest::headerOfTheIdentity_data() {
    QTest::addColumn<bool>("apBufferMode");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("chipVersion");
    QTest::addColumn<QString>("icCode");
    QTest::addColumn<QStringList>("header"); // empty when there is none
    // Six fields separated by commas. The header takes the first, second and fourth whole but only
    // the first character of the third: 2B gives chip version 2.
    const QString sig = "Fan1,4D21,2B,6,R.xml,D.xml";
    QTest::newRow("chip") << false << sig << "DRV-A"
                          << "1"
                          << "6" << QStringList{"DRV-A", "4D21", "1", "6"};
    // An empty alias is no reason to refuse: the header is made with an empty PartNum.
    QTest::newRow("chip without alias") << false << sig << ""
                                        << "1"
                                        << "6" << QStringList{"", "4D21", "1", "6"};
    // A chip version of 0 counts as not read, so there is no header. The IC code has its own rows:
    // empty or no number gives none either.
    QTest::newRow("chip version 0") << false << sig << "DRV-A"
                                    << "0"
                                    << "6" << QStringList{};
    QTest::newRow("no IC code") << false << sig << "DRV-A"
                                << "1"
                                << "" << QStringList{};
    QTest::newRow("IC code no number") << false << sig << "DRV-A"
                                       << "1"
                                       << "G" << QStringList{};
    // The chip's version and code texts are empty here and the alias differs from the signature,
    // so the expected fields can come only from the signature.
    QTest::newRow("AP Buffer Mode") << true << sig << "DRV-A"
                                    << ""
                                    << "" << QStringList{"Fan1", "4D21", "2", "6"};
    // The chip's texts are whole in this row and the next. A signature that is too short or lacks
    // its version gives no header, and there is no falling back to the chip.
    QTest::newRow("AP, short signature") << true << "Fan1,4D21,2"
                                         << "DRV-A"
                                         << "1"
                                         << "6" << QStringList{};
    QTest::newRow("AP, no version") << true << "Fan1,4D21,,6,R.xml,D.xml"
                                    << "DRV-A"
                                    << "1"
                                    << "6" << QStringList{};
}

// The header comes from the identity given alone: the signature in AP Buffer Mode, the chip's texts
// otherwise; none when the identity is not whole.
void SettingFileTest::headerOfTheIdentity() {
    QFETCH(bool, apBufferMode);
    QFETCH(QString, signature);
    QFETCH(QString, alias);
    QFETCH(QString, chipVersion);
    QFETCH(QString, icCode);
    QFETCH(QStringList, header);
    // Filled by hand, without a session or an emulator: the function under test needs nothing but
    // this struct.
    SettingFileIdentity identity;
    identity.apBufferMode = apBufferMode;
    identity.modelSignature = signature;
    identity.alias = alias;
    identity.icPartNumber = 0x4D21;
    identity.icChipVersionText = chipVersion;
    identity.icCodeText = icCode;
    const std::optional<SettingFileHeader> made = SettingFileHeaderOf(identity);
    // Rows without a header expect an empty list, so its emptiness says whether a header is due.
    // The fields are compared only when one was made.
    QCOMPARE(made.has_value(), !header.isEmpty());
    if (made)
        QCOMPARE((QStringList{made->partNum, made->icNum, made->chipVersion, made->icCode}), header);
}

void SettingFileTest::identityChecks_data() {
    QTest::addColumn<QString>("icNum");
    QTest::addColumn<QString>("release");
    QTest::addColumn<QString>("partNum");
    QTest::addColumn<QString>("icCode");
    QTest::addColumn<QString>("chipVersion");
    QTest::addColumn<int>("result");
    // The baseline for an emulated chip with part 4D21, IC code 6 and version 2. The new-format
    // rows below change one field each, so each mismatch has a single cause.
    QTest::newRow("fits") << "4D21"
                          << "0.2"
                          << "X"
                          << "6"
                          << "2" << int(kSetLoaded);
    QTest::newRow("other part") << "4D22"
                                << "0.2"
                                << "X"
                                << "6"
                                << "2" << int(kSetChipMismatch);
    // The part number is compared as text with its case: 4d21 is the same number as 4D21 but is
    // refused.
    QTest::newRow("lower-case part") << "4d21"
                                     << "0.2"
                                     << "X"
                                     << "6"
                                     << "2" << int(kSetChipMismatch);
    QTest::newRow("other IC code") << "4D21"
                                   << "0.2"
                                   << "X"
                                   << "7"
                                   << "2" << int(kSetChipMismatch);
    QTest::newRow("other chip version") << "4D21"
                                        << "0.2"
                                        << "X"
                                        << "6"
                                        << "9" << int(kSetChipMismatch);
    // The release decides how a missing ICNum is taken: at 0.2 it is a mismatch, while at 0.1 the
    // part is looked up by the PartNum instead.
    QTest::newRow("no ICNum, new format") << ""
                                          << "0.2"
                                          << "X"
                                          << "6"
                                          << "2" << int(kSetChipMismatch);
    QTest::newRow("old format, listed name") << ""
                                             << "0.1"
                                             << "KM4D21"
                                             << "6"
                                             << "2" << int(kSetLoaded);
    // KM4D20 is not the name of this chip's number 4D21, yet it is accepted. Compare KM4D22 below,
    // which has no such substitute and is reported as not supported rather than as a mismatch.
    QTest::newRow("old format, substituted") << ""
                                             << "0.1"
                                             << "KM4D20"
                                             << "6"
                                             << "2" << int(kSetLoaded);
    // Code 9 and version 9 are both wrong for this chip, and the file still loads: in the old
    // format only the name decides.
    QTest::newRow("old format skips the IC code") << ""
                                                  << "0.1"
                                                  << "KM4D21"
                                                  << "9"
                                                  << "9" << int(kSetLoaded);
    QTest::newRow("old format, unlisted name") << ""
                                               << "0.1"
                                               << "KM4D22"
                                               << "6"
                                               << "2" << int(kSetNotSupported);
    QTest::newRow("old format, five characters") << ""
                                                 << "0.1"
                                                 << "KM4D2"
                                                 << "6"
                                                 << "2" << int(kSetNotSupported);
}

void SettingFileTest::identityChecks() {
    QFETCH(QString, icNum);
    QFETCH(QString, release);
    QFETCH(QString, partNum);
    QFETCH(QString, icCode);
    QFETCH(QString, chipVersion);
    QFETCH(int, result);
    LoadSession s;
    // The rows are written for this part number. If the emulated chip changed, this line would
    // fail first and say why.
    QCOMPARE(Chip().model.IcPartNumber, std::optional<uint16_t>(0x4D21));
    // Written out here because Header() always gives the chip's own values. The date and AP
    // version lines are left out, and the load does without them.
    QByteArray bytes =
        QString("PartNum         %1\r\nXMLVersion      1.0\r\nICNum           %2\r\nChipVersion     %3\r\n"
                "ICCode          %4\r\nReleaseVersion  %5\r\n")
            .arg(partNum, icNum, chipVersion, icCode, release)
            .toLatin1();
    const auto entries = LoadSession::Entries(3);
    bytes += "\r\n[ICOTP]\r\n";
    // The first arg() puts the index, padded to two digits, into both places of %1; the second
    // call then fills in the spec and the value.
    for (int n = 0; n < entries.size(); ++n)
        bytes += QString("ADDRESS%1=%2\r\nDATA%1=%3\r\n")
                     .arg(n, 2, 10, QChar('0'))
                     .arg(entries[n].first, entries[n].second)
                     .toLatin1();
    bytes += "CS=" + LoadSession::Cs(entries).toLatin1() + "\r\n" + LoadSession::Tail();
    const QByteArray window = s.emulator->Window();
    const SettingFileLoad load = s.Load(s.WriteBytes("id.Set", bytes));
    QCOMPARE(int(load.result), result);
    // After a refused identity neither the chip nor the PWM page gets anything. A wrong checksum
    // differs here: it still returns the PWM and motion values.
    if (result != kSetLoaded) {
        QCOMPARE(s.emulator->Window(), window);
        QVERIFY(!load.pwmMotion);
    }
}

void SettingFileTest::identityReadGoneWrong_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("reason");
    // The whole text is compared, so rewording the message in the loader means changing it here
    // too.
    const QString code =
        "Reading the chip's IC code failed: nothing was loaded. Check the chip in its socket and "
        "the adapter, then load the file again.";
    const QString part = "Reading the chip's part number failed: nothing was loaded. Check the chip in its "
                         "socket and the adapter, then load the file again.";
    // The same five faults for each adapter. The name of the adapter goes into the row's tag,
    // which keeps the tags distinct.
    for (const Persona persona : {Persona::Full, Persona::Lite}) {
        const QString name = persona == Persona::Lite ? "lite" : "full";
        QTest::newRow(qPrintable(name + ", IC code read failing once"))
            << int(persona) << "code fails once" << int(kSetLoaded) << QString();
        // A read that fails for good shares its result code with a failed register write; the
        // reason text is what tells the user which of the two reads it was.
        QTest::newRow(qPrintable(name + ", IC code read failing for good"))
            << int(persona) << "code fails" << int(kSetWriteRegisterFail) << code;
        QTest::newRow(qPrintable(name + ", part number read failing for good"))
            << int(persona) << "part fails" << int(kSetWriteRegisterFail) << part;
        QTest::newRow(qPrintable(name + ", IC code read flipped once"))
            << int(persona) << "code flipped once" << int(kSetLoaded) << QString();
        QTest::newRow(qPrintable(name + ", IC code reads flipped alike, one and the next"))
            << int(persona) << "code flipped twice" << int(kSetChipMismatch) << QString();
    }
}

// The chip's identity read going wrong while a file made for it is loaded: a read that kept failing is told
// as a failed read, not as another chip ("IC ID Is Mismatched. ... the chip's IC code is FF"), and a read
// that came back wrong once is read again; only two reads in a row that agree make the chip another one.
// Nothing reaches the chip unless the file was loaded.
void SettingFileTest::identityReadGoneWrong() {
    QFETCH(int, persona);
    QFETCH(QString, fault);
    QFETCH(int, result);
    QFETCH(QString, reason);
    LoadSession s{Persona(persona)};
    // Written before a fault is set, so the file carries the chip's true identity and what goes
    // wrong can only be the reading.
    const QString path = s.Write("id.Set", LoadSession::Entries(3), LoadSession::Cs(LoadSession::Entries(3)));
    const ElementRecord& field = Element("aICCode");
    // The low byte of the element's address is the OTP address at which the fault is placed.
    // Taking it from the definitions keeps the test in step with them.
    const uint8_t code = uint8_t(field.address & 0xFF);
    FaultPlan& faults = s.emulator->Faults();
    // A count of 1 lets the second try succeed; without a count the fault stays. The last branch
    // flips two reads starting with the first, so both agree on the same wrong value.
    if (fault == "code fails once")
        faults.FailWhere(OtpAt(code), 1);
    else if (fault == "code fails")
        faults.FailWhere(OtpAt(code));
    else if (fault == "part fails")
        faults.FailWhere(RegAt(CommandFamily::RegRead16, 0x0A));
    else if (fault == "code flipped once")
        faults.FlipNthOtpRead(code, uint8_t(1u << field.lsb), 1);
    else
        faults.FlipNthOtpRead(code, uint8_t(1u << field.lsb), 1, 2);
    const QByteArray window = s.emulator->Window();
    const SettingFileLoad load = s.Load(path);
    QCOMPARE(int(load.result), result);
    if (result == kSetWriteRegisterFail)
        QCOMPARE(load.reason, reason);
    // The flip hits the field's lowest bit: 6 with bit 0 turned over is 7, which is the code the
    // message has to report for the chip.
    if (result == kSetChipMismatch)
        QVERIFY2(load.reason.contains("it was made for IC code 6, the chip's IC code is 7."),
                 qPrintable(load.reason));
    if (result != kSetLoaded)
        QCOMPARE(s.emulator->Window(), window);
    else
        QCOMPARE(s.Register(0x40), uint8_t(0x10));
}

void SettingFileTest::malformedFiles_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("result"); // -1: the load ends with the conversion error, -2: the file is refused
    // The values add up to 0x11 + 0x22 = 0x33. A body below that carries these entries and
    // CS=0x0033 is wrong only in the way its tag says.
    const QByteArray entries = "ADDRESS00=TUNE40,8008_0040,1[7:0]h\r\nDATA00=0x11\r\n"
                               "ADDRESS01=TUNE41,8008_0041,1[7:0]h\r\nDATA01=0x22\r\n";
    // Without the section there is no CS text to convert either, so this ends like the missing CS
    // line: with the conversion error and not with a result code.
    QTest::newRow("no [ICOTP]") << QByteArray("\r\n[SPEEDCURVE]\r\nLD=1\r\n") << -1;
    QTest::newRow("no CS line") << "\r\n[ICOTP]\r\n" + entries << -1;
    QTest::newRow("CS no number") << "\r\n[ICOTP]\r\n" + entries + "CS=0x3Q\r\n" << -1;
    QTest::newRow("CS of another sum") << "\r\n[ICOTP]\r\n" + entries + "CS=0x0034\r\n"
                                       << int(kSetChecksumFail);
    // The first line of a key counts: 0x99 + 0x22 = 0xBB does not match 0x33. If the last one
    // counted, the sum would fit and the file would load.
    QTest::newRow("duplicate DATA00") << "\r\n[ICOTP]\r\nDATA00=0x99\r\n" + entries + "CS=0x0033\r\n"
                                      << int(kSetChecksumFail);
    // The first CS, 0x0001, is the one compared, although the second would be right.
    QTest::newRow("duplicate CS") << "\r\n[ICOTP]\r\n" + entries + "CS=0x0001\r\nCS=0x0033\r\n"
                                  << int(kSetChecksumFail);
    QTest::newRow("DATA no number") << QByteArray("\r\n[ICOTP]\r\nADDRESS00=TUNE40,8008_0040,1[7:0]h\r\n"
                                                  "DATA00=1};x\r\nCS=0x0000\r\n")
                                    << -1;
    QTest::newRow("ADDRESS no spec") << QByteArray("\r\n[ICOTP]\r\nADDRESS00=garbage\r\nDATA00=1\r\nCS=1\r\n")
                                     << -1;
    QByteArray many = "\r\n[ICOTP]\r\n";
    // Runs to 255 inclusive, which makes 256 entries, one more than the composer writes. The sum
    // of zeros fits CS=0x0000, so the number of entries is the only cause for refusal.
    for (int n = 0; n <= 255; ++n)
        many +=
            QString::asprintf("ADDRESS%02d=DEFAULT,8008_0040,1[7:0]h\r\nDATA%02d=0x00\r\n", n, n).toLatin1();
    QTest::newRow("256 entries") << many + "CS=0x0000\r\n" << int(kSetNotSupported);
    QByteArray nul = entries;
    // The length 13 is given because the literal contains NUL bytes and would otherwise end at the
    // first one. It is split in two since \0 followed directly by 11 would be read as the octal
    // escape \011.
    nul.replace("DATA00=0x11", QByteArray("DATA00=0x\0\0"
                                          "11",
                                          13));
    QTest::newRow("NUL bytes in a value") << "\r\n[ICOTP]\r\n" + nul + "CS=0x0033\r\n" << -1;
    // The body itself is good; the test puts the NUL bytes into the header when it finds ICNum in
    // the row's tag. Renaming this row would turn it into a plain load.
    QTest::newRow("NUL bytes in ICNum") << QByteArray("\r\n[ICOTP]\r\n") + entries + "CS=0x0033\r\n"
                                        << int(kSetChipMismatch);
    // The entries and the CS are right, so the size alone has to get the file refused.
    QTest::newRow("10 MB") << "\r\n[ICOTP]\r\n" + entries + "CS=0x0033\r\n" +
                                  QByteArray(10 * 1024 * 1024, 'A')
                           << -2;
}

void SettingFileTest::malformedFiles() {
    QFETCH(QByteArray, body);
    QFETCH(int, result);
    LoadSession s;
    s.Grid().SetCell(kOtpColFile, 30, "0x77"); // a row of an earlier image
    const QByteArray window = s.emulator->Window();
    QByteArray header = LoadSession::Header();
    // Six bytes: 4D, two NULs and 21. Cut at the NUL or with the NULs dropped, the number would be
    // another text than the one compared, and the expected result is a mismatch.
    if (QByteArray(QTest::currentDataTag()).contains("ICNum"))
        header.replace("4D21", QByteArray("4D\0\0"
                                          "21",
                                          6));
    const QString path = s.WriteBytes("bad.Set", header + body + LoadSession::Tail());
    // A refused file is turned away before the grid is touched, so the cell from the earlier image
    // is still there.
    if (result == -2) {
        QVERIFY_THROWS_EXCEPTION(OutsideFileError, (void)s.Load(path));
        QCOMPARE(s.Grid().Cell(kOtpColFile, 30), QString("0x77"));
    } else if (result < 0) {
        // Caught by hand rather than by the macro, because the message is checked as well: it must
        // not be empty.
        try {
            (void)s.Load(path);
            QFAIL("the load went on past a value that is no number");
        } catch (const ConversionError& error) {
            QVERIFY(!QString::fromStdString(error.what()).isEmpty());
        }
    } else {
        // The remaining rows end with a result code. Each must have a text to show, and none may
        // return a speed curve.
        const SettingFileLoad load = s.Load(path);
        QCOMPARE(int(load.result), result);
        QVERIFY(!SettingLoadResultText(load.result).isEmpty());
        QVERIFY(!load.speed);
    }
    // Holds for each outcome above: whichever way a malformed file ends, no register of the chip
    // has changed.
    QCOMPARE(s.emulator->Window(), window);
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{0});
}

void SettingFileTest::pageSectionsComeBack() {
    LoadSession s;
    const auto entries = LoadSession::Entries(2);
    QByteArray bytes = LoadSession::Header() + "\r\n[ICOTP]\r\n";
    // 0x10 + 0x11 = 0x21, so the checksum fits and the load goes on to the pages.
    bytes += "ADDRESS00=" + DemoSpec(0x40).toLatin1() +
             "\r\nDATA00=0x10\r\nADDRESS01=" + DemoSpec(0x41).toLatin1() + "\r\nDATA01=0x11\r\nCS=0x0021\r\n";
    // The blank before the 1 in MOTOR_SPEED_MODE is on purpose: it has to be read as 1.
    // ZERO_DUTY_MOD is missing so that an absent line can be told from a given one.
    bytes += "\r\n[SPEEDCURVE]\r\nMOTOR_SPEED_MODE= 1\r\nMOTOR_POLE_NUMBER=3\r\nSET_SPEED1_RPM=500\r\n"
             "SET_SPEED1_DUTY=20\r\nSET_SPEED2_RPM=900\r\nSET_SPEED2_DUTY=30\r\nSET_SPEED3_RPM=1200\r\n"
             "SET_SPEED3_DUTY=40\r\nSET_SPEED4_RPM=0\r\nSET_SPEED4_DUTY=50\r\nSET_SPEED5_RPM=3000\r\n"
             "SET_SPEED5_DUTY=90\r\nLD=25\r\nLD_OFF=15\r\nHD=95\r\nLD_MOD=1\r\nHD_MOD=2\r\nLDOFF_MOD=1\r\n"
             "FULL_DUTY_MOD=3\r\nZERO_DUTY_OUTPUT_VALUE=2.50\r\n";
    bytes += "\r\n[PWMWAVE]\r\nWAVEFORM_RATIO=87.5\r\n\r\n[MOTION]\r\nSET_MAX_SPEED=3000\r\nSET_MAX_LEAD_"
             "ANGLE=30\r\n"
             "SET_MIN_SPEED=\r\nSET_MIN_LEAD_ANGLE=0\r\nSIGNED_EQMONITOR_VALUE=1";
    const SettingFileLoad load = s.Load(s.WriteBytes("pages.Set", bytes));
    QCOMPARE(load.result, uint8_t{kSetLoaded});
    QVERIFY(load.speed && load.pwmMotion);
    QCOMPARE(load.speed->motorSpeedMode, 1);
    QCOMPARE(load.speed->motorPoleNumber, 3);
    // The further points start at point 3: index 0 is point 3, index 1 point 4, index 2 point 5.
    QCOMPARE(load.speed->morePoints[0]->rpm, QString("1200"));
    QCOMPARE(load.speed->morePoints[0]->duty, QString("40"));
    // Point 4 at 0 rpm is not taken, and point 5 only follows point 4.
    QVERIFY(!load.speed->morePoints[1]);
    QVERIFY(!load.speed->morePoints[2]);
    QCOMPARE(load.speed->ld, std::optional<QString>("25"));
    QCOMPARE(load.speed->hd, std::optional<QString>("95"));
    QCOMPARE(load.speed->mods[0], std::optional<int>(1));
    QCOMPARE(load.speed->mods[1], std::optional<int>(2));
    // Index 3 belongs to the missing ZERO_DUTY_MOD and stays empty, while index 4, FULL_DUTY_MOD,
    // still gets its own value.
    QCOMPARE(load.speed->mods[3], std::optional<int>());
    QCOMPARE(load.speed->mods[4], std::optional<int>(3));
    QCOMPARE(load.speed->zeroDutyOutputValue, std::optional<QString>("2.50"));
    QCOMPARE(load.pwmMotion->waveformRatio, QString("87.5"));
    // The empty SET_MIN_SPEED comes back as an empty text. It is the composer that turns an empty
    // value into 0, not the reader.
    QCOMPARE(load.pwmMotion->motion, (std::array<QString, 4>{"3000", "30", "", "0"}));
    QVERIFY(load.pwmMotion->eqSigned);

    // A page value that is no number ends the load before the first register write.
    const uint8_t register40 = s.Register(0x40);
    // The new DATA00 would make register 0x40 change from 0x10 to 0x14 if it were written. CS is
    // raised by the same 4 to 0x25, so the checksum fits and only HD_MOD=x can stop the load.
    bytes.replace("DATA00=0x10", "DATA00=0x14")
        .replace("CS=0x0021", "CS=0x0025")
        .replace("HD_MOD=2", "HD_MOD=x");
    QVERIFY_THROWS_EXCEPTION(ConversionError, s.Load(s.WriteBytes("pages2.Set", bytes)));
    QCOMPARE(s.Register(0x40), register40);
}

void SettingFileTest::saveWithoutIdentityWritesNothing() {
    LoadSession s;
    const QString path = s.Path("none.Set");
    // Each row needs a number before the first save, or the composer would throw.
    for (int i = 0; i < kRows; ++i)
        s.Grid().SetCell(kOtpColBuffer, i + 1, "0x00");
    QVERIFY(IsGood(s.Save(path, ExamplePages()).result));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes of a good save, to be compared after the refused one under the same path.
    const QByteArray old = file.readAll();
    file.close();
    // An IC code of 0 is not a whole identity, so no header can be made and the save has to give
    // up before it opens the old file for writing.
    Chip().model.IcCodeText = "0";
    QVERIFY(!IsGood(s.Save(path, ExamplePages()).result));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);

    // In AP Buffer Mode the header comes from the model signature.
    Device().ApBufferMode = 1;
    // The chip's IC code text is still 0 from above, so a header can come only from the signature.
    // Its third field is 123, of which the first character, 1, is taken.
    Config().ModelSignature = "DRV-A,5A5A,123,3,A_REG.xml,A_DEF.xml";
    const std::optional<SettingFileHeader> header = SettingFileHeaderOf(ProgramIdentity());
    QVERIFY(header);
    QCOMPARE(header->partNum, QString("DRV-A"));
    QCOMPARE(header->icNum, QString("5A5A"));
    QCOMPARE(header->chipVersion, QString("1"));
    QCOMPARE(header->icCode, QString("3"));
}

void SettingFileTest::cutOffSaveKeepsTheOldFile() {
    LoadSession s;
    for (int i = 0; i < kRows; ++i)
        s.Grid().SetCell(kOtpColBuffer, i + 1, "0x01");
    const QString path = s.Path("kept.Set");
    QVERIFY(IsGood(s.Save(path, ExamplePages()).result));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray old = file.readAll();
    file.close();
    // Another value than the first save's, so that a file replaced in part or in whole would
    // differ from the old bytes.
    for (int i = 0; i < kRows; ++i)
        s.Grid().SetCell(kOtpColBuffer, i + 1, "0x02");
    // Makes the write stop after 100 bytes, well short of a file with 48 rows.
    Base().WholeFileWriteLimit = 100;
    const SettingFileSave save = s.Save(path, ExamplePages());
    // The limit is program state shared with the other tests. It is put back before the first
    // check, because a failing check leaves the function and would otherwise keep the limit in
    // place.
    Base().WholeFileWriteLimit = -1;
    QVERIFY(!IsGood(save.result));
    // The first save had set the flag to 1; a save that fails has to take it back, since the File
    // column no longer stands for a file on disk.
    QCOMPARE(Parameters().SettingFileBurnable, uint8_t{0});
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    // The pattern and the Hidden filter would also find a part-written file left beside the target
    // under a name that starts with kept.
    const QStringList left = QDir(s.home->Path()).entryList({"kept*"}, QDir::Files | QDir::Hidden);
    QCOMPARE(left, QStringList{"kept.Set"});
}

void SettingFileTest::lowDutyPair_data() {
    QTest::addColumn<QString>("ld");
    QTest::addColumn<QString>("ldOff");
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("offMode");
    QTest::addColumn<bool>("valid");
    // For method 0 this pair and the next mark the edge: 18 - 15 = 3 is enough, 17 - 15 = 2 is
    // not.
    QTest::newRow("method 0, three apart") << "18"
                                           << "15" << 0 << 0 << 0 << true;
    QTest::newRow("method 0, two apart") << "17"
                                         << "15" << 0 << 0 << 0 << false;
    // With both modes at 1 the distance no longer counts, and even an LD below LD_OFF is accepted.
    // One mode alone does not lift the rule, as the next row shows.
    QTest::newRow("method 0, both modes 1") << "10"
                                            << "15" << 0 << 1 << 1 << true;
    QTest::newRow("method 0, one mode 1") << "10"
                                          << "15" << 0 << 1 << 0 << false;
    // Method 1 asks for no distance: equal values pass, and only an LD below LD_OFF is refused.
    QTest::newRow("method 1, equal") << "15"
                                     << "15" << 1 << 0 << 0 << true;
    QTest::newRow("method 1, below") << "14"
                                     << "15" << 1 << 0 << 0 << false;
}

void SettingFileTest::lowDutyPair() {
    QFETCH(QString, ld);
    QFETCH(QString, ldOff);
    QFETCH(int, method);
    QFETCH(int, mode);
    QFETCH(int, offMode);
    QFETCH(bool, valid);
    QCOMPARE(LowDutyPairValid(ld, ldOff, method, mode, offMode), valid);
}

void SettingFileTest::resultTexts_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    // The codes are written as plain numbers and not as the kSet constants, so renumbering a
    // constant together with its text does not go unnoticed. A good load, 0, has no text.
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("1") << 1 << "Checksum Is Not Correct! Setting File Is Not Reliable.";
    QTest::newRow("2") << 2 << "Access Register Abnormal!";
    QTest::newRow("3") << 3 << "Press [Read IC Info] For More Data, Please.";
    QTest::newRow("4") << 4 << "IC ID Is Mismatched.";
    QTest::newRow("5") << 5 << "Setting File Not Supported.";
    QTest::newRow("7") << 7 << "Setting File Speed Curve Not Correct!";
}

void SettingFileTest::resultTexts() {
    QFETCH(int, result);
    QFETCH(QString, text);
    QCOMPARE(SettingLoadResultText(static_cast<uint8_t>(result)), text);
}

// Runs the tests under a QCoreApplication, without a display. The moc include after it is needed
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(SettingFileTest)
#include "tst_setting_file.moc"
