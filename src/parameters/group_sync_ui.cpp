#include "parameters/group_sync_ui.h"

#include "base/action_outcome_ui.h"
#include "base/action_steps.h"
#include "base/design_table_ui.h"
#include "base/dialog_service.h"
#include "base/main_frame_ui.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/step_words.h"
#include "definitions/control_pools.h"
#include "device/adapter_discovery.h"
#include "parameters/group_sync.h"
#include "parameters/parameters_state.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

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
    if (QWidget* window = Frame().window)
        ParkFocusOn(FindCtl<QWidget>(window, name));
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

// Writes the chain; the first failing group's text in a warning box, and nothing after it. The lead
// angle stops no chain: its failed writes are noted as steps of the send.
bool SendChain(const std::vector<SyncGroup>& chain) {
    const int failed = WriteGroupChain(chain);
    if (failed < 0)
        return true;
    for (const SendFailureText& text : kSendFailureTexts) {
        if (text.group == chain[static_cast<size_t>(failed)])
            ShowWarning(MessageTexts().warning,
                        WithWords(MessageText(text.key, text.text), AfterPartText::GroupSend));
    }
    return false;
}

void SendFixedValues(int group) {
    LogIfFailed(SendHiddenVisibleDefaults(group), FailedStep(Step::SendHiddenVisibleDefaults, int(group)));
}

void ReadGroups(std::initializer_list<SyncGroup> groups) {
    const double ratio = ShownWaveformRatio();
    for (SyncGroup group : groups)
        LogIfFailed(ReadGroupFromChip(group, ratio), FailedStep(Step::ReadGroup, static_cast<int>(group)));
}

// A page's write run through its hook. An empty hook is reported and wrote nothing, a step missed.
void RunWriteHook(const std::function<void()>& hook, const char* name, Step step) {
    RunHook(hook, name);
    if (!hook)
        LogFailedStep(step);
}

// An adapter that went away or came anew during the operation failed every command after it; one that
// changed after the last command left the page sent to another chip than the one now there.
void NoteChangedAdapter() {
    if (AdapterChangedInOperation())
        LogFailedStep(Step::AdapterLink);
}

// The page menu tells its end in a sign below the page tabs; a failed group has its own warning box.
void EndPageAction(ActionSteps& steps, const GroupSyncControls& c, const QString& success) {
    EndAction(steps,
              ActionEnd{ActionTold::Sign, success, c.SheetControl ? c.SheetControl->tabBar() : nullptr});
}

QLineEdit* WindowEdit(const char* name) {
    QWidget* window = Frame().window;
    return window ? FindCtl<QLineEdit>(window, name) : nullptr;
}
} // namespace

void GroupParamChange(int poolGroup, int tag) {
    const PoolChangeRule* rule = RuleOf(poolGroup);
    if (!rule || rule->pool == kPoolComm0Trim)
        return;
    Success written = Success::Failed;
    {
        // A field narrower than its register is read, merged and written: one device operation, so that
        // an adapter removed or arriving between the two fails the write instead of merging one chip's
        // other bits into another's register. It keeps the page enabled, as the combo keeps its focus.
        const DeviceOperation writing(LinkChange::EndsOperation, OperationControls::Kept);
        written = WritePoolRow(poolGroup, tag);
    }
    if (!IsGood(written)) {
        if (rule->revertOnFailure)
            RevertPoolRow(poolGroup, tag);
        ShowError(MessageTexts().stop, WithWords(MessageText("btn_pwm_cbo_change", "Write Register Fail!"),
                                                 AfterPartText::RegisterWrite));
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

void RefreshStatus1Click(const GroupSyncControls& c) {
    ActionSteps steps;
    {
        // The page's groups read from one chip: an adapter removed or arriving meanwhile fails the rest.
        const DeviceOperation reading;
        switch (c.SheetControl->currentIndex()) {
        case kSheetPwm:
            SendFixedValues(2);
            ReadGroups({SyncGroup::Pwm, SyncGroup::Waveform});
            break;
        case kSheetMotion:
            for (int group : {3, 4, 5, 6, 7})
                SendFixedValues(group);
            ReadGroups({SyncGroup::Pi, SyncGroup::Hall, SyncGroup::FgPwmPin, SyncGroup::SoftStart,
                        SyncGroup::LeadAngle, SyncGroup::EqSelect});
            // The read-backs report their failures in boxes of their own.
            RunHook(GroupSyncHookSet().readBackEq, "readBackEq");
            RunHook(GroupSyncHookSet().readBackFlag, "readBackFlag");
            break;
        case kSheetProtection:
            for (int group : {8, 9, 10, 11, 12})
                SendFixedValues(group);
            ReadGroups({SyncGroup::CurrentProtect, SyncGroup::TsdProtect, SyncGroup::LockControl,
                        SyncGroup::VoltageProtect, SyncGroup::OthersMode});
            break;
        case kSheetInitParam:
            for (int group : {0, 13, 14, 15, 16, 17, 18})
                SendFixedValues(group);
            ReadGroups({SyncGroup::Tools, SyncGroup::Comm0Trim, SyncGroup::Comm1Trim, SyncGroup::Comm2Trim,
                        SyncGroup::Comm3Trim});
            break;
        default:
            return;
        }
    }
    EndPageAction(steps, c, "Status Refreshed From The Chip.");
}

void SendToBuffer1Click(const GroupSyncControls& c) {
    ActionSteps steps;
    Parameters().SendingToBuffer = 1;
    const ScopeUndo clear([] { Parameters().SendingToBuffer = 0; });
    QString success = "Page Sent To Buffer.";
    {
        // The page's groups written to one chip: an adapter removed or arriving meanwhile fails the rest.
        const DeviceOperation sending;
        switch (c.SheetControl->currentIndex()) {
        case kSheetSpeed:
            RunHook(GroupSyncHookSet().speedCurveRefresh, "speedCurveRefresh");
            RunWriteHook(GroupSyncHookSet().speedCurveWrite, "speedCurveWrite", Step::SpeedCurveWrite);
            // The Speed Curve page's handlers report on their own; the menu claims nothing for them.
            success.clear();
            break;
        case kSheetPwm:
            SendChain(kPwmChain);
            break;
        case kSheetMotion:
            SendChain(kMotionChain);
            break;
        case kSheetProtection:
            SendChain(kProtectionChain);
            break;
        default:
            success.clear(); // a page without groups sends nothing
            break;
        }
        NoteChangedAdapter();
    }
    EndPageAction(steps, c, success);
}

void SendAllToBuffer1Click(const GroupSyncControls& c) {
    ActionSteps steps;
    Parameters().SendingToBuffer = 1;
    const ScopeUndo clear([] { Parameters().SendingToBuffer = 0; });
    {
        const DeviceOperation sending; // as SendToBuffer1Click
        // The fixed values have no box of their own: a failed write is logged and the send goes on.
        SendFixedValues(kAllFixedValueGroups);
        RunHook(GroupSyncHookSet().speedCurveRefresh, "speedCurveRefresh");
        RunWriteHook(GroupSyncHookSet().speedCurveWrite, "speedCurveWrite", Step::SpeedCurveWrite);
        if (SendChain(kPwmChain) && SendChain(kMotionChain))
            SendChain(kProtectionChain);
        NoteChangedAdapter();
    }
    EndPageAction(steps, c, "All Pages Sent To Buffer.");
}

void APBufferCheck1Click(const GroupSyncControls&) {
    // Without the viewer there is nothing to show, as before the viewer was created.
    if (const auto& show = GroupSyncHookSet().showApBuffer)
        show();
}

GroupSyncControls BindGroupSyncControls(QWidget* root) {
    GroupSyncControls c;
    c.SheetControl = Ctl<QTabWidget>(root, "SheetControl");
    c.sheet_popup = FindCtl<QMenu>(root, "sheet_popup");
    return c;
}

GroupSyncControls& GroupSyncPage() {
    static GroupSyncControls page;
    return page;
}

GroupSyncHooks& GroupSyncHookSet() {
    static GroupSyncHooks hooks;
    return hooks;
}

void ConnectSheetPopup(const GroupSyncControls& c) {
    QMenu* popup = c.sheet_popup;
    if (!popup)
        return;
    const std::pair<const char*, void (*)(const GroupSyncControls&)> items[] = {
        {"RefreshStatus1", RefreshStatus1Click},
        {"SendToBuffer1", SendToBuffer1Click},
        {"SendAllToBuffer1", SendAllToBuffer1Click},
        {"APBufferCheck1", APBufferCheck1Click}};
    for (const auto& [name, handler] : items) {
        if (auto* action = popup->findChild<QAction*>(name))
            QObject::connect(action, &QAction::triggered, popup, [c, handler = handler] { handler(c); });
    }
}

double ShownWaveformRatio() {
    QLineEdit* edit = WindowEdit("edit_shrink");
    return WaveformRatio(edit ? edit->text() : QString("100.0"));
}

NormalDefaultsHooks PageDefaultsHooks() {
    const std::function<NormalDefaultsHooks()>& build = GroupSyncHookSet().normalDefaults;
    if (!build) {
        ReportMissingHook("normalDefaults");
        return {};
    }
    return build();
}
