#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "config/option_flags_ui.h"
#include "scripted_dialogs.h"
#include "test_home.h"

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
    TestHome home;
    ScriptedDialogs dialogs;
    QVERIFY(CreateForms());
    QVERIFY(QFile::exists(home.File("Zorvex.ini")));
    Forms().iStart->show();
    QVERIFY(Forms().iStart->FormShown);
    QCOMPARE(Config().CloseReadProtect, uint8_t(1));
    QCOMPARE(Config().BuzzerRelay, uint8_t(1));
    QVERIFY(Base().DebugLogFileName.startsWith(home.Path() + "DebugLog"));
    QVERIFY(dialogs.calls.isEmpty());
    DestroyForms();
}

void StartupOptionsTest::badValueIsShownAndStartupGoesOn() {
    TestHome home;
    QStringList lines = DefaultIniLines();
    lines[lines.indexOf("12V_FREQ=1")] = "12V_FREQ=";
    lines[lines.indexOf("BYPASS_DISABLE_WRITE_ONLY=0")] = "BYPASS_DISABLE_WRITE_ONLY=1";
    SaveIniText(home.File("Zorvex.ini"), lines);
    ScriptedDialogs dialogs;
    dialogs.AnswerButton(DialogButton::Ok);
    QVERIFY(CreateForms());
    Forms().iStart->show();
    QCOMPARE(dialogs.MessageTexts(), QStringList{"'' is not a valid integer value"});
    QCOMPARE(dialogs.calls[0].icon, DialogIcon::Error);
    QCOMPARE(Config().BypassDisableWriteOnly, uint8_t(1));
    QCOMPARE(Config().BuzzerRelay, uint8_t(0));
    DestroyForms();
}

void StartupOptionsTest::unreadableIniIsShown() {
    TestHome home;
    ScriptedDialogs dialogs;
    dialogs.AnswerButton(DialogButton::Ok);
    QVERIFY(CreateForms());
    QFile::remove(home.File("Zorvex.ini"));
    ReadIniSettings(home.File("Zorvex.ini"));
    QCOMPARE(dialogs.calls.size(), 1);
    QVERIFY(dialogs.calls[0].text.contains("Zorvex.ini"));
    DestroyForms();
}

void StartupOptionsTest::apBufferEntryRemovedFromFullMenuOnly() {
    TestHome home;
    ScriptedDialogs dialogs;
    QVERIFY(CreateForms());
    TiStart* w = Forms().iStart;
    auto* menu = w->findChild<QMenu*>("sheet_popup");
    if (!menu) {
        menu = new QMenu(w);
        menu->setObjectName("sheet_popup");
        for (const char* name : {"RefreshStatus1", "SendToBuffer1", "SendAllToBuffer1", "APBufferCheck1"})
            menu->addAction(name)->setObjectName(name);
    }
    ReadIniSettings(home.File("Zorvex.ini"));
    QCOMPARE(menu->actions().size(), 3);
    menu->addAction("extra");
    menu->addAction(w->findChild<QAction*>("APBufferCheck1"));
    ReadIniSettings(home.File("Zorvex.ini"));
    QCOMPARE(menu->actions().size(), 5);
    DestroyForms();
}

QTEST_MAIN(StartupOptionsTest)
#include "tst_startup_options.moc"
