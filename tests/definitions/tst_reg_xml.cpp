/*
 * Writes small register XML files, loads them with LoadRegXml and compares the key and text rows
 * that end up in the shared value list. The string helpers nest into one another, enumerations in
 * a field, fields in a register, registers in a chip, so a test spells out only what it varies.
 * The value list, base address and offset outlive a load; some tests depend on this, while others
 * clear the list between loads. Failures are judged by the return value together with the log or a
 * scripted dialog.
 */
#include "def_test_util.h"
#include "definitions/combo_fill.h"
#include "definitions/definitions_state.h"
#include "definitions/reg_xml.h"
#include "scripted_dialogs.h"
#include "test_home.h"

#include <QTest>

namespace {
// The before part lands between the chip and core tags. Texts are inserted as they are, without
// escaping, so callers can pass whole elements.
QString Chip(const QString& core, const QString& before = QString()) {
    return "<chip>" + before + "<core>" + core + "</core></chip>";
}

// Takes the lowest bit and a width, while the keys name the lowest and highest bit: offset 4 and
// width 3 appear there as 4_6.
QString Field(int offset, int width, const QString& enumerations) {
    return QString("<field><bitOffset>%1</bitOffset><bitWidth>%2</bitWidth>%3</field>")
        .arg(offset)
        .arg(width)
        .arg(enumerations);
}

QString Register(const QString& offset, const QString& fields) {
    return "<register><addressOffset>" + offset + "</addressOffset>" + fields + "</register>";
}

QString Enum(const QString& value, const QString& text) {
    return "<enumeration><value>" + value + "</value><textDescription>" + text +
           "</textDescription></enumeration>";
}

// Puts conti ahead of the description, which is what makes a range; the text "ignored" must not
// show up in any row.
QString Range(const QString& conti) {
    return "<enumeration><conti>" + conti +
           "</conti><textDescription>ignored</textDescription></enumeration>";
}

// Keeps the stored order and any repeated keys, so a comparison also notices a doubled or
// misplaced row.
QStringList Rows() {
    QStringList rows;
    const ValueList& vle = Definitions().VLE;
    for (int i = 0; i < vle.RowCount(); ++i)
        rows << vle.Row(i).first + "=" + vle.Row(i).second;
    return rows;
}
} // namespace

class RegXmlTest : public QObject {
    Q_OBJECT
private slots:
    void valueTexts_data();
    void valueTexts();
    void runningValuesCarryOver();
    void wrongRootAsksToEnd_data();
    void wrongRootAsksToEnd();
    void wideRangeRefused();
    void wideRangeAtTopOfSignedRange();
    void rangeStoredOncePerField();
    void unreadableFile();
    void formatBinaryValue_data();
    void formatBinaryValue();
    void lookupFieldValueText();
};

// A key joins the address, lowest bit, highest bit and value, the value in decimal with at least
// three digits. Base 0x80080000 plus offset 0x10 with bits 4 to 6 and value 5 gives
// 0x80080010_4_6_005.
void RegXmlTest::valueTexts_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("rows");
    const QString base = "<baseAddress>0x80080000</baseAddress>";

    QTest::newRow("single values")
        << Chip(base + Register("0x44", Field(0, 1, Enum("0", "Keep (default)") + Enum("1", "Stop"))))
        << QStringList{"0x80080044_0_0_000=0:Keep (default)", "0x80080044_0_0_001=1:Stop"};
    // The key holds the decoded number while the text keeps the spelling of the file. Ten does not
    // fit into three bits and is stored all the same, so no check against the field width is
    // expected.
    QTest::newRow("binary and hex value numbers")
        << Chip(base + Register("0x10", Field(4, 3, Enum("101b", "Five") + Enum("0Ah", "Ten"))))
        << QStringList{"0x80080010_4_6_005=101b:Five", "0x80080010_4_6_010=0Ah:Ten"};
    // A name element supplies the number when there is no value element.
    QTest::newRow("name element")
        << Chip(base +
                Register(
                    "0x10",
                    Field(0, 2,
                          "<enumeration><name>2</name><textDescription>Two</textDescription></enumeration>")))
        << QStringList{"0x80080010_0_1_002=2:Two"};
    // Without a number the key falls back to 000 and nothing stands before the colon.
    QTest::newRow("no number text")
        << Chip(base +
                Register("0x10",
                         Field(0, 2, "<enumeration><textDescription>X</textDescription></enumeration>")))
        << QStringList{"0x80080010_0_1_000=:X"};
    // A range makes one row for each value the field can hold, 16 for four bits, and marks value 0
    // as the default.
    QTest::newRow("decimal range") << Chip(base + Register("0x20", Field(0, 4, Range("dec")))) << [] {
        QStringList r;
        for (int k = 0; k < 16; ++k)
            r << QString::asprintf("0x80080020_0_3_%03d=%02d%s", k, k, k ? "" : "(default)");
        return r;
    }();
    QTest::newRow("hex range one bit")
        << Chip(base + Register("0x20", Field(3, 1, Range("hex"))))
        << QStringList{"0x80080020_3_3_000=00h(default)", "0x80080020_3_3_001=01h"};
    // The digits of the text are lower case, so value 10 reads 0ah, and a capital H selects
    // hexadecimal just as hex does.
    QTest::newRow("hex range lower-case digits")
        << Chip(base + Register("0x20", Field(0, 4, Range("H")))) << [] {
               QStringList r;
               for (int k = 0; k < 16; ++k)
                   r << QString::asprintf("0x80080020_0_3_%03d=%02xh%s", k, k, k ? "" : "(default)");
               return r;
           }();
    // Padded to eight digits although the field has only two bits.
    QTest::newRow("binary range") << Chip(base + Register("0x20", Field(0, 2, Range("bin"))))
                                  << QStringList{"0x80080020_0_1_000=00000000b(default)",
                                                 "0x80080020_0_1_001=00000001b",
                                                 "0x80080020_0_1_002=00000010b",
                                                 "0x80080020_0_1_003=00000011b"};
    QTest::newRow("b alone is binary")
        << Chip(base + Register("0x20", Field(0, 1, Range("b"))))
        << QStringList{"0x80080020_0_0_000=00000000b(default)", "0x80080020_0_0_001=00000001b"};
    QTest::newRow("x keeps hexadecimal")
        << Chip(base + Register("0x20", Field(0, 1, Range("x"))))
        << QStringList{"0x80080020_0_0_000=00h(default)", "0x80080020_0_0_001=01h"};
    // The highest bit is 0 + 0 - 1, which wraps to FFFFFFFF in 32 unsigned bits. Zero bits still
    // have one value, hence the single row.
    QTest::newRow("width 0 range") << Chip(base + Register("0x20", Field(0, 0, Range("dec"))))
                                   << QStringList{"0x80080020_0_FFFFFFFF_000=00(default)"};
    // A conti that comes after the description makes no range; only the single value is stored.
    QTest::newRow("conti after textDescription")
        << Chip(base + Register("0x20", Field(0, 2,
                                              "<enumeration><value>1</value><textDescription>One</"
                                              "textDescription><conti>dec</conti></enumeration>")))
        << QStringList{"0x80080020_0_1_001=1:One"};
    // Bit positions are written in hexadecimal: offset 10 with width 2 covers bits 10 and 11,
    // shown as A and B.
    QTest::newRow("lsb 10 shows as A") << Chip(base + Register("0x0A", Field(10, 2, Enum("1", "On"))))
                                       << QStringList{"0x8008000A_A_B_001=1:On"};
    QTest::newRow("dollar base") << Chip("<baseAddress>$80080000</baseAddress>" +
                                         Register("0x01", Field(0, 1, Enum("0", "A"))))
                                 << QStringList{"0x80080001_0_0_000=0:A"};
    QTest::newRow("x base") << Chip("<baseAddress>x80080000</baseAddress>" +
                                    Register("0x01", Field(0, 1, Enum("0", "A"))))
                            << QStringList{"0x80080001_0_0_000=0:A"};
    // The second register has no addressOffset, so its field is filed under 0x80080005 like the
    // first.
    QTest::newRow("register without offset keeps the previous one")
        << Chip(base + Register("0x05", Field(0, 1, Enum("0", "A"))) + "<register>" +
                Field(1, 1, Enum("1", "B")) + "</register>")
        << QStringList{"0x80080005_0_0_000=0:A", "0x80080005_1_1_001=1:B"};
    // Both rows stay in file order under the same key, so a lookup that takes the first match
    // finds the range text.
    QTest::newRow("range and single value share a key")
        << Chip(base + Register("0x30", Field(0, 1, Range("dec") + Enum("0", "Zero"))))
        << QStringList{"0x80080030_0_0_000=00(default)", "0x80080030_0_0_001=01",
                       "0x80080030_0_0_000=0:Zero"};
    // A missing core is no error: the load succeeds and adds nothing.
    QTest::newRow("chip without core") << "<chip><ReleaseDate>x</ReleaseDate></chip>" << QStringList{};
}

void RegXmlTest::valueTexts() {
    QFETCH(QString, document);
    QFETCH(QStringList, rows);
    TestHome home;
    // The comparison below covers the whole list, so the list has to be empty when this file is
    // loaded.
    QVERIFY(WriteTextFile(home.File("reg.xml"), document));
    QCOMPARE(LoadRegXml(home.File("reg.xml")), Success::Done);
    QCOMPARE(Rows(), rows);
}

void RegXmlTest::runningValuesCarryOver() {
    TestHome home;
    // Leaves base 0x80080000 and offset 0x12 behind, which the second file then uses.
    QVERIFY(WriteTextFile(home.File("a.xml"),
                          Chip("<baseAddress>0x80080000</baseAddress><mnemonic>ZX</mnemonic>" +
                                   Register("0x12", Field(0, 1, Enum("0", "A"))),
                               "<ReleaseDate>2026/12/01</ReleaseDate>")));
    QVERIFY(WriteTextFile(home.File("b.xml"), "<chip><core><register>" + Field(0, 1, Enum("1", "B")) +
                                                  "</register></core>"
                                                  "<ReleaseDate>late</ReleaseDate></chip>"));
    QCOMPARE(LoadRegXml(home.File("a.xml")), Success::Done);
    QCOMPARE(Definitions().RegXmlReleaseDate, QString("2026/12/01"));
    QCOMPARE(Definitions().RegCoreMnemonic, QString("ZX"));
    // A file without baseAddress and addressOffset uses what the previous file left.
    QCOMPARE(LoadRegXml(home.File("b.xml")), Success::Done);
    QCOMPARE(Rows().last(), QString("0x80080012_0_0_001=1:B"));
    // The second file has its date after the core, and the date taken from the first file stays.
    QCOMPARE(Definitions().RegXmlReleaseDate, QString("2026/12/01"));
    // Loading a file again appends its rows again; lookups see the first.
    QCOMPARE(LoadRegXml(home.File("a.xml")), Success::Done);
    // One row from each of the three loads.
    QCOMPARE(Definitions().VLE.RowCount(), 3);
}

// Both documents are well-formed XML; only the name of the root is wrong, and the second shows
// that upper and lower case matter.
void RegXmlTest::wrongRootAsksToEnd_data() {
    QTest::addColumn<QString>("document");
    QTest::newRow("other root") << "<register><core/></register>";
    QTest::newRow("case differs") << "<Chip><core/></Chip>";
}

void RegXmlTest::wrongRootAsksToEnd() {
    QFETCH(QString, document);
    TestHome home;
    ScriptedDialogs dialogs;
    // Prepared before the load, because LoadRegXml itself raises the message and needs the answer
    // while it runs.
    dialogs.AnswerButton(DialogButton::Ok);
    QVERIFY(WriteTextFile(home.File("reg.xml"), document));
    QCOMPARE(LoadRegXml(home.File("reg.xml")), Success::Failed);
    QCOMPARE(dialogs.calls.size(), 1);
    QCOMPARE(dialogs.calls[0].text, QString("Component File Format Is Invalid!"));
    QCOMPARE(dialogs.calls[0].title, QString("Warning"));
    QCOMPARE(dialogs.calls[0].icon, DialogIcon::Warning);
    // A wrong root asks for the program to end, whereas the failures in unreadableFile leave this
    // flag at 0.
    QCOMPARE(int(Definitions().TerminateRequested), 1);
    QCOMPARE(Definitions().VLE.RowCount(), 0);
}

void RegXmlTest::wideRangeRefused() {
    TestHome home;
    LogCapture log(home.File("test.Log"));
    QVERIFY(WriteTextFile(
        home.File("reg.xml"),
        Chip("<baseAddress>0x80080000</baseAddress>" + Register("0x01", Field(0, 1, Enum("0", "A"))) +
             Register("0x02", Field(0, 17, Range("dec"))) + Register("0x03", Field(0, 1, Enum("0", "C"))))));
    QCOMPARE(LoadRegXml(home.File("reg.xml")), Success::Failed);
    // The row stored before the refusal stays and register 0x03 is absent, so the load stops at
    // the wide range and does not roll back.
    QCOMPARE(Rows(), QStringList{"0x80080001_0_0_000=0:A"});
    QVERIFY(log.Lines().join('\n').contains("REG XML Error: range of 17 bits at 0x80080002 refused"));

    // Emptied so that the count below is that of the second file alone: 16 bits are still accepted
    // and give 2 to the power of 16 = 65536 rows.
    Definitions().VLE.Clear();
    QVERIFY(WriteTextFile(home.File("reg16.xml"), Chip("<baseAddress>0x80080000</baseAddress>" +
                                                       Register("0x02", Field(0, 16, Range("hex"))))));
    QCOMPARE(LoadRegXml(home.File("reg16.xml")), Success::Done);
    QCOMPARE(Definitions().VLE.RowCount(), 65536);
}

// 0x7FFFFFFF + 1 leaves the signed 32-bit range, and the message must still show the address as
// 0x80000000.
void RegXmlTest::wideRangeAtTopOfSignedRange() {
    TestHome home;
    LogCapture log(home.File("test.Log"));
    QVERIFY(WriteTextFile(home.File("reg.xml"), Chip("<baseAddress>0x7FFFFFFF</baseAddress>" +
                                                     Register("0x01", Field(0, 20, Range("hex"))))));
    QCOMPARE(int(LoadRegXml(home.File("reg.xml"))), 0);
    QVERIFY(log.Lines().join('\n').contains("REG XML Error: range of 20 bits at 0x80000000 refused"));
}

void RegXmlTest::rangeStoredOncePerField() {
    TestHome home;
    // One enumeration: a 16-bit range and a hundred descriptions after it; a second enumeration of the
    // same field with another radix; a single value of the same field ahead of both.
    QString descriptions;
    for (int i = 0; i < 100; ++i)
        descriptions += QString("<textDescription>Step %1</textDescription>").arg(i);
    const QString enumerations = Enum("5", "Five") + "<enumeration><conti>hex</conti>" + descriptions +
                                 "</enumeration>" + "<enumeration><conti>dec</conti>" + descriptions +
                                 "</enumeration>";
    QVERIFY(WriteTextFile(home.File("reg.xml"), Chip("<baseAddress>0x80080000</baseAddress>" +
                                                     Register("0x40", Field(0, 16, enumerations)))));
    QCOMPARE(int(LoadRegXml(home.File("reg.xml"))), 1);
    // One row for the single value and 65536 for the hex range. Neither the hundred descriptions
    // nor the decimal enumeration of the same field adds the range again.
    QCOMPARE(Definitions().VLE.RowCount(), 1 + 65536);

    // Loaded again without emptying: the range adds nothing, the single value its one row.
    QCOMPARE(int(LoadRegXml(home.File("reg.xml"))), 1);
    QCOMPARE(Definitions().VLE.RowCount(), 2 + 65536);

    ElementRecord field;
    field.address = 0x80080040;
    field.lsb = 0;
    field.msb = 15;
    QCOMPARE(LookupFieldValueText(field, 0), QString("00h(default)"));
    // The single value stands ahead of the range in the file, so its row is found first and hides
    // the range's own text for 5.
    QCOMPARE(LookupFieldValueText(field, 5), QString("5:Five"));
    QCOMPARE(LookupFieldValueText(field, 10), QString("0ah"));
    QCOMPARE(LookupFieldValueText(field, 65535), QString("ffffh"));
    // One past the largest 16-bit value, so no key matches and the text is empty.
    QCOMPARE(LookupFieldValueText(field, 65536), QString());

    // Emptying the list forgets the range, so the next load stores it again.
    Definitions().VLE.Clear();
    QCOMPARE(int(LoadRegXml(home.File("reg.xml"))), 1);
    QCOMPARE(Definitions().VLE.RowCount(), 1 + 65536);
    QCOMPARE(LookupFieldValueText(field, 65535), QString("ffffh"));
}

// Covers a missing file, XML that ends too early and a base address with the non-hexadecimal digit
// G. Each fails with one log entry and without asking the program to end.
void RegXmlTest::unreadableFile() {
    TestHome home;
    LogCapture log(home.File("test.Log"));
    QCOMPARE(LoadRegXml(home.File("missing.xml")), Success::Failed);
    QVERIFY(WriteTextFile(home.File("broken.xml"), "<chip><core>"));
    QCOMPARE(LoadRegXml(home.File("broken.xml")), Success::Failed);
    QVERIFY(WriteTextFile(home.File("badnumber.xml"), Chip("<baseAddress>0x8008000G</baseAddress>")));
    QCOMPARE(LoadRegXml(home.File("badnumber.xml")), Success::Failed);
    const QString text = log.Lines().join('\n');
    QCOMPARE(text.count("REG XML Error"), 3);
    QCOMPARE(int(Definitions().TerminateRequested), 0);
}

// Eight digits are a minimum, not a limit: 300 = 256 + 32 + 8 + 4 needs nine and keeps them all.
void RegXmlTest::formatBinaryValue_data() {
    QTest::addColumn<uint>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0u << "00000000b";
    QTest::newRow("5") << 5u << "00000101b";
    QTest::newRow("255") << 255u << "11111111b";
    QTest::newRow("300") << 300u << "100101100b";
}

void RegXmlTest::formatBinaryValue() {
    QFETCH(uint, value);
    QFETCH(QString, text);
    QCOMPARE(FormatBinaryValue(value), text);
}

// Stores two texts under one key to show that the first wins. The lookup builds its key from the
// record's address and bits plus the value, so value 4 asks for a key ending in 004 and finds
// nothing.
void RegXmlTest::lookupFieldValueText() {
    TestHome home;
    Definitions().VLE.Append("0x80080044_4_6_005", "first");
    Definitions().VLE.Append("0x80080044_4_6_005", "second");
    ElementRecord field;
    field.address = 0x80080044;
    field.lsb = 4;
    field.msb = 6;
    QCOMPARE(ValueTextKey(0x80080000, 4, 6, 5), QString("0x80080000_4_6_005"));
    QCOMPARE(LookupFieldValueText(field, 5), QString("first"));
    QCOMPARE(LookupFieldValueText(field, 4), QString());
}

// Creates only a QCoreApplication, so no slot may open a real widget; the one expected message
// goes to ScriptedDialogs.
QTEST_GUILESS_MAIN(RegXmlTest)
#include "tst_reg_xml.moc"
