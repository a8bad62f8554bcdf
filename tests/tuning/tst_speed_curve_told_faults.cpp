#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "definitions/control_pools.h"
#include "main_window_controls_gui.h"
#include "speed_curve_fixture_gui.h"

#include <QComboBox>
#include <QFile>
#include <QTest>

// What Close2Open tells when the chip is not at fault: its sweep with each command failing is a row of
// tests/app/tst_failed_steps_told.cpp.
class SpeedCurveToldFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void closeToOpenWithAFileThatIsNoScanLog();
};

// A file that is no scan log fails Close2Open with its own box and no fault of the chip: the curve is
// written as after a cancelled choice, and not shown written.
void SpeedCurveToldFaultsTest::closeToOpenWithAFileThatIsNoScanLog() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    fixture.dialogs->AllowUnscriptedMessages(true);
    MainWindow()->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    const QString path = fixture.home->File("not_a_scan_log.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(",021.00%, fast, 022.00%, 022.00%\n");
    file.close();
    // The page in closed loop, as ConnectDemoChip left it, without running the combo's change.
    FixedControl("cb_cOpenLoopSpeedControl").Select(1);
    MainWindow()->Ctl<QComboBox>("cb_cOpenLoopSpeedControl")->setCurrentIndex(1);
    TakeDownActionSign();
    fixture.dialogs->calls.clear();
    const uint64_t mark = fixture.Mark();
    fixture.dialogs->AnswerPath(path);
    ClickMainWindowButton("btn_close_2_open");
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"Operation Fail, Please Check File. (Line 1)"});
    QCOMPARE(ShownActionSign(), QString());
    QVERIFY(fixture.emulator->FaultsFired().empty());
    QVERIFY(!fixture.Since(mark).empty());
}

QTEST_MAIN(SpeedCurveToldFaultsTest)
#include "tst_speed_curve_told_faults.moc"
