/*
 * Writes small setting files byte by byte into a temporary directory, reads them with
 * ReadSettingFile and checks what comes back: an image of header, entries, checksum and page
 * sections, or an error and no image. Entries() builds the [ICOTP] section behind the fixed
 * kHeader, so the line numbers of expected errors can be worked out. A text that is no number does
 * not stop the read; FirstSettingFileError finds it afterwards, and SettingFileCopy throws on it.
 * That copy lays the file's entries on the table made by BurnTable, matching them by address.
 */
#include "base/outside_file.h"
#include "base/text_utils.h"
#include "definitions/string_grid_model.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameter_image.h"
#include "parameters/setting_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The setting-file reader on its own: what it takes from a file's bytes, and the errors it names with
// the file and the line. Nothing else is touched, so no chip, window or state is set up.
class SettingFileReaderTest : public QObject {
    Q_OBJECT
private slots:
    void readsHeaderEntriesAndChecksum();
    void errors_data();
    void errors();
    void refusedFiles_data();
    void refusedFiles();
    void pageSections();
    void fileCopyOnTheBurnTable_data();
    void fileCopyOnTheBurnTable();
    void fileCopyRefusesADataTextThatIsNoNumber();

private:
    // Overwrites the same read.Set on each call, so a path returned earlier then leads to the new
    // bytes: read the image before writing again. A short write counts as a failure. qFail only
    // records the failure, so the path is still returned and the test goes on to its next check.
    QString Write(const QByteArray& bytes) {
        const QString path = dir_.filePath("read.Set");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            QTest::qFail("the test file could not be written", __FILE__, __LINE__);
        return path;
    }
    // Qt Test calls the slots on one object, so the directory and the files in it are shared by
    // the tests and removed with that object.
    QTemporaryDir dir_;
};

namespace {
// Adding or dropping a header line shifts the line numbers the tests expect, such as 12, 13 and
// 520.
const QByteArray kHeader = "PartNum         KM4D21\r\n"
                           "XMLVersion      1.0\r\n"
                           "ICNum           4D21\r\n"
                           "ChipVersion     2\r\n"
                           "ICCode          6\r\n"
                           "ReleaseVersion  0.2\r\n"
                           "ReleaseDate     20260101\r\n"
                           "\r\n"; // lines 1..8

// [ICOTP] from line 9: ADDRESSnn on line 10 + 2n, DATAnn on line 11 + 2n.
QByteArray Entries(const QList<QByteArray>& data, const QByteArray& cs) {
    QByteArray bytes = "[ICOTP]\r\n";
    for (int n = 0; n < data.size(); ++n) {
        // The widths are minimums: n = 1 gives ADDRESS01=TUNE41,8008_0041, and n = 255 gives
        // ADDRESS255=TUNE13F,8008_013F.
        bytes +=
            QString::asprintf("ADDRESS%02d=TUNE%02X,8008_%04X,1[7:0]h\r\n", n, 0x40 + n, 0x40 + n).toLatin1();
        bytes += QString::asprintf("DATA%02d=", n).toLatin1() + data[n] + "\r\n";
    }
    return bytes + "CS=" + cs + "\r\n";
}
} // namespace

// Lets the enum travel through a test data column; it has to stand at global scope and before the
// first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(SettingFileErrorKind)

void SettingFileReaderTest::readsHeaderEntriesAndChecksum() {
    // The CS agrees with the data, 0x3F + 0x80 = 0xBF with nothing added for the empty entry. The
    // [MOTION] section behind it must not add to the entries.
    const QString path =
        Write(kHeader + Entries({"0x3F", "0x80", ""}, "0x00BF") + "\r\n[MOTION]\r\nSET_MAX_SPEED=1\r\n");
    const SettingFileRead read = ReadSettingFile(path);
    QVERIFY(!read.error);
    QVERIFY(read.image);
    const SettingFileImage& image = *read.image;
    QCOMPARE(image.path, path);
    QCOMPARE(image.header.partNum, QString("KM4D21"));
    QCOMPARE(image.header.icNum, QString("4D21"));
    QCOMPARE(image.header.chipVersion, QString("2"));
    QCOMPARE(image.header.icCode, QString("6"));
    QCOMPARE(image.header.releaseVersion, QString("0.2"));
    QCOMPARE(image.header.releaseDate, QString("20260101"));
    QCOMPARE(image.entries.size(), size_t{3});
    QCOMPARE(image.entries[1].address, QString("TUNE41,8008_0041,1[7:0]h"));
    QCOMPARE(image.entries[1].addressLine, 12);
    QCOMPARE(image.entries[1].data.text, QString("0x80"));
    QCOMPARE(image.entries[1].data.line, 13);
    QCOMPARE(image.entries[1].data.value, std::optional<int32_t>(0x80));
    // An entry without a value is kept: the load leaves its row empty.
    QVERIFY(image.entries[2].data.text.isEmpty());
    QCOMPARE(image.checksum.value, std::optional<int32_t>(0xBF));
    QCOMPARE(image.checksum.line, 16);
    // Lines count from 1, which leaves 0 free to mean that there is no such line.
    QCOMPARE(image.extraEntryLine, 0);
    QVERIFY(!FirstSettingFileError(image));
}

void SettingFileReaderTest::errors_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<SettingFileErrorKind>("kind");
    // 0 for an error that belongs to no line; errors() then expects the message without one.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("what");
    // The replace takes the empty "CS=" line out altogether, so the missing checksum is told as an
    // empty text and no line can be named.
    QTest::newRow("no CS line") << Entries({"0x11"}, "").replace("CS=\r\n", "")
                                << SettingFileErrorKind::NotANumber << 0 << "'' is not a valid integer value";
    QTest::newRow("CS no number") << Entries({"0x11"}, "0x1Q") << SettingFileErrorKind::NotANumber << 12
                                  << "'0x1Q' is not a valid integer value";
    QTest::newRow("DATA no number") << Entries({"0x11", "0x2G", "zz"}, "0x0011")
                                    << SettingFileErrorKind::NotANumber << 13
                                    << "'0x2G' is not a valid integer value";
    // n runs from 0 to 255, which makes 256 entries, one over the limit.
    QList<QByteArray> many;
    for (int n = 0; n <= 255; ++n)
        many << "0x00";
    QTest::newRow("256 entries") << Entries(many, "0x1Q") << SettingFileErrorKind::TooManyEntries
                                 << 9 + 1 + 2 * 255 << "more than 255 ADDRESS entries.";
}

void SettingFileReaderTest::errors() {
    QFETCH(QByteArray, body);
    QFETCH(SettingFileErrorKind, kind);
    QFETCH(int, line);
    QFETCH(QString, what);
    const QString path = Write(kHeader + body);
    const SettingFileRead read = ReadSettingFile(path);
    // A bad number is no read error: the image still comes back, and the error is asked from it in
    // a second step.
    QVERIFY(!read.error);
    QVERIFY(read.image);
    const std::optional<SettingFileError> error = FirstSettingFileError(*read.image);
    QVERIFY(error);
    QCOMPARE(error->kind, kind);
    QCOMPARE(error->path, path);
    QCOMPARE(error->line, line);
    // The message carries the name as OutsideFileName gives it, while error->path holds the path
    // that was read.
    const QString file = OutsideFileName(path);
    QCOMPARE(error->message, line > 0 ? QString("File \"%1\", line %2: %3").arg(file).arg(line).arg(what)
                                      : QString("File \"%1\": %2").arg(file, what));
}

void SettingFileReaderTest::refusedFiles_data() {
    QTest::addColumn<QString>("name");
    // Held as an int, since only SettingFileErrorKind is declared as a metatype above.
    QTest::addColumn<int>("refusal");
    QTest::newRow("missing") << "missing.Set" << int(OutsideFileRefusal::CannotOpen);
    QTest::newRow("folder") << "folder.Set" << int(OutsideFileRefusal::NotRegular);
    QTest::newRow("larger than a setting file") << "large.Set" << int(OutsideFileRefusal::TooLarge);
}

void SettingFileReaderTest::refusedFiles() {
    QFETCH(QString, name);
    QFETCH(int, refusal);
    // The folder and the large file are made again for each row, whichever name the row uses;
    // mkpath also succeeds when the folder is there. missing.Set is never created.
    QVERIFY(QDir(dir_.path()).mkpath("folder.Set"));
    QFile large(dir_.filePath("large.Set"));
    // One byte over the limit is the smallest size to be refused; resize sets it without writing
    // any contents.
    QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(kMaxSettingFileBytes + 1));
    large.close();
    const QString path = dir_.filePath(name);
    const SettingFileRead read = ReadSettingFile(path);
    QVERIFY(!read.image);
    QVERIFY(read.error);
    QCOMPARE(read.error->kind, SettingFileErrorKind::Refused);
    QCOMPARE(int(read.error->refusal), refusal);
    QCOMPARE(read.error->path, path);
    QVERIFY(read.error->message.contains(name));
}

void SettingFileReaderTest::pageSections() {
    // Two irregular spots are meant to be read like the rest: the space before the 1 of
    // MOTOR_SPEED_MODE, and the last line, which has no line end.
    const QByteArray pages =
        "\r\n[SPEEDCURVE]\r\nMOTOR_SPEED_MODE= 1\r\nMOTOR_POLE_NUMBER=3\r\nSET_SPEED1_RPM=500\r\n"
        "SET_SPEED1_DUTY=20\r\nSET_SPEED2_RPM=900\r\nSET_SPEED2_DUTY=30\r\nSET_SPEED3_RPM=0\r\n"
        "SET_SPEED4_RPM=1500\r\nLD=25\r\nHD_MOD=2\r\n"
        "\r\n[PWMWAVE]\r\nWAVEFORM_RATIO=87.5\r\n\r\n[MOTION]\r\nSET_MAX_SPEED=3000\r\n"
        "SIGNED_EQMONITOR_VALUE=1";
    const SettingFileRead read = ReadSettingFile(Write(kHeader + Entries({"0x11"}, "0x0011") + pages));
    QVERIFY(read.image);
    const LoadedSpeedCurve speed = ReadSpeedCurve(*read.image);
    QCOMPARE(speed.motorSpeedMode, 1);
    QCOMPARE(speed.motorPoleNumber, 3);
    QCOMPARE(speed.firstPoints[1].rpm, QString("900"));
    // Point 3 at 0 rpm is not taken, and point 4 only follows point 3.
    QVERIFY(!speed.morePoints[0] && !speed.morePoints[1]);
    QCOMPARE(speed.ld, std::optional<QString>("25"));
    QVERIFY(!speed.ldOff);
    QCOMPARE(speed.mods[1], std::optional<int>(2));
    const LoadedMotion motion = ReadMotion(*read.image);
    QCOMPARE(motion.waveformRatio, QString("87.5"));
    // Only SET_MAX_SPEED is in the section, so the other three texts stay empty. The inner
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(motion.motion, (std::array<QString, 4>{"3000", "", "", ""}));
    QVERIFY(motion.eqSigned);
}

namespace {
// The burn table 8008_0040.. of n rows, as the file copy is laid on it.
ParameterImage BurnTable(int rows) {
    // Row 0 is left for the heading and one spare row stays blank at the end; neither becomes a
    // row of the image, so BurnTable(4) gives exactly four.
    StringGridModel grid(kOtpGridColumns, rows + 2);
    for (int r = 0; r < rows; ++r)
        grid.SetCell(kOtpColSpec, r + 1, QString::asprintf("TUNE%02X,8008_%04X,1[7:0]h", 0x40 + r, 0x40 + r));
    return ParameterImage::FromGridColumn(grid, kOtpColSpec);
}
} // namespace

void SettingFileReaderTest::fileCopyOnTheBurnTable_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("byte"); // -1: no value
    QTest::addColumn<QString>("shown");
    QTest::newRow("device text") << QByteArray("0x3F") << 0x3F << "0x3F";
    QTest::newRow("0x00 is a value") << QByteArray("0x00") << 0x00 << "0x00";
    QTest::newRow("decimal kept as stored") << QByteArray("10") << 10 << "10";
    // The byte is 0x1FF & 0xFF = 0xFF, but the text shown stays the one in the file.
    QTest::newRow("0x1FF keeps its low byte") << QByteArray("0x1FF") << 0xFF << "0x1FF";
    // Entries() still writes "DATA01=" here, with nothing behind it.
    QTest::newRow("no DATA is no value") << QByteArray() << -1 << "";
}

void SettingFileReaderTest::fileCopyOnTheBurnTable() {
    QFETCH(QByteArray, data);
    QFETCH(int, byte);
    QFETCH(QString, shown);
    // Entry 1 carries the case; entries 0 and 2 are plain bytes, row 3 of the table has no entry.
    const SettingFileRead read = ReadSettingFile(Write(kHeader + Entries({"0x11", data, "0x22"}, "0x0000")));
    // The CS of 0x0000 does not match the data, and the read gives an image all the same:
    // comparing the sum is no part of it.
    QVERIFY(read.image);
    const ParameterImage copy = SettingFileCopy(*read.image, BurnTable(4));
    QCOMPARE(copy.rows.size(), size_t(4));
    QCOMPARE(copy.rows[0].value, std::optional<uint8_t>(0x11));
    const std::optional<uint8_t> expected = byte < 0 ? std::nullopt : std::optional<uint8_t>(uint8_t(byte));
    QCOMPARE(copy.rows[1].value, expected);
    QCOMPARE(copy.rows[1].ShownText(), shown);
    QCOMPARE(copy.rows[2].value, std::optional<uint8_t>(0x22));
    // A row the file does not name keeps its address from the table and has no value, which
    // differs from a value of 0x00.
    QCOMPARE(copy.rows[3].value, std::nullopt);
    QCOMPARE(copy.rows[3].address, 0x80080043u);
}

void SettingFileReaderTest::fileCopyRefusesADataTextThatIsNoNumber() {
    const SettingFileRead read = ReadSettingFile(Write(kHeader + Entries({"0x11", "0x2G"}, "0x0000")));
    QVERIFY(read.image);
    // Entry 1 has the address 8008_0041, which is the second row of this table, so its text has to
    // be converted. QFAIL leaves the function if nothing is thrown.
    try {
        (void)SettingFileCopy(*read.image, BurnTable(2));
        QFAIL("a DATA text that is no number gave a byte");
    } catch (const ConversionError& error) {
        QCOMPARE(QString::fromStdString(error.what()), QString("'0x2G' is not a valid integer value"));
    }
    // A DATA whose ADDRESS is in no row of the table is not taken at all.
    QCOMPARE(SettingFileCopy(*read.image, BurnTable(1)).rows[0].value, std::optional<uint8_t>(0x11));
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(SettingFileReaderTest)
#include "tst_setting_file_reader.moc"
