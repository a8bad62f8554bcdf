#include "tuning/feedback_mode_ui.h"

#include "base/action_outcome_ui.h"
#include "base/action_steps.h"
#include "base/base_state.h"
#include "base/design_table_ui.h"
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
#include "config/model_catalogue.h"
#include "definitions/combo_fill.h"
#include "definitions/control_pools.h"
#include "definitions/def_xml.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/page_layout_ui.h"
#include "definitions/reg_xml.h"
#include "device/device_state.h"
#include "parameters/group_sync.h"
#include "parameters/group_sync_ui.h"
#include "parameters/ic_info.h"
#include "parameters/parameters_state.h"
#include "tuning/feedback_mode.h"
#include "tuning/motion_ui.h"
#include "tuning/real_monitor_form.h"
#include "tuning/speed_chart_ui.h"
#include "tuning/speed_curve_calc.h"
#include "tuning/speed_curve_controls_ui.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/tuning_state.h"

#include <QChartView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <array>
#include <cmath>
#include <optional>

namespace {
constexpr uint32_t kAllComboGroups = 0x7FFFF;
// The PI and current-protection groups: all that Close2Open writes back.
constexpr uint32_t kCloseToOpenComboGroups = 0x204;

void Show(QWidget* widget, bool shown) {
    if (widget)
        widget->setVisible(shown);
}

void Enable(QWidget* widget, bool enabled) {
    if (widget)
        widget->setEnabled(enabled);
}

void SetText(QLineEdit* edit, const QString& text) {
    if (edit)
        edit->setText(text);
}

// A combo index chosen from code: the model and the box, without running the box's handler.
void SelectCombo(QComboBox* combo, const char* name, int index) {
    FixedControl(name).Select(index);
    if (combo)
        combo->setCurrentIndex(index);
}

void ResetSessionFlagsHook() {
    if (const auto& hook = FeedbackModeHookSet().resetSessionFlags)
        hook();
    else
        ReportMissingControl(nullptr, "resetSessionFlags", "hook");
}

void LayoutForMode(const SpeedCurveControls& page, int index) {
    const SpeedCurveConstants k = SpeedCurveConstantsFromDef();
    const ScanPanelControls& panel = page.panel;
    Enable(panel.edit_g_input_pwm_duty, false);
    Enable(panel.edit_g_control_speed_rpm, false);
    Tuning().SpeedChart.Clear({1, 2, 3, 4, 5});
    SetDefaultSpeedPoints(page);
    QComboBox* curveMode = page.cb_speed_curve_mode;
    if (index == int(std::trunc(k.closeCode))) {
        SetSpeedCurveAxisMode(int(k.closeCode), page);
        ApplyLoopModeToMonitor(RealMonitorWindow(), int(k.closeCode));
        Show(page.btn_close_2_open, true);
        Enable(panel.btn_g_import, false);
        Show(page.btn_curve_fitting, false);
        if (curveMode && !curveMode->isHidden()) {
            const ControlState& state = FixedControl("cb_speed_curve_mode");
            SelectCombo(curveMode, "cb_speed_curve_mode",
                        !state.Items.isEmpty() && state.Items.first().contains("Slope") ? 0 : 1);
            curveMode->setEnabled(false);
        }
    } else {
        SetSpeedCurveAxisMode(int(k.openCode), page);
        ApplyLoopModeToMonitor(RealMonitorWindow(), int(k.openCode));
        Show(page.btn_close_2_open, false);
        Enable(panel.btn_g_import, true);
        if (k.method == 3 && curveMode)
            curveMode->setEnabled(true);
    }
    ShowSpeedChart(panel.chart_g_speed_curve);
    SetText(panel.edit_g_input_pwm_duty, "0");
    SetText(panel.edit_g_control_speed_rpm, "100");
    UpdateSpeedPointButtons(page);
    // Close2Open keeps the point rows the scan log is about to fill.
    if (Tuning().Close2OpenRunning == 0)
        UnlockSpeedPointEdits(page);
    // Shows btn_curve_fitting in open loop again, as every layout of the page does.
    LayoutPage(kLayoutSpeedCurveRows);
}

// The pool rows hidden before the DEF is read again, as the model check hides them before its load: the
// load shows the rows its attribute classes ask for and leaves the others as they were, so a row the
// other mode showed (the PI box's Speed Loop Ki, back in open loop) would stay. The waveform's point
// edits keep what they show: the combo fill that shows them may not run for their group here.
void HidePoolRowsForReload() {
    DefinitionsState& defs = Definitions();
    std::array<bool, kWaveformPointEdits> pointEdits{};
    for (size_t j = 0; j < pointEdits.size(); ++j)
        pointEdits[j] = defs.PointEdits[j].Visible;
    HideControlPools();
    for (size_t j = 0; j < pointEdits.size(); ++j) {
        defs.PointEdits[j].Visible = pointEdits[j];
        TouchPointEdit(int(j));
    }
}

// The definitions of the new mode: the DEF conditions follow the mode, so the records, pools and combo
// items are read again; the condition list survives the reset.
void ReloadDefinitions(int index) {
    Definitions().FeedbackModeReload = 1;
    const ScopeUndo reloaded([] { Definitions().FeedbackModeReload = 0; });
    InitializeElements();
    ResetSessionFlagsHook();
    Definitions().GroupRefreshMask =
        Tuning().Close2OpenRunning == 1 ? kCloseToOpenComboGroups : kAllComboGroups;
    ClearComboPools();
    HidePoolRowsForReload();
    LogIfFailed(LoadRegXml(Chip().model.RegXmlPath), Step::LoadRegXml);
    LogIfFailed(LoadDefXml(Chip().model.DefXmlPath, 1), Step::LoadDefXml);
    ElementRecord& loopMode = Element("aMotorSpeedModeControl");
    if (loopMode.attrClass == kAttrNormal)
        loopMode.value = float(index);
    FillAllDefCombos();
}

QString ChecksumCaption(const SpeedCurveControls& page) {
    return page.lbl_checksum ? page.lbl_checksum->text() : QString("CheckSum");
}

FeedbackModeChange ChangeFeedbackMode(const SpeedCurveControls& page, const ActionSteps& steps) {
    FeedbackModeChange change = FeedbackModeChange::DefinitionsOnly;
    ParametersState& p = Parameters();
    QTabWidget* pages = Frame().SheetControl;
    const bool pageShown = pages->currentIndex() == kSheetSpeed;
    const int index = FixedControl("cb_cOpenLoopSpeedControl").ItemIndex;
    if (QComboBox* combo = page.cb_cOpenLoopSpeedControl; combo && combo->currentIndex() != index)
        combo->setCurrentIndex(index);

    {
        // Popup, busy flag, page control and painting, each given back on every way out.
        std::optional<BusyFlag> busy;
        std::optional<InProcessPopupShown<TiTrans>> popup;
        std::optional<ScopeUndo> stopJobs;
        if (p.ReadingIcInfo == 0 && p.LoadingSetFile == 0 && pageShown) {
            StopwatchStart(Base().TransStopwatch);
            busy.emplace(Tuning().FeedbackModeBusy);
            Base().TransPromptText = MessageText("lbl_prompt_open_close_loop_msg", "Feedback Mode Change");
            popup.emplace(TransPopup());
            stopJobs.emplace([] {
                Base().TransPromptText =
                    MessageText("lbl_prompt_open_close_loop_msg", "Feedback Mode Change");
                Tuning().JobMask = 0;
                ProcessMessages();
            });
        }
        std::optional<PageControlDisabled<QTabWidget>> disabled;
        std::optional<WindowUpdateLock<QWidget>> frozen;
        if (p.LoadingSetFile == 0) {
            disabled.emplace(pages);
            frozen.emplace(Frame().window);
        }

        LayoutForMode(page, index);
        if (p.ReadingIcInfo == 0)
            Definitions().vle_cond_pool.SetValue("tOpenLoopMode", QString::number(index));
        LogLine("bICIsReadProtect1=" + QString::number(p.IcReadProtected));
        ReloadDefinitions(index);
        // The reloaded DEF shows other rows in the new mode (the PI box's Speed Loop Ki in closed loop):
        // every page is laid out again as after a new DEF, the boxes stacked anew, while the window is
        // still frozen.
        LayoutPoolRows();
        Definitions().ArrangedWidth = Frame().PageArea().width() - 1;
        LayoutPage(kLayoutFormGeometry);
        LayoutPage(kLayoutSpeedCurveRows);

        if (Tuning().Close2OpenRunning == 1) {
            const Success pi = WritePiGroupToBuffer();
            LogIfFailed(pi, Step::WritePiGroupToBuffer);
            const Success protect = WriteCurrentProtectGroupToBuffer();
            LogIfFailed(protect, Step::WriteCurrentProtectGroupToBuffer);
            // Close2Open reports it in place of its curve write.
            change = IsGood(pi) && IsGood(protect) ? FeedbackModeChange::GroupsWritten
                                                   : FeedbackModeChange::GroupsFailed;
        } else if (p.ReadingIcInfo == 0) {
            const int boxesBefore = steps.FailureBoxes();
            const Success written =
                WriteFeedbackModeDefaults(Device(), SpeedPageDefaultsHooks(page), p.LoadingSetFile == 0);
            LogIfFailed(written, Step::WriteFeedbackModeDefaults);
            change =
                IsGood(written) ? FeedbackModeChange::DefaultsWritten : FeedbackModeChange::DefaultsFailed;
            // One box for the change, unless the speed-curve write inside it already showed its own.
            if (!IsGood(written) && steps.FailureBoxes() == boxesBefore)
                ShowMessageBox(
                    MessageTexts().stop,
                    WithWords(MessageText("btn_speed_curve_wr2buf_ng_01", "Write Parameters FAIL!"),
                              AfterPartText::CurveWrite),
                    DialogIcon::Error);
        }
        if (p.ReadingIcInfo == 0) {
            RefreshAllGroups(Device(), ShownWaveformRatio());
            if (ReadIcInfo(*Parameters().otp_grid, *Chip().ic_info_grid, ChecksumCaption(page),
                           IcInfoSettingsOf(Config(), Chip(), Definitions()),
                           IcInfoStateOf(Config(), Device(), Chip(), Parameters())) == 0)
                LogFailedStep(Step::ReadIcInfoAfterModeChange);
        }
    }

    if (const SpeedCurveConstants k = SpeedCurveConstantsFromDef(); k.method == 3) {
        if (index == int(std::trunc(k.closeCode)))
            SelectCombo(page.cb_speed_curve_mode, "cb_speed_curve_mode", 1);
        if (FixedControl("cb_speed_curve_mode").ItemIndex == 0)
            cb_speed_curve_modeChange(page);
    }
    if (pageShown && pages->isEnabled() && page.gb_spd_params)
        page.gb_spd_params->setFocus();
    return change;
}
} // namespace

FeedbackModeChange cb_cOpenLoopSpeedControlChange(const SpeedCurveControls& page) {
    if (!page.root || !Frame().SheetControl)
        return FeedbackModeChange::Stopped;
    // Inside Close2Open, a setting-file load or Read IC Info the change joins their record.
    ActionSteps steps;
    FeedbackModeChange change = FeedbackModeChange::Stopped;
    RunAtEdge([&page, &steps, &change] { change = ChangeFeedbackMode(page, steps); });
    // The change claims nothing; a step it went on after (a group read, the IC information) is said.
    EndAction(steps, {ActionTold::Box, QString(), nullptr});
    return change;
}

FeedbackModeHooks& FeedbackModeHookSet() {
    static FeedbackModeHooks hooks;
    return hooks;
}
