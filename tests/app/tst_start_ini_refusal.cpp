#include "app/app_state.h"
#include "app/forms_ui.h"
#include "hostile_files.h"
#include "session_gui.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

// An INI path taken by something that is no INI file: the program names it in one box and does not
// start, without blocking on it, reading it without end or writing over it.
class StartIniRefusalTest : public QObject {
    Q_OBJECT
private slots:
    void iniThatIsNoFileEndsTheStart_data();
    void iniThatIsNoFileEndsTheStart();
};

void StartIniRefusalTest::iniThatIsNoFileEndsTheStart_data() {
    AddNoFileRows();
}

void StartIniRefusalTest::iniThatIsNoFileEndsTheStart() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    GuiSession session({.adapter = false}, WindowStart::ByTest);
    const QString ini = session.Home().File("Zorvex.ini");
    QFile::remove(ini);
    QVERIFY(MakeNoFile(kind, ini));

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
