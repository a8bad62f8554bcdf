/*
 * Runs the duty scan and the scan-log readers of the Speed Curve page. The public click handlers
 * are thin: they hand the work to functions in the unnamed namespace, mostly inside RunAtEdge or
 * RunFieldsAtEdge. Those functions share the state from Tuning(): JobMask tells whether a scan is
 * running, DutyScan holds its progress and SpeedChart the plotted points. A scan begins in
 * StartOrStopScan, and DutyScanStep then carries it forward one step per call until the outcome
 * ends the job. An import turns a file into lines, the lines into a reading, and the reading into
 * a changed ScanPageValues copy that is put back into the page.
 */
#include "tuning/scan_panel_ui.h"

#include "base/action_outcome_ui.h"
#include "base/action_sign_ui.h"
#include "base/action_steps.h"
#include "base/base_state.h"
#include "base/caption_text_ui.h"
#include "base/device_operation.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/number_edit_ui.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/step_words.h"
#include "base/stopwatch.h"
#include "base/text_utils.h"
#include "chip/chip_state.h"
#include "chip/speed_command.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/page_layout_ui.h"
#include "parameters/group_sync.h"
#include "tuning/bg_thread.h"
#include "tuning/curve_fitting.h"
#include "tuning/duty_scan.h"
#include "tuning/feedback_mode_ui.h"
#include "tuning/job_steps.h"
#include "tuning/scan_controls_ui.h"
#include "tuning/scan_import.h"
#include "tuning/scan_log.h"
#include "tuning/speed_chart_ui.h"
#include "tuning/speed_curve_calc.h"
#include "tuning/speed_curve_points.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// A page may lack a control, so a null edit reads as empty text; code that must tell a missing
// edit from an empty one has to test the pointer itself.
QString EditText(const QLineEdit* edit) {
    return edit ? edit->text() : QString();
}

void SetEditText(QLineEdit* edit, const QString& text) {
    if (edit)
        edit->setText(text);
}

void Focus(QWidget* widget) {
    if (widget)
        widget->setFocus();
}

void Enable(QWidget* widget, bool enabled) {
    if (widget)
        widget->setEnabled(enabled);
}

// isHidden() looks at the widget's own hide state, so a row still counts as shown while its page
// is in the background; isVisible() would lose it there.
bool Shown(const QWidget* widget) {
    return widget && !widget->isHidden();
}

// Points count from 1 here and from 0 in the array, so n = 3 gives points[2]; n must be at least
// 1, because 0 would wrap round to a huge index.
const SpeedPointRowControls& Row(const SpeedCurveControls& page, int n) {
    return page.points[size_t(n - 1)];
}

void Warn(const QString& key, const QString& builtIn) {
    ShowWarning(MessageTexts().warning, MessageText(key, builtIn));
}

int LineChoice(const SpeedCurveControls& page) {
    const QComboBox* line = page.panel.cb_g_line_select;
    return line ? line->currentIndex() : 0;
}

void RepaintChart(const SpeedCurveControls& page) {
    ShowSpeedChart(page.panel.chart_g_speed_curve);
}

// --- Page values ----------------------------------------------------------------------------------

ScanPageValues PageValues(const SpeedCurveControls& page) {
    // Edits are taken as plain text without conversion, so a half-typed or invalid value comes
    // back unchanged through SetPageValues.
    ScanPageValues v;
    v.interval = EditText(page.panel.edit_g_interval_time);
    // The pole choice comes from the control model rather than from the combo box, so it is there
    // even when the page has no such widget.
    v.poleIndex = FixedControl("cb_vDefaultMotorPoleNum").ItemIndex;
    for (int n = 1; n <= 5; ++n) {
        v.val0[size_t(n - 1)] = EditText(Row(page, n).edit_val0);
        v.val1[size_t(n - 1)] = EditText(Row(page, n).edit_val1);
    }
    // Only rows 3 to 5 carry a flag: n = 4 goes to shown[1]. The row's name label stands for the
    // whole row.
    for (int n = 3; n <= 5; ++n)
        v.shown[size_t(n - 3)] = Shown(Row(page, n).lbl_name);
    v.ld = EditText(page.edit_aLowSpeedDutyIndex);
    v.ldOff = EditText(page.edit_aLowSpeedOffDutyIndex);
    v.hd = EditText(page.edit_aHighSpeedDutyIndex);
    return v;
}

// Puts the values back into the page; rows are only ever shown here, never hidden.
void SetPageValues(const SpeedCurveControls& page, const ScanPageValues& v) {
    SetEditText(page.panel.edit_g_interval_time, v.interval);
    ControlState& pole = FixedControl("cb_vDefaultMotorPoleNum");
    // The model selects first and the widget then copies the index the model holds, so the two
    // cannot end up apart.
    if (pole.ItemIndex != v.poleIndex) {
        pole.Select(v.poleIndex);
        if (page.cb_vDefaultMotorPoleNum)
            page.cb_vDefaultMotorPoleNum->setCurrentIndex(pole.ItemIndex);
    }
    for (int n = 3; n <= 5; ++n) {
        if (!v.shown[size_t(n - 3)])
            continue;
        const SpeedPointRowControls& row = Row(page, n);
        // The five widgets of a row are shown together, since PageValues judges the row by its
        // label alone and a partly shown row would be read wrongly.
        for (QWidget* widget : std::initializer_list<QWidget*>{row.lbl_name, row.edit_val0, row.lbl_unit0,
                                                               row.edit_val1, row.lbl_unit1})
            if (widget)
                widget->show();
    }
    // Hidden rows get their texts too. PageValues read them as well, so a hidden row simply
    // receives its old text unless the values were changed in between.
    for (int n = 1; n <= 5; ++n) {
        SetEditText(Row(page, n).edit_val0, v.val0[size_t(n - 1)]);
        SetEditText(Row(page, n).edit_val1, v.val1[size_t(n - 1)]);
    }
    SetEditText(page.edit_aLowSpeedDutyIndex, v.ld);
    SetEditText(page.edit_aLowSpeedOffDutyIndex, v.ldOff);
    SetEditText(page.edit_aHighSpeedDutyIndex, v.hd);
}

// --- Duty scan ---------------------------------------------------------------------------------------

QString StartWarningText(const QString& key) {
    // The key is the one StartDutyScan returned. Two keys have a text of their own; any other
    // falls through to the general command failure, so a new key still produces a warning.
    if (key == "btn_disable_all_test_mode_ng")
        return MessageText(key, "Disable All Test Mode Fail!");
    if (key == "btn_enable_duty_test_mode_ng")
        return MessageText(key, "Enable Duty Test Mode Fail!");
    return MessageText("cbo_change_command_fail", "Command Fail!");
}

// The interval is passed in already converted, so the log header records the very number the scan
// runs with; the remaining fields stay as the page's texts.
ScanLogHeader HeaderFromPage(const SpeedCurveControls& page, int intervalMs) {
    const ScanPageValues values = PageValues(page);
    ScanLogHeader h;
    h.intervalMs = intervalMs;
    const QComboBox* loop = page.cb_cOpenLoopSpeedControl;
    h.loopMode = loop ? loop->currentText() : FixedControl("cb_cOpenLoopSpeedControl").CurrentText();
    h.poleIndex = values.poleIndex;
    h.rpm = values.val0;
    h.duty = values.val1;
    h.shown = values.shown;
    h.ld = values.ld;
    h.ldOff = values.ldOff;
    h.hd = values.hd;
    return h;
}

// One button starts and stops, so the order of the checks decides what a click means: first the
// curve points, then a foreign job, then a running scan to stop, and only after these a new start.
void StartOrStopScan(const SpeedCurveControls& page) {
    TuningState& t = Tuning();
    const ScanPanelControls& panel = page.panel;
    // Taking the focus away from the interval edit triggers its exit check, so a value that is too
    // short is corrected before it is read further down.
    Focus(panel.panel_spd_curve);
    const QCheckBox* save = panel.cbox_g_save_scan_log;
    const bool log = save && save->isChecked();
    t.MonitorLogFlag = log ? 1 : 0;
    const QString logFile = EditText(panel.tntedit_g_save_log);

    // Curve points matter only while PwmModeFlag is 0; with the flag set, HasSpeedCurvePoints is
    // not even called.
    if (t.PwmModeFlag == 0 && !HasSpeedCurvePoints())
        return;
    // The mask is compared as a whole, not by its bit: DutyScan together with another job is
    // refused too, and only 0 or exactly DutyScan gets past.
    if (t.JobMask != 0 && t.JobMask != JobBit::DutyScan) {
        Warn("thread_another_cmd_is_running", "Another Request Is Running, Please Stop It!");
        return;
    }
    if (t.JobMask & JobBit::DutyScan) {
        // The next tick restores the page.
        LogIfFailed(SuccessIf(SendSpeedStep(0, t.PwmModeFlag != 0, *t.TestDuty)), Step::SendSpeedStep);
        // The check above left DutyScan as the only bit, so clearing the whole mask ends no other
        // job. It happens even if sending duty 0 failed, which is only logged, so the scan stops
        // in either case.
        t.JobMask = 0;
        t.DutyScan.Started = false;
        return;
    }
    // An interval out of its range ends the start before a log file is touched.
    if (RefuseOutOfRange({panel.edit_g_interval_time}))
        return;
    if (log) {
        if (logFile.isEmpty()) {
            Warn("need_log_file_name", "Need Log File Name, Please!");
            return;
        }
        // Refusing the overwrite also empties the file name, so the next start with logging on
        // asks for a new name instead of repeating the question.
        if (FileIsReadable(logFile)) {
            if (!ConfirmOverwrite()) {
                SetEditText(panel.tntedit_g_save_log, QString());
                return;
            }
            // The old log is gone from here on, whatever ends the start later; this is why the
            // interval's range is checked before this block.
            QFile::remove(logFile);
        }
    }

    // Texts that are no number end the start here, before the chart or the chip changes.
    ScanStart start;
    // A conversion error is not handled in this function but leaves it for the RunFieldsAtEdge
    // call in btn_g_scanClick, so nothing that needs undoing may be done before these lines.
    start.intervalMs = StrToInt(EditText(panel.edit_g_interval_time));
    start.ld = StrToFloat(EditText(page.edit_aLowSpeedDutyIndex));
    start.pwmMode = t.PwmModeFlag != 0;
    const int line = LineChoice(page);
    start.line = line == 0 ? 0 : 1;
    start.log = log;
    start.logFile = logFile;
    start.header = HeaderFromPage(page, start.intervalMs);

    SpeedChartModel& chart = t.SpeedChart;
    // The right axis takes over the left maximum only when that is above 100: a left maximum of
    // 5000 gives 5000, while 100 gives 3400.
    chart.right.max = chart.left.max > 100 ? chart.left.max : 3400;
    chart.right.min = 0;
    chart.rightShown = true;
    chart.Clear({ScanImportSeries(line)});

    // An empty result means success; otherwise it is the message key of the failure. The chart has
    // been cleared by now, so the failure path repaints it, and it returns before any control is
    // locked or the job is started.
    const QString failed = StartDutyScan(start, t.DutyScan, *t.TestDuty);
    if (!failed.isEmpty()) {
        RepaintChart(page);
        ShowWarning(MessageTexts().warning, StartWarningText(failed));
        return;
    }
    if (panel.btn_g_scan)
        SetCaption(panel.btn_g_scan, MessageText("scan_msg", QString()));
    RepaintChart(page);
    // The line choice and the interval are locked only after the start succeeded, so that the
    // running scan and the page keep agreeing on both.
    Enable(panel.cb_g_line_select, false);
    Enable(panel.edit_g_interval_time, false);
    StopwatchStart(t.CaptionStopwatch);
    StartJob(JobBit::DutyScan);
    EnableScanControls(false, page);
}

// --- Import file readers ---------------------------------------------------------------------------

constexpr char kImportTitle[] = "Load the speed curve import file";

// The lines of the import file the user picks; nothing when the dialog is cancelled or the file cannot
// be read.
std::optional<QStringList> ChooseImportFile(const QString& title) {
    FileDialogRequest request;
    request.title = title;
    request.filter = "Text File(*.txt)|*.txt";
    request.folder = Base().ExeFolder;
    const QString path = Dialogs().OpenFile(request);
    if (path.isEmpty())
        return std::nullopt;
    OutsideFileRead refusal;
    std::optional<QStringList> lines = LoadScanLogLines(path, &refusal);
    // A refusal that carries a message is both logged and shown. Without a message the user sees
    // nothing and the caller merely gets no lines, just as after a cancelled dialog.
    if (!lines && !refusal.message.isEmpty()) {
        LogLine(refusal.message);
        ShowWarning(MessageTexts().warning,
                    MessageText("btn_g_import_ng_01", "Operation Fail, Please Check File.") + "\n" +
                        refusal.message);
    }
    return lines;
}

// Reads the file's lines; a malformed line is reported with its line number and gives nothing.
std::optional<ScanLogRead> ReadImportLines(const QStringList& lines) {
    // There are three outcomes: a malformed line (errorLine not 0) gives nothing, a complete
    // reading has ok set, and a reading stopped by "NA" has ok false but no error line.
    ScanLogRead read = ReadScanLog(lines);
    if (read.errorLine != 0) {
        LogLine(QString("Import line %1: %2").arg(read.errorLine).arg(read.error));
        ShowWarning(MessageTexts().warning,
                    MessageText("btn_g_import_ng_01", "Operation Fail, Please Check File.") +
                        QString(" (Line %1)").arg(read.errorLine));
        return std::nullopt;
    }
    // A reading that neither failed nor met "NA" ended at the end or at the first empty line.
    if (read.ok)
        for (const QString& line : lines)
            if (line.trimmed().isEmpty()) {
                // Only the first blank line is logged, because the reading ended there. A line of
                // nothing but spaces counts as blank after trimmed().
                LogLine("Empty Line - Stop process!");
                break;
            }
    // A reading that "NA" stopped is returned as well, so callers can use what came before it and
    // look at ok to see whether it was complete.
    return read;
}

// Gives true only when a file was chosen, had no malformed line and was read with ok set. The
// layout and the repaint at the end run in the other cases too, including a cancelled dialog.
bool ImportScanLog(const SpeedCurveControls& page, uint8_t series) {
    bool result = false;
    if (const std::optional<QStringList> lines = ChooseImportFile(kImportTitle)) {
        SpeedChartModel& chart = Tuning().SpeedChart;
        chart.rightShown = true;
        if (const std::optional<ScanLogRead> read = ReadImportLines(*lines)) {
            // The import works on a copy of what the page shows now, so a field that
            // ApplyScanImport leaves alone keeps its present text when the copy is put back.
            ScanPageValues values = PageValues(page);
            const ImportResult imported = ApplyScanImport(*read, values);
            for (const QPointF& p : imported.points)
                chart.Add(series, p.x(), p.y(), chart.colours[series]);
            // Without points there is nothing to scale by, so the axis keeps its former maximum.
            if (!imported.points.empty())
                chart.right.max = imported.rightAxisMax;
            SetPageValues(page, values);
            result = read->ok;
        }
    }
    // This has to follow SetPageValues, which may just have shown some of the rows 3 to 5 that the
    // layout must place.
    LayoutPage(kLayoutSpeedCurveRows);
    Enable(page.panel.chart_g_speed_curve, true);
    RepaintChart(page);
    return result;
}

void ImportIntoChosenLine(const SpeedCurveControls& page) {
    const uint8_t series = ScanImportSeries(LineChoice(page));
    SpeedChartModel& chart = Tuning().SpeedChart;
    // The question comes only for a line that already has points. Any answer but Yes ends the
    // import before a file is asked for, with the points untouched.
    if (!chart.points[series].empty()) {
        const int answer =
            ShowMessageBox(MessageTexts().warning,
                           MessageText("btn_g_import_msg", "Line Is Used, Clear?(Yes:Continue, No:Exit)"),
                           DialogIcon::Question, DialogButton::Yes | DialogButton::No, DialogButton::No);
        if (answer != DialogButton::Yes)
            return;
        // The line is emptied before the file dialog opens, so it stays empty if that is
        // cancelled. No repaint is needed here, as ImportScanLog repaints in that case too.
        chart.Clear({series});
    }
    // Why a reading stopped early is logged or reported on the way; the page shows what was read.
    if (ImportScanLog(page, series))
        ShowActionSign(page.panel.btn_g_import, QString("Import Complete: %1 Points On The Chart.")
                                                    .arg(Tuning().SpeedChart.points[series].size()));
}

// The result is false for a cancelled dialog, an unreadable or malformed file and a conversion
// that reports failure. In the last case the values are still put back, so the page shows whatever
// ConvertCloseToOpen changed.
bool ConvertCloseToOpenOnPage(const SpeedCurveControls& page) {
    bool result = false;
    const QString title = MessageText("import_curve_file_close2open_title", kImportTitle);
    if (const std::optional<QStringList> lines = ChooseImportFile(title)) {
        if (const std::optional<ScanLogRead> read = ReadImportLines(*lines)) {
            ScanPageValues values = PageValues(page);
            result = ConvertCloseToOpen(*read, values);
            SetPageValues(page, values);
        }
    }
    LayoutPage(kLayoutSpeedCurveRows);
    return result;
}

// The steps build on each other: the mode change comes first, the file then fills the points, the
// refresh computes the curve from them, and only then is it written. Moving the refresh before the
// file would write a curve from the old points.
void CloseToOpen(const SpeedCurveControls& page) {
    TuningState& t = Tuning();
    t.Close2OpenRunning = 1;
    {
        // The mode's groups and the open-loop curve reach one chip: an adapter removed or arriving
        // before the curve write fails it ("Write Parameters FAIL!"), where it would put the curve on
        // another chip that never got the mode's groups.
        const DeviceOperation converting;
        // Clears the flag however the block is left, an error included. Being declared after the
        // device operation, it is undone first, while that operation is still open.
        const ScopeUndo running([] { Tuning().Close2OpenRunning = 0; });
        // Select needs a whole item index, so the open-loop code is cut towards zero. It changes
        // the control's model without running the change handler, which is why that is called by
        // hand next.
        FixedControl("cb_cOpenLoopSpeedControl")
            .Select(int(std::trunc(SpeedCurveConstantsFromDef().openCode)));
        // The result is kept because it decides below whether the curve may be written: only
        // GroupsWritten lets the write go ahead.
        const FeedbackModeChange change = cb_cOpenLoopSpeedControlChange(page);
        // The curve is computed and written whatever the file gave; their own checks report a bad one.
        if (!RunAtEdge([&page] { ConvertCloseToOpenOnPage(page); }))
            LogLine("Close2Open: the scan log was not applied");
        btn_spd_curve_refreshClick(page);
        if (change == FeedbackModeChange::GroupsWritten) {
            btn_spd_curve_wr2bufClick(page);
        } else {
            // A chip that did not get the open-loop groups gets no open-loop curve, and the action is not
            // shown written: its failure is shown as the curve write shows its own.
            ShowMessageBox(MessageTexts().stop,
                           WithWords(MessageText("btn_speed_curve_wr2buf_ng_01", "Write Parameters FAIL!"),
                                     AfterPartText::CurveWrite),
                           DialogIcon::Error);
        }
    }
    // Taken after the block, so the snapshot holds the values as the mode change and the curve
    // steps left them.
    SnapshotGroupValues();
}

// The target edits in use: 1 and 2, then 3 to 5 up to the first hidden one.
QStringList FittingTargets(const SpeedCurveControls& page) {
    // The list has no gaps, so targets[n] belongs to row n + 1, which CurveFitting relies on. With
    // row 3 hidden and row 4 shown the list ends after two entries.
    QStringList targets;
    for (int n = 1; n <= kSpeedTargetRows; ++n) {
        const QLineEdit* edit = Row(page, n).edit_target_rpm;
        if (n > 2 && !Shown(edit))
            break;
        targets << EditText(edit);
    }
    return targets;
}

// Each check ends the fitting before a duty edit changes: the file, its line format, data present,
// no empty target, and targets within the scan. Only FitTargets afterwards can fail with edits
// already filled.
void CurveFitting(const SpeedCurveControls& page) {
    const std::optional<QStringList> lines = ChooseImportFile(kImportTitle);
    if (!lines)
        return;
    const FittingPairsRead read = ReadFittingPairs(*lines);
    if (read.errorLine != 0) {
        ShowWarning(MessageTexts().warning,
                    MessageText("btn_g_import_ng_01", "Operation Fail, Please Check File.") +
                        QString(" (Line %1)").arg(read.errorLine));
        return;
    }
    for (const FittingPair& pair : read.pairs)
        LogLine(QString::asprintf("Duty=%u, RPM=%u", pair.duty, pair.speed));
    const QString failText =
        MessageText("curve_fitting_msg_02", "Warning! Curve Fitting Fail, Please Check!");
    // A file without data lines has no scanned speeds to check the targets against.
    if (read.pairs.empty()) {
        ShowWarning(MessageTexts().warning, failText);
        return;
    }
    const QStringList targets = FittingTargets(page);
    // An empty target is refused as such, not as a speed outside the scan.
    for (int n = 0; n < targets.size(); ++n)
        if (targets[n].trimmed().isEmpty()) {
            // Here n counts from 0 while points and Row() count from 1, so targets[2] is reported
            // and focused as point 3.
            ShowWarning(MessageTexts().warning,
                        QString("The target speed of point %1 is empty: enter it first.").arg(n + 1));
            Focus(Row(page, n + 1).edit_target_rpm);
            return;
        }
    // The warning takes its limits from the scanned pairs, so this check needs the pairs to be
    // non-empty, as ensured above.
    if (!ReadFittingTargets(targets, read.pairs)) {
        const QString format = MessageText("curve_fitting_msg_00",
                                           "Warning! Target Speed Only Accept Between(%d~%d), Please Check!");
        ShowWarning(MessageTexts().warning, FittingRangeWarning(format, read.pairs));
        return;
    }
    const FittingResult fitted = FitTargets(targets, read.pairs);
    // The duties that came back are filled in before a failure is reported, so a fit that failed
    // in part still changes the page. The first duty goes to row 1.
    for (size_t n = 0; n < fitted.duties.size(); ++n)
        SetEditText(Row(page, int(n + 1)).edit_val0, fitted.duties[n]);
    if (fitted.failed)
        ShowWarning(MessageTexts().warning, failText);
    else
        ShowActionSign(page.btn_curve_fitting,
                       QString("Curve Fitting Complete: %1 Points Filled.").arg(fitted.duties.size()));
}

// --- Wiring ----------------------------------------------------------------------------------------

// Digits-only edits (FilterKey mode 0 on typed text; every key that edits passes); the interval edit
// also checks its value when the focus leaves it.
class ScanPanelEditFilter : public QObject {
public:
    ScanPanelEditFilter(QObject* parent, SpeedCurveControls page) : QObject(parent), page_(std::move(page)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The focus event is acted on but not swallowed: it goes on to the base class below, so
        // the edit still handles losing the focus.
        if (event->type() == QEvent::FocusOut && watched == page_.panel.edit_g_interval_time)
            edit_g_interval_timeExit(page_);
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        // Returning true swallows the key press, so a refused character never reaches the edit.
        return TypesRefusedText(static_cast<QKeyEvent*>(event), FilterKeyMode(0));
    }

private:
    // The filter's own copy of the page's control pointers, so it does not depend on the reference
    // that ConnectScanPanel was given.
    SpeedCurveControls page_;
};

// The page is captured by value, since the caller's reference may be gone by the time of a click.
// Using page.root as the context makes Qt drop the connection when the page is destroyed.
void Connect(const SpeedCurveControls& page, QAbstractButton* button,
             void (*handler)(const SpeedCurveControls&)) {
    if (button)
        QObject::connect(button, &QAbstractButton::clicked, page.root, [page, handler] { handler(page); });
}

} // namespace

void btn_g_scanClick(const SpeedCurveControls& page) {
    if (!page.root)
        return;
    // Must exist before the work starts, so that a step failing on the way can be named by
    // EndAction.
    ActionSteps steps;
    // The edits listed are the ones StartOrStopScan converts to numbers; keep this list in step
    // with its StrToInt and StrToFloat calls.
    RunFieldsAtEdge({page.panel.edit_g_interval_time, page.edit_aLowSpeedDutyIndex},
                    [&page] { StartOrStopScan(page); });
    // Starting or stopping claims nothing; a step it went on after (the stop's duty 0) is named beside it.
    EndAction(steps, {ActionTold::Sign, QString(), page.panel.btn_g_scan});
}

void edit_g_interval_timeExit(const SpeedCurveControls& page) {
    QLineEdit* edit = page.panel.edit_g_interval_time;
    if (!edit)
        return;
    // An empty or non-numeric interval is refused like a short one, rather than ending in a conversion
    // error when the scan starts.
    bool ok = false;
    // Empty text, letters and numbers too large for an int all leave ok false. So 1000 passes,
    // while 999 and "abc" are both replaced.
    const int interval = edit->text().trimmed().toInt(&ok);
    if (ok && interval >= 1000)
        return;
    // The text is corrected before the warning appears, so if the exit check runs again while the
    // message is up, it finds a valid value and does not warn twice.
    edit->setText("1000");
    Warn("edit_g_interval_time", "Invalid Value! It Must >= 1000ms");
}

void btn_scan_select_fileClick(const SpeedCurveControls& page) {
    Focus(page.gb_spd_params);
    QLineEdit* logFile = page.panel.tntedit_g_save_log;
    const QString path = AskLogFileName();
    // An empty path skips the file questions and goes straight to the edit, which clears the
    // former name.
    if (!path.isEmpty() && FileIsReadable(path)) {
        if (!ConfirmOverwrite()) {
            SetEditText(logFile, QString());
            return;
        }
        // Removing the file at selection means the start of the scan finds none under this name
        // and does not ask about overwriting a second time.
        QFile::remove(path);
    }
    SetEditText(logFile, path);
}

void cbox_g_save_scan_logClick(const SpeedCurveControls& page) {
    const ScanPanelControls& panel = page.panel;
    Focus(panel.panel_spd_curve);
    QCheckBox* box = panel.cbox_g_save_scan_log;
    // The click arrives after the box has changed, so isChecked() is the new state; only switching
    // the log on has conditions.
    if (!box || !box->isChecked())
        return;
    const QString file = EditText(panel.tntedit_g_save_log);
    if (file.isEmpty()) {
        box->setChecked(false);
        Warn("save_scan_log_msg_01", "Select Save File Name First!");
        return;
    }
    if (!FileIsReadable(file))
        return;
    if (ConfirmOverwrite()) {
        QFile::remove(file);
    } else {
        SetEditText(panel.tntedit_g_save_log, QString());
        // Unchecking from code emits no clicked signal, so this handler does not run again. With
        // the name emptied as well, the box cannot be checked until a new file is chosen.
        box->setChecked(false);
    }
}

void btn_g_clearClick(const SpeedCurveControls& page) {
    const int line = LineChoice(page);
    if (line != 0 && line != 1)
        return;
    SpeedChartModel& chart = Tuning().SpeedChart;
    chart.Clear({ScanImportSeries(line)});
    // The right axis stays hidden until the next scan start or loaded import file shows it again.
    chart.rightShown = false;
    RepaintChart(page);
}

void btn_g_importClick(const SpeedCurveControls& page) {
    if (page.root)
        RunAtEdge([&page] { ImportIntoChosenLine(page); });
}

void btn_close_2_openClick(const SpeedCurveControls& page) {
    if (!page.root)
        return;
    // The mode change, the file and the curve write are one action: its end is the curve's sign.
    ActionSteps steps;
    CloseToOpen(page);
    EndAction(steps, {ActionTold::Sign, "Speed Curve Written To Buffer.", page.btn_spd_curve_wr2buf});
}

void btn_curve_fittingClick(const SpeedCurveControls& page) {
    if (page.root)
        RunAtEdge([&page] { CurveFitting(page); });
}

void ConnectScanPanel(const SpeedCurveControls& page) {
    const ScanPanelControls& panel = page.panel;
    Connect(page, panel.btn_g_scan, btn_g_scanClick);
    Connect(page, panel.btn_scan_select_file, btn_scan_select_fileClick);
    Connect(page, panel.cbox_g_save_scan_log, cbox_g_save_scan_logClick);
    Connect(page, panel.btn_g_clear, btn_g_clearClick);
    Connect(page, panel.btn_g_import, btn_g_importClick);
    Connect(page, page.btn_close_2_open, btn_close_2_openClick);
    Connect(page, page.btn_curve_fitting, btn_curve_fittingClick);
    // One filter serves all the edits below. It is a child of page.root, so Qt deletes it together
    // with the page.
    auto* filter = new ScanPanelEditFilter(page.root, page);
    std::vector<QWidget*> digits = {panel.edit_g_interval_time};
    // Row() takes n unchecked, so kSpeedTargetRows must not exceed the number of point rows on the
    // page.
    for (int n = 1; n <= kSpeedTargetRows; ++n)
        digits.push_back(Row(page, n).edit_target_rpm);
    for (QWidget* edit : digits)
        if (edit)
            edit->installEventFilter(filter);
    SetNumberRange(panel.edit_g_interval_time, {kMaxIntervalMs, 0});
    for (int n = 1; n <= kSpeedTargetRows; ++n)
        SetNumberRange(Row(page, n).edit_target_rpm, {kMaxSpeedRpm, 0});
}

// Advances the scan by one step and returns whether the caller's tick should continue; an error
// gives false. The outcome's flags are independent, so the last step can both add a point to the
// chart and end the job.
bool DutyScanStep() {
    ScanStepOutcome out;
    // A device or conversion error ends the scan like a failed reading: reported once, every job stopped.
    TuningState& t = Tuning();
    if (!RunAtEdge([&out, &t] {
            out = RunDutyScanStep(t.DutyScan, t.PwmModeFlag != 0, t.SpeedChart,
                                  SpeedScaleOf(Definitions().FixedControls, Chip()), *t.TestDuty);
        })) {
        t.JobMask = 0;
        t.DutyScan.Started = false;
        return false;
    }
    if (out.jobEnds)
        t.JobMask = 0;
    if (out.stepDone)
        ShowSpeedChart(SpeedCurvePage().panel.chart_g_speed_curve);
    // When a step ends the job and warns as well, JobMask is already 0 and the chart repainted
    // before the message appears, so whatever runs meanwhile sees no scan in progress.
    if (!out.warningKey.isEmpty()) {
        const QString text = out.warningKey == "scan_read_pwm_fail"
                                 ? MessageText("scan_read_pwm_fail", "SCAN Read RPM Fail!")
                                 : MessageText("cbo_change_command_fail", "Command Fail!");
        ShowWarning(MessageTexts().warning, text);
    }
    return out.continueTick;
}
