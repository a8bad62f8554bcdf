#include "parameters/setting_file_ui.h"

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
#include "base/text_utils.h"
#include "base/trans_form.h"
#include "chip/chip_probes.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/combo_fill.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/page_layout_ui.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"
#include "parameters/default_roads.h"
#include "parameters/group_sync.h"
#include "parameters/group_sync_ui.h"
#include "parameters/lcm_lines_ui.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameters_state.h"
#include "tuning/bg_thread.h"
#include "tuning/motion_ui.h"
#include "tuning/pwm_page_ui.h"
#include "tuning/real_monitor_form.h"
#include "tuning/speed_curve_controls_ui.h"
#include "tuning/speed_curve_ui.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTabWidget>

#include <cmath>
#include <initializer_list>

namespace {
const char* const kSetFilter = "Setting File(*.Set)|*.Set";

FileDialogRequest SettingDialogStart(TiStart* window) {
    FileDialogRequest request;
    request.defaultExtension = "*.Set";
    auto* lastDir = window ? window->FindCtl<QCheckBox>("chkbox_use_last_dir") : nullptr;
    if (lastDir && lastDir->isChecked()) {
        request.fileName = "*.set";
    } else {
        request.folder = Base().ExeFolder;
        request.fileName = Base().ExeFolder + "*.set";
    }
    return request;
}

QString EditText(TiStart* window, const QString& name) {
    auto* edit = window->FindCtl<QLineEdit>(name);
    return edit ? edit->text() : QString();
}

bool Shown(TiStart* window, const QString& name) {
    auto* widget = window->FindCtl<QWidget>(name);
    return widget && !widget->isHidden();
}

// An edit of the Speed Curve or Motion Control page: the widget and its model take the text.
void SetEdit(TiStart* window, const QString& name, const QString& text) {
    if (auto* edit = window->FindCtl<QLineEdit>(name))
        edit->setText(text);
    if (Definitions().FixedControls.contains(name)) {
        FixedControl(name).Caption = text;
        TouchFixedControl(name);
    }
}

// A combo box's item set from code: its model selects it, the widget follows, no handler runs.
void SelectFixed(const QString& name, int index) {
    FixedControl(name).Select(index);
    TouchFixedControl(name);
}

void ShowPointRow(TiStart* window, int point) {
    for (const char* part : {"lbl_point%1_name", "edit_point%1_val0", "lbl_point%1_unit0",
                             "edit_point%1_val1", "lbl_point%1_unit1"}) {
        const QString name = QString(part).arg(point);
        if (auto* widget = window->FindCtl<QWidget>(name))
            widget->show();
        if (Definitions().FixedControls.contains(name)) {
            FixedControl(name).Visible = true;
            TouchFixedControl(name);
        }
    }
}

void ApplySpeedCurve(TiStart* window, const LoadedSpeedCurve& speed) {
    SelectFixed("cb_cOpenLoopSpeedControl", speed.motorSpeedMode);
    SelectFixed("cb_vDefaultMotorPoleNum", speed.motorPoleNumber);
    for (int p = 0; p < 2; ++p) {
        SetEdit(window, QString("edit_point%1_val0").arg(p + 1), speed.firstPoints[size_t(p)].rpm);
        SetEdit(window, QString("edit_point%1_val1").arg(p + 1), speed.firstPoints[size_t(p)].duty);
    }
    for (int p = 0; p < 3; ++p) {
        const auto& point = speed.morePoints[size_t(p)];
        if (!point)
            continue;
        ShowPointRow(window, p + 3);
        SetEdit(window, QString("edit_point%1_val0").arg(p + 3), point->rpm);
        SetEdit(window, QString("edit_point%1_val1").arg(p + 3), point->duty);
    }
    const std::array<std::pair<const char*, const std::optional<QString>*>, 4> edits{
        {{"edit_aLowSpeedDutyIndex", &speed.ld},
         {"edit_aLowSpeedOffDutyIndex", &speed.ldOff},
         {"edit_aHighSpeedDutyIndex", &speed.hd},
         {"edit_aZeroDutyOutputValue", &speed.zeroDutyOutputValue}}};
    for (const auto& [name, value] : edits) {
        if (*value)
            SetEdit(window, name, **value);
    }
    const std::array<const char*, 5> combos{"cb_aLowDutyMode", "cb_aHighDutyMode", "cb_aLowDutyOffMode1",
                                            "cb_aZeroDutyMode", "cb_aFullDutyMode"};
    for (size_t i = 0; i < combos.size(); ++i) {
        if (speed.mods[i])
            SelectFixed(combos[i], *speed.mods[i]);
    }
}

void ApplyPwmMotion(TiStart* window, const LoadedMotion& motion) {
    LayoutPage(3);
    SetEdit(window, "edit_shrink", motion.waveformRatio);
    const std::array<const char*, 4> names{"edit_lead_angle_max_speed", "edit_lead_angle_max_angle",
                                           "edit_lead_angle_min_speed", "edit_lead_angle_min_angle"};
    for (size_t i = 0; i < names.size(); ++i)
        SetEdit(window, names[i], motion.motion[i]);
    if (motion.eqSigned) {
        if (auto* sign = window->FindCtl<QCheckBox>("chkbox_eq_sign")) {
            const QSignalBlocker quiet(sign);
            sign->setChecked(true);
        }
    }
}

// Reads the groups back: on the Lite adapter from one fresh IC Buffer image, else field by field.
void ReadGroupsBack(TiStart* window, std::initializer_list<SyncGroup> groups) {
    const double ratio = ShownWaveformRatio(window);
    if (Device().AdapterKind == 1) {
        std::array<uint8_t, 256> image{};
        if (!IsGood(AccessChipBuffer(kAccessRead, 0, image.data(), 256))) {
            LogLine("Read Buffer NG!");
            return;
        }
        for (SyncGroup group : groups)
            LoadGroupFromImage(group, image, ratio);
        return;
    }
    for (SyncGroup group : groups)
        LogIfFailed(ReadGroupFromChip(group, ratio), "ReadGroupFromChip");
}

bool LowDutyPairOk(TiStart* window) {
    const auto& controls = Definitions().FixedControls;
    const int method = static_cast<int>(std::trunc(Element("vSpeedCurveMethod").value));
    return LowDutyPairValid(
        EditText(window, "edit_aLowSpeedDutyIndex"), EditText(window, "edit_aLowSpeedOffDutyIndex"), method,
        controls.value("cb_aLowDutyMode").ItemIndex, controls.value("cb_aLowDutyOffMode1").ItemIndex);
}

void ReadAllGroupsAfterLoad(TiStart* window) {
    btn_spd_curve_wr2bufClick();
    ReadGroupsBack(window, {SyncGroup::Pwm, SyncGroup::Waveform});
    btn_pwm_refreshClick();
    btn_pwm_write_2_bufferClick();
    ReadGroupsBack(window, {SyncGroup::Pi, SyncGroup::Hall, SyncGroup::FgPwmPin, SyncGroup::SoftStart,
                            SyncGroup::LeadAngle, SyncGroup::EqSelect});
    for (const char* name :
         {"edit_aLeadAnglePolarity", "edit_aAutoLeadAngleChangeMode", "edit_aAutoLeadAngleStartSpeed",
          "edit_aAutoLeadAngleStartAngle", "edit_aAutoLeadAngleSpeedInterval"}) {
        if (auto* edit = window->FindCtl<QLineEdit>(name))
            edit->clear();
    }
    btn_read_back_eqClick();
    btn_read_back_flagClick();
    ReadGroupsBack(window,
                   {SyncGroup::CurrentProtect, SyncGroup::TsdProtect, SyncGroup::LockControl,
                    SyncGroup::VoltageProtect, SyncGroup::OthersMode, SyncGroup::Tools, SyncGroup::Comm0Trim,
                    SyncGroup::Comm1Trim, SyncGroup::Comm2Trim, SyncGroup::Comm3Trim});
}

// Steps 4 to 8 of the button with every state it takes held by a guard, so that a value that is no
// number gives back the window, the tabs, the busy flag, the job mask and the popup as well.
uint8_t LoadWithGuards(TiStart* window, const QString& path) {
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
    if (auto* name = window->FindCtl<QLineEdit>("tntedit_setting_file_name"))
        name->setText(path);
    std::optional<WindowUpdateLock<TiStart>> lock;
    lock.emplace(window);
    const PageControlDisabled<QTabWidget> pages(window->SheetControl);
    LogIfFailed(DisableWriteOnly(), "DisableWriteOnly");
    FillAllDefCombos();

    const SettingFileLoad load = LoadSettingFile(path, *Definitions().otp_grid, *Chip().ic_info_grid);
    if (!load.checksum.isEmpty()) {
        if (auto* cs = window->FindCtl<QLineEdit>("edit_file_cs"))
            cs->setText(load.checksum);
    }
    if (load.speed)
        ApplySpeedCurve(window, *load.speed);
    if (load.pwmMotion)
        ApplyPwmMotion(window, *load.pwmMotion);

    uint8_t result = load.result;
    if (result == kSetLoaded && Config().ProductionMode == 0) {
        lock.emplace(window); // the old lock lets the window repaint once before the new one holds it
        btn_spd_curve_refreshClick();
        if (!LowDutyPairOk(window))
            return kSetCurveNotCorrect;
        ReadAllGroupsAfterLoad(window);
    }
    LogIfFailed(WriteSetFileDefaults(PageDefaultsHooks(window)), "WriteSetFileDefaults");
    return result;
}
} // namespace

QString AskSettingFileToOpen() {
    TiStart* window = Forms().iStart;
    FileDialogRequest request = SettingDialogStart(window);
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

QString AskSettingFileToSave() {
    FileDialogRequest request = SettingDialogStart(Forms().iStart);
    request.title = MessageText("btn_burn_save_set_title", "Save File");
    request.filter = kSetFilter;
    const QString path = Dialogs().SaveFile(request);
    if (path.isEmpty() || !FileIsReadable(path))
        return path;
    // The old file stays until the new one is written whole over it.
    const int answer =
        AskYesNo(MessageTexts().question,
                 MessageText("btn_burn_save_set_over_write", "File Exist, Overwrite It?"), DialogButton::No);
    return answer == DialogButton::Yes ? path : QString();
}

SettingPageValues CollectSettingPageValues(TiStart* window) {
    SettingPageValues pages;
    const auto& controls = Definitions().FixedControls;
    pages.motorSpeedMode = controls.value("cb_cOpenLoopSpeedControl").ItemIndex;
    pages.motorPoleNumber = controls.value("cb_vDefaultMotorPoleNum").ItemIndex;
    for (int p = 0; p < 5; ++p) {
        pages.points[size_t(p)] = {EditText(window, QString("edit_point%1_val0").arg(p + 1)),
                                   EditText(window, QString("edit_point%1_val1").arg(p + 1))};
        pages.pointShown[size_t(p)] = p < 2 || Shown(window, QString("lbl_point%1_name").arg(p + 1));
    }
    pages.ld = EditText(window, "edit_aLowSpeedDutyIndex");
    pages.ldOff = EditText(window, "edit_aLowSpeedOffDutyIndex");
    pages.hd = EditText(window, "edit_aHighSpeedDutyIndex");
    pages.ldMod = controls.value("cb_aLowDutyMode").ItemIndex;
    pages.hdMod = controls.value("cb_aHighDutyMode").ItemIndex;
    pages.ldOffMod = controls.value("cb_aLowDutyOffMode1").ItemIndex;
    if (Shown(window, "cb_aZeroDutyMode"))
        pages.zeroDutyMod = controls.value("cb_aZeroDutyMode").ItemIndex;
    if (Shown(window, "cb_aFullDutyMode"))
        pages.fullDutyMod = controls.value("cb_aFullDutyMode").ItemIndex;
    if (Shown(window, "edit_aZeroDutyOutputValue"))
        pages.zeroDutyOutputValue = EditText(window, "edit_aZeroDutyOutputValue");
    pages.waveformRatio = EditText(window, "edit_shrink");
    pages.motion = {
        EditText(window, "edit_lead_angle_max_speed"), EditText(window, "edit_lead_angle_max_angle"),
        EditText(window, "edit_lead_angle_min_speed"), EditText(window, "edit_lead_angle_min_angle")};
    auto* sign = window->FindCtl<QCheckBox>("chkbox_eq_sign");
    pages.eqSigned = sign && sign->isChecked();
    return pages;
}

SettingFileSave SaveSettingFileFromWindow(TiStart* window, const QString& path, int sourceColumn) {
    const SettingFileSave save =
        SaveSettingFile(path, *Definitions().otp_grid, sourceColumn, CollectSettingPageValues(window));
    if (IsGood(save.result)) {
        if (auto* cs = window->FindCtl<QLineEdit>("edit_file_cs"))
            cs->setText(save.checksum);
    }
    return save;
}

void btn_from_setting_fileClick(TiStart* window) {
    if (auto* box = window->FindCtl<QWidget>("gb_load_parameters"))
        box->setFocus();
    auto* fileName = window->FindCtl<QLineEdit>("tntedit_setting_file_name");
    const auto fail = [fileName](uint8_t result) {
        if (fileName)
            fileName->clear();
        ShowWarning(MessageTexts().warning, SettingLoadResultText(result));
    };
    if (Chip().ic_info_grid->Cell(1, 2).trimmed().isEmpty() && Config().ProductionMode == 0) {
        fail(kSetIcInfoNotRead);
        return;
    }
    if (Device().ApBufferMode == 0 && DetectChip(0, 0) == 0) {
        ShowWarning(MessageTexts().warning, MessageText("ic_not_found", "Warning! IC Not Found!"));
        return;
    }
    const QString path = AskSettingFileToOpen();
    if (!FileIsReadable(path)) {
        if (!path.isEmpty())
            ShowWarning(MessageTexts().warning,
                        MessageText("file_not_exist", "Warning! Selected File Is Not Exist!"));
        return;
    }
    // What is no regular file, or larger than a setting file can be, is refused before anything changes.
    if (const OutsideFileRead check = CheckOutsideFile(path, kMaxSettingFileBytes); !check.ok()) {
        LogLine(check.message);
        ShowWarning(MessageTexts().warning, check.message);
        return;
    }
    uint8_t result = kSetIcInfoNotRead;
    const bool completed = RunAtEdge([&] { result = LoadWithGuards(window, path); });
    PumpMessages();
    if (!completed) {
        // A load cut short leaves column 1 unburnable and names no file.
        if (fileName)
            fileName->clear();
    } else if (result == kSetLoaded) {
        // The display lines of the file just loaded: the Quadrel's set table takes them from here.
        PreviewLcmText(path, 1);
        SnapshotGroupValues();
        UpdateSpeedPointButtons();
    } else {
        fail(result);
    }
    LogLine("End Loading Set");
}

void ConnectSettingFile(TiStart* window) {
    QObject::connect(window->Ctl<QAbstractButton>("btn_from_setting_file"), &QAbstractButton::clicked, window,
                     [window] { btn_from_setting_fileClick(window); });
}
