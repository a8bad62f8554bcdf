#include "base/outside_file.h"
#include "hostile_files.h"
#include "unreadable_file.h"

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
    QTest::newRow("empty name") << "empty" << int(OutsideFileRefusal::CannotOpen) << "cannot be opened.";
}

void OutsideFileTest::refusesWhatIsNoFileOfItsSize() {
    QFETCH(QString, kind);
    QFETCH(int, refusal);
    QFETCH(QString, words);
    HostileFiles files;
    const QString path = kind == "fifo"         ? files.Fifo()
                         : kind == "device"     ? files.DeviceLink()
                         : kind == "folder"     ? files.Folder()
                         : kind == "oversized"  ? files.Oversized(kMaxTextFileBytes + 1)
                         : kind == "missing"    ? files.Write("x", "x") + ".absent"
                         : kind == "unreadable" ? files.Write("locked.txt", "x")
                                                : QString();
    std::optional<UnreadableFile> locked;
    if (kind == "unreadable") {
        locked.emplace(path);
        QVERIFY(locked->Holds());
    }
    const OutsideFileRead read = ReadOutsideFile(path, kMaxTextFileBytes);
    QCOMPARE(int(read.refusal), refusal);
    QVERIFY(read.bytes.isEmpty());
    QCOMPARE(read.message, QString("File \"%1\" %2").arg(path, words));
    QCOMPARE(int(CheckOutsideFile(path, kMaxTextFileBytes).refusal), refusal);
}

void OutsideFileTest::readsARegularFileWhole() {
    HostileFiles files;
    const QByteArray bytes(int(kMaxTextFileBytes), 'x');
    const OutsideFileRead read = ReadOutsideFile(files.Write("limit.txt", bytes), kMaxTextFileBytes);
    QVERIFY(read.ok());
    QCOMPARE(read.bytes, bytes);
    QVERIFY(read.message.isEmpty());
    const OutsideFileRead empty = ReadOutsideFile(files.Write("empty.txt", {}), kMaxTextFileBytes);
    QVERIFY(empty.ok());
    QVERIFY(empty.bytes.isEmpty());
}

void OutsideFileTest::checkWithoutReadingGivesTheSize() {
    HostileFiles files;
    qint64 size = -1;
    QVERIFY(CheckOutsideFile(files.Write("seven", "1234567"), 100, &size).ok());
    QCOMPARE(size, qint64(7));
    QVERIFY(!CheckOutsideFile(files.Fifo(), 100, &size).ok());
    QCOMPARE(size, qint64(0));
}

void OutsideFileTest::deepXmlIsRefusedWithItsLine() {
    HostileFiles files;
    const QString deep = files.DeepXml(kMaxXmlDepth);
    const OutsideFileRead read = ReadOutsideXml(deep, kMaxXmlFileBytes);
    QCOMPARE(read.refusal, OutsideFileRefusal::TooDeep);
    QCOMPARE(read.message, QString("File \"%1\" nests its XML elements deeper than %2 levels. (Line 2)")
                               .arg(deep)
                               .arg(kMaxXmlDepth));
    QCOMPARE(read.line, 2);
    // The root and its nest up to the limit pass, and so does XML that is not well-formed.
    QVERIFY(ReadOutsideXml(files.DeepXml(kMaxXmlDepth - 1), kMaxXmlFileBytes).ok());
    QVERIFY(CheckXmlDepth("<a><b></a>", "x").ok());
    // A million levels are refused as soon as the limit is passed.
    QCOMPARE(ReadOutsideXml(files.DeepXml(1000000), kMaxXmlFileBytes).refusal, OutsideFileRefusal::TooDeep);
}

QTEST_APPLESS_MAIN(OutsideFileTest)
#include "tst_outside_file.moc"
