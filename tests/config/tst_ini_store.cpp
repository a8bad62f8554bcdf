/*
 * Tests the INI store on real files in a fresh TestHome per test or data row: creating and loading
 * the file, looking up and changing keys in the loaded lines, saving them, and the 16-bit file
 * checksum. Expected file bytes are built by helpers here, so the program's encoder is checked
 * against a second one. A lookup changes just the list in memory, and SaveIniText is what takes it
 * to disk. Log output is checked through LogCapture, which points the program-wide state of Base()
 * at a file in the test's home.
 */
#include "app/app_state.h"
#include "base/base_state.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "hostile_files.h"
#include "scripted_dialogs.h"
#include "test_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {
// The default file line by line, written out here so that a change in the program's own list shows
// up as a difference. The order matters as well as the text: IniLookup takes the first line that
// contains the key, so START_PAGE has to stand above START_PAGE_CS to be found by its own name.
QStringList ExpectedDefaultLines() {
    QStringList lines{"[SHEET]",
                      "TAB_INITIAL_PARAMETER_SETTING_ENABLE=0",
                      "TAB_FLASH_BIN_ENABLE=0",
                      "TAB_REGISTER_ACCESS_ENABLE=0",
                      "TAB_SELFTEST_ENABLE=0",
                      "[PRODUCTION]",
                      "PRODUCTION_MODE=0",
                      "CLOSE_READ_PROTECT=1",
                      "ENABLE_I2C_AFTER_BURN=0",
                      "EQC_MODE=0",
                      "LCM_DISPYLAY=1",
                      "DISABLE_I2C_TIMEOUT=0",
                      "[MISC]",
                      "DIRECT_WR_BUFFER=1",
                      "AP_BUFFER_CHECK=0",
                      "BYPASS_DISABLE_WRITE_ONLY=0",
                      "PWM_SUPPORT=0",
                      "BUZZER_RELAY=1",
                      "12V_FREQ=1",
                      "DEBUG_LOG=0",
                      "USE_LAST_FOLDER=0",
                      "START_PAGE=",
                      "START_PAGE_CS=",
                      "[MODEL]"};
    // 20 model slots of 8 keys each give 160 lines. They follow the 24 lines above, so they take
    // indexes 24 to 183 and put "[WAVEFORM]" at 184.
    for (int i = 0; i < 20; ++i) {
        const QString nn = QString("%1").arg(i, 2, 10, QChar('0'));
        lines << "DEF_FILE" + nn + "="
              << "DEF_CS" + nn + "="
              << "XML_FILE" + nn + "="
              << "XML_CS" + nn + "="
              << "PART_NUM" + nn + "="
              << "CHIP_VER" + nn + "="
              << "IC_CODE" + nn + "="
              << "ALIAS" + nn + "=";
    }
    lines << "[WAVEFORM]"
          << "WAVE00=Sin_1,0,SIN001,25,50,74,97,120,141,161,180,196,211,224,235,243,249,252,253"
          << "WAVE01=Sin_1,0,SIN002,79,111,136,156,173,188,201,212,222,230,237,242,247,250,251,252"
          << "WAVE02=Sin_1,0,SIN003,36,72,107,143,179,214,230,240,253,253,253,253,253,253,253,253"
          << "WAVE03=Sin_1,0,SIN004,29,58,85,110,134,157,176,194,209,222,232,240,247,251,252,253"
          << "WAVE04=Sin_1,0,SIN005,33,64,95,123,149,172,192,208,221,232,240,245,249,252,253,253"
          << "WAVE05=Asy_0,0,ASY001,50,100,253,236,225,212,197,180,162,142,120,98,74,50,20,0"
          << "WAVE06=Asy_0,0,ASY002,253,253,253,253,253,253,253,253,253,253,253,253,253,253,253,253";
    // The seven filled waves and these 93 empty ones make 100, at indexes 185 to 284, so WAVE99 is
    // the last line of the file.
    for (int i = 7; i < 100; ++i)
        lines << QString("WAVE%1=").arg(i, 2, 10, QChar('0'));
    return lines;
}

// Bytes of a stored INI file as the format fixes them, encoded independently of the program's codec.
QByteArray StoredBytes(const QStringList& plain) {
    // The mark FF FE announces UTF-16 with the low byte first. It is written once, ahead of the
    // first line, and is not base64 encoded.
    QByteArray bytes("\xFF\xFE", 2);
    for (const QString& line : plain) {
        // Each line is encoded by itself and the line break stays plain. "A=1" becomes "QT0x" plus
        // CR LF, six UTF-16 units, so 12 bytes in the file; that is why the size is doubled below.
        const QString stored = QString::fromLatin1(line.toLatin1().toBase64()) + "\r\n";
        bytes.append(reinterpret_cast<const char*>(stored.utf16()), stored.size() * 2);
    }
    return bytes;
}

// Gives an empty array when the file can't be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failing QVERIFY returns from this helper and not from the test that called it; the test is
// still marked as failed.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Captures log lines through the debug log file.
struct LogCapture {
    // Create it after the TestHome, whose folder holds the log, and before the call under test,
    // since lines logged earlier don't reach this file.
    explicit LogCapture(const TestHome& home) : path(home.File("capture.log")) {
        Base().DebugLogEnabled = 1;
        Base().DebugLogFileName = path;
    }
    QStringList Lines() const {
        QStringList out;
        // Everything up to the first tab of a logged line is cut off, so tests compare just the
        // message and not what precedes it. A message with tabs of its own keeps them.
        for (const QString& line : QString::fromLatin1(ReadAll(path)).split("\r\n", Qt::SkipEmptyParts))
            out << line.section('\t', 1);
        return out;
    }
    QString path;
};
} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row.
class IniStoreTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartWritesDefaultFile();
    void existingFileIsKept();
    void loadIniText_data();
    void loadIniText();
    void loadMissingFileFails();
    void lookup_data();
    void lookup();
    void lookupLogsSectionBound();
    void lookupDefaultFileLastLine();
    void saveFailureKeepsOldFile();
    void fileChecksum_data();
    void fileChecksum();
    void filesThatAreNoFile_data();
    void filesThatAreNoFile();
};

void IniStoreTest::firstStartWritesDefaultFile() {
    TestHome home;
    LogCapture log(home);
    const QString path = home.File("Zorvex.ini");
    QCOMPARE(EnsureIniFile(path), Success::Done);
    const QStringList expected = ExpectedDefaultLines();
    // 24 head lines, 160 model lines, the "[WAVEFORM]" line and 100 waves make 285. This checks
    // the expected list itself before the file is held against it.
    QCOMPARE(expected.size(), 285);
    QCOMPARE(ReadAll(path), StoredBytes(expected));
    QCOMPARE(log.Lines(), QStringList{"FileNotExist"});

    const QStringList loaded = LoadIniText(path);
    QCOMPARE(loaded, expected);
    // These fixed indexes pin the layout: lookupDefaultFileLastLine reads index 284 directly, so a
    // line added to the defaults has to be followed up here and there.
    QCOMPARE(loaded[23], QString("[MODEL]"));
    QCOMPARE(loaded[184], QString("[WAVEFORM]"));
    QCOMPARE(loaded[284], QString("WAVE99="));
}

void IniStoreTest::existingFileIsKept() {
    TestHome home;
    LogCapture log(home);
    const QString path = home.File("Zorvex.ini");
    // The content differs from the defaults on purpose: if EnsureIniFile rewrote an existing file,
    // the bytes compared below would change.
    const QByteArray own = StoredBytes({"[MISC]", "TESTER=1"});
    WriteAll(path, own);
    QCOMPARE(EnsureIniFile(path), Success::Done);
    QCOMPARE(ReadAll(path), own);
    QCOMPARE(log.Lines(), QStringList{"FileExist"});
}

void IniStoreTest::loadIniText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    const QByteArray a = QByteArray("[MISC]").toBase64();
    const QByteArray b = QByteArray("A=1").toBase64();
    QTest::newRow("8-bit, CR LF") << a + "\r\n" + b + "\r\n" << QStringList{"[MISC]", "A=1"};
    QTest::newRow("8-bit, no final break") << a + "\r\n" + b << QStringList{"[MISC]", "A=1"};
    QTest::newRow("lone LF and CR") << a + "\n" + b + "\r" << QStringList{"[MISC]", "A=1"};
    // An empty line in the middle stays as an empty entry, which matters because a blank line ends
    // a section for IniLookup. The final line break, by contrast, adds no entry.
    QTest::newRow("empty line kept") << a + "\r\n\r\n" + b + "\r\n" << QStringList{"[MISC]", "", "A=1"};
    QTest::newRow("UTF-8 mark") << "\xEF\xBB\xBF" + a + "\r\n" << QStringList{"[MISC]"};
    QString text = QString::fromLatin1(a + "\r\n" + b + "\r\n");
    // The same text with the high byte of each unit first, as the mark FE FF says. It shows that
    // the loader picks the byte order from the mark.
    QByteArray be("\xFE\xFF", 2);
    for (QChar c : text)
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    QTest::newRow("UTF-16BE mark") << be << QStringList{"[MISC]", "A=1"};
    // "Vz3p" decodes to the bytes 57 3D E9. The last must come out as the single character U+00E9,
    // so decoded bytes are read as Latin-1; as UTF-8 a lone E9 would be invalid.
    QTest::newRow("high byte value") << QByteArray("Vz3p\r\n") << QStringList{QString("W=") + QChar(0xE9)};
}

void IniStoreTest::loadIniText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    TestHome home;
    WriteAll(home.File("Zorvex.ini"), bytes);
    QCOMPARE(LoadIniText(home.File("Zorvex.ini")), lines);
}

// A missing file raises IniFileError and doesn't come back as an empty list. FileChecksum16
// differs here and gives 0 for one.
void IniStoreTest::loadMissingFileFails() {
    TestHome home;
    QVERIFY_THROWS_EXCEPTION(IniFileError, LoadIniText(home.File("Zorvex.ini")));
}

void IniStoreTest::lookup_data() {
    QTest::addColumn<QStringList>("ini");
    // 0 reads and 1 writes. For a read, "value" is the default returned when the key isn't found;
    // for a write it is the new text, and the result is "PASS" or "FAIL".
    QTest::addColumn<int>("write");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("after");

    const QStringList misc{"[MISC]", "KEY=", "B = 5", "C=a b", "D==5", "E"};
    // With no lines at all the answer is empty for a read and a write alike: neither the default
    // "d" nor "FAIL", which a list that has lines but lacks the key would give.
    QTest::newRow("no lines, read") << QStringList() << 0 << "MISC"
                                    << "KEY"
                                    << "d"
                                    << "" << QStringList();
    QTest::newRow("no lines, write") << QStringList() << 1 << "MISC"
                                     << "KEY"
                                     << "v"
                                     << "" << QStringList();
    // A key that is present without a value counts as found, so the result is empty and the
    // default isn't used.
    QTest::newRow("KEY= reads empty") << misc << 0 << "MISC"
                                      << "KEY"
                                      << "d"
                                      << "" << misc;
    QTest::newRow("blanks around =") << misc << 0 << "MISC"
                                     << "B"
                                     << "d"
                                     << "5" << misc;
    QTest::newRow("value ends at blank") << misc << 0 << "MISC"
                                         << "C"
                                         << "d"
                                         << "a" << misc;
    QTest::newRow("double =") << misc << 0 << "MISC"
                              << "D"
                              << "d"
                              << "" << misc;
    QTest::newRow("bare key") << misc << 0 << "MISC"
                              << "E"
                              << "d"
                              << "" << misc;
    // A write rebuilds the line without the blanks, "B = 5" becoming "B=7", and leaves the lines
    // around it alone.
    QTest::newRow("write keeps other lines")
        << misc << 1 << "MISC"
        << "B"
        << "7"
        << "PASS" << QStringList{"[MISC]", "KEY=", "B=7", "C=a b", "D==5", "E"};

    // "START_PAGE" is also part of "START_PAGE_CS", so with the checksum line on top both reading
    // and writing reach that line. The write keeps the name found there and replaces just its
    // value.
    const QStringList csFirst{"[MISC]", "START_PAGE_CS=0x1234", "START_PAGE=x"};
    QTest::newRow("CS above, read") << csFirst << 0 << "MISC"
                                    << "START_PAGE"
                                    << "d"
                                    << "0x1234" << csFirst;
    QTest::newRow("CS above, write") << csFirst << 1 << "MISC"
                                     << "START_PAGE"
                                     << "lang.xml"
                                     << "PASS"
                                     << QStringList{"[MISC]", "START_PAGE_CS=lang.xml", "START_PAGE=x"};
    const QStringList nameFirst{"[MISC]", "START_PAGE=x", "START_PAGE_CS=0x1234"};
    QTest::newRow("default order, name") << nameFirst << 0 << "MISC"
                                         << "START_PAGE"
                                         << "d"
                                         << "x" << nameFirst;
    QTest::newRow("default order, cs") << nameFirst << 0 << "MISC"
                                       << "START_PAGE_CS"
                                       << "d"
                                       << "0x1234" << nameFirst;

    // The search starts at the section's line and stops at the next section. For MISC that leaves
    // B=2 alone, so A above it and C below it count as missing, and a write to either fails
    // without adding a line.
    const QStringList above{"A=1", "[MISC]", "B=2", "[SHEET]", "C=3"};
    QTest::newRow("key above section, read") << above << 0 << "MISC"
                                             << "A"
                                             << "d"
                                             << "d" << above;
    QTest::newRow("key above section, write") << above << 1 << "MISC"
                                              << "A"
                                              << "9"
                                              << "FAIL" << above;
    QTest::newRow("key in other section") << above << 0 << "MISC"
                                          << "C"
                                          << "d"
                                          << "d" << above;
    QTest::newRow("key in other section, write") << above << 1 << "MISC"
                                                 << "C"
                                                 << "9"
                                                 << "FAIL" << above;
    QTest::newRow("missing section") << above << 0 << "MODEL"
                                     << "B"
                                     << "d"
                                     << "d" << above;
    QTest::newRow("missing section, write") << above << 1 << "MODEL"
                                            << "B"
                                            << "9"
                                            << "FAIL" << above;
    QTest::newRow("empty section name searches from the top") << above << 0 << ""
                                                              << "A"
                                                              << "d"
                                                              << "1" << above;

    const QStringList nulled{"[MISC]", "A=1", "(null)", "B=2"};
    QTest::newRow("(null) ends the section") << nulled << 0 << "MISC"
                                             << "B"
                                             << "d"
                                             << "d" << nulled;
    QTest::newRow("before (null)") << nulled << 0 << "MISC"
                                   << "A"
                                   << "d"
                                   << "1" << nulled;
    const QStringList gap{"[MISC]", "A=1", "  ", "B=2"};
    QTest::newRow("empty line ends the section") << gap << 0 << "MISC"
                                                 << "B"
                                                 << "d"
                                                 << "d" << gap;

    // A section is found by its name inside the line, not by the whole "[MISC]". "[MISC2]" comes
    // first and contains "MISC", so A reads 1 and not 2. Upper and lower case have to match, as
    // the next case shows.
    const QStringList contained{"[MISC2]", "A=1", "[MISC]", "A=2"};
    QTest::newRow("[MISC2] opens MISC") << contained << 0 << "MISC"
                                        << "A"
                                        << "d"
                                        << "1" << contained;
    const QStringList lower{"[misc]", "A=1"};
    QTest::newRow("[misc] does not") << lower << 0 << "MISC"
                                     << "A"
                                     << "d"
                                     << "d" << lower;
    // The key may stand anywhere in the line: "XA_LONG=5" contains "A" and comes first, so it
    // becomes "XA_LONG=7" while "A=1" stays as it was.
    const QStringList partial{"[MISC]", "XA_LONG=5", "A=1"};
    QTest::newRow("first containing line wins") << partial << 1 << "MISC"
                                                << "A"
                                                << "7"
                                                << "PASS" << QStringList{"[MISC]", "XA_LONG=7", "A=1"};
}

void IniStoreTest::lookup() {
    QFETCH(QStringList, ini);
    QFETCH(int, write);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, result);
    QFETCH(QStringList, after);
    TestHome home;
    QCOMPARE(IniLookup(ini, static_cast<uint8_t>(write), section, key, value), result);
    // IniLookup edits the list it is given, so this comparison shows what a write changed, and for
    // reads and failed writes that nothing did.
    QCOMPARE(ini, after);
}

void IniStoreTest::lookupLogsSectionBound() {
    TestHome home;
    LogCapture log(home);
    QStringList ini{"[MISC]", "B=2", "[SHEET]", "C=3"};
    // The search from "[MISC]" meets "[SHEET]" before C=3, logs that it hit the section's end and
    // returns the default.
    QCOMPARE(IniLookup(ini, 0, "MISC", "C", "d"), QString("d"));
    QCOMPARE(log.Lines(), QStringList{"Touch Section Bound"});
}

void IniStoreTest::lookupDefaultFileLastLine() {
    TestHome home;
    const QString path = home.File("Zorvex.ini");
    WriteDefaultIni(path);
    QStringList ini = LoadIniText(path);
    // WAVEFORM has no section after it, so the search must include the very last line. An empty
    // result means WAVE99 was found; a search that stopped one line early would return "d".
    QCOMPARE(IniLookup(ini, 0, "WAVEFORM", "WAVE99", "d"), QString());
    QCOMPARE(IniLookup(ini, 1, "WAVEFORM", "WAVE99", "x"), QString("PASS"));
    QCOMPARE(ini[284], QString("WAVE99=x"));
    // No line contains "WAVE100", "WAVE10=" included, so the search runs off the end of the list
    // and gives the default.
    QCOMPARE(IniLookup(ini, 0, "WAVEFORM", "WAVE100", "d"), QString("d"));
}

void IniStoreTest::saveFailureKeepsOldFile() {
    TestHome home;
    const QString folder = home.Path() + "locked";
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/Zorvex.ini";
    WriteDefaultIni(path);
    const QByteArray before = ReadAll(path);

    // Without write permission on the folder no entry can be added, renamed or removed there,
    // though the INI file itself keeps its own permissions.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    bool immutable = false;
    if (QFile probe(folder + "/probe"); probe.open(QIODevice::WriteOnly)) {
        // Permissions do not stop the superuser; the immutable attribute does.
        probe.remove();
        // A nonzero result also covers a system where chattr is missing or refused; the test is
        // then skipped, after the folder has been made writable again.
        immutable = QProcess::execute("chattr", {"+i", folder}) == 0;
        if (!immutable) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("no way to make a folder read-only here");
        }
    }
    QStringList ini = LoadIniText(path);
    // DEBUG_LOG goes from 0 to 1 so that the text to save differs from the stored one; otherwise a
    // save that did get through would leave the same bytes and go unnoticed.
    IniLookup(ini, 1, "MISC", "DEBUG_LOG", "1");
    bool failed = false;
    try {
        SaveIniText(path, ini);
    } catch (const IniFileError& e) {
        failed = true;
        QVERIFY(e.text.contains(path));
    }
    if (immutable)
        QProcess::execute("chattr", {"-i", folder});
    // The immutable attribute has to be gone first, because the system refuses permission changes
    // on an immutable folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(failed);
    QCOMPARE(ReadAll(path), before);
    // The old file must be the only one listed, so a temporary file left behind by the failed save
    // would show here.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"Zorvex.ini"});
}

void IniStoreTest::fileChecksum_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("sum");
    QTest::newRow("missing") << false << QByteArray() << 0;
    QTest::newRow("empty") << true << QByteArray() << 0;
    QTest::newRow("FF FF") << true << QByteArray(2, '\xFF') << 0x01FE;
    // The sum is kept to 16 bits: 258 x 255 = 65790, less 65536 leaves 254, or 0x00FE. One byte
    // fewer would give exactly 0xFFFF and not wrap.
    QTest::newRow("258 x FF wraps") << true << QByteArray(258, '\xFF') << 0x00FE;
    QTest::newRow("text") << true << QByteArray("ABC") << 0xC6;
    // 70000 ones add up to 70000, which wraps to 4464. A reader that stopped after its first chunk
    // would give a smaller count of bytes and another sum.
    QTest::newRow("larger than a read chunk") << true << QByteArray(70000, '\x01') << (70000 & 0xFFFF);
}

void IniStoreTest::fileChecksum() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, bytes);
    QFETCH(int, sum);
    TestHome home;
    const QString path = home.File("file.xml");
    // The "missing" and "empty" rows have the same bytes and the same sum 0; they differ just in
    // whether the file is created.
    if (exists)
        WriteAll(path, bytes);
    QCOMPARE(int(FileChecksum16(path)), sum);
}

void IniStoreTest::filesThatAreNoFile_data() {
    AddNoFileRows();
}

// A pipe would block the start for ever and /dev/zero would feed the INI reader and the DEF/REG sum
// without end: each is refused at once, named with its reason, and left as it is.
void IniStoreTest::filesThatAreNoFile() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestHome home;
    LogCapture log(home);
    ScriptedDialogs dialogs;
    // The answer is queued before the calls because EnsureIniFile reports its failure in a message
    // box, and just one box is expected for the three calls below.
    dialogs.AnswerButton(DialogButton::Ok);
    HostileFiles files;
    const QString path = kind == "fifo" ? files.Fifo() : files.DeviceLink();
    const QString message = QString("File \"%1\" %2").arg(path, reason);

    try {
        LoadIniText(path);
        QFAIL("the INI reader took it");
    } catch (const IniFileError& e) {
        QCOMPARE(e.text, message);
    }
    QCOMPARE(int(FileChecksum16(path)), 0);
    QCOMPARE(EnsureIniFile(path), Success::Failed);
    QCOMPARE(dialogs.MessageTexts(), QStringList{message});
    // "FileExist" is logged by EnsureIniFile, which runs last, so the message before it comes from
    // the two calls above and the one after it from EnsureIniFile itself.
    QCOMPARE(log.Lines(), (QStringList{message, "FileExist", message}));
    const QFileInfo after(path);
    // The path must still be what it was: the pipe exists and is no regular file, and the device
    // path is still a link, not replaced by a default INI file.
    QVERIFY(kind == "fifo" ? !after.isFile() && after.exists() : after.isSymLink());
}

// Runs with a core application and no GUI, which is enough here because ScriptedDialogs answers
// the one message box a test expects.
QTEST_GUILESS_MAIN(IniStoreTest)
#include "tst_ini_store.moc"
