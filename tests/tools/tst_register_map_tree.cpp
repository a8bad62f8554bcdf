/*
 * Feeds register-map XML to BuildRegisterMapTree and checks the flat node list it returns, the
 * text made from single nodes, and the two ways of finding a node. Input comes either from the
 * demo chip file or from small documents that MapWith and Field put together, so a test can vary
 * one element. The usual path is XML to tree, caption to node index through Find, then node data
 * to info lines through RegisterNodeInfo and, for enumerations, on to RegisterChoiceText. No state
 * passes between the tests, which build their own trees.
 */
#include "tools/register_map_tree.h"

#include <QFile>
#include <QTest>

namespace {
// Gives an empty array when the file cannot be opened. BuildRegisterMapTree reports empty input as
// not ok, so demoTree then stops at its QVERIFY.
QByteArray DemoRegFile() {
    QFile file(QStringLiteral(KESTRUM_SOURCE_DIR) + "/data/demo/XML/ZX4D21_REG.xml");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Wraps the registers in one chip and core. The core's dirName, DIR, becomes the caption of node
// 0, so a map with one register and one field has three nodes. A test that wants a core without
// its register width replaces coreHead.
QByteArray MapWith(const QByteArray& registers,
                   const QByteArray& coreHead = "<registerBitWidth>8</registerBitWidth>") {
    return "<chip><core><addressBitWidth>8</addressBitWidth><baseAddress>0x80080000</baseAddress>"
           "<dirName>DIR</dirName>" +
           coreHead + registers + "</core></chip>";
}

// Writes the offset into both bitStart and bitOffset: QString::arg replaces every occurrence of
// the lowest-numbered marker left, so the second call fills both %2 places. Field("F", 4, 8)
// describes bits 11 to 4.
QByteArray Field(const char* name, int offset, int width) {
    return QString("<field><mnemonic>%1</mnemonic><bitStart>%2</bitStart><bitOffset>%2</bitOffset>"
                   "<bitWidth>%3</bitWidth></field>")
        .arg(name)
        .arg(offset)
        .arg(width)
        .toLatin1();
}

// The result is an index into tree.nodes, or -1 when no caption matches exactly, so it must be
// checked before it is used as an index.
int Find(const RegisterMapTree& tree, const QString& caption) {
    return FindRegisterNodeExact(tree, caption);
}

QString FirstInfoLine(const RegisterMapTree& tree, const QString& caption) {
    const int at = Find(tree, caption);
    return at < 0 ? QString()
                  : RegisterNodeInfo(*tree.nodes[static_cast<size_t>(at)].data, 0x80080000).value(0);
}
} // namespace

// The register-map tree: its shape from a REG file, the node information, and the two searches.
class RegisterMapTreeTest : public QObject {
    Q_OBJECT
private slots:
    void demoTree();
    void demoNodeInfo();
    void searchByNameAndAddress();
    void searchWraps();
    void rowSpecWidths_data();
    void rowSpecWidths();
    void offsets_data();
    void offsets();
    void unusualOrder();
    void filesWithoutMap_data();
    void filesWithoutMap();
    void choices();
    void enumerationTriples_data();
    void enumerationTriples();
};

void RegisterMapTreeTest::demoTree() {
    const RegisterMapLoad load = BuildRegisterMapTree(DemoRegFile());
    QVERIFY(load.ok);
    const RegisterMapTree& tree = load.tree;
    // The root is one node on top of the 124 entries in searchList, which leaves the root's
    // caption out.
    QCOMPARE(tree.nodes.size(), size_t(1 + 48 + 76));
    QCOMPARE(tree.nodes[0].caption, QString("ZX4D21"));
    QCOMPARE(tree.nodes[0].parent, -1);
    QCOMPARE(int(tree.nodes[0].data->kind), 2);
    // Each parent lies ahead of its children, and parent is an index into the same list: RELOAD at
    // 2 points to OTP00 at 1, which points to the root at 0, whose own parent is -1.
    QCOMPARE(tree.nodes[1].caption, QString("OTP00"));
    QCOMPARE(tree.nodes[1].parent, 0);
    QCOMPARE(tree.nodes[2].caption, QString("RELOAD"));
    QCOMPARE(tree.nodes[2].parent, 1);
    QCOMPARE(tree.searchList.size(), 48 + 76);
    QCOMPARE(tree.searchList.first(), QString("OTP00"));
    QVERIFY(tree.baseAddress);
    QCOMPARE(*tree.baseAddress, 0x80080000u);
    QVERIFY(tree.skipped.isEmpty());
    // One node per field, every enumeration choice in its list.
    const int i2cto = Find(tree, "I2CTO");
    // Other tests take this field as nodes[3] without searching, so a change to the start of the
    // demo file affects them too.
    QCOMPARE(i2cto, 3);
    QCOMPARE(tree.nodes[3].data->enumerationLines.size(), 4);
}

void RegisterMapTreeTest::demoNodeInfo() {
    const RegisterMapTree tree = BuildRegisterMapTree(DemoRegFile()).tree;
    // The root gives one name:value line per property, and comparing whole lists fixes their order
    // as well as their text.
    QCOMPARE(RegisterNodeInfo(*tree.nodes[0].data, 0x80080000),
             QStringList({"addressBitWidth:8", "baseAddress:0x80080000", "baseMnemonic:ZX", "dirName:ZX4D21",
                          "fwName:ZX4D21", "mnemonic:ZX4D21", "name:ZX4D21 Fan Motor Driver", "page:0",
                          "registerBitWidth:8"}));
    // The address is the base plus the register's own offset, 0x80080000 + 0x2A = 0x8008002A,
    // printed as two halves joined by an underscore.
    const int wave = Find(tree, "WAVEPT10");
    QCOMPARE(RegisterNodeInfo(*tree.nodes[static_cast<size_t>(wave)].data, 0x80080000),
             QStringList({"WAVEPT10,8008_002A,1[7:0]h", "mnemonic:WAVEPT10", "addressOffset:0x2A",
                          "Heading:WAVEPT10"}));
    const QStringList field = RegisterNodeInfo(*tree.nodes[3].data, 0x80080000);
    QCOMPARE(field.value(0), QString("I2CTO,8008_0000,1[2:1]h"));
    QCOMPARE(field.value(1), QString("bitStart:1"));
    QCOMPARE(field.value(2), QString("enumeration:"));
    QCOMPARE(field.value(3), QString("value:00b,description:I2C Timeout Off (default),"
                                     "textDescription:I2C Timeout Off (default) "));
    // The row spec, bitStart and the enumeration heading are three lines, and the four choices
    // make seven.
    QCOMPARE(field.size(), 7);
    // A field at bit 0 has no bitStart line.
    QCOMPARE(RegisterNodeInfo(*tree.nodes[2].data, 0x80080000).value(1), QString("enumeration:"));
}

void RegisterMapTreeTest::searchByNameAndAddress() {
    const RegisterMapTree tree = BuildRegisterMapTree(DemoRegFile()).tree;
    // By name: the exact search and the substring search.
    const int point = Find(tree, "POINT10");
    QVERIFY(point > 0);
    QCOMPARE(int(tree.nodes[static_cast<size_t>(point)].data->kind), 0);
    // The step search accepts a part of a caption, so POINT1 finds POINT10, where Find needs the
    // whole caption in the same case.
    QCOMPARE(FindRegisterNodeStep(tree, "POINT1", 0, true, 0x80080000), Find(tree, "POINT10"));
    QCOMPARE(Find(tree, "point10"), -1);
    // By address: the register first, then its field.
    const int reg = FindRegisterNodeStep(tree, "8008_002A", 0, true, 0x80080000);
    QCOMPARE(tree.nodes[static_cast<size_t>(reg)].caption, QString("WAVEPT10"));
    // The search begins with the node after the start index. Handing the register's index back as
    // the start therefore moves on to the next node at that address, its field, instead of finding
    // the register again.
    const int field = FindRegisterNodeStep(tree, "8008_002A", reg, true, 0x80080000);
    QCOMPARE(tree.nodes[static_cast<size_t>(field)].caption, QString("POINT10"));
    QCOMPARE(FirstInfoLine(tree, "POINT10"), QString("POINT10,8008_002A,1[7:0]h"));
    // The bit range of a field as the row field text writes it, upper-cased like the needle.
    QCOMPARE(
        tree.nodes[static_cast<size_t>(FindRegisterNodeStep(tree, "8008_0000,1[2:1]H", 0, true, 0x80080000))]
            .caption,
        QString("I2CTO"));
    QCOMPARE(FindRegisterNodeStep(tree, "NO SUCH THING", 0, true, 0x80080000), -1);
}

// DIR and XB hold no A, so going forwards from AC at 3 passes DIR at 0 and stops at AA at 1, while
// going backwards from AA passes DIR and wraps round to AC.
void RegisterMapTreeTest::searchWraps() {
    const RegisterMapTree tree =
        BuildRegisterMapTree(MapWith("<register><mnemonic>AA</mnemonic><addressOffset>0x01</addressOffset>"
                                     "<heading>h</heading>" +
                                     Field("XB", 0, 1) + Field("AC", 1, 1) + "</register>"))
            .tree;
    QCOMPARE(tree.nodes.size(), size_t(4)); // DIR, AA, XB, AC
    // Forwards from the last node continues at the first.
    QCOMPARE(FindRegisterNodeStep(tree, "A", 3, true, 0), 1);
    // Backwards from the first wraps to the last.
    QCOMPARE(FindRegisterNodeStep(tree, "A", 1, false, 0), 3);
    // Only the selected node matches: it is found again after every other node.
    QCOMPARE(FindRegisterNodeStep(tree, "XB", 2, true, 0), 2);
    QCOMPARE(FindRegisterNodeStep(tree, "", 0, true, 0), -1);
}

// The number after the address counts the bytes needed to reach the field's top bit, not those its
// width would fill: bits 11 to 4 are eight bits but give 2, and bit 9 alone gives 2 as well.
void RegisterMapTreeTest::rowSpecWidths_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("spec");
    QTest::newRow("upper nibble") << 4 << 4 << "F,8008_0012,1[7:4]h";
    QTest::newRow("nine bits") << 0 << 9 << "F,8008_0012,2[8:0]h";
    QTest::newRow("eight bits") << 0 << 8 << "F,8008_0012,1[7:0]h";
    QTest::newRow("eight bits reaching the high byte") << 4 << 8 << "F,8008_0012,2[11:4]h";
    QTest::newRow("one high bit") << 9 << 1 << "F,8008_0012,2[9:9]h";
}

void RegisterMapTreeTest::rowSpecWidths() {
    QFETCH(int, offset);
    QFETCH(int, width);
    QFETCH(QString, spec);
    const RegisterMapTree tree =
        BuildRegisterMapTree(MapWith("<register><mnemonic>R</mnemonic><addressOffset>0x12</addressOffset>"
                                     "<heading>h</heading>" +
                                     Field("F", offset, width) + "</register>"))
            .tree;
    QCOMPARE(FirstInfoLine(tree, "F"), spec);
}

void RegisterMapTreeTest::offsets_data() {
    QTest::addColumn<QString>("text");
    // An accepted register gives 3 nodes, counting the root, the register and its field; 1 means
    // that only the root is left.
    QTest::addColumn<int>("nodes");
    QTest::addColumn<QString>("spec");
    QTest::newRow("0x1A") << "0x1A" << 3 << "F,8008_001A,1[0:0]h";
    QTest::newRow("every digit read") << "0x001A" << 3 << "F,8008_001A,1[0:0]h";
    // 0x01A0 is 416, above 255, and the register is dropped together with its field.
    QTest::newRow("above 0xFF skipped") << "0x01A0" << 1 << "";
}

void RegisterMapTreeTest::offsets() {
    QFETCH(QString, text);
    QFETCH(int, nodes);
    QFETCH(QString, spec);
    const RegisterMapLoad load = BuildRegisterMapTree(
        MapWith("<register><mnemonic>R</mnemonic><addressOffset>" + text.toLatin1() +
                "</addressOffset><heading>h</heading>" + Field("F", 0, 1) + "</register>"));
    // An offset out of range is no load error. The register is noted once in skipped, with no
    // second entry for its field.
    QVERIFY(load.ok);
    QCOMPARE(int(load.tree.nodes.size()), nodes);
    QCOMPARE(FirstInfoLine(load.tree, "F"), spec);
    QCOMPARE(load.tree.skipped.size(), nodes == 1 ? 1 : 0);
}

void RegisterMapTreeTest::unusualOrder() {
    // Heading after the fields, no heading at all, a field without mnemonic, a core without its
    // register width: every named element still gets its node under the right parent.
    const RegisterMapLoad load = BuildRegisterMapTree(
        MapWith("<register><mnemonic>LATE</mnemonic><addressOffset>0x02</addressOffset>" + Field("F1", 0, 1) +
                    "<heading>h</heading></register>"
                    "<register><mnemonic>NONE</mnemonic><addressOffset>0x03</addressOffset>" +
                    Field("F2", 1, 1) + "<field><bitOffset>0</bitOffset></field></register>",
                ""));
    QVERIFY(load.ok);
    const RegisterMapTree& tree = load.tree;
    // Root, LATE, F1, NONE and F2. The field without a mnemonic gets no node, yet the load stays
    // ok.
    QCOMPARE(tree.nodes.size(), size_t(5));
    QCOMPARE(tree.nodes[0].caption, QString("DIR"));
    QCOMPARE(tree.nodes[2].caption, QString("F1"));
    QCOMPARE(tree.nodes[2].parent, 1);
    QCOMPARE(tree.nodes[4].caption, QString("F2"));
    QCOMPARE(tree.nodes[4].parent, 3);
    QCOMPARE(FirstInfoLine(tree, "F2"), QString("F2,8008_0003,1[1:1]h"));
    QCOMPARE(tree.skipped.size(), 1);
}

// Two kinds of file give no nodes: well-formed XML without a chip and core is ok and simply has no
// map, while broken XML, an unexpected element or a value that is no number is an error.
void RegisterMapTreeTest::filesWithoutMap_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("ok");
    QTest::newRow("other root") << QByteArray("<map><core/></map>") << true;
    QTest::newRow("no core") << QByteArray("<chip><other/></chip>") << true;
    QTest::newRow("not XML") << QByteArray("<chip><core>") << false;
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("release date holds an element")
        << QByteArray("<chip><ReleaseDate><b/></ReleaseDate><core/></chip>") << false;
    QTest::newRow("width no number") << MapWith("<register><mnemonic>R</mnemonic><heading>h</heading>"
                                                "<field><mnemonic>F</mnemonic><bitWidth>x</bitWidth></field>"
                                                "</register>")
                                     << false;
    // Unlike an offset above 0xFF, which costs one register, an offset that is no number fails the
    // whole file.
    QTest::newRow("offset no number")
        << MapWith("<register><mnemonic>R</mnemonic><addressOffset>0xZZ</addressOffset></register>") << false;
    // Refused in the parse itself, before a deep document is built: a map needs a few levels.
    QTest::newRow("nested too deep") << MapWith(QByteArray("<x>").repeated(40) +
                                                QByteArray("</x>").repeated(40))
                                     << false;
}

void RegisterMapTreeTest::filesWithoutMap() {
    QFETCH(QByteArray, xml);
    QFETCH(bool, ok);
    const RegisterMapLoad load = BuildRegisterMapTree(xml, "map.xml");
    QCOMPARE(load.ok, ok);
    // Holds for failed loads too, so no half-built tree comes back. The error text is empty
    // exactly when ok is true.
    QVERIFY(load.tree.nodes.empty());
    QCOMPARE(load.error.isEmpty(), ok);
    if (QByteArray(QTest::currentDataTag()) == "nested too deep") {
        QCOMPARE(load.error,
                 QString("File \"map.xml\" nests its XML elements deeper than 32 levels. (Line 1)"));
        // The message already holds the file name, and this flag tells the caller so.
        QVERIFY(load.errorNamesFile);
    }
}

void RegisterMapTreeTest::choices() {
    const RegisterMapTree tree = BuildRegisterMapTree(DemoRegFile()).tree;
    // A choice is the value and the textDescription, with blanks turned into underscores;
    // "(default)" is added when the description contains it. This field has the word in both
    // texts, so it appears twice.
    QCOMPARE(RegisterChoiceText(RegisterNodeInfo(*tree.nodes[3].data, 0x80080000)),
             QString("00b:I2C_Timeout_Off_(default)(default),01b:I2C_Timeout_25ms,10b:I2C_Timeout_50ms,"
                     "11b:I2C_Timeout_100ms"));
    QCOMPARE(RegisterChoiceText(RegisterNodeInfo(
                 *tree.nodes[static_cast<size_t>(Find(tree, "KPOPEN") + 1)].data, 0x80080000)),
             QString("None"));
    // 300 entries go in, but the choice text stops at 255. The entries' texts hold no comma of
    // their own, so splitting the result at commas counts the choices.
    QStringList many{"enumeration:"};
    for (int i = 0; i < 300; ++i)
        many << QString("value:%1,description:d,textDescription:d ").arg(i);
    QCOMPARE(RegisterChoiceText(many).split(',').size(), 255);
}

// "None" stands for fewer than two choices: the rows with a single line give it just as the row
// without an enumeration does.
void RegisterMapTreeTest::enumerationTriples_data() {
    QTest::addColumn<QByteArray>("enumerations");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("choices");
    const QByteArray off =
        "<value>0</value><description>Off</description><textDescription>Off</textDescription>";
    // Only the description carries "(default)", so the expected "1:Fast_mode(default)" shows that
    // the name comes from textDescription and the mark from description.
    const QByteArray fast = "<value>1</value><description>Fast (default)</description><textDescription>Fast "
                            "mode</textDescription>";
    const QString offLine = "value:0,description:Off,textDescription:Off ";
    const QString fastLine = "value:1,description:Fast (default),textDescription:Fast mode ";
    QTest::newRow("two triples in one element")
        << "<enumeration>" + off + fast + "</enumeration>" << QStringList{offLine, fastLine}
        << "0:Off,1:Fast_mode(default)";
    QTest::newRow("one triple per element")
        << "<enumeration>" + off + "</enumeration><enumeration>" + fast + "</enumeration>"
        << QStringList{offLine, fastLine} << "0:Off,1:Fast_mode(default)";
    QTest::newRow("the example line")
        << QByteArray("<enumeration><value>1</value><description>Fast</description>"
                      "<textDescription>Fast mode</textDescription></enumeration>")
        << QStringList{"value:1,description:Fast,textDescription:Fast mode "} << "None";
    // A line is closed by its textDescription: a triple without one adds nothing.
    QTest::newRow("no textDescription")
        << "<enumeration>" + off + "<value>1</value><description>Fast</description></enumeration>"
        << QStringList{offLine} << "None";
    QTest::newRow("no enumeration") << QByteArray() << QStringList() << "None";
}

// Every value/description/textDescription triple of a field gives one line and one choice.
void RegisterMapTreeTest::enumerationTriples() {
    QFETCH(QByteArray, enumerations);
    QFETCH(QStringList, lines);
    QFETCH(QString, choices);
    const RegisterMapTree tree =
        BuildRegisterMapTree(MapWith("<register><mnemonic>CTRL</mnemonic><addressOffset>0x10</addressOffset>"
                                     "<heading>CTRL</heading><field><mnemonic>FAST</mnemonic><bitOffset>0"
                                     "</bitOffset><bitWidth>1</bitWidth>" +
                                     enumerations + "</field></register>"))
            .tree;
    QCOMPARE(tree.nodes.size(), size_t(3));
    const NODE_STRU& field = *tree.nodes[2].data;
    QCOMPARE(field.enumerationLines, lines);
    const QStringList info = RegisterNodeInfo(field, 0x80080000);
    // The field starts at bit 0, so there is no bitStart line, and the enumeration heading is
    // there even when no line follows it.
    QCOMPARE(info, QStringList({"FAST,8008_0010,1[0:0]h", "enumeration:"}) + lines);
    QCOMPARE(RegisterChoiceText(info), choices);
}

// Starts the tests with a QCoreApplication and no GUI. The moc output is included below because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(RegisterMapTreeTest)
#include "tst_register_map_tree.moc"
