#include "parameters/setting_file_ui.h"

#include "base/action_outcome_ui.h"
#include "base/action_steps.h"
#include "base/base_state.h"
#include "base/design_table_ui.h"
#include "base/dialog_service.h"
#include "base/message_pump.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/stopwatch.h"
#include "base/text_utils.h"
#include "base/trans_form.h"
#include "chip/chip_probes.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/combo_fill.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"
#include "parameters/default_roads.h"
#include "parameters/group_sync.h"
#include "parameters/group_sync_ui.h"
#include "parameters/lcm_lines_ui.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameters_state.h"
#include "tuning/bg_thread.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>

#include <cmath>
#include <initializer_list>

namespace {
const char* const kSetFilter = "Setting File(*.Set)|*.Set";

FileDialogRequest SettingDialogStart(const SettingFileControls& c) {
    FileDialogRequest request;
    request.defaultExtension = "*.Set";
    if (c.chkbox_use_last_dir && c.chkbox_use_last_dir->isChecked()) {
        request.fileName = "*.set";
    } else {
        request.folder = Base().ExeFolder;
        request.fileName = Base().ExeFolder + "*.set";
    }
    return request;
}

// A tuning page's part of the load; one the program did not fill is reported like a missing control.
template <class Hook, class... Args>
void RunPageHook(const Hook& hook, const char* name, const Args&... args) {
    if (hook)
        hook(args...);
    else
        ReportMissingHook(name);
}

// Reads the groups back: on the Lite adapter from one fresh IC Buffer image, else field by field. A failed
// read is logged and noted; the load goes on.
void ReadGroupsBack(std::initializer_list<SyncGroup> groups) {
    const double ratio = ShownWaveformRatio();
    if (Device().AdapterKind == 1) {
        std::array<uint8_t, 256> image{};
        if (!IsGood(AccessChipBuffer(kAccessRead, 0, image.data(), 256))) {
            LogLine("Read Buffer NG!");
            NoteFailedStep(Step::ReadBuffer);
            return;
        }
        for (SyncGroup group : groups)
            LoadGroupFromImage(group, image, ratio);
        return;
    }
    for (SyncGroup group : groups)
        LogIfFailed(ReadGroupFromChip(group, ratio), Step::ReadGroupFromChip);
}

// Empty when the loaded speed curve's low-duty pair holds, else what is wrong with it.
QString LowDutyPairFault() {
    const SettingPageValues pages = CollectSettingPageValues();
    const int method = static_cast<int>(std::trunc(Element("vSpeedCurveMethod").value));
    if (LowDutyPairValid(pages.ld, pages.ldOff, method, pages.ldMod, pages.ldOffMod))
        return QString();
    return QString("its low duty LD=%1 is below LD_OFF=%2%3.")
        .arg(pages.ld.trimmed(), pages.ldOff.trimmed(), method == 0 ? QString(" + 3") : QString());
}

// What a load may change on the IC OTP page; a load that fails puts all of it back, so that the page
// never shows the name of one file over the image of another, and Burn from File still takes the file
// that loaded before.
struct FilePageBefore {
    QString name;
    QString checksum;
    QStringList column;
    uint8_t burnable = 0;

    static FilePageBefore Take(const SettingFileControls& c) {
        FilePageBefore before;
        if (c.tntedit_setting_file_name)
            before.name = c.tntedit_setting_file_name->text();
        if (c.edit_file_cs)
            before.checksum = c.edit_file_cs->text();
        const StringGridModel& grid = *Parameters().otp_grid;
        for (int row = 0; row < grid.RowCount(); ++row)
            before.column << grid.Cell(kOtpColFile, row);
        before.burnable = Parameters().SettingFileBurnable;
        return before;
    }

    void PutBack(const SettingFileControls& c) const {
        if (c.tntedit_setting_file_name)
            c.tntedit_setting_file_name->setText(name);
        if (c.edit_file_cs)
            c.edit_file_cs->setText(checksum);
        StringGridModel& grid = *Parameters().otp_grid;
        for (int row = 0; row < grid.RowCount(); ++row)
            grid.SetCell(kOtpColFile, row, row < column.size() ? column[row] : QString());
        Parameters().SettingFileBurnable = burnable;
    }
};

// The curve written and the pages read back after a good load.
void ReadAllGroupsAfterLoad() {
    const GroupSyncHooks& pages = GroupSyncHookSet();
    RunPageHook(pages.speedCurveWrite, "speedCurveWrite");
    if (!pages.speedCurveWrite)
        LogFailedStep(Step::SpeedCurveWrite);
    ReadGroupsBack({SyncGroup::Pwm, SyncGroup::Waveform});
    const NormalDefaultsHooks pwm = PageDefaultsHooks();
    RunPageHook(pwm.pwmRefresh, "pwmRefresh");
    RunPageHook(pwm.pwmWrite, "pwmWrite");
    ReadGroupsBack({SyncGroup::Pi, SyncGroup::Hall, SyncGroup::FgPwmPin, SyncGroup::SoftStart,
                    SyncGroup::LeadAngle, SyncGroup::EqSelect});
    RunPageHook(SettingFileHookSet().clearAutoLeadAngleEdits, "clearAutoLeadAngleEdits");
    RunPageHook(pages.readBackEq, "readBackEq");
    RunPageHook(pages.readBackFlag, "readBackFlag");
    ReadGroupsBack({SyncGroup::CurrentProtect, SyncGroup::TsdProtect, SyncGroup::LockControl,
                    SyncGroup::VoltageProtect, SyncGroup::OthersMode, SyncGroup::Tools, SyncGroup::Comm0Trim,
                    SyncGroup::Comm1Trim, SyncGroup::Comm2Trim, SyncGroup::Comm3Trim});
}

// Steps 4 to 8 of the button with every state it takes held by a guard, so that a value that is no
// number gives back the window, the tabs, the busy flag, the job mask and the popup as well. reason
// takes a failed load's file and what was found.
uint8_t LoadWithGuards(const SettingFileControls& c, const QString& path, QString& reason) {
    if (Tuning().JobMask != 0)
        QuietWait();
    StopwatchStart(Base().TransStopwatch);
    Base().TransPromptText = MessageText("lbl_prompt_load_set_file_msg", "Load Setting File");
    TiTrans* popup = TransPopup();
    if (popup)
        popup->lbl_PromptMsg->setText(Base().TransPromptText);
    const InProcessPopupShown<TiTrans> popupShown(popup);
    const ScopeUndo jobsStopped([] {
        Tuning().SpeedCurveUnsent = 0;
        Tuning().WaveformUnsent = 0;
        Tuning().JobMask = 0;
    });
    StartJob(JobBit::PromptBlink);
    LogLine("Start Loading Set");
    const BusyFlag loading(Parameters().LoadingSetFile);
    if (c.tntedit_setting_file_name)
        c.tntedit_setting_file_name->setText(path);
    std::optional<WindowUpdateLock<QWidget>> lock;
    lock.emplace(c.window);
    const PageControlDisabled<QTabWidget> pages(c.SheetControl);
    LogIfFailed(DisableWriteOnly(Config().BypassDisableWriteOnly == 1), Step::DisableWriteOnly);
    FillAllDefCombos();

    const SettingFileLoadState state{ChipProbeSettingsOf(Config(), Device(), Chip()), Device(),
                                     Parameters().SettingFileBurnable};
    const SettingFileLoad load = LoadSettingFile(path, *Parameters().otp_grid, *Chip().ic_info_grid,
                                                 SettingFileLoadSettingsOf(Config(), Chip()), state);
    if (!load.checksum.isEmpty() && c.edit_file_cs)
        c.edit_file_cs->setText(load.checksum);
    const SettingFileHooks& hooks = SettingFileHookSet();
    if (load.speed)
        RunPageHook(hooks.showSpeedCurve, "showSpeedCurve", *load.speed);
    if (load.pwmMotion)
        RunPageHook(hooks.showPwmMotion, "showPwmMotion", *load.pwmMotion);

    uint8_t result = load.result;
    reason = load.reason;
    if (result == kSetLoaded && Config().ProductionMode == 0) {
        lock.emplace(c.window); // the old lock lets the window repaint once before the new one holds it
        RunPageHook(GroupSyncHookSet().speedCurveRefresh, "speedCurveRefresh");
        if (const QString fault = LowDutyPairFault(); !fault.isEmpty()) {
            reason = ContentRefusal(path, fault).message;
            return kSetCurveNotCorrect;
        }
        ReadAllGroupsAfterLoad();
    }
    LogIfFailed(WriteSetFileDefaults(Device(), PageDefaultsHooks()), Step::WriteSetFileDefaults);
    return result;
}
} // namespace

SettingFileControls BindSettingFileControls(QWidget* root) {
    SettingFileControls c;
    c.window = root;
    c.SheetControl = Ctl<QTabWidget>(root, "SheetControl");
    c.gb_load_parameters = FindCtl<QWidget>(root, "gb_load_parameters");
    c.btn_from_setting_file = Ctl<QAbstractButton>(root, "btn_from_setting_file");
    c.chkbox_use_last_dir = FindCtl<QCheckBox>(root, "chkbox_use_last_dir");
    c.tntedit_setting_file_name = FindCtl<QLineEdit>(root, "tntedit_setting_file_name");
    c.edit_file_cs = FindCtl<QLineEdit>(root, "edit_file_cs");
    return c;
}

SettingFileControls& SettingFilePage() {
    static SettingFileControls page;
    return page;
}

SettingFileHooks& SettingFileHookSet() {
    static SettingFileHooks hooks;
    return hooks;
}

QString AskSettingFileToOpen(const SettingFileControls& c) {
    FileDialogRequest request = SettingDialogStart(c);
    const QString title = MessageText("load_set_file_title", QString());
    if (!title.isEmpty()) {
        request.title = title;
        request.filter = MessageText("load_set_file_pattern", kSetFilter);
    } else {
        request.title = "Load Setting File";
        request.filter = kSetFilter;
    }
    return Dialogs().OpenFile(request);
}

QString AskSettingFileToSave(const SettingFileControls& c) {
    FileDialogRequest request = SettingDialogStart(c);
    request.title = MessageText("btn_burn_save_set_title", "Save File");
    request.filter = kSetFilter;
    const QString path = Dialogs().SaveFile(request);
    // An existing file is asked about whether or not it can be read: the save replaces it either way.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return path;
    // The old file stays until the new one is written whole over it.
    const int answer =
        AskYesNo(MessageTexts().question,
                 MessageText("btn_burn_save_set_over_write", "File Exist, Overwrite It?"), DialogButton::No);
    return answer == DialogButton::Yes ? path : QString();
}

SettingPageValues CollectSettingPageValues() {
    const auto& hook = SettingFileHookSet().pageValues;
    if (hook)
        return hook();
    ReportMissingHook("pageValues");
    return SettingPageValues{};
}

SettingFileSave SaveSettingFileFromWindow(const QString& path, int sourceColumn, QLineEdit* edit_file_cs) {
    const SettingFileSave save = SaveSettingFile(
        path, *Parameters().otp_grid, sourceColumn, CollectSettingPageValues(),
        SettingFileIdentityOf(Device(), Config(), Chip(), Definitions()), Parameters().SettingFileBurnable);
    if (IsGood(save.result) && edit_file_cs)
        edit_file_cs->setText(save.checksum);
    return save;
}

void btn_from_setting_fileClick(const SettingFileControls& c) {
    ActionSteps steps;
    if (c.gb_load_parameters)
        c.gb_load_parameters->setFocus();
    // No file was chosen yet: the page keeps the file it shows.
    if (Chip().ic_info_grid->Cell(1, 2).trimmed().isEmpty() && Config().ProductionMode == 0) {
        ShowWarning(MessageTexts().warning, SettingLoadResultText(kSetIcInfoNotRead));
        return;
    }
    if (Device().ApBufferMode == 0 &&
        DetectChip(ChipProbeSettingsOf(Config(), Device(), Chip()), 0, 0) == 0) {
        ShowWarning(MessageTexts().warning, MessageText("ic_not_found", "Warning! IC Not Found!"));
        return;
    }
    const QString path = AskSettingFileToOpen(c);
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path)) {
        ShowWarning(MessageTexts().warning,
                    MessageText("file_not_exist", "Warning! Selected File Is Not Exist!"));
        return;
    }
    // What is there but cannot be read (no permission), is no regular file, or is larger than a setting
    // file can be, is refused by its name and reason before anything changes.
    if (const OutsideFileRead check = CheckOutsideFile(path, kMaxSettingFileBytes); !check.ok()) {
        LogLine(check.message);
        ShowWarning(MessageTexts().warning, check.message);
        return;
    }
    const FilePageBefore before = FilePageBefore::Take(c);
    uint8_t result = kSetIcInfoNotRead;
    QString reason;
    const bool completed = RunAtEdge([&] { result = LoadWithGuards(c, path, reason); });
    PumpMessages();
    if (!completed) {
        // A load cut short (its box names the fault) leaves the page with the file it showed before.
        before.PutBack(c);
    } else if (result == kSetLoaded) {
        // The display lines of the file just loaded: the Quadrel's set table takes them from here.
        PreviewLcmText(path, 1);
        SnapshotGroupValues();
        RunPageHook(SettingFileHookSet().updateSpeedPointButtons, "updateSpeedPointButtons");
        // A good load has no box; its sign names the file now in the File column.
        EndAction(steps, ActionEnd{ActionTold::Sign,
                                   QString("Setting File Loaded: %1").arg(QFileInfo(path).fileName()),
                                   c.btn_from_setting_file});
    } else {
        before.PutBack(c);
        const QString text = SettingLoadFailureText(result, reason);
        LogLine(text);
        ShowWarning(MessageTexts().warning, text);
    }
    LogLine("End Loading Set");
}

void ConnectSettingFile(const SettingFileControls& c) {
    QObject::connect(c.btn_from_setting_file, &QAbstractButton::clicked, c.btn_from_setting_file,
                     [c] { btn_from_setting_fileClick(c); });
}
