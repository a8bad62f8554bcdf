#include "parameters/group_sync_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "definitions/control_pools.h"
#include "device/ap_buffer_form.h"
#include "parameters/group_sync.h"
#include "parameters/parameters_state.h"
#include "tuning/motion_ui.h"
#include "tuning/pwm_page_ui.h"
#include "tuning/real_monitor_form.h"
#include "tuning/speed_curve_controls_ui.h"
#include "tuning/speed_curve_ui.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include <array>
#include <vector>

namespace {
struct PoolChangeRule {
    int pool;
    const char* box;
    bool revertOnFailure; // the combo returns to its reference before the error box
    bool takeReference;   // a good write makes the item the reference, shown black
};
constexpr std::array<PoolChangeRule, 15> kPoolChangeRules{{
    {kPoolPwm, "gb_pwm", false, true},
    {kPoolPi, "gb_pi_parameter", true, true},
    {kPoolHall, "gb_hall_interface", true, true},
    {kPoolFgPwmPin, "gb_fg_pwm_pin_setting", true, true},
    {kPoolSoftStart, "gb_soft_start", true, true},
    {kPoolCurrentProtect, "gb_current_protect_parameter", false, false},
    {kPoolTsdProtect, "gb_tsd_protect_parameter", false, false},
    {kPoolLockControl, "gb_lock_control_parameter", false, false},
    {kPoolVoltageProtect, "gb_voltage_protect_parameter", false, false},
    {kPoolOthersMode, "gb_others_mode_parameter", false, false},
    {kPoolTools, "gb_tools", false, false},
    {kPoolComm1Trim, "gb_comm_trim", false, true},
    {kPoolComm2Trim, "gb_comm_trim", false, true},
    {kPoolComm3Trim, "gb_comm_trim", false, true},
    {kPoolComm0Trim, "gb_comm_trim", false, true},
}};

const PoolChangeRule* RuleOf(int pool) {
    for (const PoolChangeRule& rule : kPoolChangeRules) {
        if (rule.pool == pool)
            return &rule;
    }
    return nullptr;
}

void FocusBox(const char* name) {
    if (TiStart* window = Forms().iStart) {
        if (QWidget* box = window->FindCtl<QWidget>(name))
            box->setFocus();
    }
}

struct SendFailureText {
    SyncGroup group;
    const char* key;
    const char* text;
};
constexpr std::array<SendFailureText, 11> kSendFailureTexts{{
    {SyncGroup::Waveform, "sheet_popup_send_buffer_ng_01", "Send Waveform Parameters, Fail!"},
    {SyncGroup::Pwm, "sheet_popup_send_buffer_ng_02", "Send PWM Parameters, Fail!"},
    {SyncGroup::SoftStart, "sheet_popup_send_buffer_ng_03", "Send Soft Start Parameters, Fail!"},
    {SyncGroup::FgPwmPin, "sheet_popup_send_buffer_ng_04", "Send FG PWM Parameters, Fail!"},
    {SyncGroup::Hall, "sheet_popup_send_buffer_ng_05", "Send Hall Parameters, Fail!"},
    {SyncGroup::Pi, "sheet_popup_send_buffer_ng_06", "Send PI Parameters, Fail!"},
    {SyncGroup::OthersMode, "sheet_popup_send_buffer_ng_07", "Send Other Mode, Fail!"},
    {SyncGroup::VoltageProtect, "sheet_popup_send_buffer_ng_08", "Send Voltage Protect, Fail!"},
    {SyncGroup::LockControl, "sheet_popup_send_buffer_ng_09", "Send Lock Control, Fail!"},
    {SyncGroup::TsdProtect, "sheet_popup_send_buffer_ng_10", "Send TSD Protect, Fail!"},
    {SyncGroup::CurrentProtect, "sheet_popup_send_buffer_ng_11", "Send Current Protect, Fail!"},
}};

const std::vector<SyncGroup> kPwmChain{SyncGroup::Pwm, SyncGroup::Waveform};
const std::vector<SyncGroup> kMotionChain{SyncGroup::Pi, SyncGroup::Hall, SyncGroup::FgPwmPin,
                                          SyncGroup::SoftStart, SyncGroup::LeadAngle};
const std::vector<SyncGroup> kProtectionChain{SyncGroup::CurrentProtect, SyncGroup::TsdProtect,
                                              SyncGroup::LockControl, SyncGroup::VoltageProtect,
                                              SyncGroup::OthersMode};

// Writes the chain; the first failing group's text in a warning box, and nothing after it.
bool SendChain(const std::vector<SyncGroup>& chain) {
    const int failed = WriteGroupChain(chain);
    if (failed < 0)
        return true;
    for (const SendFailureText& text : kSendFailureTexts) {
        if (text.group == chain[static_cast<size_t>(failed)])
            ShowWarning(MessageTexts().warning, MessageText(text.key, text.text));
    }
    return false;
}

void SendFixedValues(int group) {
    LogIfFailed(SendHiddenVisibleDefaults(group), QString::asprintf("SendHiddenVisibleDefaults(%d)", group));
}

void ReadGroups(TiStart* window, std::initializer_list<SyncGroup> groups) {
    const double ratio = ShownWaveformRatio(window);
    for (SyncGroup group : groups)
        LogIfFailed(ReadGroupFromChip(group, ratio), QString("Read group %1").arg(static_cast<int>(group)));
}

void SetEditText(TiStart* window, const char* name, const char* text) {
    if (auto* edit = window ? window->FindCtl<QLineEdit>(name) : nullptr)
        edit->setText(text);
}
} // namespace

void GroupParamChange(int poolGroup, int tag) {
    const PoolChangeRule* rule = RuleOf(poolGroup);
    if (!rule || rule->pool == kPoolComm0Trim)
        return;
    if (!IsGood(WritePoolRow(poolGroup, tag))) {
        if (rule->revertOnFailure)
            RevertPoolRow(poolGroup, tag);
        ShowError(MessageTexts().stop, MessageText("btn_pwm_cbo_change", "Write Register Fail!"));
        return;
    }
    if (rule->takeReference)
        AcceptPoolRow(poolGroup, tag);
    FocusBox(rule->box);
}

void CommTrimParamSelect(int tag) {
    AcceptPoolRow(kPoolComm0Trim, tag);
    FocusBox("gb_comm_trim");
}

void RefreshStatus1Click(TiStart* window) {
    switch (window->SheetControl->currentIndex()) {
    case TiStart::kSheetPwm:
        SendFixedValues(2);
        ReadGroups(window, {SyncGroup::Pwm, SyncGroup::Waveform});
        break;
    case TiStart::kSheetMotion:
        for (int group : {3, 4, 5, 6, 7})
            SendFixedValues(group);
        ReadGroups(window, {SyncGroup::Pi, SyncGroup::Hall, SyncGroup::FgPwmPin, SyncGroup::SoftStart,
                            SyncGroup::LeadAngle, SyncGroup::EqSelect});
        btn_read_back_eqClick();
        btn_read_back_flagClick();
        break;
    case TiStart::kSheetProtection:
        for (int group : {8, 9, 10, 11, 12})
            SendFixedValues(group);
        ReadGroups(window, {SyncGroup::CurrentProtect, SyncGroup::TsdProtect, SyncGroup::LockControl,
                            SyncGroup::VoltageProtect, SyncGroup::OthersMode});
        break;
    case TiStart::kSheetInitParam:
        for (int group : {0, 13, 14, 15, 16, 17, 18})
            SendFixedValues(group);
        ReadGroups(window, {SyncGroup::Tools, SyncGroup::Comm0Trim, SyncGroup::Comm1Trim,
                            SyncGroup::Comm2Trim, SyncGroup::Comm3Trim});
        break;
    default:
        break;
    }
}

void SendToBuffer1Click(TiStart* window) {
    Parameters().SendingToBuffer = 1;
    const ScopeUndo clear([] { Parameters().SendingToBuffer = 0; });
    switch (window->SheetControl->currentIndex()) {
    case TiStart::kSheetSpeed:
        btn_spd_curve_refreshClick();
        btn_spd_curve_wr2bufClick();
        break;
    case TiStart::kSheetPwm:
        SendChain(kPwmChain);
        break;
    case TiStart::kSheetMotion:
        SendChain(kMotionChain);
        break;
    case TiStart::kSheetProtection:
        SendChain(kProtectionChain);
        break;
    default:
        break;
    }
}

void SendAllToBuffer1Click(TiStart*) {
    Parameters().SendingToBuffer = 1;
    const ScopeUndo clear([] { Parameters().SendingToBuffer = 0; });
    SendFixedValues(kAllFixedValueGroups);
    btn_spd_curve_refreshClick();
    btn_spd_curve_wr2bufClick();
    if (SendChain(kPwmChain) && SendChain(kMotionChain))
        SendChain(kProtectionChain);
}

void APBufferCheck1Click(TiStart*) {
    if (TiAPBuffer* viewer = Forms().iAPBuffer)
        viewer->show();
}

void ConnectSheetPopup(TiStart* window) {
    auto* popup = window->FindCtl<QMenu>("sheet_popup");
    if (!popup)
        return;
    const std::pair<const char*, void (*)(TiStart*)> items[] = {{"RefreshStatus1", RefreshStatus1Click},
                                                                {"SendToBuffer1", SendToBuffer1Click},
                                                                {"SendAllToBuffer1", SendAllToBuffer1Click},
                                                                {"APBufferCheck1", APBufferCheck1Click}};
    for (const auto& [name, handler] : items) {
        if (auto* action = popup->findChild<QAction*>(name))
            QObject::connect(action, &QAction::triggered, window,
                             [window, handler = handler] { handler(window); });
    }
}

double ShownWaveformRatio(TiStart* window) {
    auto* edit = window ? window->FindCtl<QLineEdit>("edit_shrink") : nullptr;
    return WaveformRatio(edit ? edit->text() : QString("100.0"));
}

NormalDefaultsHooks PageDefaultsHooks(TiStart* window) {
    NormalDefaultsHooks hooks;
    if (auto* edit = window ? window->FindCtl<QLineEdit>("edit_aZeroDutyOutputValue") : nullptr)
        hooks.zeroDutyOutputEditEnabled = edit->isEnabled();
    hooks.setDefaultSpeedPoints = SetDefaultSpeedPoints;
    hooks.setSpeedEditDefaults = [window] {
        SetEditText(window, "edit_aLowSpeedDutyIndex", "20");
        SetEditText(window, "edit_aLowSpeedOffDutyIndex", "15");
        SetEditText(window, "edit_aHighSpeedDutyIndex", "100");
        SetEditText(window, "edit_aZeroDutyOutputValue", "0");
    };
    hooks.speedCurveRefresh = btn_spd_curve_refreshClick;
    hooks.speedCurveWrite = btn_spd_curve_wr2bufClick;
    hooks.pwmRefresh = btn_pwm_refreshClick;
    hooks.pwmWrite = btn_pwm_write_2_bufferClick;
    return hooks;
}
