/*
 * Checks how a setting file's text is split into lines and how a section and key are looked up in
 * them. Most tests write bytes to a temporary file, load it through SettingText::Read and compare
 * the answers with fixed expectations. Two lookup rules are held against each other: Value wants
 * the key at the start of a line, ValueContaining takes it anywhere in the line. Rows from a _data
 * function feed the test of the same name, one run per row.
 */
#include "base/program_state.h"
#include "parameters/setting_text.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A setting file's opening as the writer lays it out: a padded header, then sections.
const char kSettingFile[] = "PartNum         DRV-A\r\n"
                            "ICNum           5A5A\r\n"
                            "ReleaseVersion  1.0\r\n"
                            "\r\n"
                            "LateKey         1\r\n"
                            "[ICOTP]\r\n"
                            "ADDRESS1=aOCSet\r\n"
                            "DATA1=0x12\r\n"
                            "ADDRESS10=aSpeed\r\n"
                            "ADDRESS100=aLast\r\n"
                            "CS=0x0012\r\n"
                            "\r\n"
                            "[SPEEDCURVE]\r\n"
                            "LD=10\r\n"
                            "LD_OFF=5\r\n"
                            "SET_SPEED1_RPM=\r\n"
                            "NOTE=two words\r\n"
                            "(null)\r\n"
                            "AFTER=1\r\n";
} // namespace

class SettingTextTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and every data row, so state left by one row
    // cannot reach the next.
    void init() { ResetProgramState(); }
    void lookups_data();
    void lookups();
    void lineEndingsAndMarks_data();
    void lineEndingsAndMarks();
    void unreadableFileGivesAnEmptyText();
    void eachTextAnswersFromItsOwnLines();
    void keyLinesAndDuplicates();

private:
    // Shared by all tests and removed with the test object. The name "missing.Set" must stay
    // unwritten here, because one test relies on that file being absent.
    QTemporaryDir dir_;
    // Every call overwrites the same f.Set, so a path returned earlier then leads to the new
    // bytes. The local QFile closes on return, which flushes the data before the caller reads it.
    QString WriteFile(const QByteArray& bytes) {
        const QString path = dir_.filePath("f.Set");
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }
};

void SettingTextTest::lookups_data() {
    QTest::addColumn<bool>("startRule");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("padded header") << false << ""
                                   << "ICNum"
                                   << "5A5A";
    // An empty section name means the header. LateKey stands after the empty line and before
    // [ICOTP], so it belongs to neither and the answer is empty.
    QTest::newRow("header ends at empty line") << false << ""
                                               << "LateKey"
                                               << "";
    QTest::newRow("section key") << false << "ICOTP"
                                 << "DATA1"
                                 << "0x12";
    // "SPEED" is found inside "[SPEEDCURVE]", so this rule matches the section name by a part of
    // it too.
    QTest::newRow("part of a longer section name") << false << "SPEED"
                                                   << "LD"
                                                   << "10";
    QTest::newRow("LD before LD_OFF") << false << "SPEEDCURVE"
                                      << "LD_OFF"
                                      << "5";
    // A key with nothing after "=" gives an empty string, the same answer as an absent key; the
    // search must not run on into the NOTE line.
    QTest::newRow("nothing after =") << false << "SPEEDCURVE"
                                     << "SET_SPEED1_RPM"
                                     << "";
    QTest::newRow("first word only") << false << "SPEEDCURVE"
                                     << "NOTE"
                                     << "two";
    QTest::newRow("(null) ends the section") << false << "SPEEDCURVE"
                                             << "AFTER"
                                             << "";
    QTest::newRow("absent section") << false << "MOTION"
                                    << "LD"
                                    << "";
    // "CS" stands inside "aOCSet" first: the contains rule stops there, the line-start rule does not.
    QTest::newRow("contains rule: CS in a register name") << false << "ICOTP"
                                                          << "CS"
                                                          << "aOCSet";
    QTest::newRow("line-start rule: CS") << true << "ICOTP"
                                         << "CS"
                                         << "0x0012";
    // ADDRESS100 contains ADDRESS10 as well, so the order in the file decides: the line with
    // aSpeed comes first.
    QTest::newRow("contains rule: ADDRESS10 before ADDRESS100") << false << "ICOTP"
                                                                << "ADDRESS10"
                                                                << "aSpeed";
    QTest::newRow("line-start rule: ADDRESS1 is not ADDRESS10") << true << "ICOTP"
                                                                << "ADDRESS1"
                                                                << "aOCSet";
    // Header lines have no "=": the run of spaces after ICNum separates the key from its value.
    QTest::newRow("line-start rule: padded header") << true << ""
                                                    << "ICNum"
                                                    << "5A5A";
}

void SettingTextTest::lookups() {
    QFETCH(bool, startRule);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const SettingText text = SettingText::Read(WriteFile(kSettingFile));
    QCOMPARE(startRule ? text.Value(section, key) : text.ValueContaining(section, key), value);
}

void SettingTextTest::lineEndingsAndMarks_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("LF") << QByteArray("[A]\nK=1\nL=2\n");
    QTest::newRow("lone CR") << QByteArray("[A]\rK=1\rL=2\r");
    // The last hex escape ends at "[" because that is no hex digit; a letter from A to F placed
    // there would be read as part of it. This row also leaves its last line without an ending.
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF[A]\r\nK=1\r\nL=2");
    const QString text = "[A]\r\nK=1\r\nL=2\r\n";
    QByteArray utf16("\xFF\xFE", 2);
    // The length is passed because UTF-16 text of ASCII characters is full of zero bytes. Here 15
    // units make 30 bytes, in the byte order of the host.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QTest::newRow("UTF-16LE mark") << utf16;
}

void SettingTextTest::lineEndingsAndMarks() {
    QFETCH(QByteArray, bytes);
    const SettingText text = SettingText::Read(WriteFile(bytes));
    // Three lines means that CR LF counts as one ending and that a final ending adds no empty
    // fourth line.
    QCOMPARE(text.Lines().size(), 3);
    QCOMPARE(text.Value("A", "L"), QString("2"));
}

void SettingTextTest::unreadableFileGivesAnEmptyText() {
    OutsideFileRead refusal;
    const SettingText text = SettingText::Read(dir_.filePath("missing.Set"), &refusal);
    QCOMPARE(refusal.refusal, OutsideFileRefusal::CannotOpen);
    QVERIFY(text.IsEmpty());
    QCOMPARE(text.ValueContaining("", "ICNum"), QString());
}

// The lookups answer from an index of the text's own lines; a text of other lines, or a copy read
// anew from a changed file, is indexed anew, never answered from another text's index.
void SettingTextTest::eachTextAnswersFromItsOwnLines() {
    const SettingText first = SettingText::Read(WriteFile("[A]\r\nK=1\r\n"));
    QCOMPARE(first.Value("A", "K"), QString("1"));
    QStringList lines = first.Lines();
    // Changing the list detaches it from the one it was copied from, so the first text keeps K=1.
    lines[1] = "K=2";
    const SettingText second(lines);
    QCOMPARE(second.Value("A", "K"), QString("2"));
    lines << "L=3";
    const SettingText third(lines);
    QCOMPARE(third.Value("A", "L"), QString("3"));
    // This overwrites the file the first text came from, with the same number of lines, so neither
    // the path nor the line count can tell the two texts apart.
    const SettingText fourth = SettingText::Read(WriteFile("[A]\r\nK=4\r\n"));
    QCOMPARE(fourth.Value("A", "K"), QString("4"));
    QCOMPARE(fourth.Value("A", "L"), QString());
    QCOMPARE(first.Value("A", "K"), QString("1"));
    const SettingText copy = first;
    QCOMPARE(copy.Value("A", "K"), QString("1"));
    QCOMPARE(SettingText().Value("A", "K"), QString());
}

void SettingTextTest::keyLinesAndDuplicates() {
    const SettingText text = SettingText::Read(WriteFile(
        "H=0\r\n\r\n[X]\r\nK=x\r\n\r\n[A]\r\nK=1\r\nK=2\r\nK K=3\r\nCSX=9\r\nCS=5\r\n\r\nCS=6\r\n"));
    // The first line of the section wins; the section ends at the empty line.
    QCOMPARE(text.Value("A", "K"), QString("1"));
    QCOMPARE(text.Line("A", "K"), 7);
    QCOMPARE(text.Value("A", "CS"), QString("5"));
    QCOMPARE(text.Line("A", "CS"), 11);
    QCOMPARE(text.Value("", "H"), QString("0"));
    // Zero means not found, which cannot be mistaken for a line since counting starts at 1.
    QCOMPARE(text.Line("A", "Q"), 0);
    // The key-anywhere rule still finds a key inside another.
    QCOMPARE(text.ValueContaining("A", "SX"), QString("9"));
}

QTEST_GUILESS_MAIN(SettingTextTest)
#include "tst_setting_text.moc"
