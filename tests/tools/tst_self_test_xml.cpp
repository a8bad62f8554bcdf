/*
 * Checks that LoadSelfTestXml turns a definition file into a SelfTestDefinition, and that a load
 * which fails leaves the definition empty. The XML text comes from the helpers in self_test_files,
 * goes to disk through Write, and is loaded from that path. The failure tests load a good file
 * into the same definition first, because only a filled definition can show that it was cleared.
 * ExpandChipToken and SelfTestInt need no file and are tested straight from data tables.
 */
#include "emulated_session.h"
#include "self_test_files.h"

#include "base/text_utils.h"
#include "tools/self_test_xml.h"

#include <QTest>

using namespace self_test_files;

// Qt Test runs each private slot as a test, and a slot with a matching _data slot once per row of
// its table. The tests that load files create their own session and definition, so none depends on
// what an earlier one loaded.
class SelfTestXmlTest : public QObject {
    Q_OBJECT

    QString Write(EmulatedSession& session, const QString& text, const QString& name = "demo.xml") {
        const QString path = session.Home().File("SelfXML/" + name);
        // QVERIFY contains a plain return and cannot stand in a function that returns a value. A
        // failed write therefore aborts the test program here, before a load can fail for the
        // wrong reason.
        if (!WriteFile(path, text.toUtf8()))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void loadsInfoItemsAndChipTokens() {
        EmulatedSession session({.adapter = false});
        SelfTestDefinition def;
        const SelfTestLoadResult result = LoadSelfTestXml(Write(session, Definition()), def);
        QVERIFY2(result.loaded, qPrintable(result.message));
        QCOMPARE(def.info.ProductName, QString("Demo Fan Driver"));
        QCOMPARE(def.info.ChipNum, QString("0x4D21"));
        QCOMPARE(def.info.ChipVersion, QString("2"));
        QCOMPARE(def.info.ICCode, QString("6"));
        QCOMPARE(def.info.SelfTestVersion, QString("0x0102"));
        QCOMPARE(def.info.ReleaseDate, QString("2026/12/01"));
        QCOMPARE(def.info.SiteNumber, QString("4"));
        QCOMPARE(def.count, 2);
        QCOMPARE(SelfTestItemNames(def), (QStringList{"ChipVersion", "PartNumber"}));
        const SELFTEST_COMMAND& first = def.commands[0];
        const std::array<uint8_t, 12> version{0xF7, 0, 0, 0x80, 0x08, 0, 0x08, 0, 0, 0x04, 0, 0};
        QCOMPARE(first.VendorCommand, version);
        QCOMPARE(first.ReturnGroupWidth, uint8_t{1});
        QCOMPARE(first.fields[0].mnemonic, QString("Ver"));
        QCOMPARE(first.fields[0].DataName, QString("Ver Name"));
        QCOMPARE(first.fields[0].DataLength, uint8_t{2});
        QCOMPARE(first.fields[0].DataUnit, QString("u"));
        QCOMPARE(first.fields[0].DataHighSpec, QString("2")); // $chipversion
        QCOMPARE(first.fields[0].DataLowSpec, QString("1"));
        // Ten numbers with blanks around the commas: the last two bytes stay 0.
        const std::array<uint8_t, 12> part{0xF7, 0x02, 0, 0x80, 0x08, 0, 0x0A, 0, 0, 0x04, 0, 0};
        QCOMPARE(def.commands[1].VendorCommand, part);
        // Limits are kept as text at full length, here 0x4D21, whereas a command byte keeps only
        // the low byte of such a number, as the next test shows.
        QCOMPARE(def.commands[1].fields[0].DataHighSpec, QString("0x4D21"));
        QVERIFY(def.commands[2].ItemName.isEmpty());
    }

    void chipTokenInCommandKeepsLowByte() {
        EmulatedSession session({.adapter = false});
        SelfTestDefinition def;
        // 0x4D21 does not fit a byte and is stored as 0x21; $iccode becomes 6; x1F and $2A are
        // read as hexadecimal; -1 wraps to 0xFF. The seven bytes behind these five stay 0.
        const QString items = Item("Token", "$chipnum,$iccode,x1F,$2A,-1", OneField("A", "0x1FF", "0"));
        QVERIFY(LoadSelfTestXml(Write(session, Definition(items)), def).loaded);
        const std::array<uint8_t, 12> bytes{0x21, 0x06, 0x1F, 0x2A, 0xFF, 0, 0, 0, 0, 0, 0, 0};
        QCOMPARE(def.commands[0].VendorCommand, bytes);
    }

    // A token is replaced only when the whole text equals it, letter case included. Other text
    // comes back unchanged. Qt Test stores the literals of these rows as QString, which matches
    // the column type.
    void expandChipTokenIsExact_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("chip number") << "$chipnum"
                                     << "0x1234";
        QTest::newRow("chip version") << "$chipversion"
                                      << "3";
        QTest::newRow("ic code") << "$iccode"
                                 << "7";
        QTest::newRow("other case") << "$ChipNum"
                                    << "$ChipNum";
        QTest::newRow("inside a word") << "x$chipnum"
                                       << "x$chipnum";
        QTest::newRow("plain") << "12"
                               << "12";
    }
    void expandChipTokenIsExact() {
        QFETCH(QString, token);
        QFETCH(QString, expanded);
        SelfTestInfo info;
        info.ChipNum = "0x1234";
        info.ChipVersion = "3";
        info.ICCode = "7";
        QCOMPARE(ExpandChipToken(token, info), expanded);
    }

    void widthZeroStoresNoFields() {
        EmulatedSession session({.adapter = false});
        SelfTestDefinition def;
        // The group describes a field A but announces a width of 0. The load succeeds and the item
        // counts, but the width decides: the field is not stored.
        const QString group = "<ReturnGroupWidth>0</ReturnGroupWidth>" + Field("A", "1", "0");
        QVERIFY(LoadSelfTestXml(Write(session, Definition(Item("Zero", "1,2,3", group))), def).loaded);
        QCOMPARE(def.count, 1);
        QCOMPARE(def.commands[0].ReturnGroupWidth, uint8_t{0});
        QVERIFY(def.commands[0].fields[0].mnemonic.isEmpty());
    }

    // A number that is no number ends the load with the conversion error, and nothing of the file stays.
    void noNumberClearsEverything_data() {
        QTest::addColumn<QString>("items");
        // With these capitals the text is no chip token, so it reaches the number conversion
        // unexpanded, where the letters behind the $ are not all hexadecimal digits.
        QTest::newRow("capital token") << Item("A", "$ChipNum", OneField("A", "1", "0"));
        QTest::newRow("two commas") << Item("A", "1,,2", OneField("A", "1", "0"));
        QTest::newRow("width") << Item("A", "1", "<ReturnGroupWidth>one</ReturnGroupWidth>");
    }
    void noNumberClearsEverything() {
        QFETCH(QString, items);
        EmulatedSession session({.adapter = false});
        SelfTestDefinition def;
        QVERIFY(LoadSelfTestXml(Write(session, Definition()), def).loaded);
        // The demo items stand before the bad one, so the file starts with usable items; even
        // those must not remain in the definition.
        const QString path = Write(session, Definition(DemoItems() + items), "bad.xml");
        QVERIFY_THROWS_EXCEPTION(ConversionError, (void)LoadSelfTestXml(path, def));
        QCOMPARE(def.count, 0);
        QVERIFY(def.commands[0].ItemName.isEmpty());
        QVERIFY(def.info.ChipNum.isEmpty());
    }

    // Files the records cannot hold are refused whole, before a record of them can reach the adapter.
    void refusedFilesLeaveNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QString many;
        for (int i = 0; i < 21; ++i)
            many += Item(QString("Item%1").arg(i), "1", OneField("A", "1", "0"));
        QTest::newRow("21 items") << Definition(many) << "Command List Only Support 20 Items.";
        QTest::newRow("13 command bytes")
            << Definition(Item("Long", "1,2,3,4,5,6,7,8,9,10,11,12,13", OneField("A", "1", "0")))
            << "The command of item Long holds more than 12 bytes.";
        // Width and field count agree at 11, so this row meets the limit of 10 fields and not the
        // mismatch that the next row tests.
        QString eleven = "<ReturnGroupWidth>11</ReturnGroupWidth>";
        for (int j = 0; j < 11; ++j)
            eleven += Field(QString("F%1").arg(j), "1", "0");
        QTest::newRow("11 fields") << Definition(Item("Wide", "1", eleven))
                                   << "Item Wide holds more than 10 fields.";
        QTest::newRow("width beyond fields")
            << Definition(Item("Short", "1", "<ReturnGroupWidth>3</ReturnGroupWidth>" + Field("A", "1", "0")))
            << "Item Short returns more fields than it describes.";
        QTest::newRow("item without group")
            << Definition("<TestItem><ItemName>Lonely</ItemName><VendorCommand>1</VendorCommand></TestItem>")
            << "A test item without a ReturnGroup is not supported.";
        QTest::newRow("other root") << QString("<Items><TestItem/></Items>")
                                    << "Self Test File Format Is Invalid!";
    }
    void refusedFilesLeaveNothing() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        EmulatedSession session({.adapter = false});
        SelfTestDefinition def;
        QVERIFY(LoadSelfTestXml(Write(session, Definition()), def).loaded);
        const SelfTestLoadResult result = LoadSelfTestXml(Write(session, text, "bad.xml"), def);
        QVERIFY(!result.loaded);
        QCOMPARE(result.message, message);
        QCOMPARE(def.count, 0);
        // Walks the whole record array, since a leftover of the first load would sit behind a
        // count of 0 and go unseen.
        for (const SELFTEST_COMMAND& record : def.commands) {
            QVERIFY(record.ItemName.isEmpty());
            QCOMPARE(record.VendorCommand, (std::array<uint8_t, 12>{}));
        }
        QVERIFY(def.info.ProductName.isEmpty());
        QVERIFY(def.info.SiteNumber.isEmpty());
    }

    void twentyItemsLoad() {
        EmulatedSession session({.adapter = false});
        QString items;
        // Each item carries its own index as its only command byte, so 19 in record 19 shows that
        // the last allowed item landed in its place, not merely that 20 were counted.
        for (int i = 0; i < 20; ++i)
            items += Item(QString("Item%1").arg(i), QString::number(i), OneField("A", "1", "0"));
        SelfTestDefinition def;
        QVERIFY(LoadSelfTestXml(Write(session, Definition(items)), def).loaded);
        QCOMPARE(def.count, 20);
        QCOMPARE(def.commands[19].VendorCommand[0], uint8_t{19});
    }

    void malformedXmlIsRefused() {
        EmulatedSession session({.adapter = false});
        SelfTestDefinition def;
        QVERIFY(LoadSelfTestXml(Write(session, Definition()), def).loaded);
        // ProductName is closed by the end tag of Info, so the text is not well-formed XML. The
        // check asks for some message, not for its wording.
        const SelfTestLoadResult result =
            LoadSelfTestXml(Write(session, "<Info><ProductName>x</Info>", "bad.xml"), def);
        QVERIFY(!result.loaded);
        QVERIFY(!result.message.isEmpty());
        QCOMPARE(def.count, 0);
    }

    // A file without SiteNumber does not inherit the site count of the file before it.
    void siteNumberGoesWithTheFile() {
        EmulatedSession session({.adapter = false});
        SelfTestDefinition def;
        QVERIFY(LoadSelfTestXml(Write(session, Definition()), def).loaded);
        QString text = Definition();
        // QString::remove does nothing when the text is not found. If Definition() writes this
        // line differently, the file keeps its SiteNumber and the last check fails, so the two
        // have to change together.
        text.remove("<SiteNumber>4</SiteNumber>\n");
        QVERIFY(LoadSelfTestXml(Write(session, text, "nosite.xml"), def).loaded);
        QVERIFY(def.info.SiteNumber.isEmpty());
    }

    void selfTestIntPrefixes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << "12" << 12;
        // 0x1F, x1F and $1F all give 31. Since $ also marks hexadecimal, a chip token has to be
        // expanded before its text is read as a number.
        QTest::newRow("0x") << "0x1F" << 0x1F;
        QTest::newRow("x") << "x1F" << 0x1F;
        QTest::newRow("dollar") << "$1F" << 0x1F;
        QTest::newRow("negative") << "-3" << -3;
    }
    void selfTestIntPrefixes() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(SelfTestInt(text), value);
    }
};

QTEST_GUILESS_MAIN(SelfTestXmlTest)
#include "tst_self_test_xml.moc"
