#include "tuning/scan_panel_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/stopwatch.h"
#include "base/text_utils.h"
#include "definitions/control_pools.h"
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
#include "tuning/speed_curve_points.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>
#include <optional>

namespace {

template <class T = QWidget> T* C(const QString& name) {
    TiStart* window = Forms().iStart;
    return window ? window->FindCtl<T>(name) : nullptr;
}

QString EditText(const QString& name) {
    auto* edit = C<QLineEdit>(name);
    return edit ? edit->text() : QString();
}

void SetEditText(const QString& name, const QString& text) {
    if (auto* edit = C<QLineEdit>(name))
        edit->setText(text);
}

void Focus(const char* name) {
    if (QWidget* widget = C(name))
        widget->setFocus();
}

void Enable(const char* name, bool enabled) {
    if (QWidget* widget = C(name))
        widget->setEnabled(enabled);
}

bool Shown(const QString& name) {
    QWidget* widget = C(name);
    return widget && !widget->isHidden();
}

QString Row(const char* pattern, int n) {
    return QString::asprintf(pattern, n);
}

void Warn(const QString& key, const QString& builtIn) {
    ShowWarning(MessageTexts().warning, MessageText(key, builtIn));
}

int LineChoice() {
    auto* line = C<QComboBox>("cb_g_line_select");
    return line ? line->currentIndex() : 0;
}

void RepaintChart() {
    ShowSpeedChart(Forms().iStart);
}

// --- Page values ----------------------------------------------------------------------------------

const char* const kRowControls[] = {"lbl_point%d_name", "edit_point%d_val0", "lbl_point%d_unit0",
                                    "edit_point%d_val1", "lbl_point%d_unit1"};

ScanPageValues PageValues() {
    ScanPageValues v;
    v.interval = EditText("edit_g_interval_time");
    v.poleIndex = FixedControl("cb_vDefaultMotorPoleNum").ItemIndex;
    for (int n = 1; n <= 5; ++n) {
        v.val0[size_t(n - 1)] = EditText(Row("edit_point%d_val0", n));
        v.val1[size_t(n - 1)] = EditText(Row("edit_point%d_val1", n));
    }
    for (int n = 3; n <= 5; ++n)
        v.shown[size_t(n - 3)] = Shown(Row("lbl_point%d_name", n));
    v.ld = EditText("edit_aLowSpeedDutyIndex");
    v.ldOff = EditText("edit_aLowSpeedOffDutyIndex");
    v.hd = EditText("edit_aHighSpeedDutyIndex");
    return v;
}

// Puts the values back into the page; rows are only ever shown here, never hidden.
void SetPageValues(const ScanPageValues& v) {
    SetEditText("edit_g_interval_time", v.interval);
    ControlState& pole = FixedControl("cb_vDefaultMotorPoleNum");
    if (pole.ItemIndex != v.poleIndex) {
        pole.Select(v.poleIndex);
        if (auto* combo = C<QComboBox>("cb_vDefaultMotorPoleNum"))
            combo->setCurrentIndex(pole.ItemIndex);
    }
    for (int n = 3; n <= 5; ++n)
        if (v.shown[size_t(n - 3)])
            for (const char* pattern : kRowControls)
                if (QWidget* widget = C(Row(pattern, n)))
                    widget->show();
    for (int n = 1; n <= 5; ++n) {
        SetEditText(Row("edit_point%d_val0", n), v.val0[size_t(n - 1)]);
        SetEditText(Row("edit_point%d_val1", n), v.val1[size_t(n - 1)]);
    }
    SetEditText("edit_aLowSpeedDutyIndex", v.ld);
    SetEditText("edit_aLowSpeedOffDutyIndex", v.ldOff);
    SetEditText("edit_aHighSpeedDutyIndex", v.hd);
}

// --- Duty scan ---------------------------------------------------------------------------------------

QString StartWarningText(const QString& key) {
    if (key == "btn_disable_all_test_mode_ng")
        return MessageText(key, "Disable All Test Mode Fail!");
    if (key == "btn_enable_duty_test_mode_ng")
        return MessageText(key, "Enable Duty Test Mode Fail!");
    return MessageText("cbo_change_command_fail", "Command Fail!");
}

ScanLogHeader HeaderFromPage(int intervalMs) {
    const ScanPageValues page = PageValues();
    ScanLogHeader h;
    h.intervalMs = intervalMs;
    auto* loop = C<QComboBox>("cb_cOpenLoopSpeedControl");
    h.loopMode = loop ? loop->currentText() : FixedControl("cb_cOpenLoopSpeedControl").CurrentText();
    h.poleIndex = page.poleIndex;
    h.rpm = page.val0;
    h.duty = page.val1;
    h.shown = page.shown;
    h.ld = page.ld;
    h.ldOff = page.ldOff;
    h.hd = page.hd;
    return h;
}

void StartOrStopScan() {
    TuningState& t = Tuning();
    Focus("panel_spd_curve");
    auto* save = C<QCheckBox>("cbox_g_save_scan_log");
    const bool log = save && save->isChecked();
    t.MonitorLogFlag = log ? 1 : 0;
    const QString logFile = EditText("tntedit_g_save_log");

    if (t.PwmModeFlag == 0 && !HasSpeedCurvePoints())
        return;
    if (t.JobMask != 0 && t.JobMask != JobBit::DutyScan) {
        Warn("thread_another_cmd_is_running", "Another Request Is Running, Please Stop It!");
        return;
    }
    if (t.JobMask & JobBit::DutyScan) {
        // The next tick restores the page.
        LogIfFailed(SuccessIf(SendSpeedStep(0)), "SendSpeedStep");
        t.JobMask = 0;
        t.DutyScan.Started = false;
        return;
    }
    if (log) {
        if (logFile.isEmpty()) {
            Warn("need_log_file_name", "Need Log File Name, Please!");
            return;
        }
        if (FileIsReadable(logFile)) {
            if (!ConfirmOverwrite()) {
                SetEditText("tntedit_g_save_log", QString());
                return;
            }
            QFile::remove(logFile);
        }
    }

    // Texts that are no number end the start here, before the chart or the chip changes.
    ScanStart start;
    start.intervalMs = StrToInt(EditText("edit_g_interval_time"));
    start.ld = StrToFloat(EditText("edit_aLowSpeedDutyIndex"));
    const int line = LineChoice();
    start.line = line == 0 ? 0 : 1;
    start.log = log;
    start.logFile = logFile;
    start.header = HeaderFromPage(start.intervalMs);

    SpeedChartModel& chart = t.SpeedChart;
    chart.right.max = chart.left.max > 100 ? chart.left.max : 3400;
    chart.right.min = 0;
    chart.rightShown = true;
    chart.Clear({ScanImportSeries(line)});

    const QString failed = StartDutyScan(start, t.DutyScan);
    if (!failed.isEmpty()) {
        RepaintChart();
        ShowWarning(MessageTexts().warning, StartWarningText(failed));
        return;
    }
    if (auto* button = C<QAbstractButton>("btn_g_scan"))
        button->setText(MessageText("scan_msg", QString()));
    RepaintChart();
    Enable("cb_g_line_select", false);
    Enable("edit_g_interval_time", false);
    StopwatchStart(t.CaptionStopwatch);
    StartJob(JobBit::DutyScan);
    EnableScanControls(false);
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
    if (path.isEmpty() || !FileIsReadable(path))
        return std::nullopt;
    OutsideFileRead refusal;
    std::optional<QStringList> lines = LoadScanLogLines(path, &refusal);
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
                LogLine("Empty Line - Stop process!");
                break;
            }
    return read;
}

bool ImportScanLog(uint8_t series) {
    bool result = false;
    if (const std::optional<QStringList> lines = ChooseImportFile(kImportTitle)) {
        SpeedChartModel& chart = Tuning().SpeedChart;
        chart.rightShown = true;
        if (const std::optional<ScanLogRead> read = ReadImportLines(*lines)) {
            ScanPageValues page = PageValues();
            const ImportResult imported = ApplyScanImport(*read, page);
            for (const QPointF& p : imported.points)
                chart.Add(series, p.x(), p.y(), chart.colours[series]);
            if (!imported.points.empty())
                chart.right.max = imported.rightAxisMax;
            SetPageValues(page);
            result = read->ok;
        }
    }
    LayoutPage(3);
    Enable("chart_g_speed_curve", true);
    RepaintChart();
    return result;
}

void ImportIntoChosenLine() {
    const uint8_t series = ScanImportSeries(LineChoice());
    SpeedChartModel& chart = Tuning().SpeedChart;
    if (!chart.points[series].empty()) {
        const int answer =
            ShowMessageBox(MessageTexts().warning,
                           MessageText("btn_g_import_msg", "Line Is Used, Clear?(Yes:Continue, No:Exit)"),
                           DialogIcon::Question, DialogButton::Yes | DialogButton::No, DialogButton::No);
        if (answer != DialogButton::Yes)
            return;
        chart.Clear({series});
    }
    // Why a reading stopped early is logged or reported on the way; the page shows what was read.
    ImportScanLog(series);
}

bool ConvertCloseToOpenOnPage() {
    bool result = false;
    const QString title = MessageText("import_curve_file_close2open_title", kImportTitle);
    if (const std::optional<QStringList> lines = ChooseImportFile(title)) {
        if (const std::optional<ScanLogRead> read = ReadImportLines(*lines)) {
            ScanPageValues page = PageValues();
            result = ConvertCloseToOpen(*read, page);
            SetPageValues(page);
        }
    }
    LayoutPage(3);
    return result;
}

void CloseToOpen() {
    TuningState& t = Tuning();
    t.Close2OpenRunning = 1;
    {
        const ScopeUndo running([] { Tuning().Close2OpenRunning = 0; });
        FixedControl("cb_cOpenLoopSpeedControl")
            .Select(int(std::trunc(double(Element("cOpenLoopSpeedControl").value))));
        cb_cOpenLoopSpeedControlChange();
        // The curve is computed and written whatever the file gave; their own checks report a bad one.
        if (!RunAtEdge([] { ConvertCloseToOpenOnPage(); }))
            LogLine("Close2Open: the scan log was not applied");
        btn_spd_curve_refreshClick();
        btn_spd_curve_wr2bufClick();
    }
    SnapshotGroupValues();
}

// The target edits in use: 1 and 2, then 3 to 5 up to the first hidden one.
QStringList FittingTargets() {
    QStringList targets;
    for (int n = 1; n <= 5; ++n) {
        const QString name = Row("edit_target_rpm%d", n);
        if (n > 2 && !Shown(name))
            break;
        targets << EditText(name);
    }
    return targets;
}

void CurveFitting() {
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
    const QStringList targets = FittingTargets();
    if (!ReadFittingTargets(targets, read.pairs)) {
        const QString format = MessageText("curve_fitting_msg_00",
                                           "Warning! Target Speed Only Accept Between(%d~%d), Please Check!");
        ShowWarning(MessageTexts().warning, FittingRangeWarning(format, read.pairs));
        return;
    }
    const FittingResult fitted = FitTargets(targets, read.pairs);
    for (size_t n = 0; n < fitted.duties.size(); ++n)
        SetEditText(Row("edit_point%d_val0", int(n + 1)), fitted.duties[n]);
    if (fitted.failed)
        ShowWarning(MessageTexts().warning, failText);
}

// --- Wiring ----------------------------------------------------------------------------------------

// Digits-only edits (FilterKey mode 0; backspace and the edit's control keys pass); the interval edit
// also checks its value when the focus leaves it.
class ScanPanelEditFilter : public QObject {
public:
    explicit ScanPanelEditFilter(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut && watched->objectName() == "edit_g_interval_time")
            edit_g_interval_timeExit();
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() != 1 || (text.front().unicode() < 32 && text.front().unicode() != 8))
            return false;
        const ushort code = text.front().unicode();
        return FilterKey(code < 128 ? char(code) : char(0x7F), 0) == 0;
    }
};

void Connect(TiStart* window, const char* name, void (*handler)()) {
    if (auto* button = window->FindCtl<QAbstractButton>(name))
        QObject::connect(button, &QAbstractButton::clicked, window, [handler] { handler(); });
}

} // namespace

void btn_g_scanClick() {
    if (Forms().iStart)
        RunAtEdge(StartOrStopScan);
}

void edit_g_interval_timeExit() {
    auto* edit = C<QLineEdit>("edit_g_interval_time");
    if (!edit)
        return;
    // An empty or non-numeric interval is refused like a short one, rather than ending in a conversion
    // error when the scan starts.
    bool ok = false;
    const int interval = edit->text().trimmed().toInt(&ok);
    if (ok && interval >= 1000)
        return;
    edit->setText("1000");
    Warn("edit_g_interval_time", "Invalid Value! It Must >= 1000ms");
}

void btn_scan_select_fileClick() {
    Focus("gb_spd_params");
    const QString path = AskLogFileName();
    if (!path.isEmpty() && FileIsReadable(path)) {
        if (!ConfirmOverwrite()) {
            SetEditText("tntedit_g_save_log", QString());
            return;
        }
        QFile::remove(path);
    }
    SetEditText("tntedit_g_save_log", path);
}

void cbox_g_save_scan_logClick() {
    Focus("panel_spd_curve");
    auto* box = C<QCheckBox>("cbox_g_save_scan_log");
    if (!box || !box->isChecked())
        return;
    const QString file = EditText("tntedit_g_save_log");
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
        SetEditText("tntedit_g_save_log", QString());
        box->setChecked(false);
    }
}

void btn_g_clearClick() {
    const int line = LineChoice();
    if (line != 0 && line != 1)
        return;
    SpeedChartModel& chart = Tuning().SpeedChart;
    chart.Clear({ScanImportSeries(line)});
    chart.rightShown = false;
    RepaintChart();
}

void btn_g_importClick() {
    if (Forms().iStart)
        RunAtEdge(ImportIntoChosenLine);
}

void btn_close_2_openClick() {
    if (Forms().iStart)
        CloseToOpen();
}

void btn_curve_fittingClick() {
    if (Forms().iStart)
        RunAtEdge(CurveFitting);
}

void ConnectScanPanel(TiStart* window) {
    Connect(window, "btn_g_scan", btn_g_scanClick);
    Connect(window, "btn_scan_select_file", btn_scan_select_fileClick);
    Connect(window, "cbox_g_save_scan_log", cbox_g_save_scan_logClick);
    Connect(window, "btn_g_clear", btn_g_clearClick);
    Connect(window, "btn_g_import", btn_g_importClick);
    Connect(window, "btn_close_2_open", btn_close_2_openClick);
    Connect(window, "btn_curve_fitting", btn_curve_fittingClick);
    auto* filter = new ScanPanelEditFilter(window);
    QStringList digits = {"edit_g_interval_time"};
    for (int n = 1; n <= 5; ++n)
        digits << Row("edit_target_rpm%d", n);
    for (const QString& name : digits)
        if (QWidget* edit = window->FindCtl<QWidget>(name))
            edit->installEventFilter(filter);
}

bool DutyScanStep() {
    ScanStepOutcome out;
    // A device or conversion error ends the scan like a failed reading: reported once, every job stopped.
    if (!RunAtEdge([&out] { out = RunDutyScanStep(Tuning().DutyScan); })) {
        Tuning().JobMask = 0;
        Tuning().DutyScan.Started = false;
        return false;
    }
    if (out.stepDone && Forms().iStart)
        ShowSpeedChart(Forms().iStart);
    if (!out.warningKey.isEmpty()) {
        const QString text = out.warningKey == "scan_read_pwm_fail"
                                 ? MessageText("scan_read_pwm_fail", "SCAN Read RPM Fail!")
                                 : MessageText("cbo_change_command_fail", "Command Fail!");
        ShowWarning(MessageTexts().warning, text);
    }
    return out.continueTick;
}
