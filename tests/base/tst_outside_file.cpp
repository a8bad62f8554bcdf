/*
 * Checks how files from outside the program are read: what is refused, with which reason and
 * words, and what is handed on. HostileFiles supplies pipes, device links, folders, oversized
 * files and deeply nested XML, and each refusal is compared by its OutsideFileRefusal value and
 * often by its full message. The XML tests hold two ways of reading against each other: the depth
 * check on its own and the single pass that checks the depth while it builds the QDomDocument. For
 * documents that are not too deep, QDomDocument::setContent gives the expected tree, error text
 * and line.
 */
#include "base/outside_file.h"
#include "hostile_files.h"
#include "unreadable_file.h"

#include "test_home.h"

#include <QDomDocument>
#include <QFile>
#include <QTest>

#include <optional>

class OutsideFileTest : public QObject {
    Q_OBJECT

private slots:
    void refusesWhatIsNoFileOfItsSize_data();
    void refusesWhatIsNoFileOfItsSize();
    void readsARegularFileWhole();
    void checkWithoutReadingGivesTheSize();
    void deepXmlIsRefusedWithItsLine();
    void theOneParseRefusesDeepXmlAsTheCheckDid();
    void theOneParseBuildsWhatSetContentBuilds_data();
    void theOneParseBuildsWhatSetContentBuilds();
};

void OutsideFileTest::refusesWhatIsNoFileOfItsSize_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("words");
    QTest::newRow("fifo") << "fifo" << int(OutsideFileRefusal::NotRegular) << "is a pipe, not a file.";
    QTest::newRow("device link") << "device" << int(OutsideFileRefusal::NotRegular)
                                 << "is a device, not a file.";
    QTest::newRow("folder") << "folder" << int(OutsideFileRefusal::NotRegular) << "is a folder, not a file.";
    QTest::newRow("oversized") << "oversized" << int(OutsideFileRefusal::TooLarge)
                               << "is too large (more than 1 MiB).";
    QTest::newRow("missing") << "missing" << int(OutsideFileRefusal::CannotOpen)
                             << "cannot be opened: No such file or directory.";
    QTest::newRow("unreadable") << "unreadable" << int(OutsideFileRefusal::CannotOpen)
                                << "cannot be opened: Permission denied.";
    // No system reason follows here, unlike in the two rows above: the message ends right after
    // "opened".
    QTest::newRow("empty name") << "empty" << int(OutsideFileRefusal::CannotOpen) << "cannot be opened.";
}

void OutsideFileTest::refusesWhatIsNoFileOfItsSize() {
    QFETCH(QString, kind);
    QFETCH(int, refusal);
    QFETCH(QString, words);
    HostileFiles files;
    // The oversized file is one byte over the limit, the smallest size that must be refused. For
    // "missing" a real file is written and its name extended, so the folder exists and just the
    // last part of the path does not. The kind "empty" falls through to the empty QString.
    const QString path = kind == "fifo"         ? files.Fifo()
                         : kind == "device"     ? files.DeviceLink()
                         : kind == "folder"     ? files.Folder()
                         : kind == "oversized"  ? files.Oversized(kMaxTextFileBytes + 1)
                         : kind == "missing"    ? files.Write("x", "x") + ".absent"
                         : kind == "unreadable" ? files.Write("locked.txt", "x")
                                                : QString();
    // Declared outside the if so that the file stays locked until the end of the test, through
    // both the read and the check below.
    std::optional<UnreadableFile> locked;
    if (kind == "unreadable") {
        locked.emplace(path);
        // Ends the row here if the lock does not hold, since a file that can still be read would
        // give no refusal to compare.
        QVERIFY(locked->Holds());
    }
    const OutsideFileRead read = ReadOutsideFile(path, kMaxTextFileBytes);
    QCOMPARE(int(read.refusal), refusal);
    QVERIFY(read.bytes.isEmpty());
    // The two-argument arg() fills both places in one go, so a %2 inside the path would not be
    // replaced by the words.
    QCOMPARE(read.message, QString("File \"%1\" %2").arg(path, words));
    // The check that reads nothing has to come to the same refusal as the read.
    QCOMPARE(int(CheckOutsideFile(path, kMaxTextFileBytes).refusal), refusal);
}

void OutsideFileTest::readsARegularFileWhole() {
    HostileFiles files;
    // Exactly the limit still passes; the oversized row above shows that one byte more does not.
    const QByteArray bytes(int(kMaxTextFileBytes), 'x');
    const OutsideFileRead read = ReadOutsideFile(files.Write("limit.txt", bytes), kMaxTextFileBytes);
    QVERIFY(read.ok());
    QCOMPARE(read.bytes, bytes);
    QVERIFY(read.message.isEmpty());
    // An empty file is a good read with no bytes, so callers must tell a refusal by ok() and not
    // by empty bytes.
    const OutsideFileRead empty = ReadOutsideFile(files.Write("empty.txt", {}), kMaxTextFileBytes);
    QVERIFY(empty.ok());
    QVERIFY(empty.bytes.isEmpty());
}

void OutsideFileTest::checkWithoutReadingGivesTheSize() {
    HostileFiles files;
    // Starts at a value no file can have, so the 7 below must have been written by the check.
    qint64 size = -1;
    QVERIFY(CheckOutsideFile(files.Write("seven", "1234567"), 100, &size).ok());
    QCOMPARE(size, qint64(7));
    QVERIFY(!CheckOutsideFile(files.Fifo(), 100, &size).ok());
    // A refusal sets the size to 0; the 7 from the call before must not remain.
    QCOMPARE(size, qint64(0));
}

void OutsideFileTest::deepXmlIsRefusedWithItsLine() {
    HostileFiles files;
    // DeepXml(n) puts n levels under the root, so kMaxXmlDepth of them make one level more than is
    // allowed.
    const QString deep = files.DeepXml(kMaxXmlDepth);
    const OutsideFileRead read = ReadOutsideXml(deep, kMaxXmlFileBytes);
    QCOMPARE(read.refusal, OutsideFileRefusal::TooDeep);
    QCOMPARE(read.message, QString("File \"%1\" nests its XML elements deeper than %2 levels. (Line 2)")
                               .arg(deep)
                               .arg(kMaxXmlDepth));
    QCOMPARE(read.line, 2);
    // The root and its nest up to the limit pass, and so does XML that is not well-formed.
    QVERIFY(ReadOutsideXml(files.DeepXml(kMaxXmlDepth - 1), kMaxXmlFileBytes).ok());
    // The wrong end tag is no matter for the depth check, which judges nesting alone.
    QVERIFY(CheckXmlDepth("<a><b></a>", "x").ok());
    // A million levels are refused as soon as the limit is passed.
    QCOMPARE(ReadOutsideXml(files.DeepXml(1000000), kMaxXmlFileBytes).refusal, OutsideFileRefusal::TooDeep);
}

// The document is built in the pass that checks the depth: the same refusal, text and line as the
// check that read the file first, and nothing of the deep file is handed on.
void OutsideFileTest::theOneParseRefusesDeepXmlAsTheCheckDid() {
    HostileFiles files;
    // One level too many, a few too many and a huge nest must all end in the same way.
    for (int depth : {kMaxXmlDepth, kMaxXmlDepth + 5, 1000000}) {
        const QString deep = files.DeepXml(depth);
        const OutsideFileRead checked = ReadOutsideXml(deep, kMaxXmlFileBytes);
        QDomDocument document;
        const OutsideXmlDocument parsed = ReadOutsideXmlDocument(deep, kMaxXmlFileBytes, document);
        QCOMPARE(parsed.read.refusal, OutsideFileRefusal::TooDeep);
        QCOMPARE(parsed.read.message, checked.message);
        QCOMPARE(parsed.read.line, 2);
        // Too much depth is reported through read and leaves parseError empty, yet ok() is false.
        // A caller that looked at parseError alone would take the document for good.
        QVERIFY(parsed.parseError.isEmpty());
        QVERIFY(!parsed.ok());
        QVERIFY(document.documentElement().isNull());
    }
    // The limit itself passes, built whole: the root and kMaxXmlDepth - 1 levels under it.
    QDomDocument document;
    const OutsideXmlDocument parsed =
        ReadOutsideXmlDocument(files.DeepXml(kMaxXmlDepth - 1), kMaxXmlFileBytes, document);
    QVERIFY(parsed.ok());
    // Follows the first child from the root down and counts the root as well: 1 + (kMaxXmlDepth -
    // 1) = kMaxXmlDepth.
    int depth = 0;
    for (QDomElement e = document.documentElement(); !e.isNull(); e = e.firstChildElement())
        ++depth;
    QCOMPARE(depth, kMaxXmlDepth);
    // A file that cannot be read is refused as before.
    QCOMPARE(ReadOutsideXmlDocument(files.Fifo(), kMaxXmlFileBytes, document).read.refusal,
             OutsideFileRefusal::NotRegular);
}

void OutsideFileTest::theOneParseBuildsWhatSetContentBuilds_data() {
    QTest::addColumn<QByteArray>("xml");
    const auto demo = [](const char* name) {
        QFile file(DemoHomeSource() + "/XML/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTest::newRow("demo DEF") << demo("ZX4D21_DEF.xml");
    QTest::newRow("demo REG") << demo("ZX4D21_REG.xml");
    QTest::newRow("declaration, comments, instructions") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<!-- head -->\n<?style a?>"
        "<Info><!--in--><?pi data?><a>1</a></Info>\n<!-- tail -->");
    // The three blanks in b vanish, while "  x  " in a keeps the blanks around its x.
    QTest::newRow("blank text dropped, other text kept")
        << QByteArray("<Info>\n  <a>  x  </a>\n  <b>   </b>\n  <c>\n</c><d/>text<e>a<f/>b</e>\n</Info>");
    QTest::newRow("CDATA, entities, references") << QByteArray(
        "<Info><a><![CDATA[<raw> & ]]></a><b><![CDATA[  ]]></b><c>&lt;&amp;&gt;&quot;&apos;&#65;&#x42;</c>"
        "</Info>");
    QTest::newRow("attributes") << QByteArray("<Info x=\"1\" y='&amp;2'><a b=\"\" c=\" s \"/></Info>");
    QTest::newRow("prefixed names") << QByteArray(
        "<p:Info xmlns:p=\"urn:x\"><p:a p:b=\"1\">t</p:a></p:Info>");
    QTest::newRow("internal entity") << QByteArray(
        "<!DOCTYPE Info [<!ENTITY e \"ee\">]><Info><a>&e;</a></Info>");
    // The length is given because the text holds zero bytes, at the first of which the array would
    // otherwise end: a two-byte UTF-16 little-endian mark and four characters of two bytes each
    // make 10.
    QTest::newRow("utf-16") << QByteArray("\xFF\xFE<\0I\0/\0>\0", 10);
    QTest::newRow("mismatched end") << QByteArray("<Info>\n<a>\n</b></Info>");
    QTest::newRow("unclosed") << QByteArray("<Info><a>");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no element") << QByteArray("<?xml version=\"1.0\"?>\n<!-- only -->\n");
    QTest::newRow("two roots") << QByteArray("<a/>\n<b/>");
    QTest::newRow("undeclared entity") << QByteArray("<Info>\n<a>&nope;</a></Info>");
    QTest::newRow("bad attribute") << QByteArray("<Info a=1/>");
}

// Every reader goes on reading the same nodes: the built document prints as setContent's does, and a
// document that is not well-formed gives setContent's error text and line.
void OutsideFileTest::theOneParseBuildsWhatSetContentBuilds() {
    QFETCH(QByteArray, xml);
    QDomDocument expected;
    QString error;
    int line = 0;
    // This form of setContent does no namespace processing, so a name such as p:a stays one whole
    // tag name in the expected tree.
    const bool parsed = expected.setContent(xml, &error, &line);
    QDomDocument document;
    const OutsideXmlDocument built = ParseXmlChecked(xml, "x.xml", document);
    // XML that is not well-formed is no refusal: read stays ok and the fault appears in parseError
    // and parseLine.
    QVERIFY(built.read.ok());
    QCOMPARE(built.parseError.isEmpty(), parsed);
    if (parsed) {
        QCOMPARE(document.toString(1), expected.toString(1));
    } else {
        QCOMPARE(built.parseError, error);
        QCOMPARE(built.parseLine, line);
        // After a parse error the caller gets an empty document, not the part built up to the
        // error.
        QVERIFY(document.documentElement().isNull());
    }
}

QTEST_APPLESS_MAIN(OutsideFileTest)
#include "tst_outside_file.moc"
