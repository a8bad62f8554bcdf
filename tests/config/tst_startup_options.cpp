/*
 * Starts the GUI in a GuiSession without an adapter, lets it read Zorvex.ini from the session's
 * home, and checks what reached the Config() and Base() globals and which dialogs came up. A test
 * that has to change the file or script an answer first opens the session with WindowStart::ByTest
 * and calls CreateForms() itself; the others get finished forms from WindowStart::Hidden.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "config/option_flags_ui.h"
#include "session_gui.h"

#include <QFile>
#include <QMenu>
#include <QTest>

class StartupOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartCreatesIniAndReadsIt();
    void badValueIsShownAndStartupGoesOn();
    void unreadableIniIsShown();
    void apBufferEntryRemovedFromFullMenuOnly();
};

void StartupOptionsTest::firstStartCreatesIniAndReadsIt() {
    GuiSession session({.adapter = false}, WindowStart::Hidden);
    QVERIFY(QFile::exists(session.Home().File("Zorvex.ini")));
    Forms().iStart->show();
    QVERIFY(Forms().iStart->FormShown);
    QCOMPARE(Config().CloseReadProtect, uint8_t(1));
    QCOMPARE(Config().BuzzerRelay, uint8_t(1));
    QVERIFY(Base().DebugLogFileName.startsWith(session.Home().Path() + "DebugLog"));
    QVERIFY(session.Dialogs().calls.isEmpty());
}

void StartupOptionsTest::badValueIsShownAndStartupGoesOn() {
    GuiSession session({.adapter = false}, WindowStart::ByTest);
    QStringList lines = DefaultIniLines();
    // Both replaced lines must stand word for word in DefaultIniLines(): indexOf() gives -1 for a
    // missing line, which is no valid index.
    lines[lines.indexOf("12V_FREQ=1")] = "12V_FREQ=";
    lines[lines.indexOf("BYPASS_DISABLE_WRITE_ONLY=0")] = "BYPASS_DISABLE_WRITE_ONLY=1";
    SaveIniText(session.Home().File("Zorvex.ini"), lines);
    ScriptedDialogs& dialogs = session.Dialogs();
    // The answer has to be queued before CreateForms(), because the message can come up while the
    // forms are being created.
    dialogs.AnswerButton(DialogButton::Ok);
    QVERIFY(CreateForms());
    Forms().iStart->show();
    QCOMPARE(dialogs.MessageTexts(), QStringList{"'' is not a valid integer value"});
    QCOMPARE(dialogs.calls[0].icon, DialogIcon::Error);
    QCOMPARE(Config().BypassDisableWriteOnly, uint8_t(1));
    // firstStartCreatesIniAndReadsIt() gets 1 here from an unchanged file, so the bad value costs
    // this setting while BypassDisableWriteOnly still arrives.
    QCOMPARE(Config().BuzzerRelay, uint8_t(0));
}

void StartupOptionsTest::unreadableIniIsShown() {
    GuiSession session({.adapter = false}, WindowStart::ByTest);
    ScriptedDialogs& dialogs = session.Dialogs();
    dialogs.AnswerButton(DialogButton::Ok);
    QVERIFY(CreateForms());
    // The file goes after the forms exist, so the single dialog counted below belongs to the
    // direct read.
    QFile::remove(session.Home().File("Zorvex.ini"));
    ReadIniSettings(session.Home().File("Zorvex.ini"));
    QCOMPARE(dialogs.calls.size(), 1);
    QVERIFY(dialogs.calls[0].text.contains("Zorvex.ini"));
}

void StartupOptionsTest::apBufferEntryRemovedFromFullMenuOnly() {
    GuiSession session({.adapter = false}, WindowStart::Hidden);
    TiStart* w = Forms().iStart;
    auto* menu = w->findChild<QMenu*>("sheet_popup");
    if (!menu) {
        menu = new QMenu(w);
        menu->setObjectName("sheet_popup");
        for (const char* name : {"RefreshStatus1", "SendToBuffer1", "SendAllToBuffer1", "APBufferCheck1"})
            menu->addAction(name)->setObjectName(name);
    }
    ReadIniSettings(session.Home().File("Zorvex.ini"));
    QCOMPARE(menu->actions().size(), 3);
    menu->addAction("extra");
    // The removed action must still live below the window for findChild() to return it. The menu
    // now has 3 + 2 = 5 entries and keeps them, so holding this entry is not enough for its
    // removal.
    menu->addAction(w->findChild<QAction*>("APBufferCheck1"));
    ReadIniSettings(session.Home().File("Zorvex.ini"));
    QCOMPARE(menu->actions().size(), 5);
}

QTEST_MAIN(StartupOptionsTest)
#include "tst_startup_options.moc"
