#include "app/app_state.h"
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "device/device_state.h"
#include "identification_fixture.h"
#include "missing_control_guard.h"
#include "parameters/parameters_state.h"
#include "session_gui.h"
#include "tools/tools_state.h"
#include "tuning/bg_thread.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void secondInstanceRefused();
    void staleLockOfKilledCopy();
    void startUpState();
    void sheetsKeepTheirIndexes();
    void resizeSnapsBackBeforeIcInfo();
    void focusHandOffLeavesThePageWhereItWas();
    void closeDeletesDefaultPageFile();
    void teardownReachesNoPageFilter();
    void firmwareCheck_data();
    void firmwareCheck();
    void missingControlReportsItself();
};

void MainWindowTest::secondInstanceRefused() {
    GuiSession session({.adapter = false}, WindowStart::ByTest);
    QLockFile other(InstanceLockPath());
    QVERIFY(other.tryLock(0));

    ScriptedDialogs& dialogs = session.Dialogs();
    dialogs.AnswerButton(DialogButton::Ok);
    QVERIFY(!CreateForms());
    QCOMPARE(dialogs.calls.size(), 1);
    QCOMPARE(dialogs.calls[0].title, QString()); // no language text is loaded that early
    QCOMPARE(dialogs.calls[0].text, QString("Found Another Zorvex AP Is Running, Program Terminate!"));
    QCOMPARE(dialogs.calls[0].icon, DialogIcon::Error);
    QVERIFY(!Forms().iStart->isVisible());
    QVERIFY(!App().InstanceMutex);
}

void MainWindowTest::staleLockOfKilledCopy() {
    GuiSession session({.adapter = false}, WindowStart::ByTest);
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("KESTRUM_ADAPTER");
    first.setProcessEnvironment(env);
    first.start(qEnvironmentVariable("KESTRUM_PROGRAM"), {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(InstanceLockPath()), ScaledTimeout(20000));

    {
        ScriptedDialogs dialogs;
        dialogs.AnswerButton(DialogButton::Ok);
        QVERIFY(!CreateForms());
        QCOMPARE(dialogs.MessageTexts(),
                 QStringList{"Found Another Zorvex AP Is Running, Program Terminate!"});
        DestroyForms();
    }

    first.kill();
    QVERIFY(first.waitForFinished());
    QVERIFY(QFile::exists(InstanceLockPath())); // a killed copy leaves its lock behind

    QVERIFY(CreateForms());
    QVERIFY(session.Dialogs().calls.isEmpty());
    QVERIFY(App().InstanceMutex);
}

void MainWindowTest::startUpState() {
    GuiSession session({.adapter = false}, WindowStart::Hidden);
    TiStart* w = Forms().iStart;
    QVERIFY(QRegularExpression(
                R"(^Kestrum Test Program Version 3\.01 [A-Z][a-z]{2} [ \d]\d \d{4} \d\d:\d\d:\d\d$)")
                .match(w->windowTitle())
                .hasMatch());
    QCOMPARE(w->minimumSize(), QSize(1280, 738));
    QCOMPARE(Base().ExeFolder, session.Home().Path());
    QCOMPARE(int(Device().AdapterKind), 2);
    QCOMPARE(int(Parameters().IcInfoReadOnce), 0);

    QVERIFY(session.ShowMainWindow());
    QVERIFY(w->FormShown);
    QVERIFY(Tuning().Thread);
    QVERIFY(Tuning().Thread->Suspended());
    QCOMPARE(int(Tuning().JobMask), 0);
    QCOMPARE(Tools().RegisterColumnWidths, (std::array<int, 5>{20, 270, 70, 150, 305}));
    QCOMPARE(App().LastPageIndex, w->SheetControl->currentIndex());
    QVERIFY(session.Dialogs().calls.isEmpty()); // no adapter: no version check, no box
}

void MainWindowTest::sheetsKeepTheirIndexes() {
    GuiSession session({.adapter = false}, WindowStart::Hidden);
    const QStringList names{"sheet_otp",        "sheet_speed",      "sheet_pwm",     "sheet_motion",
                            "sheet_protection", "sheet_init_param", "sheet_product", "sheet_flash",
                            "sheet_register",   "sheet_selftest"};
    QCOMPARE(Forms().iStart->SheetControl->count(), names.size());
    // A page that scrolls lies in the scroll area that is the tab's page.
    for (int i = 0; i < names.size(); ++i) {
        QWidget* tab = Forms().iStart->SheetControl->widget(i);
        QWidget* sheet = Forms().iStart->Sheet(i);
        QCOMPARE(sheet->objectName(), names[i]);
        QVERIFY2(tab == sheet || tab->isAncestorOf(sheet), qPrintable(names[i]));
    }
}

void MainWindowTest::resizeSnapsBackBeforeIcInfo() {
    GuiSession session({.adapter = false});
    TiStart* w = Forms().iStart;
    w->resize(1500, 900);
    QCOMPARE(w->size(), QSize(1280, 738));

    Parameters().IcInfoReadOnce = 1;
    w->resize(1500, 900);
    QCOMPARE(w->size(), QSize(1500, 900));
}

// A window smaller than its page scrolls (a high display scale). Read IC Info greys its own button while
// it runs and Qt hands the focus on to the next control, which lies beyond the view's right edge; the page
// stays where the user had it. Tab still brings the control it focuses into view.
void MainWindowTest::focusHandOffLeavesThePageWhereItWas() {
    IdentificationWindowFixture fixture;
    fixture.dialogs->AllowUnscriptedMessages(true);
    fixture.emulator->Motor().Settings().instant = true;
    TiStart* window = Forms().iStart;
    auto* read = window->Ctl<QAbstractButton>("btn_read_ic_info");
    const auto readIcInfo = [&] {
        const uint64_t mark = fixture.Mark();
        QTest::mouseClick(read, Qt::LeftButton);
        return QTest::qWaitFor([&] { return read->isEnabled() && fixture.Since(mark).size() > 0; },
                               ScaledTimeout(10000));
    };
    // Until the first Read IC Info the window snaps back to its design size; the design size is its
    // smallest only on a screen that holds it, and this one stands for a smaller screen.
    QVERIFY(readIcInfo());
    window->setMinimumSize(0, 0);
    window->resize(700, 450);
    QScrollBar* across = window->scroller->horizontalScrollBar();
    QTRY_VERIFY(across->maximum() > 0);
    QCOMPARE(across->value(), 0);
    QVERIFY(readIcInfo());
    QCOMPARE(across->value(), 0);

    read->setFocus();
    QTest::keyClick(read, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != read);
    QTRY_VERIFY2(across->value() > 0, "Tab scrolls the focused control into view");
}

void MainWindowTest::teardownReachesNoPageFilter() {
    // The page-switching filter reads the window's members; once the window's destructor has run, its
    // dying children must find no filter left to call.
    GuiSession session({.adapter = false});
    TiStart* w = Forms().iStart;
    QPointer<QObject> filter = w->findChild<QObject*>("page_switching_filter");
    QVERIFY(filter);

    QStringList filterAliveAt;
    const auto watch = [&filter, &filterAliveAt](QObject* child, const QString& name) {
        QObject::connect(child, &QObject::destroyed, [&filter, &filterAliveAt, name] {
            if (filter)
                filterAliveAt << name;
        });
    };
    watch(w->SheetControl, "SheetControl");
    watch(w->SheetControl->tabBar(), "tab bar");
    watch(w->img_logo, "img_logo");
    watch(w->Sheet(TiStart::kSheetOtp), "sheet_otp");
    DestroyForms();

    QVERIFY(!filter);
    QCOMPARE(filterAliveAt, QStringList());
}

void MainWindowTest::closeDeletesDefaultPageFile() {
    GuiSession session({.adapter = false}, WindowStart::ByTest);
    const TestHome& home = session.Home();
    QFile pageFile(home.File("DEF_PG.TXT"));
    QVERIFY(pageFile.open(QIODevice::WriteOnly));
    pageFile.write("[Page1]\r\n");
    pageFile.close();
    QVERIFY(CreateForms());
    TiStart* w = Forms().iStart;
    QVERIFY(session.ShowMainWindow());
    QVERIFY(w->SheetControl->currentIndex() != TiStart::kSheetRegister);
    w->close();
    QVERIFY(!QFile::exists(home.File("DEF_PG.TXT")));
    QVERIFY(!App().InstanceMutex); // released at close
}

void MainWindowTest::firmwareCheck_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("bootCode");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("warning");
    const QString full =
        "Warning! Your Quadrel Version Is Too Old.\nPlease Update To Version B00D or Higher!";
    const QString lite =
        "Warning! Your Quadrel Lite Version Is Too Old.\nPlease Update To Version C001 or Higher!";
    QTest::newRow("full B00C too old") << 0 << 0 << "B00C" << full;
    QTest::newRow("full B00D passes") << 0 << 0 << "B00D" << QString();
    QTest::newRow("lite C000 too old") << 1 << 0 << "C000" << lite;
    QTest::newRow("lite C001 passes") << 1 << 0 << "C001" << QString();
    QTest::newRow("lite boot code not compared") << 1 << 1 << "0100" << QString();
    QTest::newRow("not hexadecimal") << 1 << 0 << "V1.0" << full;
    QTest::newRow("no adapter") << 2 << 0 << "" << QString();
}

void MainWindowTest::firmwareCheck() {
    QFETCH(int, kind);
    QFETCH(int, bootCode);
    QFETCH(QString, version);
    QFETCH(QString, warning);
    GuiSession session({.adapter = false}, WindowStart::Hidden);
    ScriptedDialogs& dialogs = session.Dialogs();
    if (!warning.isEmpty())
        dialogs.AnswerButton(DialogButton::Ok);
    Device().AdapterKind = uint8_t(kind);
    Device().AdapterBootCode = uint8_t(bootCode);
    Device().AdapterVersionText = version;
    QVERIFY(session.ShowMainWindow());
    QCOMPARE(dialogs.MessageTexts(), warning.isEmpty() ? QStringList() : QStringList{warning});
    if (!warning.isEmpty())
        QCOMPARE(dialogs.calls[0].icon, DialogIcon::Warning);
}

// A lookup by a name the window does not have (or of a control of another type) fails the running
// test; the optional lookup says nothing. The recorder holds the reports back for the checks here.
void MainWindowTest::missingControlReportsItself() {
    GuiSession session({.adapter = false}, WindowStart::Hidden);
    TiStart* w = Forms().iStart;

    QEXPECT_FAIL("", "the guard fails a test that looks up a missing control", Continue);
    QVERIFY(w->Ctl<QWidget>("no_such_control") == nullptr);
    // Had the guard not failed the lookup, the expected failure would still wait and fail this check.
    QVERIFY(w->FindCtl<QWidget>("no_such_control") == nullptr);

    MissingControlRecorder recorder;
    QVERIFY(w->Ctl<QWidget>("btn_read_ic_info"));
    QVERIFY(w->FindCtl<QWidget>("no_such_control") == nullptr);
    QVERIFY(recorder.lines.isEmpty());

    QVERIFY(w->Ctl<QWidget>("no_such_control") == nullptr);
    QVERIFY(w->Ctl<QLabel>("btn_read_ic_info") == nullptr);
    QCOMPARE(recorder.lines.size(), 2);
    QVERIFY(recorder.lines[0].startsWith("missing control: no_such_control "));
    QVERIFY(recorder.lines[1].startsWith("missing control: btn_read_ic_info "));
    QVERIFY(recorder.lines[1].contains("QLabel"));
}

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
