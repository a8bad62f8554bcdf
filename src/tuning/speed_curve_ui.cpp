/*
 * Handles the two buttons of the Speed Curve page. Refresh copies the duty-limit edits into their
 * control models, computes the curve from those models and the stored points into shared state,
 * then redraws grid and chart and reports why it stopped, if it did. The buffer write takes that
 * shared state and sends it to the chip. Tuning().SpeedCurveUnsent ties the two together: a
 * completed Refresh sets it to 1 and a write attempt clears it, so one Refresh must come before
 * each write.
 */
#include "tuning/speed_curve_ui.h"

#include "base/action_outcome_ui.h"
#include "base/action_steps.h"
#include "base/base_state.h"
#include "base/dialog_service.h"
#include "base/main_frame_ui.h"
#include "base/message_pump.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/step_words.h"
#include "base/stopwatch.h"
#include "base/trans_form.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/control_pools_ui.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "parameters/parameters_state.h"
#include "tuning/bg_thread.h"
#include "tuning/speed_chart_ui.h"
#include "tuning/speed_curve_refresh.h"
#include "tuning/speed_curve_write.h"
#include "tuning/tuning_state.h"

#include <QApplication>
#include <QChartView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <vector>

namespace {
// A missing tab control counts as the page not being in front, which keeps the page-bound messages
// quiet.
bool SpeedPageActive() {
    const QTabWidget* pages = Frame().SheetControl;
    return pages && pages->currentIndex() == kSheetSpeed;
}

// The duty-limit edits hold what the user typed: their models take it before the chart and the speed
// entry read them. The points themselves follow the edits as they change (Tuning().SpeedPoints).
void CaptureSpeedPageEdits(const SpeedCurveControls& page) {
    if (!page.root)
        return;
    const std::vector<QWidget*> widgets = {page.edit_aLowSpeedDutyIndex, page.edit_aLowSpeedOffDutyIndex,
                                           page.edit_aHighSpeedDutyIndex, page.edit_aZeroDutyOutputValue};
    for (QWidget* widget : widgets)
        if (widget) {
            // The state is a reference, so the assignments land in the shared model that the later
            // steps read. Three fields are copied and the rest, such as ItemIndex, stay as they
            // were. Enabled matters beyond display: the buffer write leaves out the zero-duty
            // output value when its model says disabled.
            ControlState& state = FixedControl(widget->objectName());
            const ControlState shown = StateOfWidget(widget);
            state.Caption = shown.Caption;
            state.Visible = shown.Visible;
            state.Enabled = shown.Enabled;
        }
}

void ShowSpeedParamsGrid(QTableWidget* grid) {
    if (!grid)
        return;
    const StringGridModel& model = *Tuning().grid_speed_params;
    grid->setColumnCount(model.ColCount());
    // Rows are added but not removed here, so a widget with more rows than the model keeps its
    // extra ones.
    if (grid->rowCount() < model.RowCount())
        grid->setRowCount(model.RowCount());
    // The table widget owns each item it is given and deletes the one it replaces, so repeated
    // calls do not pile up items. Mind the argument order: setItem takes the row first, Cell the
    // column.
    for (int row = 0; row < model.RowCount(); ++row)
        for (int column = 0; column < model.ColCount(); ++column)
            grid->setItem(row, column, new QTableWidgetItem(model.Cell(column, row)));
}

void SetControlEnabled(QWidget* widget, bool enabled) {
    if (widget)
        widget->setEnabled(enabled);
}

void Warn(const QString& key, const QString& text) {
    ShowWarning(MessageTexts().warning, MessageText(key, text));
}

void Stop(const QString& text) {
    ShowMessageBox(MessageTexts().stop, text, DialogIcon::Error);
}

void Focus(QWidget* widget) {
    if (widget)
        widget->setFocus();
}

// The point edits and duty limits a Refresh checks.
std::vector<QLineEdit*> CheckedEdits(const SpeedCurveControls& page) {
    // The order is the three duty limits, then both values of each point row. Entries can be null,
    // so callers test each one.
    std::vector<QLineEdit*> edits = {page.edit_aLowSpeedDutyIndex, page.edit_aLowSpeedOffDutyIndex,
                                     page.edit_aHighSpeedDutyIndex};
    for (const SpeedPointRowControls& row : page.points) {
        edits.push_back(row.edit_val0);
        edits.push_back(row.edit_val1);
    }
    return edits;
}

// Dynamic property that remembers on the edit itself whether it is painted as refused.
constexpr const char* kRefreshMark = "refreshMarked";

// A value the last Refresh refused is red while the edit is live (a disabled edit keeps its grey), until
// the next Refresh looks at it again.
void MarkRefused(QLineEdit* edit, bool refused) {
    // A property that was never set reads as false, so an edit that was never refused keeps its
    // own palette untouched.
    if (!edit || edit->property(kRefreshMark).toBool() == refused)
        return;
    QPalette palette = edit->palette();
    // Clearing a mark takes the text colour from the application's palette for this widget; the
    // colour the edit had before it was marked is not stored.
    const QColor colour = refused ? QColor(Qt::red) : QApplication::palette(edit).color(QPalette::Text);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Text, colour);
    edit->setPalette(palette);
    edit->setProperty(kRefreshMark, refused);
}

// Marks the edits whose values failed and gives the first of them the focus, when the page is shown.
QLineEdit* MarkRefusedPoints(const SpeedCurveControls& page, const std::vector<QString>& offending) {
    // The first pass visits every checked edit, so marks of edits no longer listed are cleared as
    // well; an empty list clears them all and returns null. Setting the focus is left to the
    // caller.
    QLineEdit* first = nullptr;
    for (QLineEdit* edit : CheckedEdits(page)) {
        if (!edit)
            continue;
        const bool refused =
            std::find(offending.begin(), offending.end(), edit->objectName()) != offending.end();
        MarkRefused(edit, refused);
    }
    // The outer loop runs over the names, so the order of the refused list decides, not the order
    // on the page: with B listed before A, B is returned even if A stands first.
    for (const QString& name : offending)
        for (QLineEdit* edit : CheckedEdits(page))
            if (!first && edit && edit->objectName() == name)
                first = edit;
    return first;
}

// With the page not in front, the limit checks and the point check show no message, while a wrong
// pole number, a failed calculation and a method 3 stop are reported either way.
void ShowRefreshStop(const SpeedCurveControls& page, const RefreshResult& r, bool onPage) {
    switch (r.stop) {
    case RefreshStop::None:
        break;
    case RefreshStop::PoleNumber:
        Warn("speed_curve_motor_pole_num_ng", "Motor Pole Number Incorrect, Please Change!");
        break;
    case RefreshStop::PointValues: {
        // This focus stands when the page is not in front or no listed edit was found, since Focus
        // ignores null; otherwise the first refused edit takes it below.
        if (r.focusPoint4Duty)
            Focus(page.points[3].edit_val1);
        QLineEdit* first = MarkRefusedPoints(page, r.offending);
        if (onPage) {
            Warn("speed_curve_speed_percent_duty_ng", "Speed/Percent/Duty Value Incorrect, Please Check!");
            Focus(first);
        }
        break;
    }
    case RefreshStop::LdLdOff:
        if (onPage) {
            Stop(MessageText("speed_curve_ld_ldoff_ng", "LD & LD Off's Percentage Is Not Resonable"));
            Focus(page.edit_aLowSpeedDutyIndex);
        }
        break;
    case RefreshStop::LdLdOffHysteresis:
        // The message text serves as the format string, so any text under this key must hold
        // exactly one floating-point conversion. The temporary Latin-1 bytes live until the whole
        // call ends, which keeps the pointer valid.
        if (onPage)
            Stop(QString::asprintf(
                MessageText("speed_curve_ld_ldoff_01_ng",
                            "LD & LD Off's Percentage Is Not Resonable(LD Need Large Than LD Off+%0.2f)")
                    .toLatin1()
                    .constData(),
                3.12));
        break;
    case RefreshStop::LdHd:
        if (onPage)
            Stop(MessageText("speed_curve_ld_hd_ng",
                             "LD & HD's Percentage Is Not Resonable.\n(LD Need Less Than "
                             "50%, HD Need More Than 50%)"));
        break;
    case RefreshStop::CalculateFail:
        Stop(MessageText("speed_curve_calculate_ng",
                         "Speed Curve Calculate FAIL, Please Check Your Input Values!"));
        break;
    case RefreshStop::Method3:
        // Here the format needs one integer conversion, which receives the zone number widened to
        // int.
        ShowWarning(MessageTexts().warning, QString::asprintf(MessageText("speed_curve_method3_calculate_ng",
                                                                          "Method3Calculate%d, Please Check!")
                                                                  .toLatin1()
                                                                  .constData(),
                                                              int(r.method3Zone)));
        break;
    }
}
} // namespace

void btn_spd_curve_refreshClick(const SpeedCurveControls& page) {
    RunAtEdge([&page] {
        const bool onPage = SpeedPageActive();
        CaptureSpeedPageEdits(page);
        const SpeedCurveConstants constants = SpeedCurveConstantsFromDef();
        // Has to follow the capture above, because the duty limits are read from the control
        // models and not from the widgets.
        const SpeedCurveInputs values =
            SpeedCurveInputsFromControls(Definitions().FixedControls, Tuning().SpeedPoints);
        const RefreshResult r = RefreshSpeedCurve(constants, values, Chip().ZoneResults, Tuning().AsicPoints,
                                                  Tuning().ZoneStepTable, *Tuning().grid_speed_params);
        // Shown after a stop too, since the calculation fills the grid model as it goes.
        ShowSpeedParamsGrid(page.grid_speed_params);
        // The points were looked at again and passed: what the last Refresh marked is no longer wrong.
        if (r.stop != RefreshStop::PointValues && r.stop != RefreshStop::PoleNumber)
            MarkRefusedPoints(page, {});
        QChartView* chart = page.panel.chart_g_speed_curve;
        // A failed calculation is plotted as well; after the other stops the chart keeps its last
        // drawing and state.
        if (r.completed || r.stop == RefreshStop::CalculateFail) {
            // The chart stays disabled while it is redrawn; only a computed curve enables it again.
            SetControlEnabled(chart, false);
            PlotRefreshResult(constants, SpeedChartInputsFromControls(Definitions().FixedControls, values), r,
                              Chip().ZoneResults, Tuning().AsicPoints, Tuning().ZoneStepTable,
                              Tuning().SpeedChart);
            ShowSpeedChart(chart);
        }
        ShowRefreshStop(page, r, onPage);
        if (!r.completed)
            return;
        SetControlEnabled(page.panel.edit_g_input_pwm_duty, true);
        SetControlEnabled(page.panel.edit_g_control_speed_rpm, true);
        const int feedback = FixedControl("cb_cOpenLoopSpeedControl").ItemIndex;
        // Import is offered only when the feedback selection equals the open-loop code; any other
        // selection disables it.
        SetControlEnabled(page.panel.btn_g_import, feedback == constants.openCode);
        SetControlEnabled(page.panel.btn_g_clear, true);
        SetControlEnabled(chart, true);
        // Allows one write; btn_spd_curve_wr2bufClick refuses to run while this is 0.
        Tuning().SpeedCurveUnsent = 1;
    });
}

bool HasSpeedCurvePoints() {
    const bool eightZone =
        EightZoneMode(SpeedCurveConstantsFromDef().method, FixedControl("cb_speed_curve_mode").ItemIndex);
    if (SpeedCurveComputed(eightZone, Tuning().AsicPoints, *Tuning().grid_speed_params))
        return true;
    // In eight-zone mode the answer is false without a warning.
    if (!eightZone && SpeedPageActive())
        Warn("msg_check_speed_curve_ready",
             "Please Press [Refresh] In Sheet \"Speed Curve\" To Get Parameters!");
    return false;
}

namespace {
// The In Process popup of the write, shown for at least two seconds so that the user sees it; every
// state it takes is given back on every way out.
class SpeedCurveWritePopup {
public:
    explicit SpeedCurveWritePopup(QWidget* window)
        : lock_(window), writing_(Tuning().WritingSpeedCurve), popup_(ShowPopup()) {}
    // The wait runs in the destructor body, before any member is destroyed, so the popup is still
    // up while messages are pumped. After a write of 300 ms it lasts about 1700 ms more; after one
    // longer than two seconds it ends at once.
    ~SpeedCurveWritePopup() {
        while (StopwatchElapsed(shown_) <= 2000)
            ProcessMessages();
        Tuning().JobMask = 0;
    }
    // A copy would give the same states back twice.
    SpeedCurveWritePopup(const SpeedCurveWritePopup&) = delete;
    SpeedCurveWritePopup& operator=(const SpeedCurveWritePopup&) = delete;

private:
    TiTrans* ShowPopup() {
        StopwatchStart(Base().TransStopwatch);
        StopwatchStart(shown_);
        TiTrans* popup = TransPopup();
        if (popup)
            popup->setWindowTitle(MessageText("msg_window_title", "In Progess"));
        Base().TransPromptText = MessageText("lbl_prompt_speed_curve_msg", "Send Parameters To Buffer");
        return popup;
    }

    // The declaration order matters. Members are initialised from top to bottom, and ShowPopup,
    // called for popup_, starts shown_; declared after popup_, shown_ would be reset to 0 once
    // started. Destruction runs the other way: popup first, then the busy flag, then the window
    // lock.
    uint32_t shown_ = 0;
    WindowUpdateLock<QWidget> lock_;
    BusyFlag writing_;
    InProcessPopupShown<TiTrans> popup_;
};
} // namespace

bool btn_spd_curve_wr2bufClick(const SpeedCurveControls& page) {
    // Inside a send, a setting-file load, a loop-mode change or Read IC Info this joins their record.
    ActionSteps steps;
    const bool onPage = SpeedPageActive();
    if (onPage && Tuning().JobMask != 0)
        QuietWait();
    CaptureSpeedPageEdits(page);
    // Nothing to write is no failed write: the warnings, where there are any, are the checks' own.
    if (!HasSpeedCurvePoints())
        return true;
    // A refused press returns before the scope guard below exists, so it does not use anything up.
    if (Tuning().SpeedCurveUnsent == 0) {
        Warn("btn_speed_curve_wr2buf_ng_00", "Before Write To Buffer, Please Press [Refresh]!");
        return true;
    }
    // Each Refresh allows one write, a failed one included.
    const ScopeUndo consume([] { Tuning().SpeedCurveUnsent = 0; });
    ScsiStatus status = ScsiStatus::Good;
    const bool completed = RunAtEdge([&] {
        // Lives inside the edge's body, so the popup has had its minimum time and is gone before
        // any failure box appears. None is shown when the page is not in front or a send to the
        // buffer is already running.
        std::optional<SpeedCurveWritePopup> popup;
        if (onPage && Parameters().SendingToBuffer == 0)
            popup.emplace(Frame().window);
        const SpeedCurveConstants k = SpeedCurveConstantsFromDef();
        SpeedCurveWriteInputs in = SpeedCurveWriteInputsFromControls(
            k, Definitions().FixedControls, Tuning().SpeedPoints, Tuning().AsicPoints, Chip().ZoneResults);
        in.bypassDisableWriteOnly = Config().BypassDisableWriteOnly == 1;
        status = WriteSpeedCurveToBuffer(k, in);
    });
    // Tested before the status, which may still hold its initial Good if the body did not finish.
    if (!completed)
        return false;
    if (!IsGood(status)) {
        Stop(WithWords(MessageText("btn_speed_curve_wr2buf_ng_01", "Write Parameters FAIL!"),
                       AfterPartText::CurveWrite));
        return false;
    }
    // The popup has gone: after it, the user's own press still needs to see how the write ended.
    return EndAction(steps, {onPage ? ActionTold::Sign : ActionTold::Box,
                             onPage ? QString("Speed Curve Written To Buffer.") : QString(),
                             page.btn_spd_curve_wr2buf});
}
