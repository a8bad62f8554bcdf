/*
 * Walks the main window from reading the chip to a running monitor by clicks and typed keys, and
 * checks that the sampled speed rises when the duty goes from 30 to 80 percent. The helpers press
 * the window's controls, while SampleMean runs the sampling steps itself and takes the results
 * from the shared tuning state. The order counts: the speed curve is sent, duty test mode enabled
 * and the monitor started before the first sample is asked for.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "identification_fixture.h"
#include "monitor_opening_gui.h"
#include "tuning/bg_thread.h"
#include "tuning/job_steps.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

// The user's path to the monitor on the demo chip as shipped: Read IC Info, the Speed Curve page's
// Refresh and Wr Param To Buffer, the Motion Control page's duty test mode and a typed duty step; the
// monitor's samples follow the step.
class MonitorDutyStepTest : public QObject {
    Q_OBJECT
private slots:
    void sampledSpeedFollowsTypedDutyStep();
};

namespace {
TiStart* Window() {
    return Forms().iStart;
}

void Click(const char* name) {
    auto* button = Window()->Ctl<QAbstractButton>(name);
    QVERIFY2(button && button->isVisible() && button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

void ShowSheet(int index) {
    QTabBar* bar = Window()->SheetControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    QCOMPARE(Window()->SheetControl->currentIndex(), index);
}

void TypeDuty(const QString& duty) {
    auto* edit = Window()->Ctl<QLineEdit>("edit_test_mode_duty");
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, duty);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The mean of the next n samples the monitor takes.
std::optional<double> SampleMean(uint32_t n) {
    // Length and counter are noted first, so that samples of the former duty stay out of the mean:
    // with XCounter at 12 and n = 5 the loop ends at 17. n must be above zero, as it divides the
    // sum.
    const size_t first = Tuning().Monitor.Speed.size();
    const uint32_t goal = Tuning().Monitor.XCounter + n;
    // The bound of 2000 turns ends the wait when no samples come; the size check below then gives
    // nullopt. Sampling that stops midway gives nullopt at once.
    for (int i = 0; i < 2000 && Tuning().Monitor.XCounter < goal; ++i) {
        if (!(Tuning().JobMask & JobBit::Sampling))
            return std::nullopt;
        SamplingStep();
        QTest::qWait(2);
    }
    const auto& speeds = Tuning().Monitor.Speed;
    if (speeds.size() < first + n)
        return std::nullopt;
    double sum = 0;
    for (size_t i = speeds.size() - n; i < speeds.size(); ++i)
        sum += speeds[i].y();
    return sum / n;
}
} // namespace

void MonitorDutyStepTest::sampledSpeedFollowsTypedDutyStep() {
    IdentificationWindowFixture fixture;
    fixture.emulator->Motor().Settings().instant = true;
    fixture.dialogs->AllowUnscriptedMessages(true);
    Click("btn_read_ic_info");
    QVERIFY(Window()->SheetControl->isTabVisible(TiStart::kSheetMotion));

    ShowSheet(TiStart::kSheetSpeed);
    Click("btn_spd_curve_refresh");
    Click("btn_spd_curve_wr2buf");
    QVERIFY2(Tuning().SpeedCurveUnsent == 0, "the curve is in the chip");

    ShowSheet(TiStart::kSheetMotion);
    Click("btn_enable_duty_test_mode");
    TypeDuty("30");
    TiRealMonitor* monitor = OpenMonitorFromMotionPage();
    QVERIFY(monitor);
    QTest::mouseClick(monitor->spdbtn_play, Qt::LeftButton);
    const std::optional<double> low = SampleMean(5);
    QVERIFY(low);
    TypeDuty("80");
    const std::optional<double> high = SampleMean(5);
    QVERIFY(high);
    QTest::mouseClick(monitor->spdbtn_play, Qt::LeftButton);
    qInfo() << "speed at 30 %" << *low << "RPM, at 80 %" << *high << "RPM";
    for (const auto& call : fixture.dialogs->calls)
        qWarning() << call.text;
    // This must hold before the ratio means anything: from 0 RPM, the slightest speed at 80 %
    // would pass. From 1000 RPM, more than 1500 is needed.
    QVERIFY2(*low > 0, "the motor turns at 30 %");
    QVERIFY2(*high > *low * 1.5, "the speed follows the step to 80 %");
    QCOMPARE(fixture.dialogs->calls.size(), 0);
}

QTEST_MAIN(MonitorDutyStepTest)
#include "tst_monitor_duty_step.moc"
