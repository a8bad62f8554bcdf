#include "tuning/speed_curve_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "base/dialog_service.h"
#include "base/message_pump.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/stopwatch.h"
#include "base/trans_form.h"
#include "chip/chip_state.h"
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

#include <QLineEdit>
#include <QTableWidget>
#include <QWidget>
#include <optional>

namespace {
bool SpeedPageActive(TiStart* window) {
    return window && window->SheetControl && window->SheetControl->currentIndex() == TiStart::kSheetSpeed;
}

// The page's edits hold what the user typed: their models take it before the logic reads them.
void CaptureSpeedPageEdits(TiStart* window) {
    if (!window)
        return;
    QStringList names = {"edit_aLowSpeedDutyIndex", "edit_aLowSpeedOffDutyIndex", "edit_aHighSpeedDutyIndex",
                         "edit_aZeroDutyOutputValue"};
    for (int n = 1; n <= 9; ++n)
        names << QString("edit_point%1_val0").arg(n) << QString("edit_point%1_val1").arg(n)
              << QString("lbl_point%1_name").arg(n);
    for (const QString& name : names)
        if (QWidget* widget = window->Ctl<QWidget>(name)) {
            ControlState& state = FixedControl(name);
            const ControlState shown = StateOfWidget(widget);
            state.Caption = shown.Caption;
            state.Visible = shown.Visible;
            state.Enabled = shown.Enabled;
        }
}

void ShowSpeedParamsGrid(TiStart* window) {
    auto* grid = window ? window->Ctl<QTableWidget>("grid_speed_params") : nullptr;
    if (!grid)
        return;
    const StringGridModel& model = *Tuning().grid_speed_params;
    grid->setColumnCount(model.ColCount());
    if (grid->rowCount() < model.RowCount())
        grid->setRowCount(model.RowCount());
    for (int row = 0; row < model.RowCount(); ++row)
        for (int column = 0; column < model.ColCount(); ++column)
            grid->setItem(row, column, new QTableWidgetItem(model.Cell(column, row)));
}

void SetControlEnabled(TiStart* window, const char* name, bool enabled) {
    if (QWidget* widget = window ? window->Ctl<QWidget>(name) : nullptr)
        widget->setEnabled(enabled);
}

void Warn(const QString& key, const QString& text) {
    ShowWarning(MessageTexts().warning, MessageText(key, text));
}

void Stop(const QString& text) {
    ShowMessageBox(MessageTexts().stop, text, DialogIcon::Error);
}

void Focus(TiStart* window, const char* name) {
    if (QWidget* widget = window ? window->Ctl<QWidget>(name) : nullptr)
        widget->setFocus();
}

void ShowRefreshStop(TiStart* window, const RefreshResult& r, bool onPage) {
    switch (r.stop) {
    case RefreshStop::None:
        break;
    case RefreshStop::PoleNumber:
        Warn("speed_curve_motor_pole_num_ng", "Motor Pole Number Incorrect, Please Change!");
        break;
    case RefreshStop::PointValues:
        if (r.focusPoint4Duty)
            Focus(window, "edit_point4_val1");
        if (onPage)
            Warn("speed_curve_speed_percent_duty_ng", "Speed/Percent/Duty Value Incorrect, Please Check!");
        break;
    case RefreshStop::LdLdOff:
        if (onPage) {
            Stop(MessageText("speed_curve_ld_ldoff_ng", "LD & LD Off's Percentage Is Not Resonable"));
            Focus(window, "edit_aLowSpeedDutyIndex");
        }
        break;
    case RefreshStop::LdLdOffHysteresis:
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
        ShowWarning(MessageTexts().warning, QString::asprintf(MessageText("speed_curve_method3_calculate_ng",
                                                                          "Method3Calculate%d, Please Check!")
                                                                  .toLatin1()
                                                                  .constData(),
                                                              int(r.method3Zone)));
        break;
    }
}
} // namespace

void btn_spd_curve_refreshClick() {
    RunAtEdge([] {
        TiStart* window = Forms().iStart;
        const bool onPage = SpeedPageActive(window);
        CaptureSpeedPageEdits(window);
        const RefreshConstants constants = RefreshConstantsFromDef();
        const SpeedCurvePage page = SpeedCurvePageFromControls();
        const RefreshResult r = RefreshSpeedCurve(constants, page, Chip().ZoneResults, Tuning().AsicPoints,
                                                  Tuning().ZoneStepTable, *Tuning().grid_speed_params);
        ShowSpeedParamsGrid(window);
        if (r.completed || r.stop == RefreshStop::CalculateFail) {
            // The chart stays disabled while it is redrawn; only a computed curve enables it again.
            SetControlEnabled(window, "chart_g_speed_curve", false);
            PlotRefreshResult(constants.k, SpeedChartInputsFromControls(page), r, Chip().ZoneResults,
                              Tuning().AsicPoints, Tuning().ZoneStepTable, Tuning().SpeedChart);
            ShowSpeedChart(window);
        }
        ShowRefreshStop(window, r, onPage);
        if (!r.completed)
            return;
        SetControlEnabled(window, "edit_g_input_pwm_duty", true);
        // The speed entry and the Clear button come with the speed read-back, which is not built yet.
        if (auto* entry = window ? window->FindCtl<QWidget>("edit_g_control_speed_rpm") : nullptr)
            entry->setEnabled(true);
        const int feedback = FixedControl("cb_cOpenLoopSpeedControl").ItemIndex;
        SetControlEnabled(window, "btn_g_import", feedback == constants.k.openCode);
        if (auto* clear = window ? window->FindCtl<QWidget>("btn_g_clear") : nullptr)
            clear->setEnabled(true);
        SetControlEnabled(window, "chart_g_speed_curve", true);
        Tuning().SpeedCurveUnsent = 1;
    });
}

bool HasSpeedCurvePoints() {
    const double method = double(Element("vSpeedCurveMethod").value);
    const bool eightZone = EightZoneMode(method, FixedControl("cb_speed_curve_mode").ItemIndex);
    if (SpeedCurveComputed(eightZone, Tuning().AsicPoints, *Tuning().grid_speed_params))
        return true;
    if (!eightZone && SpeedPageActive(Forms().iStart))
        Warn("msg_check_speed_curve_ready",
             "Please Press [Refresh] In Sheet \"Speed Curve\" To Get Parameters!");
    return false;
}

namespace {
// The In Process popup of the write, shown for at least two seconds so that the user sees it; every
// state it takes is given back on every way out.
class SpeedCurveWritePopup {
public:
    explicit SpeedCurveWritePopup(TiStart* window)
        : lock_(window), writing_(Tuning().WritingSpeedCurve), popup_(ShowPopup()) {}
    ~SpeedCurveWritePopup() {
        while (StopwatchElapsed(shown_) <= 2000)
            ProcessMessages();
        Tuning().JobMask = 0;
    }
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

    uint32_t shown_ = 0;
    WindowUpdateLock<TiStart> lock_;
    BusyFlag writing_;
    InProcessPopupShown<TiTrans> popup_;
};
} // namespace

void btn_spd_curve_wr2bufClick() {
    TiStart* window = Forms().iStart;
    const bool onPage = SpeedPageActive(window);
    if (onPage && Tuning().JobMask != 0)
        QuietWait();
    CaptureSpeedPageEdits(window);
    if (!HasSpeedCurvePoints())
        return;
    if (Tuning().SpeedCurveUnsent == 0) {
        Warn("btn_speed_curve_wr2buf_ng_00", "Before Write To Buffer, Please Press [Refresh]!");
        return;
    }
    // Each Refresh allows one write, a failed one included.
    const ScopeUndo consume([] { Tuning().SpeedCurveUnsent = 0; });
    ScsiStatus status = ScsiStatus::Good;
    const bool completed = RunAtEdge([&] {
        std::optional<SpeedCurveWritePopup> popup;
        if (onPage && Parameters().SendingToBuffer == 0)
            popup.emplace(window);
        status = WriteSpeedCurveToBuffer(SpeedCurveWriteInputsFromControls());
    });
    if (completed && !IsGood(status)) {
        Tuning().WriteFailShown = 1;
        Stop(MessageText("btn_speed_curve_wr2buf_ng_01", "Write Parameters FAIL!"));
    }
}
