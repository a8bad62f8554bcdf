/*
 * Checks the self-test tables below the user interface: how a definition and a queue become the
 * 1024-byte Command table, how the tables travel to and from the adapter in halves of 512 bytes,
 * and how a Result table is turned into lines of text. The layout tests need no adapter and
 * compare bytes at fixed offsets. The others connect an emulated Lite adapter and look at the
 * commands it recorded. The table functions take no session argument, so the session has to be
 * alive while they are called.
 */
#include "device/quadrel_transport.h"
#include "emulated_session.h"
#include "fault_matches.h"
#include "self_test_files.h"

#include "base/text_utils.h"
#include "device/vendor_commands.h"
#include "tools/self_test_tables.h"
#include "tools/self_test_xml.h"

#include <QTest>

using namespace self_test_files;

namespace {

// Writes the definition into the session's own folder and loads it from there. A failure is
// recorded with qFail, which marks the test as failed but does not leave the function, so a
// definition comes back in that case too.
SelfTestDefinition Load(EmulatedSession& session, const QString& text, const QString& name = "demo.xml") {
    const QString path = session.Home().File("SelfXML/" + name);
    SelfTestDefinition def;
    if (!WriteFile(path, text.toUtf8()) || !LoadSelfTestXml(path, def).loaded)
        QTest::qFail("the definition did not load", __FILE__, __LINE__);
    return def;
}

// Copies the whole table, so that left() and mid() can cut out regions and a mismatch is printed
// as bytes.
QByteArray Bytes(const SelfTestTable& table) {
    return QByteArray(reinterpret_cast<const char*>(table.data()), static_cast<qsizetype>(table.size()));
}

// The command expected for one 512-byte block. The address goes in high byte first, so 0xFC00
// becomes FC 00 in bytes 5 and 6. The tests pass operation 0x05 for a write and 0x04 for a read.
Cdb MemoryBlock(uint8_t operation, uint16_t address) {
    return {
        0xF7, operation, 0x07, 0x00, 0x00, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
        0x00, 0x02,      0x00, 0x00, 0x00};
}

// For tests that send commands. Those that only build a table ask for a session without an adapter
// instead.
SessionOptions Lite() {
    SessionOptions options;
    options.persona = Persona::Lite;
    options.connect = true;
    return options;
}

} // namespace

// There is no shared fixture: a test that needs a session holds it as a local variable, so faults
// and recorded commands end with the test or data row.
class SelfTestTablesTest : public QObject {
    Q_OBJECT

private slots:
    // Pins down every region of the table: a 16-byte head, 48 queue bytes from 16, 14 item records
    // of 64 bytes from 64, the file name in 48 bytes from 960, and the tail from 1008.
    void commandTableLayout() {
        EmulatedSession session({.adapter = false});
        // A third item with two fields, whose limits are written in four ways: 0x and x prefixes
        // for hexadecimal, a negative number, and a name that stands for the IC code.
        QString items = DemoItems() + Item("Wide", "1",
                                           "<ReturnGroupWidth>2</ReturnGroupWidth>" +
                                               Field("H", "0x1FF", "x10") + Field("L", "-1", "$iccode"));
        const SelfTestDefinition def = Load(session, Definition(items));
        // The queue names differ in case from the definition and one item occurs twice, and the
        // file name comes with blanks and a Windows path. The lookup must ignore case, and only
        // demo.xml may be stored.
        const CommandTableBuild build = BuildCommandTable(
            def, {"PartNumber", "chipversion", "PARTNUMBER", "Wide"}, "  C:\\Tests\\SelfXML\\demo.xml ");
        QVERIFY2(build.built, qPrintable(build.message));
        const SelfTestTable& t = build.table;
        QCOMPARE(Bytes(t).left(16), QByteArray::fromHex("5354"
                                                        "4D21"
                                                        "02"
                                                        "06"
                                                        "0102"
                                                        "00000000000000"
                                                        "0F"));
        // Each queue byte is the item's number counted from 1, so the four names give 2, 1, 2, 3.
        // The unused places stay 0, which is no item's number.
        QCOMPARE(Bytes(t).mid(16, 48), QByteArray::fromHex("02010203") + QByteArray(44, 0));
        // Record 0: the version read, width 1, limits 2 and 1.
        QCOMPARE(Bytes(t).mid(64, 24), QByteArray::fromHex("F70000800800080000040000"
                                                           "00000000"
                                                           "0001"
                                                           "0002"
                                                           "0001"
                                                           "0000"));
        // Record 1 starts at 64 + 64 = 128. The check begins at the low byte of the two-byte width
        // at 16, then come the two limits, both 4D21.
        QCOMPARE(Bytes(t).mid(128 + 17, 5), QByteArray::fromHex("01"
                                                                "4D21"
                                                                "4D21"));
        // Record 2: two fields, 0x1FF and x10, -1 and the IC code, the rest of the record zero.
        QCOMPARE(Bytes(t).mid(192, 64), QByteArray::fromHex("010000000000000000000000"
                                                            "00000000"
                                                            "0002"
                                                            "01FF"
                                                            "0010"
                                                            "FFFF"
                                                            "0006") +
                                            QByteArray(38, 0));
        // The 11 records that no item uses, 11 * 64 = 704 bytes, must be zero.
        QCOMPARE(Bytes(t).mid(256, 704), QByteArray(704, 0));
        QCOMPARE(Bytes(t).mid(960, 48), QByteArray("demo.xml") + QByteArray(40, 0));
        QCOMPARE(Bytes(t).mid(1008, 16), QByteArray(14, 0) + "ST");
    }

    // The flag goes by the text of the site number and not by its value: "4" gives 0x0F, while
    // "04" gives 0xFF like every other text tried here and like a missing element.
    void siteFlag_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<int>("flag");
        QTest::newRow("4") << "4" << 0x0F;
        QTest::newRow("04") << "04" << 0xFF;
        QTest::newRow("8") << "8" << 0xFF;
        QTest::newRow("none") << "" << 0xFF;
    }
    void siteFlag() {
        QFETCH(QString, site);
        QFETCH(int, flag);
        EmulatedSession session({.adapter = false});
        QString text = Definition();
        // The searched text must stand in the definition exactly like this. replace() changes
        // nothing when it finds no match, and each row would then be tested with four sites.
        text.replace("<SiteNumber>4</SiteNumber>",
                     site.isEmpty() ? QString() : "<SiteNumber>" + site + "</SiteNumber>");
        const CommandTableBuild build = BuildCommandTable(Load(session, text), {"PartNumber"}, "demo.xml");
        QCOMPARE(int(build.table[15]), flag);
    }

    // The name has 60 + 4 = 64 characters, so only 48 letters remain and the extension is lost.
    // The 14 bytes behind the field must stay zero: a long name may not run into the tail.
    void fileNameIsCutTo48Bytes() {
        EmulatedSession session({.adapter = false});
        const SelfTestDefinition def = Load(session, Definition());
        const QString name = QString(60, 'n') + ".xml";
        const CommandTableBuild build = BuildCommandTable(def, {"PartNumber"}, "/x/" + name);
        QCOMPARE(Bytes(build.table).mid(960, 48), name.toLatin1().left(48));
        QCOMPARE(Bytes(build.table).mid(1008, 14), QByteArray(14, 0));
    }

    // Tables the adapter's layout cannot hold are refused before anything is sent.
    void tooLargeIsRefusedBeforeAnyWrite_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("message");
        // Fifteen items are few enough for the loader but one too many for the table, so the
        // refusal has to come from the build. Each row exceeds one limit by one and keeps within
        // the other.
        QTest::newRow("15 items") << 15 << 1 << "The command table takes at most 14 test items.";
        QTest::newRow("49 entries") << 2 << 49 << "The command table takes at most 48 queue entries.";
    }
    void tooLargeIsRefusedBeforeAnyWrite() {
        QFETCH(int, items);
        QFETCH(int, entries);
        QFETCH(QString, message);
        // An adapter is connected although nothing should be sent; without one, the empty command
        // list at the end would prove nothing.
        EmulatedSession session(Lite());
        QString text;
        for (int i = 0; i < items; ++i)
            text += Item(QString("It%1").arg(i), "1", OneField("A", "1", "0"));
        const SelfTestDefinition def = Load(session, Definition(text));
        const uint64_t mark = session.Mark();
        const CommandTableBuild build = BuildCommandTable(def, QStringList(entries, "It0"), "demo.xml");
        QVERIFY(!build.built);
        QCOMPARE(build.message, message);
        QVERIFY(session.Since(mark).empty());
    }

    // The largest table that fits, the counterpart to the refusals above. All 48 entries name the
    // last item, so each queue byte is 14.
    void fourteenItemsAndFortyEightEntriesFit() {
        EmulatedSession session({.adapter = false});
        QString text;
        for (int i = 0; i < 14; ++i)
            text += Item(QString("It%1").arg(i), QString::number(i + 1), OneField("A", "1", "0"));
        const SelfTestDefinition def = Load(session, Definition(text));
        const CommandTableBuild build = BuildCommandTable(def, QStringList(48, "It13"), "demo.xml");
        QVERIFY(build.built);
        QCOMPARE(Bytes(build.table).mid(16, 48), QByteArray(48, 14));
        // Item i carries the number i + 1 as its first byte, so record 13, at 64 + 64 * 13 = 896,
        // starts with 14. It ends at 960, where the file name begins.
        QCOMPARE(int(build.table[64 + 64 * 13]), 14);
    }

    // A name the definition lacks is thrown and not returned as an unbuilt table, so a caller has
    // to deal with both ways of failing.
    void unknownQueueNameIsAConversionError() {
        EmulatedSession session({.adapter = false});
        const SelfTestDefinition def = Load(session, Definition());
        QVERIFY_THROWS_EXCEPTION(ConversionError, (void)BuildCommandTable(def, {"Missing"}, "demo.xml"));
    }

    // Compares each command sent with the table it came from, then reads both tables back.
    void writeAndDumpRoundTrip() {
        EmulatedSession session(Lite());
        const SelfTestDefinition def = Load(session, Definition());
        const CommandTableBuild build = BuildCommandTable(def, {"ChipVersion", "PartNumber"}, "demo.xml");
        const uint64_t mark = session.Mark();
        QVERIFY(IsGood(WriteResultTableReset()));
        QVERIFY(IsGood(WriteCommandTable(build.table)));
        const std::vector<CommandRecord> sent = session.Since(mark);
        QCOMPARE(sent.size(), size_t{4});
        // The order in which the writes are expected: the Result table's halves and then the
        // Command table's, each 0x200 bytes above the one before.
        const uint16_t addresses[] = {0xF800, 0xFA00, 0xFC00, 0xFE00};
        const QByteArray expected[] = {Bytes(EmptyResultTable()).left(512),
                                       Bytes(EmptyResultTable()).mid(512), Bytes(build.table).left(512),
                                       Bytes(build.table).mid(512)};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(sent[size_t(i)].cdb, MemoryBlock(0x05, addresses[i]));
            QCOMPARE(sent[size_t(i)].dir, DataDirection::Out);
            QCOMPARE(sent[size_t(i)].out, expected[i]);
        }
        const TableDump command = ReadTableForDump(0);
        QVERIFY(IsGood(command.status));
        QCOMPARE(command.halvesRead, 2);
        QCOMPARE(command.table, build.table);
        const TableDump result = ReadTableForDump(1);
        // No run was started in this session, so the Result table still holds exactly what the
        // reset wrote.
        QCOMPARE(result.table, EmptyResultTable());
        // A mark counts commands, so adding 4 steps over the four writes and leaves the reads of
        // the two dumps.
        const std::vector<CommandRecord> reads = session.Since(mark + 4);
        QCOMPARE(reads.size(), size_t{4});
        QCOMPARE(reads[0].cdb, MemoryBlock(0x04, 0xFC00));
        QCOMPARE(reads[0].dir, DataDirection::In);
        QCOMPARE(reads[0].length, 512u);
        QCOMPARE(reads[3].cdb, MemoryBlock(0x04, 0xFA00));
        // Only 0 and 1 stand for a table. Another number reads nothing.
        QCOMPARE(ReadTableForDump(2).halvesRead, 0);
    }

    void failedFirstHalfSkipsTheSecond() {
        EmulatedSession session(Lite());
        const SelfTestDefinition def = Load(session, Definition());
        const CommandTableBuild build = BuildCommandTable(def, {"ChipVersion"}, "demo.xml");
        session.Emulator().Faults().FailWhere(AdapterAt(0xFC00));
        const uint64_t mark = session.Mark();
        QVERIFY(!IsGood(WriteCommandTable(build.table)));
        // Had the second half been tried as well, there would be more commands than the repeats of
        // the first.
        QCOMPARE(session.Since(mark).size(), size_t(kLinkSends)); // the first half on every send
        // The first fault has to go, or the next write would stop at 0xFC00 again and never reach
        // the fault at 0xFE00.
        session.Emulator().Faults().Clear();
        session.Emulator().Faults().FailWhere(AdapterAt(0xFE00));
        QVERIFY(!IsGood(WriteCommandTable(build.table)));
    }

    // The fault lies in the second half of the Result table and carries status 4. The dump must
    // hand back that status and count the one half it did read.
    void dumpReportsTheFailedHalf() {
        EmulatedSession session(Lite());
        session.Emulator().Faults().FailWhere(AdapterAt(0xFA00), -1, 4);
        const TableDump dump = ReadTableForDump(1);
        QCOMPARE(StatusByte(dump.status), uint8_t{4});
        QCOMPARE(dump.halvesRead, 1);
    }

    // The adapter runs the table; a site made to fail shows with its item, code and values.
    void selfTestRunReportsTheFailingSite() {
        EmulatedSession session(Lite());
        const SelfTestDefinition def = Load(session, Definition());
        const CommandTableBuild build = BuildCommandTable(def, {"ChipVersion", "PartNumber"}, "demo.xml");
        QVERIFY(IsGood(WriteResultTableReset()));
        QVERIFY(IsGood(WriteCommandTable(build.table)));
        // Sites count from 0 here and items from 1: site 2 is printed as Site:3, and item 2 is
        // PartNumber, the second item of the definition.
        session.Emulator().FailSelfTestSite(2, 2, 0x05);
        QCOMPARE(session.Emulator().RunSelfTest(), SelfTestOutcome::Ran);
        QCOMPARE(ParseResultTable(def, "/home/x/demo.xml"),
                 (QStringList{"Site:3, Cycle:1, Command:PartNumber(5)", "Field(s):PN(0x4D21~0x4D21):19745"}));
    }

    void allPassAndFourSites() {
        EmulatedSession session(Lite());
        const SelfTestDefinition def = Load(session, Definition());
        const CommandTableBuild build = BuildCommandTable(def, {"ChipVersion", "PartNumber"}, "demo.xml");
        QVERIFY(IsGood(WriteResultTableReset()));
        QVERIFY(IsGood(WriteCommandTable(build.table)));
        // Site 5 lies beyond the four sites the table names: it is not examined.
        session.Emulator().FailSelfTestSite(4, 1, 0x07);
        QCOMPARE(session.Emulator().RunSelfTest(), SelfTestOutcome::Ran);
        // The same line stands for a run without failures and for a table that holds no results,
        // so it does not prove that a run took place.
        QCOMPARE(ParseResultTable(def, "demo.xml"), QStringList{"All Pass Or No Test Result!"});
    }

    // A site record holds the cycle in four bytes, the item number, the code, and then two bytes
    // for each field. In the first row 00000002 01 10 0003 reads as cycle 2, item 1, code 16 and
    // value 3.
    void resultLines_data() {
        QTest::addColumn<QByteArray>("site");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("item 1") << QByteArray::fromHex("0000000201100003")
                                << QStringList{"Site:1, Cycle:2, Command:ChipVersion(16)",
                                               "Field(s):Ver(2~1):3"};
        // All bits set read as -1 in the cycle, which is signed, but as 65535 in the field value,
        // which is not.
        QTest::newRow("negative cycle")
            << QByteArray::fromHex("FFFFFFFF0202FFFF")
            << QStringList{"Site:1, Cycle:-1, Command:PartNumber(2)", "Field(s):PN(0x4D21~0x4D21):65535"};
        QTest::newRow("width 0") << QByteArray::fromHex("0000000103FF")
                                 << QStringList{"Site:1, Cycle:1, Command:Zero(255)", "Field(s):"};
        // The definition has three items, numbered from 1. The numbers 0, 4 and 255 lie outside
        // them, and the line then shows a question mark and no fields in place of a name.
        QTest::newRow("item 0") << QByteArray::fromHex("0000000100FF")
                                << QStringList{"Site:1, Cycle:1, Command:?(255)", "Field(s):"};
        QTest::newRow("item 4") << QByteArray::fromHex("0000000104FF")
                                << QStringList{"Site:1, Cycle:1, Command:?(255)", "Field(s):"};
        QTest::newRow("item 255") << QByteArray::fromHex("00000001FF01")
                                  << QStringList{"Site:1, Cycle:1, Command:?(1)", "Field(s):"};
    }
    void resultLines() {
        QFETCH(QByteArray, site);
        QFETCH(QStringList, lines);
        EmulatedSession session(Lite());
        const SelfTestDefinition def = Load(
            session, Definition(DemoItems() + Item("Zero", "1", "<ReturnGroupWidth>0</ReturnGroupWidth>")));
        const CommandTableBuild build = BuildCommandTable(def, {"Zero"}, "demo.xml");
        // The parse compares the file name in the Command table before it reports results, so this
        // table is needed even though nothing is run.
        QVERIFY(IsGood(WriteCommandTable(build.table)));
        SelfTestTable result = EmptyResultTable();
        // Offset 16 is where the first site's record starts, right behind the head. It lies within
        // the first half, so writing the 512 bytes at 0xF800 is enough.
        std::copy(site.begin(), site.end(), result.begin() + 16);
        QVERIFY(IsGood(WriteAdapterMemory(0xF800, result.data(), 512)));
        QCOMPARE(ParseResultTable(def, "demo.xml"), lines);
    }

    // Blanks and folders around the name do not count. A name of 47 characters still matches, but
    // one of 48 fills its field to the last byte, leaving no zero in it, and is reported as not
    // matching although both sides are equal.
    void fileNameMustMatch_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << "demo.xml"
                              << " /a/demo.xml " << true;
        QTest::newRow("other") << "demo.xml"
                               << "other.xml" << false;
        const QString name47 = QString(43, 'a') + ".xml";
        const QString name48 = QString(44, 'a') + ".xml";
        QTest::newRow("47 characters") << name47 << name47 << true;
        QTest::newRow("48 characters") << name48 << name48 << false;
    }
    void fileNameMustMatch() {
        QFETCH(QString, written);
        QFETCH(QString, edit);
        QFETCH(bool, matches);
        EmulatedSession session(Lite());
        const SelfTestDefinition def = Load(session, Definition());
        QVERIFY(IsGood(WriteCommandTable(BuildCommandTable(def, {"ChipVersion"}, written).table)));
        // Clears the Result table, so that a matching name leads to the line for no results and
        // not to leftovers.
        QVERIFY(IsGood(WriteResultTableReset()));
        const QStringList lines = ParseResultTable(def, edit);
        if (matches)
            QCOMPARE(lines, QStringList{"All Pass Or No Test Result!"});
        else
            QCOMPARE(lines, QStringList{"XML File Name Not Match Or Not Exist In Command Table!"});
    }

    // The parse reads both halves of the Command table and the first half of the Result table; a
    // failure in one of them gives the same single line.
    void readFailuresReport_data() {
        QTest::addColumn<uint32_t>("address");
        QTest::newRow("second half") << 0xFE00u;
        QTest::newRow("first half") << 0xFC00u;
        QTest::newRow("result") << 0xF800u;
    }
    void readFailuresReport() {
        QFETCH(uint32_t, address);
        EmulatedSession session(Lite());
        const SelfTestDefinition def = Load(session, Definition());
        QVERIFY(IsGood(WriteCommandTable(BuildCommandTable(def, {"ChipVersion"}, "demo.xml").table)));
        // The fault is set only after the write, which would otherwise fail at the same address
        // before the parse was reached.
        session.Emulator().Faults().FailWhere(AdapterAt(address));
        QCOMPARE(ParseResultTable(def, "demo.xml"), QStringList{"Table Acess Error!"});
    }

    void withoutAdapterTheReadsFail() {
        EmulatedSession session({.adapter = false});
        const SelfTestDefinition def = Load(session, Definition());
        QCOMPARE(ParseResultTable(def, "demo.xml"), QStringList{"Table Acess Error!"});
    }

    // The values sit on the edges of the range shown as characters: 33 and 127 are still shown as
    // themselves, while 32 and 128 on either side become a dot, and so does 0.
    void characterColumns_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("text");
        QTest::newRow("blank") << 32 << ".";
        QTest::newRow("exclamation") << 33 << "!";
        QTest::newRow("S") << 0x53 << "S";
        QTest::newRow("127") << 127 << QString(QChar(127));
        QTest::newRow("128") << 128 << ".";
        QTest::newRow("zero") << 0 << ".";
    }
    void characterColumns() {
        QFETCH(int, byte);
        QFETCH(QString, text);
        QCOMPARE(TableCharText(static_cast<uint8_t>(byte)), text);
    }
};

// No widgets are used here, so a QCoreApplication is enough and the tests run without a display.
QTEST_GUILESS_MAIN(SelfTestTablesTest)
#include "tst_self_test_tables.moc"
