#include "parameters/group_sync_ui.h"

#include "base/action_sign_ui.h"
#include "base/base_state.h"
#include "base/design_table_ui.h"
#include "base/dialog_service.h"
#include "base/main_frame_ui.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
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
#include <optional>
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

// Writes the chain; the first failing group's text in a warning box, and nothing after it. whole is set
// false when the lead angle, which stops no chain and has no box, had a write fail (logged).
bool SendChain(const std::vector<SyncGroup>& chain, bool& whole) {
    const int failed = WriteGroupChain(chain, &whole);
    if (failed < 0)
        return true;
    for (const SendFailureText& text : kSendFailureTexts) {
        if (text.group == chain[static_cast<size_t>(failed)])
            ShowWarning(MessageTexts().warning, MessageText(text.key, text.text));
    }
    return false;
}

bool SendFixedValues(int group) {
    const auto status = SendHiddenVisibleDefaults(group);
    LogIfFailed(status, QString::asprintf("SendHiddenVisibleDefaults(%d)", group));
    return IsGood(status);
}

bool ReadGroups(std::initializer_list<SyncGroup> groups) {
    const double ratio = ShownWaveformRatio();
    bool good = true;
    for (SyncGroup group : groups) {
        const auto status = ReadGroupFromChip(group, ratio);
        LogIfFailed(status, QString("Read group %1").arg(static_cast<int>(group)));
        good = good && IsGood(status);
    }
    return good;
}

// A page's write run through its hook: false when it ran and a step of it failed. An empty hook is
// reported and wrote nothing.
bool RunWriteHook(const std::function<bool()>& hook, const char* name) {
    if (hook)
        return hook();
    ReportMissingHook(name);
    return false;
}

// The page menu ends without a box when it succeeds: its sign stands below the page tabs.
void ShowPageSign(const GroupSyncControls& c, const QString& text) {
    ShowActionSign(c.SheetControl ? c.SheetControl->tabBar() : nullptr, text);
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

void RefreshStatus1Click(const GroupSyncControls& c) {
    // The page's groups read from one chip: an adapter removed or arriving meanwhile fails the rest.
    std::optional<DeviceOperation> reading;
    reading.emplace();
    bool good = true;
    // The Motion Control page's read-backs report their failures in boxes of their own.
    const uint64_t boxesBefore = Base().MessagesShown;
    const auto fixed = [&good](std::initializer_list<int> groups) {
        for (int group : groups)
            good = SendFixedValues(group) && good;
    };
    switch (c.SheetControl->currentIndex()) {
    case kSheetPwm:
        fixed({2});
        good = ReadGroups({SyncGroup::Pwm, SyncGroup::Waveform}) && good;
        break;
    case kSheetMotion:
        fixed({3, 4, 5, 6, 7});
        good = ReadGroups({SyncGroup::Pi, SyncGroup::Hall, SyncGroup::FgPwmPin, SyncGroup::SoftStart,
                           SyncGroup::LeadAngle, SyncGroup::EqSelect}) &&
               good;
        RunHook(GroupSyncHookSet().readBackEq, "readBackEq");
        RunHook(GroupSyncHookSet().readBackFlag, "readBackFlag");
        break;
    case kSheetProtection:
        fixed({8, 9, 10, 11, 12});
        good = ReadGroups({SyncGroup::CurrentProtect, SyncGroup::TsdProtect, SyncGroup::LockControl,
                           SyncGroup::VoltageProtect, SyncGroup::OthersMode}) &&
               good;
        break;
    case kSheetInitParam:
        fixed({0, 13, 14, 15, 16, 17, 18});
        good = ReadGroups({SyncGroup::Tools, SyncGroup::Comm0Trim, SyncGroup::Comm1Trim, SyncGroup::Comm2Trim,
                           SyncGroup::Comm3Trim}) &&
               good;
        break;
    default:
        return;
    }
    reading.reset();
    good = good && Base().MessagesShown == boxesBefore;
    // No box either way, as before; the sign says whether the page now shows the chip.
    ShowPageSign(c, good ? QString("Status Refreshed From The Chip.")
                         : QString("Refresh Status Fail: The Page Shows What Could Be Read."));
}

void SendToBuffer1Click(const GroupSyncControls& c) {
    Parameters().SendingToBuffer = 1;
    const ScopeUndo clear([] { Parameters().SendingToBuffer = 0; });
    // The page's groups written to one chip: an adapter removed or arriving meanwhile fails the rest.
    std::optional<DeviceOperation> sending;
    sending.emplace();
    bool sent = false;
    bool whole = true;
    switch (c.SheetControl->currentIndex()) {
    case kSheetSpeed:
        RunHook(GroupSyncHookSet().speedCurveRefresh, "speedCurveRefresh");
        // The Speed Curve page's handlers report on their own; the menu shows no sign for them.
        RunWriteHook(GroupSyncHookSet().speedCurveWrite, "speedCurveWrite");
        break;
    case kSheetPwm:
        sent = SendChain(kPwmChain, whole);
        break;
    case kSheetMotion:
        sent = SendChain(kMotionChain, whole);
        break;
    case kSheetProtection:
        sent = SendChain(kProtectionChain, whole);
        break;
    default:
        break;
    }
    // The lead-angle group stops no chain: an adapter that went away or came anew in its writes left the
    // page unsent, though the chain ran to its end.
    const bool oneAdapter = !AdapterChangedInOperation();
    sending.reset();
    // A failed group has its warning box; a page sent whole to one adapter gets its sign.
    if (sent && whole && oneAdapter)
        ShowPageSign(c, "Page Sent To Buffer.");
}

void SendAllToBuffer1Click(const GroupSyncControls& c) {
    Parameters().SendingToBuffer = 1;
    const ScopeUndo clear([] { Parameters().SendingToBuffer = 0; });
    std::optional<DeviceOperation> sending; // as SendToBuffer1Click
    sending.emplace();

    const uint64_t boxesBefore = Base().MessagesShown;
    // The fixed values have no box of their own: a failed write is logged and the send goes on, but it
    // leaves the pages unsent, so it takes the sign away.
    const bool fixedSent = SendFixedValues(kAllFixedValueGroups);
    RunHook(GroupSyncHookSet().speedCurveRefresh, "speedCurveRefresh");
    const bool curveSent = RunWriteHook(GroupSyncHookSet().speedCurveWrite, "speedCurveWrite");
    bool whole = true;
    const bool sent =
        SendChain(kPwmChain, whole) && SendChain(kMotionChain, whole) && SendChain(kProtectionChain, whole);
    const bool oneAdapter = !AdapterChangedInOperation();
    sending.reset();
    // The speed curve's refresh and write report their failures in boxes of their own: the sign stands
    // only for a send that showed none, and whose every write went through.
    if (fixedSent && curveSent && sent && whole && oneAdapter && Base().MessagesShown == boxesBefore)
        ShowPageSign(c, "All Pages Sent To Buffer.");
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
