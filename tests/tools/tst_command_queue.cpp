/*
 * Tests how a command queue is saved to a file, opened again and found through a linked name. Most
 * tests save a queue for one SelfTestInfo and load it against DemoInfo, so that a difference
 * between the two, or in the item names, decides the result. Those that touch files open their own
 * session without an adapter and keep the files under its home folder.
 */
#include "emulated_session.h"
#include "self_test_files.h"

#include "base/base_state.h"
#include "tools/command_queue.h"

#include <QTest>

using namespace self_test_files;

class CommandQueueTest : public QObject {
    Q_OBJECT

private slots:
    void fileBytes() {
        // The layout is held byte for byte: lines end in CR LF, but the release date is followed
        // by a lone LF before its CR LF. Items are numbered from 00 in queue order, and a name
        // queued twice is written twice.
        const QByteArray expected =
            "[MODEL]\r\nChipNum=0x4D21\r\nChipVersion=2\r\nICCode=6\r\nSFTVersion=0x0102\r\n"
            "ReleaseDate=2026/12/01\n\r\n[ITEM]\r\nITEM00=PartNumber\r\nITEM01=ChipVersion\r\n"
            "ITEM02=PartNumber\r\n";
        QCOMPARE(CommandQueueFileBytes(DemoInfo(), {"PartNumber", "ChipVersion", "PartNumber"}), expected);
    }

    void saveThenOpenRestoresTheQueue() {
        EmulatedSession session({.adapter = false});
        const QString path = session.Home().File("SelfCQF/demo.cqf");
        QDir().mkpath(session.Home().File("SelfCQF"));
        QStringList queue;
        // Seven names take turns over 60 items, so a load that dropped repeats or changed the
        // order would show.
        for (int i = 0; i < 60; ++i)
            queue << QString("Item_%1").arg(i % 7);
        QVERIFY(IsGood(SaveCommandQueueFile(path, DemoInfo(), queue)));
        const QueueFileLoad load = OpenCommandQueueFile(path, DemoInfo());
        QVERIFY(load.loaded);
        QCOMPARE(load.queue, queue);
    }

    void itemListEnds_data() {
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QStringList>("loaded");
        // A name of one character ends the list: neither "C" nor the longer "Cd" behind it is
        // loaded.
        QTest::newRow("one character") << QStringList{"Ab", "C", "Cd"} << QStringList{"Ab"};
        // A name is cut at its first blank, and the load still counts as successful.
        QTest::newRow("blank in a name") << QStringList{"Chip Version"} << QStringList{"Chip"};
        QStringList hundredTen;
        for (int i = 0; i < 110; ++i)
            hundredTen << QString("It%1").arg(i);
        // Item numbers have two digits, so of 110 names only It0 to It99 come back.
        QTest::newRow("after ITEM99") << hundredTen << hundredTen.mid(0, 100);
    }
    void itemListEnds() {
        QFETCH(QStringList, saved);
        QFETCH(QStringList, loaded);
        EmulatedSession session({.adapter = false});
        const QString path = session.Home().File("q.cqf");
        QVERIFY(IsGood(SaveCommandQueueFile(path, DemoInfo(), saved)));
        const QueueFileLoad load = OpenCommandQueueFile(path, DemoInfo());
        QVERIFY(load.loaded);
        QCOMPARE(load.queue, loaded);
    }

    void modelMismatch_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("linkedLoads");
        QTest::newRow("chip number") << "ChipNum"
                                     << "Command Quese File(Chip Number) Is Not Match XML!" << false;
        QTest::newRow("chip version") << "ChipVersion"
                                      << "Command Quese File(Chip Version) Is Not Match XML!" << false;
        QTest::newRow("ic code") << "ICCode"
                                 << "Command Quese File(IC Code) Is Not Match XML!" << false;
        // The one difference that a linked load lets pass, while opening the same file directly
        // refuses it.
        QTest::newRow("self-test version") << "SelfTestVersion"
                                           << "Command Quese File(SLT Version) Is Not Match XML!" << true;
    }
    void modelMismatch() {
        QFETCH(QString, key);
        QFETCH(QString, message);
        QFETCH(bool, linkedLoads);
        EmulatedSession session({.adapter = false});
        // Only the field named by key departs from DemoInfo, so the message can come from no other
        // check.
        SelfTestInfo other = DemoInfo();
        if (key == "ChipNum")
            other.ChipNum = "0x4d21"; // the comparison is case-sensitive
        else if (key == "ChipVersion")
            other.ChipVersion = "3";
        else if (key == "ICCode")
            other.ICCode = "7";
        else
            other.SelfTestVersion = "0x0103";
        const QString path = session.Home().File("q.cqf");
        QVERIFY(IsGood(SaveCommandQueueFile(path, other, {"PartNumber"})));
        const QueueFileLoad open = OpenCommandQueueFile(path, DemoInfo());
        QVERIFY(!open.loaded);
        QCOMPARE(open.message, message);
        // A refused file must hand over no items, not even those it could read.
        QVERIFY(open.queue.isEmpty());
        const QueueFileLoad linked = LoadLinkedCommandQueueFile(path, DemoInfo());
        QCOMPARE(linked.loaded, linkedLoads);
        if (linkedLoads)
            QCOMPARE(linked.queue, QStringList{"PartNumber"});
    }

    void missingFileDiffers() {
        EmulatedSession session({.adapter = false});
        const QueueFileLoad load = OpenCommandQueueFile(session.Home().File("none.cqf"), DemoInfo());
        QVERIFY(!load.loaded);
        // A missing file gets no message of its own: it is told like a file with another chip
        // number.
        QCOMPARE(load.message, QString("Command Quese File(Chip Number) Is Not Match XML!"));
    }

    // A save that fails half-way keeps the old file whole.
    void failedSaveKeepsTheOldFile() {
        EmulatedSession session({.adapter = false});
        const QString path = session.Home().File("q.cqf");
        QVERIFY(IsGood(SaveCommandQueueFile(path, DemoInfo(), {"Old1", "Old2"})));
        const QByteArray before = ReadFile(path);
        // Makes the save stop part of the way, as the whole file is longer than this. It is set
        // back to -1 right after the save, so that later saves are not cut short.
        Base().WholeFileWriteLimit = 20;
        QVERIFY(!IsGood(SaveCommandQueueFile(path, DemoInfo(), {"New1", "New2", "New3"})));
        Base().WholeFileWriteLimit = -1;
        QCOMPARE(ReadFile(path), before);
    }

    void linkedPathStaysInsideSelfCqf_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("inside");
        QTest::newRow("plain") << "demo.cqf" << true;
        // No such file is created below, so a name is accepted for where it leads, not because the
        // file exists.
        QTest::newRow("sub folder") << "sub/demo.cqf" << true;
        QTest::newRow("backslash sub folder") << "sub\\demo.cqf" << true;
        QTest::newRow("dot dot") << "../Zorvex.ini" << false;
        QTest::newRow("dot dot backslash") << "..\\Zorvex.ini" << false;
        // Goes down one folder and up two, which ends beside SelfCQF although the name starts
        // inside it.
        QTest::newRow("inner dot dot") << "sub/../../x.cqf" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("empty") << "" << false;
        // The link itself lies in SelfCQF but its target does not, so comparing the names alone
        // would let it through.
        QTest::newRow("link out") << "out.cqf" << false;
        QTest::newRow("link in") << "in.cqf" << true;
    }
    void linkedPathStaysInsideSelfCqf() {
        QFETCH(QString, name);
        QFETCH(bool, inside);
        EmulatedSession session({.adapter = false});
        const QString folder = session.Home().File("SelfCQF");
        QVERIFY(QDir().mkpath(folder + "/sub"));
        QVERIFY(WriteFile(session.Home().File("outside.cqf"), "x"));
        QVERIFY(WriteFile(folder + "/demo.cqf", "x"));
        QVERIFY(QFile::link(session.Home().File("outside.cqf"), folder + "/out.cqf"));
        QVERIFY(QFile::link(folder + "/demo.cqf", folder + "/in.cqf"));
        const QString path = LinkedCommandQueuePath(session.Home().Path(), name);
        if (inside) {
            // The closing slash matters: without it a neighbour such as SelfCQF2 would also match.
            // A refused name gives an empty path instead.
            QVERIFY2(path.startsWith(QDir::cleanPath(folder) + "/"), qPrintable(path));
        } else {
            QVERIFY2(path.isEmpty(), qPrintable(path));
        }
    }
};

// No test here shows a window, so a main without the GUI application is enough.
QTEST_GUILESS_MAIN(CommandQueueTest)
#include "tst_command_queue.moc"
