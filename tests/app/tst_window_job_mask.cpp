#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "scripted_dialogs.h"
#include "session_gui.h"
#include "test_home.h"
#include "tuning/bg_thread.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

// Every job bit an operation sets is cleared on every way out: the operations of a session run in turn
// through their controls, on the program's window with the emulated demo chip, and after each one the
// job mask is empty again (a bit left set refuses the next scan or monitor as "another request").
class WindowJobMaskTest : public QObject {
    Q_OBJECT
private slots:
    void everyOperationLeavesNoJob();
};

namespace {
TiStart* Window() {
    return Forms().iStart;
}

bool Click(const char* name) {
    auto* button = Window()->findChild<QAbstractButton*>(name);
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

void ShowSheet(int index) {
    QTabBar* bar = Window()->SheetControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    QCOMPARE(Window()->SheetControl->currentIndex(), index);
}

// The job mask once the operation's own events have run: empty, or the bits left set.
QString JobsLeft() {
    QTest::qWait(50);
    if (!QTest::qWaitFor([] { return Tuning().JobMask == 0; }, ScaledTimeout(5000)))
        return QString("job mask 0x%1").arg(Tuning().JobMask, 2, 16, QChar('0'));
    return {};
}

#define NO_JOB_AFTER(what)                                                                                   \
    do {                                                                                                     \
        const QString left = JobsLeft();                                                                     \
        QVERIFY2(left.isEmpty(), qPrintable(QString(what) + ": " + left));                                   \
    } while (false)

void ChooseFeedbackMode(int index) {
    auto* combo = Window()->Ctl<QComboBox>("cb_cOpenLoopSpeedControl");
    QVERIFY(combo);
    combo->setFocus();
    QTest::keyClick(combo, index == 1 ? Qt::Key_Down : Qt::Key_Up);
    QTRY_COMPARE_WITH_TIMEOUT(combo->currentIndex(), index, ScaledTimeout(10000));
    QTRY_VERIFY_WITH_TIMEOUT(Window()->SheetControl->isEnabled(), ScaledTimeout(20000));
}
} // namespace

void WindowJobMaskTest::everyOperationLeavesNoJob() {
    GuiSession session({.demoHome = true}, WindowStart::ByTest);
    QVERIFY(SetIniKeyIn(session.Home().File("Zorvex.ini"), "SHEET", "TAB_REGISTER_ACCESS_ENABLE", "1"));
    {
        QFile page(session.Home().File("pages.txt"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("[Loaded]\r\n   R0,8008_0040,1[7:0]h\r\n   R1,8008_0041,1[7:0]h\r\n");
    }
    QVERIFY(CreateForms());
    QVERIFY(session.ShowMainWindow());
    session.Dialogs().AllowUnscriptedMessages(true);

    QVERIFY(Click("btn_read_ic_info"));
    QTRY_VERIFY_WITH_TIMEOUT(Window()->SheetControl->isTabVisible(TiStart::kSheetSpeed),
                             ScaledTimeout(30000));
    NO_JOB_AFTER("Read IC Info");

    // Use Last Folder As Default writes its INI key under the popup.
    QVERIFY(Click("chkbox_use_last_dir"));
    NO_JOB_AFTER("Use Last Folder As Default");

    // Register Access: a page file loaded through Load, the Mode Select form and the file dialog.
    ShowSheet(TiStart::kSheetRegister);
    QWidget* mode = Forms().iSelectPage;
    bool confirmed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, mode, [mode, &confirmed] {
        if (auto* ok = mode->findChild<QPushButton*>("btn_page_confirm"); ok && mode->isVisible()) {
            confirmed = true;
            ok->click();
        }
    });
    poll.start(20);
    session.Dialogs().AnswerPath(session.Home().File("pages.txt"));
    QVERIFY(Click("btn_register_load"));
    poll.stop();
    QVERIFY(confirmed);
    QCOMPARE(Window()->pc_register->tabText(Window()->pc_register->count() - 1), QString("Loaded"));
    NO_JOB_AFTER("register page file load");

    // Speed Curve: Refresh, Wr Param To Buffer, the feedback mode both ways, a duty scan started and
    // stopped.
    ShowSheet(TiStart::kSheetSpeed);
    QVERIFY(Click("btn_spd_curve_refresh"));
    NO_JOB_AFTER("Refresh");
    QVERIFY(Click("btn_spd_curve_wr2buf"));
    NO_JOB_AFTER("Wr Param To Buffer");
    ChooseFeedbackMode(1);
    NO_JOB_AFTER("feedback mode to closed loop");
    ChooseFeedbackMode(0);
    NO_JOB_AFTER("feedback mode to open loop");
    QVERIFY(Click("btn_g_scan"));
    QTRY_VERIFY_WITH_TIMEOUT(Tuning().JobMask & JobBit::DutyScan, ScaledTimeout(5000));
    QVERIFY(Click("btn_g_scan"));
    NO_JOB_AFTER("duty scan stopped");

    // Motion Control: the average speed started and stopped.
    ShowSheet(TiStart::kSheetMotion);
    QVERIFY(Click("btn_read_back_speed_avg"));
    QTRY_VERIFY_WITH_TIMEOUT(Tuning().JobMask & JobBit::AverageSpeed, ScaledTimeout(5000));
    QVERIFY(Click("btn_read_back_speed_avg"));
    NO_JOB_AFTER("average speed stopped");

    // A page change and Read IC Info again.
    ShowSheet(TiStart::kSheetOtp);
    NO_JOB_AFTER("page change");
    QVERIFY(Click("btn_read_ic_info"));
    NO_JOB_AFTER("Read IC Info again");
}

QTEST_MAIN(WindowJobMaskTest)
#include "tst_window_job_mask.moc"
