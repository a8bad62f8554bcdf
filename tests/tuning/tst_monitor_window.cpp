/*
 * Drives the monitor window through its own widgets against an emulated chip, then checks the job
 * mask, the stored samples, the chart series, the log files and the dialogs that were raised. Each
 * test builds its own fixture and connects the demo chip before anything else. Tuning() is the
 * state that test and window share: JobMask tells which jobs run, and Monitor holds the samples,
 * axes and counters. Samples come from SampleUntil, which steps the job, or straight from
 * TakeMonitorSample where hundreds are needed.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "chip/chip_state.h"
#include "chip/speed_command.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "identification_fixture.h"
#include "monitor_opening_gui.h"
#include "speed_curve_fixture_gui.h"
#include "tuning/bg_thread.h"
#include "tuning/job_steps.h"
#include "tuning/real_monitor_form.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/tuning_state.h"
#include "tuning/window_placement.h"

#include <QAbstractButton>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// The monitor window on real widgets, sampling the emulated motor.
class MonitorWindowTest : public QObject {
    Q_OBJECT
private slots:
    void samplesSpeedAndEqAtTheSetDuty();
    void periodBelowMinimumIsRefused();
    void unwritableLogWarnsAndSamplingGoesOn();
    void refusedOverwriteAbandonsTheStart();
    void failedEqReadStopsEveryJob();
    void chartsScrollOverTheLast601Samples();
    void clickAfterAScrolledRunMarksTheSampleUnderTheMouse();
    void cursorsMeasureTheTimeBetweenSamples();
    void cursorsRefusedWhileSampling();
    void closingStopsSampling();
    void loopModeCaptionsTheGroup();
    void opensFromTheMotionPageAndComesBackFromItsIcon();
    void opensInsideTheScreenCentredOnTheMainWindow();
    void resizeLaysOutTheCharts();

private:
    // Runs sampling steps until the chart holds n more samples or the job stopped.
    static bool SampleUntil(uint32_t n) {
        // The goal counts from the present counter, so calls can follow one another within a run.
        const uint32_t goal = Tuning().Monitor.XCounter + n;
        // The number of rounds is bounded, so a job that runs but yields no samples ends in false
        // instead of a hang.
        for (int i = 0; i < 2000 && Tuning().Monitor.XCounter < goal; ++i) {
            // A stopped job takes no more samples, so waiting on would be useless.
            if (!(Tuning().JobMask & JobBit::Sampling))
                return false;
            SamplingStep();
            // The wait serves the event loop and lets time pass, which the next sample needs to
            // become due.
            QTest::qWait(2);
        }
        return Tuning().Monitor.XCounter >= goal;
    }

    static TiRealMonitor* Monitor() { return Forms().iRealMonitor; }
    // The same button starts and stops: a click while sampling runs ends it.
    static void Play() { Monitor()->spdbtn_play->click(); }
    static QStringList FileLines(const QString& path) {
        QFile file(path);
        // A file that cannot be opened gives an empty list, the same as an empty file.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Log lines end in CR LF; skipping empty parts drops the piece after the last line end.
        return QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }
};

// Follows samples from the chip to the charts and both log files. The speed command, the EQ source
// and the log settings are all in place before the start, so that the first sample already shows
// them.
void MonitorWindowTest::samplesSpeedAndEqAtTheSetDuty() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(SpeedCommand(0, 500, SpeedScaleOf(Definitions().FixedControls, Chip())) !=
            -1); // 50 % input duty: 1248.75 RPM on the demo curve
    QVERIFY(SpeedCommand(4, 0, SpeedScaleOf(Definitions().FixedControls, Chip())) !=
            -1); // the EQ monitor shows the output duty
    ControlState& select = FixedControl("cb_aEQMonitorSelect");
    // The list may hold too few entries for index 3 to exist, so it is filled before the
    // selection.
    if (select.Items.size() < 4)
        select.SetItems({"0", "1", "2", "3"});
    select.Select(3);
    QTemporaryDir dir;
    const QString rpmLog = dir.filePath("rpm.log");
    const QString eqLog = dir.filePath("eq.log");
    QVERIFY(OpenMonitorFromMotionPage());
    Monitor()->edit_save_rpm->setText(rpmLog);
    Monitor()->edit_save_eq->setText(eqLog);
    Monitor()->chkbox_save_rpm->setChecked(true);
    Monitor()->chkbox_save_eq->setChecked(true);
    Play();
    QVERIFY(Tuning().JobMask & JobBit::Sampling);
    // The period cannot be edited during a run; the stop gives the field back.
    QVERIFY(!Monitor()->edit_sample_time->isEnabled());
    QVERIFY(SampleUntil(3));
    Play(); // stop
    QVERIFY(!(Tuning().JobMask & JobBit::Sampling));
    QVERIFY(Monitor()->edit_sample_time->isEnabled());
    QCOMPARE(fixture.dialogs->calls.size(), 0);

    const MonitorState& m = Tuning().Monitor;
    // The run is far shorter than the 601 samples a chart keeps, so every sample taken is still
    // there and its X equals its index.
    QCOMPARE(m.Speed.size(), size_t(m.XCounter));
    for (size_t i = 0; i < m.Speed.size(); ++i) {
        QCOMPARE(m.Speed[i].x(), double(i));
        QVERIFY2(qAbs(m.Speed[i].y() - 1249) <= 3, qPrintable(QString::number(m.Speed[i].y())));
        // Output duty 1249 / 3000 = 0.416: byte 53, shown as 53 * 100 / 127 = 41 %.
        QCOMPARE(m.Eq[i].y(), 41.0);
    }
    // The percent display brings the upper limit to 105, whatever the start range was.
    QCOMPARE(m.EqAxes.yMax, 105.0);
    QCOMPARE(Monitor()->Series1->count(), int(m.Speed.size())); // the stop redraws at once

    const QStringList rpmLines = FileLines(rpmLog);
    // The title line and at least the three samples waited for.
    QVERIFY(rpmLines.size() >= 4);
    QVERIFY(rpmLines[0].endsWith("\tTime(ms)  \t\t\t\t\tRPM(Speed Monitor)"));
    // The first sample is logged at 50 ms, one period, not at 0. The pattern accepts 1240 to 1259
    // RPM and is not tied to the start of the line, where other text may stand before the tab.
    QVERIFY2(QRegularExpression("\t0000000050\t{5}00000012[45]\\d$").match(rpmLines[1]).hasMatch(),
             qPrintable(rpmLines[1]));
    QVERIFY(rpmLines[2].contains("\t0000000100\t\t\t\t\t"));
    const QStringList eqLines = FileLines(eqLog);
    QVERIFY(eqLines[0].endsWith("\tTime(ms)  \t\t\t\t\tRPM(EQ Monitor)"));
    QVERIFY(eqLines[1].endsWith("\t0000000050\t\t\t\t\t0000000041"));
    QCOMPARE(m.LogFlag, uint8_t(0));
}

// A period of 49 is one below the limit. The refusal writes 50 into the field and releases the
// button, so the second click starts without any further input.
void MonitorWindowTest::periodBelowMinimumIsRefused() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(OpenMonitorFromMotionPage());
    Monitor()->edit_sample_time->setText("49");
    // The answer is queued before the click, because the message is raised while the click is
    // being handled.
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    Play();
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"Minimum Sampling Time Is 50 ms."});
    QCOMPARE(Monitor()->edit_sample_time->text(), QString("50"));
    QVERIFY(!Monitor()->spdbtn_play->isChecked());
    QVERIFY(!(Tuning().JobMask & JobBit::Sampling));
    Play();
    QVERIFY(Monitor()->spdbtn_play->isChecked());
    QVERIFY(Tuning().JobMask & JobBit::Sampling);
    QCOMPARE(Tuning().Monitor.Period, 50u);
}

void MonitorWindowTest::unwritableLogWarnsAndSamplingGoesOn() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QTemporaryDir dir;
    // The folders do not exist, so opening the file for writing fails.
    const QString missing = dir.filePath("no/such/folder/rpm.log");
    QVERIFY(OpenMonitorFromMotionPage());
    Monitor()->edit_save_rpm->setText(missing);
    Monitor()->chkbox_save_rpm->setChecked(true);
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    Play();
    const QStringList texts = fixture.dialogs->MessageTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY(texts[0].startsWith("Log File Cannot Be Opened, Logging Stopped!"));
    QVERIFY(Monitor()->spdbtn_play->isChecked());
    // The name is cleared, which leaves the run without a speed log while the samples go on.
    QVERIFY(Tuning().Monitor.SpeedLogName.isEmpty());
    QVERIFY(SampleUntil(2));
    QVERIFY(!QFile::exists(missing));
}

void MonitorWindowTest::refusedOverwriteAbandonsTheStart() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QTemporaryDir dir;
    const QString existing = dir.filePath("rpm.log");
    {
        // The inner block closes the file at its end, so its content is on disk before the monitor
        // looks at it.
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept\r\n");
    }
    QVERIFY(OpenMonitorFromMotionPage());
    Monitor()->edit_save_rpm->setText(existing);
    Monitor()->chkbox_save_rpm->setChecked(true);
    fixture.dialogs->AnswerButton(DialogButton::No);
    Play();
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"File Exist, Overwrite It?"});
    // A refused overwrite also empties the name field, and the start is given up as a whole:
    // button, job bit, period field and log flag are all as before the click.
    QVERIFY(Monitor()->edit_save_rpm->text().isEmpty());
    QVERIFY(!Monitor()->spdbtn_play->isChecked());
    QVERIFY(!(Tuning().JobMask & JobBit::Sampling));
    QVERIFY(Monitor()->edit_sample_time->isEnabled());
    QCOMPARE(Tuning().Monitor.LogFlag, uint8_t(0));
    QCOMPARE(FileLines(existing), QStringList{"kept"});
}

void MonitorWindowTest::failedEqReadStopsEveryJob() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(OpenMonitorFromMotionPage());
    Play();
    // One good sample first shows that the reads work, so the failure that follows comes from the
    // injected fault.
    QVERIFY(SampleUntil(1));
    FaultMatch match;
    match.registerOffset = 0x19; // the EQ monitor value
    fixture.emulator->Faults().FailWhere(match);
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    // SampleUntil also returns false when its rounds run out; the message and the empty job mask
    // below show that the job was stopped.
    QVERIFY(!SampleUntil(5));
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"Get EQ Fail!"});
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    QVERIFY(!Monitor()->spdbtn_play->isChecked());
    QVERIFY(Monitor()->spdbtn_play->isEnabled());
}

// Needs no window: the samples are taken straight into the state, without waiting for their
// period. X 0 to 600 are 601 samples and just fill the axis, so the next one is the first to
// scroll.
void MonitorWindowTest::chartsScrollOverTheLast601Samples() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(SpeedCommand(0, 500, SpeedScaleOf(Definitions().FixedControls, Chip())) != -1);
    MonitorState& m = Tuning().Monitor;
    ResetMonitorCharts(m, false);
    // The counters are set to 0 here so that the first sample lies at X 0 and the log ticks can be
    // compared with the number of samples.
    m.XCounter = 0;
    m.LogTicks = 0;
    m.Period = 50;
    for (int i = 0; i < 601; ++i)
        QCOMPARE(TakeMonitorSample(m, false, SpeedScaleOf(Definitions().FixedControls, Chip())),
                 MonitorSampleResult::Sampled);
    QCOMPARE(m.Speed.size(), size_t(601));
    QCOMPARE(m.SpeedAxes.xMin, 0.0);
    QCOMPARE(m.SpeedAxes.xMax, 600.0);
    // The 602nd sample (X 601) removes X 0 from both charts.
    QCOMPARE(TakeMonitorSample(m, false, SpeedScaleOf(Definitions().FixedControls, Chip())),
             MonitorSampleResult::Sampled);
    QCOMPARE(m.Speed.size(), size_t(601));
    QCOMPARE(m.Eq.size(), size_t(601));
    QCOMPARE(m.Speed.front().x(), 1.0);
    QCOMPARE(m.Speed.back().x(), 601.0);
    QCOMPARE(m.SpeedAxes.xMin, 1.0);
    QCOMPARE(m.SpeedAxes.xMax, 601.0);
    QCOMPARE(m.EqAxes.xMin, 1.0);
    QCOMPARE(m.EqAxes.xMax, 601.0);
    // The log ticks count every sample taken, including the one that has left the charts.
    QCOMPARE(m.LogTicks, 602u);
}

// While sampling, the plots draw the scrolled bottom axis themselves; once it stops, the chart's own axis
// must have the same range, or a click would place the cursor a window's scroll away from the sample.
void MonitorWindowTest::clickAfterAScrolledRunMarksTheSampleUnderTheMouse() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(SpeedCommand(0, 500, SpeedScaleOf(Definitions().FixedControls, Chip())) != -1);
    QVERIFY(OpenMonitorFromMotionPage());
    Play();
    QVERIFY(Tuning().JobMask & JobBit::Sampling);
    MonitorState& m = Tuning().Monitor;
    // 700 samples have X 0 to 699, so the axis ends at 699 and starts at 699 - 600 = 99.
    for (int i = 0; i < 700; ++i)
        QCOMPARE(TakeMonitorSample(m, false, SpeedScaleOf(Definitions().FixedControls, Chip())),
                 MonitorSampleResult::Sampled);
    Play(); // stop
    QCOMPARE(m.SpeedAxes.xMin, 99.0);
    QCOMPARE(m.SpeedAxes.xMax, 699.0);
    QCOMPARE(Monitor()->Series1->count(), 601);

    const double target = 349;
    QChart* chart = Monitor()->chart_speed->chart();
    const QRectF plot = chart->plotArea();
    // Aims half a sample past the target, since the cursor takes the whole sample below the mouse
    // and rounding to pixels must not tip it to a neighbour. (349.5 - 99) / 600 is 0.4175 of the
    // plot's width; on an axis left at 0 to 600 the same place would be 250.5 and mark sample 250.
    const QPointF at(plot.left() + (target + 0.5 - m.SpeedAxes.xMin) / 600 * plot.width(), plot.center().y());
    Monitor()->rb_point_a->setChecked(true);
    // A graphics view gets its mouse events on its viewport, so the point is mapped from the chart
    // to the scene and from there to the view.
    QTest::mouseClick(Monitor()->chart_speed->viewport(), Qt::LeftButton, {},
                      Monitor()->chart_speed->mapFromScene(chart->mapToScene(at)));
    QCOMPARE(fixture.dialogs->calls.size(), 0);
    QCOMPARE(Monitor()->Series3->count(), 2);
    QCOMPARE(Monitor()->Series3->points().front().x(), target);
}

// Nothing is sampled: the axes are set by hand and the period is the window's 50 ms.
void MonitorWindowTest::cursorsMeasureTheTimeBetweenSamples() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(OpenMonitorFromMotionPage());
    Tuning().Monitor.SpeedAxes = {0, 600, 0, 2400};
    Tuning().Monitor.EqAxes = {0, 600, 0, 100};
    Monitor()->rb_point_a->setChecked(true);
    Monitor()->chart_speedMouseDown(10.7);
    // The position 10.7 drops to sample 10. A cursor is a vertical line of two points from the
    // axis's minimum to its maximum, drawn in both charts, so Series3 and Series5 differ only in
    // height.
    QCOMPARE(Monitor()->Series3->points(), (QList<QPointF>{{10, 0}, {10, 2400}}));
    QCOMPARE(Monitor()->Series5->points(), (QList<QPointF>{{10, 0}, {10, 100}}));
    QVERIFY(Monitor()->edit_measure_time->text().isEmpty()); // B not drawn yet
    Monitor()->rb_point_b->setChecked(true);
    Monitor()->chart_speedMouseDown(35.2);
    // 35.2 drops to 35, and (35 - 10) * 50 = 1250.
    QCOMPARE(Monitor()->edit_measure_time->text(), QString("1250"));
    // B is the selected cursor, so the arrow takes it to 36 and the time to 26 * 50 = 1300.
    Monitor()->spdbtn_right->click();
    QCOMPARE(Monitor()->Series4->points(), (QList<QPointF>{{36, 0}, {36, 2400}}));
    QCOMPARE(Monitor()->edit_measure_time->text(), QString("1300"));
    Monitor()->rb_point_a->setChecked(true);
    // Now A is selected and moves from 10 to 9: 27 * 50 = 1350.
    Monitor()->spdbtn_left->click();
    QCOMPARE(Monitor()->edit_measure_time->text(), QString("1350"));
    QCOMPARE(fixture.dialogs->calls.size(), 0);
}

void MonitorWindowTest::cursorsRefusedWhileSampling() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(OpenMonitorFromMotionPage());
    Play();
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    Monitor()->chart_speedMouseDown(20);
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"Before Measure, Please Stop Monitoring."});
    // The refused click draws nothing, not even one point of the line.
    QCOMPARE(Monitor()->Series3->count(), 0);
}

void MonitorWindowTest::closingStopsSampling() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(OpenMonitorFromMotionPage());
    Play();
    // The bit is set by hand, without a speed-change test running, to show that closing clears the
    // sampling bit alone.
    Tuning().JobMask |= JobBit::SpeedChange;
    Monitor()->close();
    QVERIFY(!Monitor()->spdbtn_play->isChecked());
    QCOMPARE(Tuning().JobMask, JobBit::SpeedChange); // a running speed-change test goes on
    // Nothing else ends this job, so its bit is cleared before the fixture goes.
    Tuning().JobMask = 0;
}

void MonitorWindowTest::loopModeCaptionsTheGroup() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    ApplyLoopModeToMonitor(Monitor(), 0);
    QCOMPARE(Monitor()->gb_speed_change_test->title(), QString("Speed Change Test(Close Loop)"));
    // isHidden reads the control's own flag. The window is not open here, so isVisible would be
    // false for every control and prove nothing.
    QVERIFY(Monitor()->edit_target_cmd_a_rpm->isHidden()); // closed loop, chip mode: no target rows
    FixedControl("cb_cOpenLoopSpeedControl").Select(0);
    ApplyLoopModeToMonitor(Monitor(), 0);
    QCOMPARE(Monitor()->gb_speed_change_test->title(), QString("Speed Change Test(Open Loop)"));
    QVERIFY(!Monitor()->edit_target_cmd_a_rpm->isHidden());
}

void MonitorWindowTest::opensFromTheMotionPageAndComesBackFromItsIcon() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    QVERIFY(!Monitor()->isVisible());
    // The opening captions the group by the loop mode the page holds now.
    FixedControl("cb_cOpenLoopSpeedControl").Select(0);
    TiRealMonitor* w = OpenMonitorFromMotionPage();
    QVERIFY(w);
    QCOMPARE(w->gb_speed_change_test->title(), QString("Speed Change Test(Open Loop)"));
    QVERIFY(!w->edit_target_cmd_a_rpm->isHidden());
    // The group holds the window's focus, whichever window the system keeps active.
    QCOMPARE(w->focusWidget(), w->gb_speed_change_test);

    w->showMinimized();
    // The window system may report the new state later, so the check is repeated while events are
    // served.
    QTRY_VERIFY(w->isMinimized());
    QCOMPARE(OpenMonitorFromMotionPage(), w);
    QTRY_VERIFY(!w->isMinimized());
    QVERIFY(!(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)));

    w->close();
    QVERIFY(!w->isVisible());
    // Closing only hides the window: opening it again gives the same object.
    QCOMPARE(OpenMonitorFromMotionPage(), w);
    QCOMPARE(fixture.dialogs->calls.size(), 0);
}

// With no room beside it on this screen, the window opens centred on the main window wherever that
// stands, and inside the screen's available area.
void MonitorWindowTest::opensInsideTheScreenCentredOnTheMainWindow() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    TiStart* main = Forms().iStart;
    main->move(300, 200);
    // The move may also take effect late, and the placement below depends on where the main window
    // really stands.
    QTRY_COMPARE(main->frameGeometry().topLeft(), QPoint(300, 200));
    TiRealMonitor* w = OpenMonitorFromMotionPage();
    QVERIFY(w);
    const QRect available = main->screen()->availableGeometry();
    const QRect frame = w->frameGeometry();
    // Confirms the case under test: the window would not fit to the right of the main window.
    QVERIFY(main->frameGeometry().right() + frame.width() > available.right());
    // The expected corner comes from the placement function itself, so the checks after it state
    // separately that the window is on the screen and centred.
    QCOMPARE(frame.topLeft(), PlaceBesideOrCentred(available, main->frameGeometry(), frame.size()));
    QVERIFY2(
        available.contains(frame),
        qPrintable(
            QString("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    // Centring halves a difference of widths, which can leave one pixel over.
    QVERIFY(std::abs(frame.center().x() - main->frameGeometry().center().x()) <= 1);
    w->close();
}

void MonitorWindowTest::resizeLaysOutTheCharts() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    TiRealMonitor* w = OpenMonitorFromMotionPage();
    QVERIFY(w);
    w->resize(1000, 900);
    // The chart group follows the window's size and keeps 30 pixels free at the right and 55 at
    // the bottom.
    QTRY_COMPARE(w->gb_graph->width(), 1000 - w->gb_graph->x() - 30);
    QCOMPARE(w->gb_graph->height(), 900 - w->gb_graph->y() - 55);
    // The height below the first chart's top, less two strips of 37 pixels, is shared equally: 574
    // would give (574 - 74) / 2 = 250 for each chart. The first strip holds the speed log's
    // controls, 9 pixels below the first chart, and the second chart starts where that strip ends.
    const int chartHeight = (w->gb_graph->height() - w->chart_speed->y() - 74) / 2;
    QCOMPARE(w->chart_speed->height(), chartHeight);
    QCOMPARE(w->chart_eq->height(), chartHeight);
    QCOMPARE(w->chart_eq->width(), w->gb_graph->width() - w->chart_speed->x() - 8);
    QCOMPARE(w->chart_eq->y(), w->chart_speed->y() + chartHeight + 37);
    QCOMPARE(w->chkbox_save_rpm->y(), w->chart_speed->y() + chartHeight + 9);
    QCOMPARE(w->edit_save_rpm->y(), w->chkbox_save_rpm->y() - 2);
    QVERIFY(w->chkbox_save_eq->isHidden());
    QVERIFY(w->edit_save_eq->isHidden());
    QVERIFY(!w->chkbox_save_rpm->isHidden());
    QVERIFY(w->width() >= 920 && w->height() >= 820);
}

QTEST_MAIN(MonitorWindowTest)
#include "tst_monitor_window.moc"
