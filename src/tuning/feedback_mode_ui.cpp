#include "tuning/feedback_mode_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/session_flags.h"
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
#include "config/model_catalogue.h"
#include "definitions/combo_fill.h"
#include "definitions/control_pools.h"
#include "definitions/def_xml.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/page_layout_ui.h"
#include "definitions/reg_xml.h"
#include "parameters/group_sync.h"
#include "parameters/group_sync_ui.h"
#include "parameters/ic_info.h"
#include "parameters/parameters_state.h"
#include "tuning/feedback_mode.h"
#include "tuning/motion_ui.h"
#include "tuning/pwm_page_ui.h"
#include "tuning/real_monitor_form.h"
#include "tuning/speed_chart_ui.h"
#include "tuning/speed_curve_controls_ui.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/tuning_state.h"

#include <QComboBox>
#include <QLabel>

#include <cmath>
#include <optional>

namespace {
constexpr uint32_t kAllComboGroups = 0x7FFFF;
// The PI and current-protection groups: all that Close2Open writes back.
constexpr uint32_t kCloseToOpenComboGroups = 0x204;

void Show(TiStart* window, const char* name, bool shown) {
    if (QWidget* widget = window->FindCtl<QWidget>(name))
        widget->setVisible(shown);
}

void Enable(TiStart* window, const char* name, bool enabled) {
    if (QWidget* widget = window->FindCtl<QWidget>(name))
        widget->setEnabled(enabled);
}

void SetText(TiStart* window, const char* name, const QString& text) {
    if (QWidget* widget = window->FindCtl<QWidget>(name))
        widget->setProperty("text", text);
}

// A combo index chosen from code: the model and the box, without running the box's handler.
void SelectCombo(TiStart* window, const char* name, int index) {
    FixedControl(name).Select(index);
    if (auto* combo = window->FindCtl<QComboBox>(name))
        combo->setCurrentIndex(index);
}

void LayoutForMode(TiStart* window, int index) {
    const double method = double(Element("vSpeedCurveMethod").value);
    const double closeCode = double(Element("cCloseLoopSpeedControl").value);
    const double openCode = double(Element("cOpenLoopSpeedControl").value);
    Enable(window, "edit_g_input_pwm_duty", false);
    Enable(window, "edit_g_control_speed_rpm", false);
    Tuning().SpeedChart.Clear({1, 2, 3, 4, 5});
    SetDefaultSpeedPoints();
    auto* curveMode = window->FindCtl<QComboBox>("cb_speed_curve_mode");
    if (index == int(std::trunc(closeCode))) {
        SetSpeedCurveAxisMode(int(closeCode));
        ApplyLoopModeToMonitor(Forms().iRealMonitor, int(closeCode));
        Show(window, "btn_close_2_open", true);
        Enable(window, "btn_g_import", false);
        Show(window, "btn_curve_fitting", false);
        if (curveMode && !curveMode->isHidden()) {
            const ControlState& state = FixedControl("cb_speed_curve_mode");
            SelectCombo(window, "cb_speed_curve_mode",
                        !state.Items.isEmpty() && state.Items.first().contains("Slope") ? 0 : 1);
            curveMode->setEnabled(false);
        }
    } else {
        SetSpeedCurveAxisMode(int(openCode));
        ApplyLoopModeToMonitor(Forms().iRealMonitor, int(openCode));
        Show(window, "btn_close_2_open", false);
        Enable(window, "btn_g_import", true);
        if (method == 3 && curveMode)
            curveMode->setEnabled(true);
    }
    ShowSpeedChart(window);
    SetText(window, "edit_g_input_pwm_duty", "0");
    SetText(window, "edit_g_control_speed_rpm", "100");
    UpdateSpeedPointButtons();
    // Close2Open keeps the point rows the scan log is about to fill.
    if (Tuning().Close2OpenRunning == 0)
        UnlockSpeedPointEdits();
    // Shows btn_curve_fitting in open loop again, as every layout of the page does.
    LayoutPage(3);
}

// The definitions of the new mode: the DEF conditions follow the mode, so the records, pools and combo
// items are read again; the condition list survives the reset.
void ReloadDefinitions(int index) {
    Definitions().FeedbackModeReload = 1;
    const ScopeUndo reloaded([] { Definitions().FeedbackModeReload = 0; });
    InitializeElements();
    ResetSessionFlags();
    Definitions().GroupRefreshMask =
        Tuning().Close2OpenRunning == 1 ? kCloseToOpenComboGroups : kAllComboGroups;
    ClearComboPools();
    LogIfFailed(LoadRegXml(Chip().model.RegXmlPath), "LoadRegXml");
    LogIfFailed(LoadDefXml(Chip().model.DefXmlPath, 1), "LoadDefXml");
    ElementRecord& loopMode = Element("aMotorSpeedModeControl");
    if (loopMode.attrClass == kAttrNormal)
        loopMode.value = float(index);
    FillAllDefCombos();
}

QString ChecksumCaption(TiStart* window) {
    auto* label = window->FindCtl<QLabel>("lbl_checksum");
    return label ? label->text() : QString("CheckSum");
}

void ChangeFeedbackMode(TiStart* window) {
    ParametersState& p = Parameters();
    const bool pageShown = window->SheetControl->currentIndex() == TiStart::kSheetSpeed;
    const int index = FixedControl("cb_cOpenLoopSpeedControl").ItemIndex;
    if (auto* combo = window->FindCtl<QComboBox>("cb_cOpenLoopSpeedControl");
        combo && combo->currentIndex() != index)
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
        std::optional<PageControlDisabled<QTabWidget>> pages;
        std::optional<WindowUpdateLock<TiStart>> frozen;
        if (p.LoadingSetFile == 0) {
            pages.emplace(window->SheetControl);
            frozen.emplace(window);
        }

        LayoutForMode(window, index);
        if (p.ReadingIcInfo == 0)
            Definitions().vle_cond_pool.SetValue("tOpenLoopMode", QString::number(index));
        LogLine("bICIsReadProtect1=" + QString::number(p.IcReadProtected));
        ReloadDefinitions(index);

        if (Tuning().Close2OpenRunning == 1) {
            LogIfFailed(WritePiGroupToBuffer(), "WritePiGroupToBuffer");
            LogIfFailed(WriteCurrentProtectGroupToBuffer(), "WriteCurrentProtectGroupToBuffer");
        } else if (p.ReadingIcInfo == 0) {
            Tuning().WriteFailShown = 0;
            const Success written =
                WriteFeedbackModeDefaults(PageDefaultsHooks(window), p.LoadingSetFile == 0);
            LogIfFailed(written, "WriteFeedbackModeDefaults");
            // One box for the change, unless the speed-curve write already showed it.
            if (!IsGood(written) && Tuning().WriteFailShown == 0)
                ShowMessageBox(MessageTexts().stop,
                               MessageText("btn_speed_curve_wr2buf_ng_01", "Write Parameters FAIL!"),
                               DialogIcon::Error);
        }
        if (p.ReadingIcInfo == 0) {
            RefreshAllGroups(ShownWaveformRatio(window));
            if (ReadIcInfo(*Definitions().otp_grid, *Chip().ic_info_grid, ChecksumCaption(window)) == 0)
                LogLine("ReadIcInfo Fail");
        }
    }

    if (double(Element("vSpeedCurveMethod").value) == 3) {
        if (index == int(std::trunc(double(Element("cCloseLoopSpeedControl").value))))
            SelectCombo(window, "cb_speed_curve_mode", 1);
        if (FixedControl("cb_speed_curve_mode").ItemIndex == 0)
            cb_speed_curve_modeChange();
    }
    if (pageShown && window->SheetControl->isEnabled())
        if (QWidget* box = window->FindCtl<QWidget>("gb_spd_params"))
            box->setFocus();
}
} // namespace

void cb_cOpenLoopSpeedControlChange() {
    TiStart* window = Forms().iStart;
    if (!window)
        return;
    RunAtEdge([window] { ChangeFeedbackMode(window); });
}
