#include "tools/firmware_update_ui.h"

#include "base/action_outcome_ui.h"
#include "base/action_steps.h"
#include "base/base_state.h"
#include "base/design_table_ui.h"
#include "base/dialog_service.h"
#include "base/main_frame_ui.h"
#include "base/message_pump.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/step_words.h"
#include "base/stopwatch.h"
#include "base/uninterruptible_operation.h"
#include "definitions/tab_sets_ui.h"
#include "device/adapter_controls_form.h"
#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "device/quadrel_transport.h"
#include "parameters/parameters_state.h"
#include "tools/firmware_image.h"
#include "tools/firmware_update.h"
#include "tools/tools_state.h"
#include "tuning/bg_thread.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStringList>

#include <array>

namespace {

constexpr std::array<DesignRow, 13> kFlashRows{{
    {DesignKind::Group, "gb_flash", "sheet_flash", 8, 8, 700, 300, "Flash Quadrel"},
    {DesignKind::Edit, "tntedit_bin_file_name", "gb_flash", 10, 25, 600, 25, "", false, true, true},
    {DesignKind::Button, "btn_get_bin_file_name", "gb_flash", 615, 25, 35, 25, "..."},
    {DesignKind::Group, "gb_file_info", "gb_flash", 10, 60, 640, 140, "File Info"},
    {DesignKind::Label, "lbl_fw_info", "gb_file_info", 10, 25, 80, 20, "FW Info:"},
    {DesignKind::Label, "lbl_fw_size", "gb_file_info", 10, 50, 80, 20, "Size:"},
    {DesignKind::Label, "lbl_fw_date", "gb_file_info", 10, 75, 80, 20, "Date:"},
    {DesignKind::Label, "lbl_fw_checksum", "gb_file_info", 10, 100, 80, 20, "CheckSum:"},
    {DesignKind::Label, "lbl_fw_info_data", "gb_file_info", 95, 25, 530, 20, "", false, true},
    {DesignKind::Label, "lbl_fw_size_data", "gb_file_info", 95, 50, 530, 20, "", false, true},
    {DesignKind::Label, "lbl_fw_date_data", "gb_file_info", 95, 75, 530, 20, "", false, true},
    {DesignKind::Label, "lbl_fw_checksum_data", "gb_file_info", 95, 100, 530, 20, "", false, true},
    {DesignKind::Button, "btn_update_fw", "gb_flash", 10, 210, 120, 30, "Update"},
}};

QProgressBar* Gauge(const FlashToolControls& w) {
    return w.gauge_fw;
}

void SetGaugeColour(const FlashToolControls& w, Qt::GlobalColor colour) {
    if (QProgressBar* gauge = Gauge(w)) {
        QPalette palette = gauge->palette();
        palette.setColor(QPalette::Highlight, colour);
        gauge->setPalette(palette);
    }
}

void SetGauge(const FlashToolControls& w, int percent) {
    if (QProgressBar* gauge = Gauge(w))
        gauge->setValue(percent);
}

void EnableUpdate(const FlashToolControls& w, bool on) {
    if (QAbstractButton* button = w.btn_update_fw)
        button->setEnabled(on);
}

void SetLabel(QLabel* label, const QString& text) {
    if (label)
        label->setText(text);
}

QString FlashFailText() {
    return MessageText("btn_update_msg_02", "Flash Fail!");
}

QString FlashOkText() {
    return MessageText("btn_update_msg_01",
                       "<<<<<<<<<<<Flash OK>>>>>>>>>>>\nPlease Re-Start AP To Get The Latest Status.");
}

void FlashFailed(const FlashToolControls& w) {
    ShowFlashTabOnly();
    SetGaugeColour(w, Qt::red);
    ShowMessageBox(MessageTexts().warning, FlashFailText(), DialogIcon::Warning);
}

// The image went in, but the adapter was not found again after it or its setting table was not cleared
// before it. The fixed text stays as it is: "Flash Fail!" while the adapter is not found again, on either
// adapter, since the update is not done until it answers; the Flash OK text when only the table failed.
// One sentence after it says that the firmware is in and what is left to do, each thing once. An adapter
// not found again ends as every "Flash Fail!" does: the gauge red, only the Flash Tool page shown.
void FlashedWithFailedStep(const FlashToolControls& w, bool found, const SetTableClear& table) {
    if (!found) {
        ShowFlashTabOnly();
        SetGaugeColour(w, Qt::red);
    }
    QString sentence;
    if (found) {
        Parameters().otp_grid->SetCell(4, 0, "Quadrel " + Device().AdapterVersionText);
        sentence = FailedStepWords(*table.failedStep);
    } else if (table.Cleared()) {
        sentence = MessageText("btn_update_went_in_not_found",
                               "The Quadrel took the new firmware but was not found again after the update. "
                               "Unplug it, plug it in again and restart the program to see its latest "
                               "status.");
    } else if (table.failedStep->step == ::Step::ReadSetTable) {
        sentence = MessageText("btn_update_went_in_not_found_table_not_read",
                               "The Quadrel took the new firmware but was not found again after the update, "
                               "and its setting table could not be read to clear it, so the old table stays. "
                               "Unplug it, plug it in again and restart the program to see its latest "
                               "status.");
    } else {
        sentence = MessageText("btn_update_went_in_not_found_table_not_cleared",
                               "The Quadrel took the new firmware but was not found again after the update, "
                               "and clearing its setting table failed. Unplug it, plug it in again and "
                               "restart the program, then burn its setting table anew.");
    }
    const QString fixed = found ? FlashOkText() : FlashFailText();
    ShowMessageBox(MessageTexts().warning, fixed + "\n" + sentence, DialogIcon::Warning);
}

} // namespace

void btn_get_bin_file_nameClick(const FlashToolControls& w) {
    FileDialogRequest request;
    request.title = "Load Bin File";
    request.filter = "Setting File(*.Bin)|*.Bin";
    request.defaultExtension = "*.Bin";
    request.folder = Base().ExeFolder;
    request.fileName = "";
    SetGauge(w, 0);
    SetGaugeColour(w, Qt::blue);
    const QString path = Dialogs().OpenFile(request);
    if (path.isEmpty())
        return;
    if (QLineEdit* edit = w.tntedit_bin_file_name)
        edit->setText(path);
    // Update flashes only the image shown here, and only once its items were all found.
    Tools().FirmwareImagePath.clear();
    Tools().FirmwareImage.clear();
    EnableUpdate(w, false);
    // The file is read once: every item shown, the check and the transfer work on these bytes.
    const FirmwareImageFile file = ReadFirmwareImageFile(path);
    if (!file.read) {
        ShowWarning(MessageTexts().warning, CheckOutsideFile(path, kMaxFirmwareImageSize).message);
        return;
    }
    const QString info = ImageInfoText(file.bytes, Device().AdapterKind);
    if (info.isEmpty()) {
        // Say why Update stays off: no image this adapter takes, or none with an identification text.
        const ImageCheck check = CheckFirmwareImage(file.bytes, Device().AdapterKind);
        const QString why =
            check.accepted ? QString("no identification text behind the image tag") : check.refusal;
        LogLine(why);
        ShowWarning(MessageTexts().warning, ContentRefusal(path, why + ".").message);
        return;
    }
    SetLabel(w.lbl_fw_info_data, info);
    const uint32_t size = static_cast<uint32_t>(file.bytes.size());
    if (size == 0)
        return;
    SetLabel(w.lbl_fw_size_data, QString("%1(Bytes)").arg(size));
    if (file.date.isEmpty())
        return;
    SetLabel(w.lbl_fw_date_data, file.date);
    // A sum of 0 is a sum like any other: the file was read, so the image can be flashed.
    const uint16_t sum = SumImageBytes(file.bytes);
    SetLabel(w.lbl_fw_checksum_data, QString::asprintf("0x%X", sum));
    Tools().FirmwareImagePath = path;
    Tools().FirmwareImage = file.bytes;
    EnableUpdate(w, true);
}

void btn_update_fwClick(const FlashToolControls& w) {
    ActionSteps steps;
    EnableUpdate(w, false);
    SetGauge(w, 0);
    SetGaugeColour(w, Qt::blue);
    const QString path = Tools().FirmwareImagePath;
    // The bytes the page showed, not the file again: what is on disk now may differ.
    const QByteArray image = Tools().FirmwareImage;
    const ImageCheck check = CheckFirmwareImage(image, Device().AdapterKind);
    // Nothing is sent, and the adapter's setting table stays, until the image passed and the user agreed.
    if (!check.accepted) {
        LogLine(check.refusal);
        FlashFailed(w);
        EnableUpdate(w, !path.isEmpty());
        return;
    }
    if (AskYesNo(MessageTexts().question, QString("Update The Quadrel Firmware With\n%1 ?").arg(path),
                 DialogButton::No) != DialogButton::Yes) {
        EnableUpdate(w, true);
        return;
    }
    FirmwareOutcome outcome = FirmwareOutcome::NotFlashed;
    SetTableClear tableCleared;
    {
        // No job may talk to the adapter and no click may start anything while it is being flashed.
        // The adapter re-enumerates into and out of its boot code under the update: that is no loss.
        const UninterruptibleOperation updating(LinkChange::Expected);
        QuietWait();
        PageControlDisabled<QWidget> inputOff(Frame().window);
        const FirmwareTarget target{Device().AdapterKind, Device().AdapterBootCode == 1};
        tableCleared = ClearAdapterSetTable(target.adapterKind);
        outcome = UpdateAdapterFirmware(image, target, [&w](int percent) {
            SetGauge(w, percent);
            ProcessMessages();
        });
        if (check.protocol == FirmwareProtocol::Full)
            ShowAdapterConnection(Device().AdapterHandle ? 1 : 0);
        uint32_t stopwatch = 0;
        StopwatchStart(stopwatch);
        if (outcome != FirmwareOutcome::NotFlashed && check.protocol == FirmwareProtocol::Lite) {
            ProcessMessages();
            DeviceDelay(2000);
            ProcessMessages();
            // The Lite adapter came back from its reboot meanwhile, and the plug handlers looked for it
            // once, as the full adapter's rescan does: one that did not answer then is told so.
            if (!AdapterOpen())
                outcome = FirmwareOutcome::FlashedNotFound;
        }
    }
    if (outcome == FirmwareOutcome::NotFlashed) {
        FlashFailed(w);
        EnableUpdate(w, true);
        return;
    }
    SetGauge(w, 100);
    QLineEdit* info = w.edit_quadrel_info;
    if (outcome == FirmwareOutcome::Flashed && info && info->text().contains("ChipBoot")) {
        ShowFlashTabOnly();
        ShowMessageBox(MessageTexts().information,
                       MessageText("btn_update_msg_00",
                                   "Please Flash the Latest FW of Quadrel.\nIf You Still Read This Message "
                                   "After Flash\nPlease Contact With Zorvex!"),
                       DialogIcon::Information);
    } else if (outcome == FirmwareOutcome::FlashedNotFound || !tableCleared.Cleared()) {
        // The image is in the adapter whatever failed around it: the fixed text, then what went in and
        // what is left to do.
        FlashedWithFailedStep(w, outcome == FirmwareOutcome::Flashed, tableCleared);
    } else {
        Parameters().otp_grid->SetCell(4, 0, "Quadrel " + Device().AdapterVersionText);
        if (EndAction(steps, {ActionTold::Box, QString()}))
            ShowMessageBox(MessageTexts().information, FlashOkText(), DialogIcon::None);
    }
    EnableUpdate(w, true);
}

void BuildFlashToolPage(QWidget* root) {
    BuildDesign(root, kFlashRows);
    if (!FindCtl<QProgressBar>(root, "gauge_fw")) {
        auto* group = Ctl<QWidget>(root, "gb_flash");
        auto* gauge = new QProgressBar(group);
        gauge->setObjectName("gauge_fw");
        gauge->setRange(0, 100);
        gauge->setValue(0);
        gauge->setTextVisible(false);
        gauge->setGeometry(10, 250, 640, 25);
    }
}

FlashToolControls BindFlashToolControls(QWidget* root) {
    FlashToolControls c;
    c.tntedit_bin_file_name = Ctl<QLineEdit>(root, "tntedit_bin_file_name");
    c.btn_get_bin_file_name = Ctl<QAbstractButton>(root, "btn_get_bin_file_name");
    c.btn_update_fw = Ctl<QAbstractButton>(root, "btn_update_fw");
    c.lbl_fw_info_data = Ctl<QLabel>(root, "lbl_fw_info_data");
    c.lbl_fw_size_data = Ctl<QLabel>(root, "lbl_fw_size_data");
    c.lbl_fw_date_data = Ctl<QLabel>(root, "lbl_fw_date_data");
    c.lbl_fw_checksum_data = Ctl<QLabel>(root, "lbl_fw_checksum_data");
    c.gauge_fw = Ctl<QProgressBar>(root, "gauge_fw");
    c.edit_quadrel_info = Ctl<QLineEdit>(root, "edit_quadrel_info");
    return c;
}

void ConnectFlashToolPage(const FlashToolControls& c) {
    SetGaugeColour(c, Qt::blue);
    EnableUpdate(c, false);
    // The two edits only show; a click moves the focus to the group instead of placing a caret.
    if (QLineEdit* edit = c.tntedit_bin_file_name)
        edit->setFocusPolicy(Qt::NoFocus);
    if (QAbstractButton* button = c.btn_get_bin_file_name)
        QObject::connect(button, &QAbstractButton::clicked, button, [c] { btn_get_bin_file_nameClick(c); });
    if (QAbstractButton* button = c.btn_update_fw)
        QObject::connect(button, &QAbstractButton::clicked, button, [c] { btn_update_fwClick(c); });
}
