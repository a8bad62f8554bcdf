/*
 * Writes whole files with WriteWholeFile and checks that a later write replaces the content
 * completely, and that a failed write reports failure and leaves the old file as it was.
 */
#include "base/base_state.h"
#include "base/program_state.h"
#include "base/whole_file_write.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class WholeFileWriteTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetProgramState(); }
    void wholeFileWrite();
    void cutOffWriteKeepsOldFile();
};

void WholeFileWriteTest::wholeFileWrite() {
    QTemporaryDir folder;
    const QString path = folder.filePath("whole.txt");
    QVERIFY(IsGood(WriteWholeFile(path, "old")));
    QVERIFY(IsGood(WriteWholeFile(path, "new text")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("new text"));
    QVERIFY(!IsGood(WriteWholeFile(folder.filePath("no/such/folder/x.txt"), "x")));
}

void WholeFileWriteTest::cutOffWriteKeepsOldFile() {
    QTemporaryDir folder;
    const QString path = folder.filePath("kept.Set");
    const QByteArray old(1000, 'o');
    QVERIFY(IsGood(WriteWholeFile(path, old)));
    // The 300 KiB write runs past this 100 KiB limit and so breaks off partway. The limit is
    // program state, so it goes back to -1 once the write is done.
    Base().WholeFileWriteLimit = 100 * 1024;
    QVERIFY(!IsGood(WriteWholeFile(path, QByteArray(300 * 1024, 'n'))));
    Base().WholeFileWriteLimit = -1;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    // Hidden files are listed too, so a partial file left beside the old one would fail here.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.Set"});
}

QTEST_GUILESS_MAIN(WholeFileWriteTest)
#include "tst_whole_file_write.moc"
