#include "app/app_state.h"
#include "app/forms_ui.h"
#include "hostile_files.h"
#include "session_gui.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

// An INI path taken by something that is no INI file: the program names it in one box and does not
// start, without blocking on it, reading it without end or writing over it.
class StartIniRefusalTest : public QObject {
    Q_OBJECT
private slots:
    void iniThatIsNoFileEndsTheStart_data();
    void iniThatIsNoFileEndsTheStart();
};

void StartIniRefusalTest::iniThatIsNoFileEndsTheStart_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO without a writer") << "fifo"
                                           << "is a pipe, not a file.";
    QTest::newRow("link to /dev/zero") << "zero"
                                       << "is a device, not a file.";
}

void StartIniRefusalTest::iniThatIsNoFileEndsTheStart() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    GuiSession session({.adapter = false}, WindowStart::ByTest);
    const QString ini = session.Home().File("Zorvex.ini");
    QFile::remove(ini);
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    else
        QVERIFY(QFile::link("/dev/zero", ini));

    ScriptedDialogs& dialogs = session.Dialogs();
    dialogs.AnswerButton(DialogButton::Ok);
    QVERIFY(!CreateForms());
    QCOMPARE(dialogs.MessageTexts(), QStringList{QString("File \"%1\" %2").arg(ini, reason)});
    QCOMPARE(dialogs.calls[0].icon, DialogIcon::Error);
    const QFileInfo after(ini);
    if (kind == "fifo")
        QVERIFY(after.exists() && !after.isFile() && !after.isSymLink());
    else
        QCOMPARE(after.symLinkTarget(), QString("/dev/zero"));
}

QTEST_MAIN(StartIniRefusalTest)
#include "tst_start_ini_refusal.moc"
