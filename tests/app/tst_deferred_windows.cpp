/*
 * Checks that four windows stay unbuilt until the user or an operation asks for them, and that
 * each comes up complete afterwards. Where a test needs its own INI values, it starts the session
 * with WindowStart::ByTest, edits Zorvex.ini in the session's home, and then calls CreateForms and
 * ShowMainWindow, so the values are on disk before any window is made. Built() and
 * BuiltTransPopup() are the probes: they return null while a window does not exist and do not
 * create it. Each test therefore looks for null first, works the control, then inspects the same
 * pointer.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "base/trans_form.h"
#include "config/ini_store.h"
#include "config/options_editor_form.h"
#include "config/options_password.h"
#include "device/ap_buffer_form.h"
#include "log_listener.h"
#include "monitor_opening_gui.h"
#include "session_gui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTextStream>

// The windows the user opens later (the AP buffer viewer, the options editor, the monitor and the
// "In Process" popup) are not built at start-up; opened through their controls they are whole: their
// controls, the language texts start-up gave and the INI values their show handlers read.
class DeferredWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void noneIsBuiltAtStartUp();
    void monitorOpenedLaterHasItsTexts_data();
    void monitorOpenedLaterHasItsTexts();
    void optionsEditorOpenedLaterShowsTheIni();
    void apBufferViewerOpenedLaterListsTheModels();
    void inProcessPopupIsBuiltByItsOperation();
};

namespace {
constexpr const char* kPassword = "Fan-Motor 7";

// Qt lists hidden top-level windows too, so a window that was built but never shown is still found
// here.
QStringList TopLevelNames() {
    QStringList names;
    for (QWidget* window : QApplication::topLevelWidgets())
        names << window->objectName();
    return names;
}

// The key's line in its section, added after the section's header where the file has none.
void SetIniKey(QStringList& ini, const QString& section, const QString& key, const QString& value) {
    // The scan covers the whole file and stops at the first match, so section matters only for an
    // insertion. The "=" in the prefix keeps START_PAGE from matching the START_PAGE_CS line.
    for (QString& line : ini) {
        if (line.startsWith(key + "=")) {
            line = key + "=" + value;
            return;
        }
    }
    const qsizetype header = ini.indexOf("[" + section + "]");
    // A missing header gives -1, and the insertion would then land at index 0, above every
    // section. QVERIFY leaves just this helper: the failure is recorded and the caller goes on.
    QVERIFY(header >= 0);
    ini.insert(header + 1, key + "=" + value);
}

// The start page gate reads this language file at start-up: its checksum is in the INI.
void InstallLanguageFile(const TestHome& home, QStringList& ini) {
    // The two captions here are the title and the label text that the "language file" row expects,
    // so change them together.
    const QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Info>\n"
                        "<ReleaseDate>2026/12/14</ReleaseDate>\n"
                        "<Display><SheetGroup><GroupName>SheetRealTimeMonitorPage</GroupName>"
                        "<field><ObjName>irealmonitor_Caption</ObjName><Caption>Drehzahl</Caption></field>"
                        "<field><ObjName>lbl_cmd_a</ObjName><Caption>Befehl A:</Caption></field>"
                        "</SheetGroup></Display>\n</Info>\n";
    QDir().mkpath(home.Path() + "XML");
    // The path is joined without a separator, so home.Path() has to end with one.
    const QString path = home.Path() + "XML/lang.xml";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml.toUtf8());
    // Closed before the checksum is taken, because FileChecksum16 opens the file by its path and
    // buffered bytes would not be in it yet.
    file.close();
    SetIniKey(ini, "MISC", "START_PAGE", "lang.xml");
    // Four upper-case hex digits, padded with zeros: a checksum of 0x2f is written as 0x002F.
    SetIniKey(ini, "MISC", "START_PAGE_CS", QString::asprintf("0x%04X", FileChecksum16(path)));
}
} // namespace

void DeferredWindowsTest::noneIsBuiltAtStartUp() {
    GuiSession session({.adapter = true});
    QVERIFY(Forms().iStart->isVisible());
    QCOMPARE(Forms().iAPBuffer.Built(), nullptr);
    QCOMPARE(Forms().ini_options.Built(), nullptr);
    QCOMPARE(Forms().iRealMonitor.Built(), nullptr);
    QCOMPARE(BuiltTransPopup(), nullptr);
    // One list serves both loops: the names that must be present show that the listing works, so
    // the absences mean something.
    const QStringList names = TopLevelNames();
    for (const char* name : {"iAPBuffer", "ini_options", "iRealMonitor", "iTrans"})
        QVERIFY2(!names.contains(name), name);
    // The register pages' two dialogs are built at start-up, as before (their controls are not).
    for (const char* name : {"iStart", "iSelectPage", "iAdrInfo"})
        QVERIFY2(names.contains(name), name);
}

void DeferredWindowsTest::monitorOpenedLaterHasItsTexts_data() {
    QTest::addColumn<bool>("languageFile");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("commandA");
    QTest::newRow("built-in texts") << false << "Speed Monitor"
                                    << "CMD A:";
    QTest::newRow("language file") << true << "Drehzahl"
                                   << "Befehl A:";
}

void DeferredWindowsTest::monitorOpenedLaterHasItsTexts() {
    QFETCH(bool, languageFile);
    QFETCH(QString, title);
    QFETCH(QString, commandA);
    GuiSession session({.adapter = true, .demoHome = true}, WindowStart::ByTest);
    QStringList ini = LoadIniText(session.Home().File("Zorvex.ini"));
    if (languageFile)
        InstallLanguageFile(session.Home(), ini);
    SaveIniText(session.Home().File("Zorvex.ini"), ini);
    session.Dialogs().AllowUnscriptedMessages(true);
    session.Emulator().Motor().Settings().instant = true;
    QVERIFY(CreateForms());
    QVERIFY(session.ShowMainWindow());
    QCOMPARE(Forms().iRealMonitor.Built(), nullptr);
    // The Motion Control page, with the monitor's button, comes with the chip.
    TiStart* window = Forms().iStart;
    QTest::mouseClick(window->Ctl<QAbstractButton>("btn_read_ic_info"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window->SheetControl->isTabVisible(TiStart::kSheetMotion), ScaledTimeout(10000));
    // Reading the chip and showing the page must not build the monitor either; that is left to its
    // button.
    QCOMPARE(Forms().iRealMonitor.Built(), nullptr);

    TiRealMonitor* monitor = OpenMonitorFromMotionPage();
    QVERIFY(monitor);
    // The opened window is the one the holder keeps, not a second instance.
    QCOMPARE(Forms().iRealMonitor.Built(), monitor);
    QCOMPARE(monitor->windowTitle(), title);
    auto* label = monitor->findChild<QLabel*>("lbl_cmd_a");
    QVERIFY(label);
    QCOMPARE(label->text(), commandA);
    // The speed-change group takes its caption from the loop mode, as the page layout gave it at start.
    auto* group = monitor->findChild<QGroupBox*>("gb_speed_change_test");
    QVERIFY(group);
    // Just the beginning is compared, since the rest of the caption depends on the loop mode.
    QVERIFY2(group->title().startsWith("Speed Change Test("), qPrintable(group->title()));
    for (const char* name :
         {"chart_speed", "chart_eq", "spdbtn_play", "edit_sample_time", "btn_speed_change_cmd"})
        QVERIFY2(monitor->findChild<QWidget*>(name), name);
    // Opened again, the same window.
    monitor->close();
    QCOMPARE(OpenMonitorFromMotionPage(), monitor);
    monitor->close();
}

void DeferredWindowsTest::optionsEditorOpenedLaterShowsTheIni() {
    GuiSession session({.adapter = false}, WindowStart::ByTest);
    QStringList ini = DefaultIniLines();
    // The default lines must contain exactly this text: otherwise indexOf gives -1, which is not a
    // valid index.
    ini[ini.indexOf("AP_BUFFER_CHECK=0")] = "AP_BUFFER_CHECK=1";
    SaveIniText(session.Home().File("Zorvex.ini"), ini);
    // The stream stands in for typed input, and the newline ends the password's line.
    QString in = QString(kPassword) + "\n";
    QTextStream input(&in);
    QString error;
    QCOMPARE(SetOptionsPassword(input, session.Home().Path(), error), 0);
    QVERIFY(CreateForms());
    QVERIFY(session.ShowMainWindow());
    QCOMPARE(Forms().ini_options.Built(), nullptr);

    auto* button = Forms().iStart->findChild<QAbstractButton*>("btn_option");
    QVERIFY(button);
    // The answer is queued before the click, because the password is asked for during it. The
    // editor is then checked straight after click() returns, without a wait.
    session.Dialogs().AnswerText(kPassword);
    button->click();
    Tini_options* editor = Forms().ini_options.Built();
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->windowTitle(), QString("Initialize Kestrum Parameters"));
    // One box follows the edited value and the other the untouched default, so an editor that
    // ticked or cleared both would fail.
    QVERIFY(editor->chkbox_ap_buffer_check->isChecked());
    QVERIFY(!editor->chkbox_production_mode->isChecked());
    editor->close();
}

void DeferredWindowsTest::apBufferViewerOpenedLaterListsTheModels() {
    GuiSession session({.adapter = false, .demoHome = true}, WindowStart::ByTest);
    QStringList ini = LoadIniText(session.Home().File("Zorvex.ini"));
    SetIniKey(ini, "MISC", "AP_BUFFER_CHECK", "1"); // the page menu offers the viewer
    SaveIniText(session.Home().File("Zorvex.ini"), ini);
    QVERIFY(CreateForms());
    QVERIFY(session.ShowMainWindow());
    QCOMPARE(Forms().iAPBuffer.Built(), nullptr);

    auto* menu = Forms().iStart->findChild<QMenu*>("sheet_popup");
    QVERIFY(menu);
    auto* item = menu->findChild<QAction*>("APBufferCheck1");
    QVERIFY(item);
    // A disabled action ignores trigger(), so the viewer would stay null if the menu did not offer
    // it.
    item->trigger();
    TiAPBuffer* viewer = Forms().iAPBuffer.Built();
    QVERIFY(viewer);
    QTRY_VERIFY(viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), QString("iBuffer"));
    // A grid without a model would be empty; the rows themselves are not compared.
    QCOMPARE(viewer->grid_ap_buffer->model() != nullptr, true);
    viewer->close();
}

void DeferredWindowsTest::inProcessPopupIsBuiltByItsOperation() {
    GuiSession session({.adapter = true, .demoHome = true});
    QCOMPARE(BuiltTransPopup(), nullptr);
    auto* read = Forms().iStart->findChild<QAbstractButton*>("btn_read_ic_info");
    QVERIFY(read);
    QTest::mouseClick(read, Qt::LeftButton);
    // The pointer is null until the operation builds the popup, so its existence is awaited before
    // the lines below dereference it.
    QTRY_VERIFY_WITH_TIMEOUT(BuiltTransPopup() != nullptr, ScaledTimeout(10000));
    QCOMPARE(BuiltTransPopup()->objectName(), QString("iTrans"));
    // Polling dereferences the popup each time, so this relies on it being hidden at the end of
    // the read and not destroyed.
    QTRY_VERIFY_WITH_TIMEOUT(!BuiltTransPopup()->isVisible(), ScaledTimeout(10000));
}

QTEST_MAIN(DeferredWindowsTest)
#include "tst_deferred_windows.moc"
