/*
 * Qt Test suite that drives the scan panel of the tuning window: running a duty scan and logging
 * it, importing a scan log into one of two chart lines, switching from closed to open loop, and
 * fitting a curve to target speeds. Each test builds its own window fixture, queues the dialog
 * answers it expects to need, sets the controls, presses a button, and then compares the recorded
 * dialogs with the shared Tuning() state, the chart and the page. Answers must be queued before
 * the click that needs them. Tests that talk to the chip first connect an emulated one and step
 * the jobs by hand through JobTick or SamplingStep. Import files are composed in memory from
 * Header, DataLine and Stamped and written to the fixture's home folder.
 */
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "base/action_sign_ui.h"
#include "base/text_utils.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "hostile_files.h"
#include "identification_fixture.h"
#include "scripted_dialogs.h"
#include "speed_curve_fixture_gui.h"
#include "sync_test_util.h"
#include "test_home.h"
#include "tuning/bg_thread.h"
#include "tuning/feedback_mode_ui.h"
#include "tuning/job_steps.h"
#include "tuning/job_tick_ui.h"
#include "tuning/scan_log.h"
#include "tuning/scan_panel_ui.h"
#include "tuning/speed_chart_ui.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/tuning_state.h"
#include "unreadable_file.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QTest>

#include <QToolButton>
#include <QValueAxis>
#include <optional>

#include <algorithm>

namespace {
TiStart* Window() {
    return Forms().iStart;
}

QLineEdit* Edit(const QString& name) {
    return Window()->Ctl<QLineEdit>(name);
}

QString Text(const QString& name) {
    return Edit(name)->text();
}

// QAbstractButton::click() does nothing on a disabled button, so a test has to enable the control
// first if the page starts with it disabled.
void Click(const char* name) {
    Window()->Ctl<QAbstractButton>(name)->click();
}

// Tests use this box in two ways: setChecked() only puts it in a state without emitting clicked(),
// while click() acts like the user and brings up the questions that saveLogCheck expects.
QCheckBox* SaveBox() {
    return Window()->Ctl<QCheckBox>("cbox_g_save_scan_log");
}

// Replaces the file's content and ends each line with CR LF. A failed open is recorded as a test
// failure, but QVERIFY returns only from this helper, so the calling test runs on.
void WriteFile(const QString& path, const QStringList& lines) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QString& line : lines)
        file.write(line.toLatin1() + "\r\n");
}

// Import file lines as the scan writes them: each behind a time stamp and a tab.
QStringList Stamped(const QStringList& texts) {
    QStringList lines;
    for (const QString& text : texts)
        lines << "12:00:00.000\t" + text;
    return lines;
}

// Builds one scan step with zero-padded fields: DataLine(20, 500, 21.5) gives ",020.00%, 0000500,
// 021.50%, 021.50%". The line starts with a comma, and the output duty fills both of the last two
// columns.
QString DataLine(double inputDuty, int rpm, double outputDuty) {
    return QString::asprintf(",%06.2f%%, %07d, %06.2f%%, %06.2f%%", inputDuty, rpm, outputDuty, outputDuty);
}

QStringList Header(const QStringList& points) {
    return QStringList{"ITEM: Scan Speed Test", "Interval Time = 1500(ms)", "Loop Mode = Close Loop",
                       "Pole Number = 1"} +
           points +
           QStringList{"LD = 20", "LD Off = 15", "HD = 100", ", INDuty,  OUTRPM, OUTDuty, TarOUTDuty"};
}

// Runs the ticker by hand until every job has ended, then the tick that restores the page.
void RunJobs() {
    // The limit keeps a job that never ends from hanging the test. JobMask then stays set, and the
    // checks after the call fail instead.
    for (int n = 0; n < 20000 && Tuning().JobMask != 0; ++n)
        JobTick();
    JobTick();
}

// A series can hang on several axes, so it is enough that one of them is vertical and stands on
// the right side.
bool AttachedToRightAxis(QLineSeries* series) {
    for (QAbstractAxis* axis : series->attachedAxes())
        if (axis->orientation() == Qt::Vertical && axis->alignment() == Qt::AlignRight)
            return true;
    return false;
}

// Keeps the stored order of the points, so a comparison also checks the order in which the scan
// added them.
QList<double> Xs(uint8_t series) {
    QList<double> xs;
    for (const QPointF& p : Tuning().SpeedChart.points[series])
        xs << p.x();
    return xs;
}

// Controls that must be disabled while a scan runs and enabled again once the ticker has restored
// the page. The scan test walks this list both times, so a control added here is checked in both
// states.
const char* const kScanControls[] = {"cbox_g_save_scan_log",    "tntedit_g_save_log", "btn_scan_select_file",
                                     "edit_g_interval_time",    "cb_g_line_select",   "gb_spd_params",
                                     "cb_cOpenLoopSpeedControl"};
} // namespace

// Qt Test runs the private slots as tests and takes the rows for a slot from the one with the same
// name plus "_data". The tests share no members; what they have in common is the global state
// behind Tuning() and Forms(), which is why each one starts with a new fixture.
class ScanPanelTest : public QObject {
    Q_OBJECT
private slots:
    void designRows();
    void scanFromThePagePlotsAndLogs_data();
    void scanFromThePagePlotsAndLogs();
    void pressingScanAgainStops();
    void scanRefusals_data();
    void scanRefusals();
    void scanRefusedWhileSamplingLeavesItsLog_data();
    void scanRefusedWhileSamplingLeavesItsLog();
    void intervalExit_data();
    void intervalExit();
    void saveLogCheck_data();
    void saveLogCheck();
    void selectFile();
    void digitsOnlyEdits_data();
    void digitsOnlyEdits();

    void importPlotsAndRestoresTheHeader();
    void importAxisFollowsTheLastDataLine_data();
    void importAxisFollowsTheLastDataLine();
    void importIntoAUsedLine_data();
    void importIntoAUsedLine();
    void importMalformedLineChangesNothing();
    void importRefusesWhatIsNoScanLog_data();
    void importRefusesWhatIsNoScanLog();
    void clearEmptiesTheChosenLine();

    void closeToOpenFillsOutputDuties();
    void closeToOpenCancelledStillSwitchesAndWrites();
    void closeToOpenWritesOnlyPiAndCurrentProtection();

    void curveFitting_data();
    void curveFitting();
    void curveFittingMalformedLineChangesNothing();
    void importStopsAtNa();
};

// Checks the page as it is before anything is pressed. Other tests lean on these defaults: line
// index 0 is chosen unless they change it, the save box is unchecked, and the Clear button is
// disabled.
void ScanPanelTest::designRows() {
    IdentificationWindowFixture fixture;
    QCOMPARE(Window()->Ctl<QAbstractButton>("btn_g_scan")->text(), QString("Scan(ms)"));
    QCOMPARE(Text("edit_g_interval_time"), QString("1000"));
    auto* line = Window()->Ctl<QComboBox>("cb_g_line_select");
    QCOMPARE(line->count(), 2);
    QCOMPARE(line->itemText(0), QString("Green"));
    QCOMPARE(line->itemText(1), QString("Brown"));
    QCOMPARE(line->currentIndex(), 0);
    QCOMPARE(SaveBox()->text(), QString("Save Scan Log"));
    QVERIFY(!SaveBox()->isChecked());
    QCOMPARE(Window()->Ctl<QAbstractButton>("btn_g_clear")->text(), QString("Clear"));
    QVERIFY(!Window()->Ctl<QWidget>("btn_g_clear")->isEnabled());
    QVERIFY(Edit("edit_g_interval_time")->contextMenuPolicy() == Qt::NoContextMenu);
}

void ScanPanelTest::scanFromThePagePlotsAndLogs_data() {
    QTest::addColumn<int>("line");
    QTest::newRow("green line") << 0;
    QTest::newRow("brown line") << 1;
}

// Runs one complete scan from the button press to the restored page, then checks the three places
// where its result ends up: the stored points, the chart series and the log file.
void ScanPanelTest::scanFromThePagePlotsAndLogs() {
    QFETCH(int, line);
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    // Index 0 of the line selector draws into chart series 8 and index 1 into series 9. The other
    // series gets a point too, so that a scan clearing both would be noticed.
    const uint8_t series = line == 0 ? 8 : 9;
    const uint8_t other = line == 0 ? 9 : 8;
    Tuning().SpeedChart.Add(series, 1, 1, 0); // an old line on the chosen series goes
    Tuning().SpeedChart.Add(other, 1, 1, 0);  // the other line stays
    Window()->Ctl<QComboBox>("cb_g_line_select")->setCurrentIndex(line);
    // A short scan: LD 95 gives six steps; no wait between readings.
    Edit("edit_aLowSpeedDutyIndex")->setText("95");
    // With row 3 hidden the log is expected to hold points 1 and 2 only, two lines each. The line
    // count and the line indexes checked below depend on that.
    Window()->Ctl<QWidget>("lbl_point3_name")->hide();
    // Text set from code does not pass through the exit handler, so 0 stays here although leaving
    // the field by hand would raise it to 1000.
    Edit("edit_g_interval_time")->setText("0");
    const QString log = fixture.home->File("scan.txt");
    Edit("tntedit_g_save_log")->setText(log);
    SaveBox()->setChecked(true);

    Click("btn_g_scan");
    // An exact comparison, not a bit test: the scan has to be the only job that is set.
    QCOMPARE(Tuning().JobMask, uint8_t(JobBit::DutyScan));
    QCOMPARE(int(Tuning().MonitorLogFlag), 1);
    for (const char* name : kScanControls)
        QVERIFY2(!Window()->Ctl<QWidget>(name)->isEnabled(), name);
    QVERIFY(Tuning().SpeedChart.rightShown);
    // The right axis takes over the left maximum when that is above 100 and otherwise starts at
    // 3400. A left maximum of 2500 gives 2500, while one of exactly 100 gives 3400.
    QCOMPARE(Tuning().SpeedChart.right.max,
             Tuning().SpeedChart.left.max > 100 ? Tuning().SpeedChart.left.max : 3400.0);

    RunJobs();
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{});
    // One point per percent from LD to 100. The point at 1 added before the scan must be gone from
    // this series.
    QCOMPARE(Xs(series), (QList<double>{95, 96, 97, 98, 99, 100}));
    QCOMPARE(Xs(other), QList<double>{1});
    // The demo curve runs from 500 RPM at 20 % to 2500 RPM at 100 %.
    const double lastSpeed = Tuning().SpeedChart.points[series].back().y();
    // The speed is a measured reading, so the check allows almost 200 RPM either way around the
    // curve's 2500.
    QVERIFY2(lastSpeed > 2300 && lastSpeed < 2700, qPrintable(QString::number(lastSpeed)));
    // The points in Tuning() and the series on the chart are separate objects, so the six points
    // are checked in both.
    QLineSeries* shown = SpeedChartSeries(SpeedCurvePage().panel.chart_g_speed_curve, series);
    QVERIFY(shown);
    QCOMPARE(shown->count(), 6);
    QVERIFY(AttachedToRightAxis(shown));
    QCOMPARE(shown->name(), QString("Scan Import %1").arg(line));

    // The ticker gave the page back.
    QCOMPARE(Window()->Ctl<QAbstractButton>("btn_g_scan")->text(), QString("Scan(ms)"));
    for (const char* name : kScanControls)
        QVERIFY2(Window()->Ctl<QWidget>(name)->isEnabled(), name);
    QCOMPARE(int(Tuning().MonitorLogFlag), 0);

    QFile file(log);
    // The log is read only after the job has ended. Skipping empty parts drops the empty string
    // that the split leaves behind the last CR LF.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // 4 fixed lines, points 1 and 2, LD, LD Off, HD, the column header, six data lines.
    QCOMPARE(lines.size(), 4 + 4 + 3 + 1 + 6);
    // The indexes follow the order counted above: 0 to 3 are the fixed lines, 4 to 7 the two
    // points, 8 to 10 LD, LD Off and HD, 11 the column header, and 12 to 17 the data.
    QVERIFY(lines[1].endsWith("\tInterval Time = 0(ms)"));
    // The log stores the selected index of the pole control, not its text. The import reads the
    // number back as an index as well.
    QVERIFY(lines[3].endsWith("\tPole Number = " +
                              QString::number(FixedControl("cb_vDefaultMotorPoleNum").ItemIndex)));
    QVERIFY(lines[4].endsWith("\tSET_SPEED1_RPM = 500"));
    QVERIFY(lines[8].endsWith("\tLD = 95"));
    QVERIFY2(lines.last().contains("\t,100.00%, "), qPrintable(lines.last()));
}

// The second press clears the job bit at once, but the controls come back only with the next tick.
// That is why a JobTick stands between the mask check and the checks on the page.
void ScanPanelTest::pressingScanAgainStops() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    Edit("edit_g_interval_time")->setText("0");
    Click("btn_g_scan");
    QCOMPARE(Tuning().JobMask, uint8_t(JobBit::DutyScan));
    // One tick puts the scan under way, so that the second press stops a running scan and not one
    // that has only been requested.
    JobTick();
    Click("btn_g_scan");
    QCOMPARE(Tuning().JobMask, uint8_t(0));
    JobTick();
    QVERIFY(Window()->Ctl<QWidget>("cb_g_line_select")->isEnabled());
    QVERIFY(Window()->Ctl<QWidget>("gb_spd_params")->isEnabled());
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{});
}

// The refusal word selects the set-up in the test body. Each row expects exactly one message,
// which also fixes the order of the checks: the "busy" row has a checked box and an existing log,
// yet the overwrite question must not appear.
void ScanPanelTest::scanRefusals_data() {
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("no log file name") << "no name" << QStringList{"Need Log File Name, Please!"};
    QTest::newRow("existing log, not overwritten") << "keep" << QStringList{"File Exist, Overwrite It?"};
    QTest::newRow("another job runs") << "busy" << QStringList{"Another Request Is Running, Please Stop It!"};
    QTest::newRow("test modes cannot be disabled") << "device" << QStringList{"Disable All Test Mode Fail!"};
}

void ScanPanelTest::scanRefusals() {
    QFETCH(QString, refusal);
    QFETCH(QStringList, texts);
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    const QString log = fixture.home->File("kept.txt");
    // The log exists in each row, so the check near the end can tell that a refused scan has not
    // removed it.
    WriteFile(log, {"old"});
    SaveBox()->setChecked(true);
    Edit("tntedit_g_save_log")->setText(refusal == "no name" ? QString() : log);
    Tuning().SpeedChart.Add(8, 1, 1, 0);
    if (refusal == "busy")
        Tuning().JobMask = JobBit::AverageSpeed;
    // The box is unchecked here so that no question about the log comes before the chip is asked.
    // The failing register writes then make the scan's attempt to disable the test modes fail.
    if (refusal == "device") {
        SaveBox()->setChecked(false);
        fixture.emulator->Faults().FailWhere(FamilyOnly(CommandFamily::RegWrite8));
    }
    fixture.dialogs->AnswerButton(refusal == "keep" ? DialogButton::No : DialogButton::Ok);
    // Taken after the connection, so that the commands sent while connecting do not count as
    // traffic of the scan.
    const uint64_t mark = fixture.Mark();
    Click("btn_g_scan");
    QCOMPARE(fixture.dialogs->MessageTexts(), texts);
    if (refusal != "device")
        QCOMPARE(fixture.Since(mark).size(), size_t(0)); // nothing reached the chip
    QCOMPARE(Tuning().JobMask, uint8_t(refusal == "busy" ? JobBit::AverageSpeed : 0));
    // The chart is prepared before the chip is asked: a start that fails there has cleared the line.
    QCOMPARE(Tuning().SpeedChart.points[8].size(), size_t(refusal == "device" ? 0 : 1));
    QCOMPARE(int(FileIsReadable(log)), 1);
    // Answering No to the overwrite question also empties the file name, so another press cannot
    // run into the same file unnoticed.
    if (refusal == "keep")
        QCOMPARE(Text("tntedit_g_save_log"), QString());
    // The "busy" bit was set by hand with no job behind it, so it is taken away by hand before the
    // fixture goes.
    Tuning().JobMask = 0;
}

void ScanPanelTest::scanRefusedWhileSamplingLeavesItsLog_data() {
    QTest::addColumn<bool>("scanLog");
    QTest::newRow("scan log checked, its file exists") << true;
    QTest::newRow("scan log unchecked") << false;
}

// Scan pressed while the monitor samples into its RPM log: the scan is refused, and sampling goes on
// logging into its own file; the scan's file is not touched.
void ScanPanelTest::scanRefusedWhileSamplingLeavesItsLog() {
    QFETCH(bool, scanLog);
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    const QString rpmLog = fixture.home->File("rpm.log");
    TiRealMonitor* monitor = Forms().iRealMonitor;
    monitor->show();
    monitor->edit_save_rpm->setText(rpmLog);
    monitor->chkbox_save_rpm->setChecked(true);
    monitor->spdbtn_play->click();
    QVERIFY(Tuning().JobMask & JobBit::Sampling);
    // Samples by hand until the counter has grown by two. It gives up after 2000 rounds of at
    // least 2 ms each and returns false, so stalled sampling fails the test instead of blocking
    // it.
    const auto sampleTwice = [] {
        const uint32_t goal = Tuning().Monitor.XCounter + 2;
        for (int i = 0; i < 2000 && Tuning().Monitor.XCounter < goal; ++i) {
            SamplingStep();
            QTest::qWait(2);
        }
        return Tuning().Monitor.XCounter >= goal;
    };
    QVERIFY(sampleTwice());

    const QString scanFile = fixture.home->File("scan.txt");
    WriteFile(scanFile, {"old"});
    Edit("tntedit_g_save_log")->setText(scanFile);
    SaveBox()->setChecked(scanLog);
    // One answer is enough in both rows. Even with the box checked and the file existing, the
    // running job is reported first and the overwrite question is never reached.
    fixture.dialogs->AnswerButton(DialogButton::Ok);
    Click("btn_g_scan");
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"Another Request Is Running, Please Stop It!"});
    QCOMPARE(Tuning().JobMask, uint8_t(JobBit::Sampling));

    // Counts the lines while the monitor is still sampling. If the refused scan had closed or
    // redirected the log, the two samples taken next would not add their lines to this file.
    QFile before(rpmLog);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const qsizetype linesBefore = before.readAll().count("\r\n");
    before.close();
    QVERIFY(sampleTwice());
    // Pressing play again ends the sampling, before the log is read for the final count.
    monitor->spdbtn_play->click();
    QFile after(rpmLog);
    QVERIFY(after.open(QIODevice::ReadOnly));
    // At least two more lines, one for each further sample. The check is a lower bound because
    // sampleTwice promises no exact number.
    QVERIFY(after.readAll().count("\r\n") >= linesBefore + 2);
    QFile scan(scanFile);
    QVERIFY(scan.open(QIODevice::ReadOnly));
    QCOMPARE(scan.readAll(), QByteArray("old\r\n"));
}

// The limit of 1000 is itself allowed: 999 is raised to 1000 with a message, 1000 and 5000 stay as
// typed. An empty field is treated like a value that is too small.
void ScanPanelTest::intervalExit_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::newRow("999") << "999"
                         << "1000";
    QTest::newRow("1000 stays") << "1000"
                                << "1000";
    QTest::newRow("5000 stays") << "5000"
                                << "5000";
    QTest::newRow("empty") << ""
                           << "1000";
}

void ScanPanelTest::intervalExit() {
    QFETCH(QString, typed);
    QFETCH(QString, after);
    IdentificationWindowFixture fixture;
    Edit("edit_g_interval_time")->setText(typed);
    // An answer is queued only when the text is expected to change, because a valid value brings
    // up no message.
    if (after != typed)
        fixture.dialogs->AnswerButton(DialogButton::Ok);
    // The handler is called directly, since setText() does not move the focus and so causes no
    // exit.
    edit_g_interval_timeExit();
    QCOMPARE(Text("edit_g_interval_time"), after);
    QCOMPARE(fixture.dialogs->MessageTexts(),
             after == typed ? QStringList{} : QStringList{"Invalid Value! It Must >= 1000ms"});
}

void ScanPanelTest::saveLogCheck_data() {
    QTest::addColumn<bool>("fileNamed");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<int>("answer"); // to the overwrite question; 0 = none asked
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("fileAfter");
    // Checking the box never creates the log, so the file is still missing after "new file".
    // Answering Yes for an existing file removes it right away, not when the scan starts.
    QTest::newRow("no file chosen") << false << false << 0 << false << false;
    QTest::newRow("new file") << true << false << 0 << true << false;
    QTest::newRow("existing, overwritten") << true << true << DialogButton::Yes << true << false;
    QTest::newRow("existing, kept") << true << true << DialogButton::No << false << true;
}

// Clicks the box once for the row's case, then checks that taking the check mark off asks nothing,
// whatever the first click led to.
void ScanPanelTest::saveLogCheck() {
    QFETCH(bool, fileNamed);
    QFETCH(bool, fileExists);
    QFETCH(int, answer);
    QFETCH(bool, checked);
    QFETCH(bool, fileAfter);
    IdentificationWindowFixture fixture;
    const QString log = fixture.home->File("scan.txt");
    if (fileExists)
        WriteFile(log, {"old"});
    Edit("tntedit_g_save_log")->setText(fileNamed ? log : QString());
    if (!fileNamed)
        fixture.dialogs->AnswerButton(DialogButton::Ok);
    if (answer != 0)
        fixture.dialogs->AnswerButton(answer);
    SaveBox()->click();
    QCOMPARE(SaveBox()->isChecked(), checked);
    QCOMPARE(bool(FileIsReadable(log)), fileAfter);
    if (!fileNamed)
        QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"Select Save File Name First!"});
    if (answer == DialogButton::No)
        QCOMPARE(Text("tntedit_g_save_log"), QString());
    // Unchecking asks nothing.
    SaveBox()->setChecked(true);
    const qsizetype calls = fixture.dialogs->calls.size();
    SaveBox()->click();
    QCOMPARE(fixture.dialogs->calls.size(), calls);
}

// The second half matters most: cancelling the file dialog does not keep the earlier choice but
// empties the name.
void ScanPanelTest::selectFile() {
    IdentificationWindowFixture fixture;
    const QString log = fixture.home->File("chosen.txt");
    fixture.dialogs->AnswerPath(log);
    Click("btn_scan_select_file");
    QCOMPARE(Text("tntedit_g_save_log"), log);
    QCOMPARE(fixture.dialogs->calls.first().file.title, QString("Save Log File"));
    fixture.dialogs->AnswerCancel();
    Click("btn_scan_select_file");
    QCOMPARE(Text("tntedit_g_save_log"), QString());
}

void ScanPanelTest::digitsOnlyEdits_data() {
    QTest::addColumn<QString>("edit");
    QTest::newRow("interval") << "edit_g_interval_time";
    for (int n = 1; n <= 5; ++n)
        QTest::newRow(qPrintable(QString("target %1").arg(n))) << QString("edit_target_rpm%1").arg(n);
}

// Types key by key, because only typed input passes the filter under test; setText() would bypass
// it. From "12a.5-" only the digits 125 remain, and Backspace must still work although it is no
// digit.
void ScanPanelTest::digitsOnlyEdits() {
    QFETCH(QString, edit);
    IdentificationWindowFixture fixture;
    QLineEdit* target = Edit(edit);
    target->show();
    target->clear();
    QTest::keyClicks(target, "12a.5-");
    QCOMPARE(target->text(), QString("125"));
    QTest::keyClick(target, Qt::Key_Backspace);
    QCOMPARE(target->text(), QString("12"));
}

void ScanPanelTest::importPlotsAndRestoresTheHeader() {
    IdentificationWindowFixture fixture;
    Window()->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    // The file says "Pole Number = 1", and the import uses that as an index. The control therefore
    // needs at least two items, and index 1 is the item "4".
    FixedControl("cb_vDefaultMotorPoleNum").SetItems({"2", "4", "6"});
    const QString path = fixture.home->File("import.txt");
    WriteFile(path,
              Stamped(Header({"SET_SPEED1_RPM = 600", "SET_SPEED1_DUTY = 25", "SET_SPEED2_RPM = 1800",
                              "SET_SPEED2_DUTY = 70", "SET_SPEED3_RPM = 2400", "SET_SPEED3_DUTY = 90"}) +
                      QStringList{DataLine(20, 500, 21.5), DataLine(21, 540, 22.25)}));
    // The file has no lines for point 4, so this text shows whether the import touches rows it has
    // no values for.
    Edit("edit_point4_val0")->setText("kept");
    fixture.dialogs->AnswerPath(path);
    // Takes down a sign left from before, so that the text read after the click can only come from
    // this import.
    TakeDownActionSign();
    Click("btn_g_import");
    // The only dialog is the one for the file. The chosen line is still empty, so the question
    // about clearing it must not come up.
    QCOMPARE(fixture.dialogs->calls.size(), 1);
    QCOMPARE(ShownActionSign(), QString("Import Complete: 2 Points On The Chart."));
    const FileDialogRequest& request = fixture.dialogs->calls.first().file;
    QCOMPARE(request.title, QString("Load the speed curve import file"));
    QCOMPARE(request.filter, QString("Text File(*.txt)|*.txt"));
    // Input duty becomes x and RPM becomes y; the output duties in the file are not plotted.
    QCOMPARE(Tuning().SpeedChart.points[8], (std::vector<QPointF>{{20, 500}, {21, 540}}));
    QVERIFY(Tuning().SpeedChart.rightShown);
    QVERIFY(AttachedToRightAxis(SpeedChartSeries(SpeedCurvePage().panel.chart_g_speed_curve, 8)));
    QCOMPARE(SpeedChartSeries(SpeedCurvePage().panel.chart_g_speed_curve, 8)->count(), 2);
    QCOMPARE(Text("edit_g_interval_time"), QString("1500"));
    QCOMPARE(Text("edit_point1_val0"), QString("600"));
    QCOMPARE(Text("edit_point1_val1"), QString("25"));
    QCOMPARE(Text("edit_point3_val0"), QString("2400"));
    QCOMPARE(Text("edit_point3_val1"), QString("90"));
    // isHidden() reads the widget's own state. isVisible() would also require the windows and
    // pages around it to be on screen.
    QVERIFY(!Window()->Ctl<QWidget>("lbl_point3_name")->isHidden());
    QVERIFY(!Edit("edit_point3_val1")->isHidden());
    // Row 4 had no line: left as it was.
    QVERIFY(Window()->Ctl<QWidget>("lbl_point4_name")->isHidden());
    QCOMPARE(Text("edit_point4_val0"), QString("kept"));
    QCOMPARE(Text("edit_aLowSpeedDutyIndex"), QString("20"));
    QCOMPARE(Text("edit_aLowSpeedOffDutyIndex"), QString("15"));
    QCOMPARE(Text("edit_aHighSpeedDutyIndex"), QString("100"));
    QCOMPARE(FixedControl("cb_vDefaultMotorPoleNum").ItemIndex, 1);
}

// The axis ends at the next multiple of 500 strictly above the last speed: 1999 gives 2000, but
// 2000 already gives 2500, and 0 gives 500.
void ScanPanelTest::importAxisFollowsTheLastDataLine_data() {
    QTest::addColumn<int>("lastRpm");
    QTest::addColumn<double>("axisMax");
    QTest::newRow("1999") << 1999 << 2000.0;
    QTest::newRow("2000") << 2000 << 2500.0;
    QTest::newRow("0") << 0 << 500.0;
}

void ScanPanelTest::importAxisFollowsTheLastDataLine() {
    QFETCH(int, lastRpm);
    QFETCH(double, axisMax);
    IdentificationWindowFixture fixture;
    const QString path = fixture.home->File("import.txt");
    // The first line is faster than the last one in each row. If the axis followed the highest
    // speed, 3100 would give 3500 and not the expected value. The file also has no header, which
    // the import accepts.
    WriteFile(path, Stamped({DataLine(20, 3100, 20), DataLine(21, lastRpm, 21)}));
    fixture.dialogs->AnswerPath(path);
    Click("btn_g_import");
    QCOMPARE(Tuning().SpeedChart.right.max, axisMax);
    auto* right = qobject_cast<QValueAxis*>(
        SpeedChartSeries(SpeedCurvePage().panel.chart_g_speed_curve, 8)->attachedAxes().last());
    QVERIFY(right);
    QCOMPARE(right->max(), axisMax);
}

void ScanPanelTest::importIntoAUsedLine_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("No keeps the line and opens no dialog") << int(DialogButton::No);
    QTest::newRow("Yes clears it even when the file is not chosen") << int(DialogButton::Yes);
}

// The line is cleared on Yes before the file dialog opens, so cancelling that dialog leaves the
// line empty and does not bring the old point back.
void ScanPanelTest::importIntoAUsedLine() {
    QFETCH(int, answer);
    IdentificationWindowFixture fixture;
    Window()->Ctl<QComboBox>("cb_g_line_select")->setCurrentIndex(1);
    Tuning().SpeedChart.Add(9, 5, 5, 0);
    Tuning().SpeedChart.Add(8, 6, 6, 0);
    fixture.dialogs->AnswerButton(answer);
    // Only Yes leads on to the file dialog, so only then is a second answer queued. With No the
    // question has to be the single call.
    if (answer == DialogButton::Yes)
        fixture.dialogs->AnswerCancel();
    Click("btn_g_import");
    const ScriptedDialogs::Call& question = fixture.dialogs->calls.first();
    QCOMPARE(question.text, QString("Line Is Used, Clear?(Yes:Continue, No:Exit)"));
    QCOMPARE(question.icon, DialogIcon::Question);
    QCOMPARE(question.defaultButton, int(DialogButton::No));
    QCOMPARE(fixture.dialogs->calls.size(), answer == DialogButton::Yes ? 2 : 1);
    QCOMPARE(Tuning().SpeedChart.points[9].size(), size_t(answer == DialogButton::Yes ? 0 : 1));
    QCOMPARE(Tuning().SpeedChart.points[8].size(), size_t(1));
}

// The broken line is the last one, behind a full header and a valid data line. That neither the
// header values nor the first point arrive shows that nothing is applied before the whole file has
// been read.
void ScanPanelTest::importMalformedLineChangesNothing() {
    IdentificationWindowFixture fixture;
    const QString path = fixture.home->File("import.txt");
    WriteFile(path, Stamped(Header({"SET_SPEED1_RPM = 600", "SET_SPEED1_DUTY = 25"}) +
                            QStringList{DataLine(20, 500, 21.5), ",021.00%, fast, 022.00%, 022.00%"}));
    Edit("edit_point1_val0")->setText("kept");
    Edit("edit_g_interval_time")->setText("2000");
    fixture.dialogs->AnswerPath(path).AnswerButton(DialogButton::Ok);
    Click("btn_g_import");
    // The number counts lines of the file from 1: ten header lines, the valid data line as 11, the
    // broken one as 12.
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"Operation Fail, Please Check File. (Line 12)"});
    QVERIFY(Tuning().SpeedChart.points[8].empty());
    QCOMPARE(Text("edit_point1_val0"), QString("kept"));
    QCOMPARE(Text("edit_g_interval_time"), QString("2000"));
}

// Each row gives a kind of file, the button that reads it and the end of the message. Two rows use
// the curve fitting button, which has to refuse such files in the same words as the import.
void ScanPanelTest::importRefusesWhatIsNoScanLog_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("words");
    QTest::newRow("fifo") << "fifo"
                          << "btn_g_import"
                          << "is a pipe, not a file.";
    QTest::newRow("device link") << "device"
                                 << "btn_g_import"
                                 << "is a device, not a file.";
    QTest::newRow("100 MB") << "oversized"
                            << "btn_g_import"
                            << "is too large (more than 1 MiB).";
    QTest::newRow("too many rows") << "rows"
                                   << "btn_g_import"
                                   << QString("has more than %1 rows.").arg(kMaxScanLogLines);
    QTest::newRow("no read permission") << "unreadable"
                                        << "btn_g_import"
                                        << "cannot be opened: Permission denied.";
    QTest::newRow("curve fitting, no read permission") << "unreadable"
                                                       << "btn_curve_fitting"
                                                       << "cannot be opened: Permission denied.";
    QTest::newRow("curve fitting, fifo") << "fifo"
                                         << "btn_curve_fitting"
                                         << "is a pipe, not a file.";
}

void ScanPanelTest::importRefusesWhatIsNoScanLog() {
    QFETCH(QString, kind);
    QFETCH(QString, button);
    QFETCH(QString, words);
    IdentificationWindowFixture fixture;
    HostileFiles files;
    // Anything not named falls through to the oversized file. The "rows" file consists of
    // well-formed data lines and exceeds the limit by one, so only their number can be the reason
    // for the refusal.
    const QString path =
        kind == "fifo"     ? files.Fifo()
        : kind == "device" ? files.DeviceLink()
        : kind == "unreadable"
            ? files.Write("locked.txt", "12:00:00.000\t,020.00%, 0000500, 021.50%, 021.50%\n")
        : kind == "rows"
            ? files.ManyLines({}, "12:00:00.000\t,020.00%, 0000500, 021.50%, 021.50%", kMaxScanLogLines + 1)
            : files.Oversized(100 * 1024 * 1024);
    // Stays empty for the other kinds. It is declared after the files and at test scope, so the
    // lock lasts through the click and is destroyed before the files are.
    std::optional<UnreadableFile> locked;
    if (kind == "unreadable") {
        locked.emplace(path);
        QVERIFY(locked->Holds());
    }
    Edit("edit_point1_val0")->setText("kept");
    fixture.dialogs->AnswerPath(path).AnswerButton(DialogButton::Ok);
    Click(button.toLatin1().constData());
    QCOMPARE(fixture.dialogs->MessageTexts(),
             QStringList{QString("Operation Fail, Please Check File.\nFile \"%1\" %2").arg(path, words)});
    QVERIFY(Tuning().SpeedChart.points[8].empty());
    QCOMPARE(Text("edit_point1_val0"), QString("kept"));
}

void ScanPanelTest::clearEmptiesTheChosenLine() {
    IdentificationWindowFixture fixture;
    Tuning().SpeedChart.Add(8, 5, 5, 0);
    Tuning().SpeedChart.Add(9, 5, 5, 0);
    Tuning().SpeedChart.rightShown = true;
    // The page starts with this button disabled, and a click on a disabled button would do
    // nothing.
    Window()->Ctl<QWidget>("btn_g_clear")->setEnabled(true);
    Window()->Ctl<QComboBox>("cb_g_line_select")->setCurrentIndex(1);
    Click("btn_g_clear");
    QVERIFY(Tuning().SpeedChart.points[9].empty());
    QCOMPARE(Tuning().SpeedChart.points[8].size(), size_t(1));
    // The right axis goes away although the other line still holds a point.
    QVERIFY(!Tuning().SpeedChart.rightShown);
}

// Closed-loop points hold a speed and a duty, open-loop points an output duty and a duty. The
// switch looks up each point's duty in the scan file and replaces the speed: point 1 goes from 500
// RPM to 12.3, the output duty measured at 20 %.
void ScanPanelTest::closeToOpenFillsOutputDuties() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    const QString path = fixture.home->File("close.txt");
    // Point 1 takes the first line at or above 20 %, point 2 only the line at 100 %.
    WriteFile(path,
              Stamped(Header({"SET_SPEED1_RPM = 500", "SET_SPEED1_DUTY = 20", "SET_SPEED2_RPM = 2500",
                              "SET_SPEED2_DUTY = 100"}) +
                      QStringList{DataLine(19, 450, 9.5), DataLine(20, 500, 12.3), DataLine(21, 520, 13),
                                  DataLine(99, 2480, 97.5), DataLine(100, 2500, 98.25)}));
    fixture.dialogs->AnswerPath(path);
    fixture.dialogs->AllowUnscriptedMessages(true);
    const uint64_t mark = fixture.Mark();
    Click("btn_close_2_open");
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{});
    QCOMPARE(FixedControl("cb_cOpenLoopSpeedControl").ItemIndex, 0);
    QCOMPARE(int(Tuning().Close2OpenRunning), 0);
    QCOMPARE(Text("edit_point1_val0"), QString("12.3"));
    QCOMPARE(Text("edit_point1_val1"), QString("20"));
    // The line at 99 % with 97.5 must not be taken for the point at 100 %, which needs the value
    // 98.25 from the last line.
    QCOMPARE(Text("edit_point2_val0"), QString("98.25"));
    QCOMPARE(Text("edit_point2_val1"), QString("100"));
    // Refresh computed the open-loop curve and the write sent it.
    QCOMPARE(Tuning().SpeedCurveUnsent, uint8_t(0));
    QVERIFY(CountOf(fixture.Since(mark), CommandFamily::RegWrite8) > 0);
    QVERIFY(!Tuning().SpeedChart.points[kRealSpeedCurve].empty());
}

// Cancelling the file dialog only means that no measured output duties are filled in. The change
// to open loop still runs to its end and leaves its own defaults in the points.
void ScanPanelTest::closeToOpenCancelledStillSwitchesAndWrites() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    fixture.dialogs->AnswerCancel();
    fixture.dialogs->AllowUnscriptedMessages(true);
    Tuning().SpeedCurveUnsent = 0;
    Click("btn_close_2_open");
    QCOMPARE(fixture.dialogs->calls.first().kind, ScriptedDialogs::Kind::OpenFile);
    QCOMPARE(fixture.dialogs->calls.first().file.title, QString("Load the speed curve import file"));
    QCOMPARE(FixedControl("cb_cOpenLoopSpeedControl").ItemIndex, 0);
    QCOMPARE(int(Tuning().Close2OpenRunning), 0);
    // The open-loop defaults of the mode change were computed and written.
    QCOMPARE(Text("edit_point1_val0"), QString("10"));
    QCOMPARE(Text("edit_point2_val0"), QString("100"));
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{});
    QCOMPARE(Tuning().SpeedCurveUnsent, uint8_t(0));
    QVERIFY(!Tuning().SpeedChart.points[kRealSpeedCurve].empty());
}

// Calls the mode change handler directly with the running flag set, as it stands in the middle of
// the switch, so no file dialog is involved. The flag has to be set before the call and is put
// back by hand, because the button's own code does not run here.
void ScanPanelTest::closeToOpenWritesOnlyPiAndCurrentProtection() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    fixture.dialogs->AllowUnscriptedMessages(true);
    Tuning().Close2OpenRunning = 1;
    FixedControl("cb_cOpenLoopSpeedControl").Select(0);
    const uint64_t mark = fixture.Mark();
    cb_cOpenLoopSpeedControlChange();
    Tuning().Close2OpenRunning = 0;
    // Collects the register offsets the handler should write, in order: the Pi group first, then
    // current protection. Only visible or normal fields with a selection count; an ItemIndex below
    // 0 means there is no value to send.
    QList<int> expected;
    for (int group : {int(kPoolPi), int(kPoolCurrentProtect)}) {
        const ControlPool& pool = Pool(group);
        for (int i = 0; i < pool.Size(); ++i) {
            const COMBO_ATTR& entry = pool.Attrs[size_t(i)];
            if ((entry.attrClass == kAttrVisible || entry.attrClass == kAttrNormal) &&
                pool.Combos[size_t(i)].ItemIndex >= 0)
                expected << int(entry.address - kChipRegisterBase);
        }
    }
    QVERIFY(!expected.isEmpty());
    const std::vector<CommandRecord> sent = fixture.Since(mark);
    // Up to the IC information read that ends the change (its first adapter command), the only writes are
    // the two groups' fields, each read, merged and written back; no mode defaults.
    std::vector<CommandRecord> change;
    // Cuts the record at the first adapter command, so that writes sent after the mode change do
    // not enter the comparison.
    for (const CommandRecord& r : sent) {
        if (r.cdb[0] == 0xF0)
            break;
        change.push_back(r);
    }
    // Compares complete lists, so a missing, additional, repeated or reordered write fails.
    QCOMPARE(OffsetsOf(change, CommandFamily::RegWrite8), expected);
    const auto first = std::find_if(change.begin(), change.end(), [](const CommandRecord& r) {
        return r.family == CommandFamily::RegWrite8;
    });
    QVERIFY(first != change.end());
    // Byte 6 carries the register offset and is taken from the expected list. The other bytes are
    // the fixed form of a single register write.
    const uint8_t block[12] = {0xF7, 0x01, 0x00, 0x80, 0x08, 0x00, uint8_t(expected.first()),
                               0x00, 0x00, 0x04, 0x00, 0x00};
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(first->cdb.data()), 12),
             QByteArray(reinterpret_cast<const char*>(block), 12));
    // Looks at everything sent since the mark, including what came after the cut.
    QCOMPARE(CountOf(sent, CommandFamily::BufWrite), 0);
}

// Expected outputs follow straight lines between neighbouring steps. A target of 750 lies halfway
// between 500 (10 %) and 1000 (30 %), which gives 20.00; 1250 lies on the flat part and gives
// 30.00. The first and last speeds bound the allowed range, and 2000 itself is still accepted.
void ScanPanelTest::curveFitting_data() {
    QTest::addColumn<QStringList>("data"); // "input%,rpm,output%" per scan step
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QStringList>("outputs"); // point 1.. value 0 after the fitting
    QTest::addColumn<QString>("warning");
    const QStringList steps = {"20,500,10", "40,1000,30", "60,1500,30", "80,2000,80"};
    QTest::newRow("interpolated") << steps << QStringList{"750", "2000"} << QStringList{"20.00", "80.00"}
                                  << QString();
    QTest::newRow("equal targets pass")
        << steps << QStringList{"1250", "1250"} << QStringList{"30.00", "30.00"} << QString();
    QTest::newRow("below the first speed")
        << steps << QStringList{"400", "2000"} << QStringList{"a", "b"}
        << "Warning! Target Speed Only Accept Between(500~2000), Please Check!";
    QTest::newRow("above the last speed")
        << steps << QStringList{"600", "2100"} << QStringList{"a", "b"}
        << "Warning! Target Speed Only Accept Between(500~2000), Please Check!";
    // An empty target is refused as such, not as a speed outside the scan.
    QTest::newRow("empty target") << steps << QStringList{"600", ""} << QStringList{"a", "b"}
                                  << "The target speed of point 2 is empty: enter it first.";
    QTest::newRow("empty first target") << steps << QStringList{"", "1000"} << QStringList{"a", "b"}
                                        << "The target speed of point 1 is empty: enter it first.";
    QTest::newRow("one step holds no segment")
        << QStringList{"20,500,10"} << QStringList{"500", "500"} << QStringList{"a", "b"}
        << "Warning! Curve Fitting Fail, Please Check!";
    QTest::newRow("no data line") << QStringList{} << QStringList{"500", "600"} << QStringList{"a", "b"}
                                  << "Warning! Curve Fitting Fail, Please Check!";
}

void ScanPanelTest::curveFitting() {
    QFETCH(QStringList, data);
    QFETCH(QStringList, targets);
    QFETCH(QStringList, outputs);
    QFETCH(QString, warning);
    IdentificationWindowFixture fixture;
    // The header carries a value for point 1, but the refused rows expect the old text "a" in its
    // place: fitting reads the data lines and does not restore the header as the import does.
    QStringList texts = Header({"SET_SPEED1_RPM = 10", "SET_SPEED1_DUTY = 20"});
    for (const QString& step : data) {
        const QStringList v = step.split(',');
        texts << DataLine(v[0].toDouble(), v[1].toInt(), v[2].toDouble());
    }
    const QString path = fixture.home->File("fit.txt");
    WriteFile(path, Stamped(texts));
    for (int n = 1; n <= 2; ++n) {
        Edit(QString("edit_target_rpm%1").arg(n))->setText(targets[n - 1]);
        // Placeholders that are no numbers, so a refused fitting can be told apart from one that
        // wrote a value.
        Edit(QString("edit_point%1_val0").arg(n))->setText(n == 1 ? "a" : "b");
    }
    // Only shown targets take part. With the third one hidden, two points are fitted, and its
    // empty text is not reported as a missing target.
    Edit("edit_target_rpm3")->hide();
    Window()->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    Window()->Ctl<QWidget>("btn_curve_fitting")->show(); // as the page shows it in open loop
    TakeDownActionSign();
    fixture.dialogs->AnswerPath(path);
    if (!warning.isEmpty())
        fixture.dialogs->AnswerButton(DialogButton::Ok);
    Click("btn_curve_fitting");
    QCOMPARE(fixture.dialogs->MessageTexts(), warning.isEmpty() ? QStringList{} : QStringList{warning});
    QCOMPARE(Text("edit_point1_val0"), outputs[0]);
    QCOMPARE(Text("edit_point2_val0"), outputs[1]);
    // A good fitting has no box: its sign says how many points it filled.
    QCOMPARE(ShownActionSign(),
             warning.isEmpty() ? QString("Curve Fitting Complete: 2 Points Filled.") : QString());

    // A cancelled file choice ends silently.
    fixture.dialogs->AnswerCancel();
    Click("btn_curve_fitting");
    // No answer left over means that the file dialog did open and was cancelled. This holds for
    // rows with an empty target too, so the file is asked for before the targets are judged.
    QCOMPARE(fixture.dialogs->PendingAnswers(), 0);
}

void ScanPanelTest::curveFittingMalformedLineChangesNothing() {
    IdentificationWindowFixture fixture;
    const QString path = fixture.home->File("fit.txt");
    WriteFile(path, Stamped({DataLine(20, 500, 10), DataLine(40, 1000, 30), ",060.00%, 1500"}));
    Edit("edit_target_rpm1")->setText("600");
    Edit("edit_target_rpm2")->setText("900");
    Edit("edit_target_rpm3")->hide();
    Edit("edit_point1_val0")->setText("a");
    fixture.dialogs->AnswerPath(path).AnswerButton(DialogButton::Ok);
    Click("btn_curve_fitting");
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{"Operation Fail, Please Check File. (Line 3)"});
    QCOMPARE(Text("edit_point1_val0"), QString("a"));
}

// A line with "NA" ends the import without an error. Its own speed is not plotted and the line
// behind it is not read: the axis follows the 500 before it and ends at 1000, where the 3000 would
// have given 3500.
void ScanPanelTest::importStopsAtNa() {
    IdentificationWindowFixture fixture;
    const QString path = fixture.home->File("import.txt");
    WriteFile(path, Stamped({DataLine(20, 500, 20), ",021.00%, 0000540, NA, NA", DataLine(22, 3000, 22)}));
    fixture.dialogs->AnswerPath(path);
    Click("btn_g_import");
    // What came before the "NA" line stays, silently.
    QCOMPARE(fixture.dialogs->MessageTexts(), QStringList{});
    QCOMPARE(Tuning().SpeedChart.points[8], (std::vector<QPointF>{{20, 500}}));
    QCOMPARE(Tuning().SpeedChart.right.max, 1000.0);
}

// Supplies main() with a QApplication, which the widgets need. The class is declared in a source
// file and not in a header, so the moc output has to be included below for its slots to be found.
QTEST_MAIN(ScanPanelTest)
#include "tst_scan_panel.moc"
