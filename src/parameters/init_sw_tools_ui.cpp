#include "parameters/init_sw_tools_ui.h"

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
#include "base/text_utils.h"
#include "base/trans_form.h"
#include "base/whole_file_write.h"
#include "chip/chip_probes.h"
#include "config/config_state.h"
#include "definitions/element_records.h"
#include "device/ap_buffer.h"
#include "device/device_state.h"
#include "device/tester_board.h"
#include "parameters/comm_trim.h"
#include "parameters/init_sw_tools.h"
#include "parameters/parameters_state.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <array>
#include <cmath>

namespace {
bool InApBufferMode() {
    if (Device().ApBufferMode != 1)
        return false;
    ShowApBufferModeUnsupported();
    return true;
}

QString AddressMismatchText(int area) {
    const QString builtIn = QString::asprintf("Common_%d Address Inconsistent!", area);
    return area == 0 ? MessageText("btn_common0_addr_ng", builtIn) : builtIn;
}

QString CommTrimWriteFailure(CommTrimWrite result) {
    switch (result) {
    case CommTrimWrite::ReadFailed:
        return "Read Before Write Fail";
    case CommTrimWrite::NotProgrammable:
        return "Value Not Programmable Over OTP Byte";
    case CommTrimWrite::WriteFailed:
        return "Write Fail";
    case CommTrimWrite::VerifyFailed:
        return "Verify Fail";
    case CommTrimWrite::ChipDifferent:
        return "Whole Chip Verify Fail";
    case CommTrimWrite::Written:
        break;
    }
    return QString();
}

void SetGaugeColour(QProgressBar* gauge, const QColor& colour) {
    QPalette palette = gauge->palette();
    palette.setColor(QPalette::Highlight, colour);
    gauge->setPalette(palette);
}

void ShowBlankCheckResult(TiProgress* box, const QString& text) {
    box->lbl_result_msg->setText(text);
    box->lbl_result_msg->adjustSize();
    box->lbl_result_msg->move((box->width() - box->lbl_result_msg->width()) / 2, box->lbl_result_msg->y());
    box->lbl_result_msg->show();
}
} // namespace

InitSwToolsControls BindInitSwToolsControls(QWidget* root) {
    InitSwToolsControls c;
    c.btn_comm0_trim = Ctl<QAbstractButton>(root, "btn_comm0_trim");
    c.btn_comm1_trim = Ctl<QAbstractButton>(root, "btn_comm1_trim");
    c.btn_comm2_trim = Ctl<QAbstractButton>(root, "btn_comm2_trim");
    c.btn_comm3_trim = Ctl<QAbstractButton>(root, "btn_comm3_trim");
    c.btn_comm_trim_read_back_otp = Ctl<QAbstractButton>(root, "btn_comm_trim_read_back_otp");
    c.btn_disable_read_protect = Ctl<QAbstractButton>(root, "btn_disable_read_protect");
    c.btn_disable_i2c_interface = Ctl<QAbstractButton>(root, "btn_disable_i2c_interface");
    c.btn_check_otp_blank = Ctl<QAbstractButton>(root, "btn_check_otp_blank");
    c.gb_tools = Ctl<QWidget>(root, "gb_tools");
    return c;
}

void ConnectInitSwTools(const InitSwToolsControls& c) {
    const std::array<QAbstractButton*, kCommTrimAreas> trims{c.btn_comm0_trim, c.btn_comm1_trim,
                                                             c.btn_comm2_trim, c.btn_comm3_trim};
    for (int area = 0; area < kCommTrimAreas; ++area) {
        if (QAbstractButton* button = trims[static_cast<size_t>(area)])
            QObject::connect(button, &QAbstractButton::clicked, button,
                             [area] { InitSwTools::btn_comm_trimClick(area); });
    }
    const std::pair<QAbstractButton*, void (*)()> buttons[] = {
        {c.btn_comm_trim_read_back_otp, &InitSwTools::btn_comm_trim_read_back_otpClick},
        {c.btn_disable_i2c_interface, &InitSwTools::btn_disable_i2c_interfaceClick},
        {c.btn_check_otp_blank, &InitSwTools::btn_check_otp_blankClick},
    };
    for (const auto& [button, handler] : buttons) {
        if (button)
            QObject::connect(button, &QAbstractButton::clicked, button, handler);
    }
    if (QAbstractButton* button = c.btn_disable_read_protect)
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [c] { InitSwTools::btn_disable_read_protectClick(c); });
}

namespace InitSwTools {
void btn_comm_trimClick(int area) {
    ActionSteps steps;
    RunAtEdge([area, &steps] {
        if (InApBufferMode())
            return;
        const CommTrimByte trim =
            ComposeCommTrimByte(Pool(CommTrimPoolGroup(area)), CommTrimFieldLimit(area));
        const QString failText = MessageText("btn_common0_write_otp_fail", "Write OTP Fail!");
        switch (trim.state) {
        case CommTrimByte::State::NoField:
            // No comm-trim field is defined for the area: an OTP byte is never written on a guess.
            LogLine(QString::asprintf("Comm%d Trim Has No OTP Field", area));
            return;
        case CommTrimByte::State::Inconsistent:
            ShowError(MessageTexts().stop, AddressMismatchText(area));
            return;
        case CommTrimByte::State::NoValue:
            LogLine(QString::asprintf("Comm%d Trim Field Without Value", area));
            ShowError(MessageTexts().stop, failText);
            return;
        case CommTrimByte::State::Ready:
            break;
        }
        // The board switched to 7.5 V and the byte written as one device operation: an adapter removed
        // or arriving after the switch fails the write instead of programming another chip on a board
        // that was never switched.
        CommTrimWrite result = CommTrimWrite::WriteFailed;
        ProgrammingSupply supply = ProgrammingSupply::NoBoard;
        {
            const DeviceOperation writing;
            supply = EnsureProgrammingSupply();
            if (MayProgramOtp(supply))
                result = WriteCommTrimByte(trim.field, trim.value);
        }
        // Without the 7.5 V supply nothing was written: the user is told so, not that the write failed.
        if (!MayProgramOtp(supply)) {
            LogLine(QString::asprintf("Comm%d Trim OTP Not Written: No 7.5V Supply", area));
            ShowError(MessageTexts().stop, ProgrammingSupplyText(supply));
            return;
        }
        if (result != CommTrimWrite::Written) {
            LogLine(QString::asprintf("Comm%d Trim OTP[0x%02X]=0x%02X ", area, trim.field.address & 0xFF,
                                      trim.value) +
                    CommTrimWriteFailure(result));
            ShowError(MessageTexts().stop, failText);
            return;
        }
        // A step that failed on the way (the switch to I2C, a buzzer) is told in place of the success.
        if (!EndAction(steps, ActionEnd{ActionTold::Box, QString(), nullptr}))
            return;
        ShowMessageBox(MessageTexts().information,
                       MessageText("btn_common0_write_otp_ok",
                                   "Write OK, Remember Press [Read IC Info] To Take Effect!"),
                       DialogIcon::None);
    });
}

void btn_comm_trim_read_back_otpClick() {
    ActionSteps steps;
    RunAtEdge([] {
        if (InApBufferMode())
            return;
        QString failed;
        {
            // One chip's areas: an adapter removed or arriving between two fails the later ones.
            const DeviceOperation reading;
            for (int area = 0; area < kCommTrimAreas; ++area) {
                if (!IsGood(ReadCommTrimFromOtp(area)))
                    failed += QString::asprintf("COMM%d", area);
            }
        }
        if (!failed.isEmpty())
            ShowError(MessageTexts().stop,
                      MessageText("init_sw_setting_read_common_ng", "Read OTP Fail For Area:") + failed);
    });
    EndAction(steps, ActionEnd{ActionTold::Box, QString(), nullptr});
}

void btn_disable_read_protectClick(const InitSwToolsControls& c) {
    ActionSteps steps;
    RunAtEdge([&c] {
        {
            // Its steps on one chip: an adapter removed or arriving between two fails the rest.
            const DeviceOperation disabling;
            LogIfFailed(DisableWriteOnly(Config().BypassDisableWriteOnly == 1), Step::DisableWriteOnly);
        }
        if (QWidget* tools = c.gb_tools)
            tools->setFocus();
    });
    // The button has no box of its own: a failed step is named beside it.
    EndAction(steps, ActionEnd{ActionTold::Sign, QString(), c.btn_disable_read_protect});
}

void btn_disable_i2c_interfaceClick() {
    ActionSteps steps;
    RunAtEdge([] {
        // Its steps on one chip, as the read-protect button's.
        const DeviceOperation disabling;
        if (!IsGood(DisableI2cInterface()))
            ShowWarning(MessageTexts().warning, MessageText("btn_disable_i2c_ng", "Disable I2C Mode Fail!"));
    });
    EndAction(steps, ActionEnd{ActionTold::Box, QString(), nullptr});
}
void btn_check_otp_blankClick() {
    // The check pumps messages after every byte; a second press meanwhile would mix its OTP reads into
    // this one's.
    if (Parameters().CheckingOtpBlank == 1)
        return;
    ActionSteps steps;
    RunAtEdge([&steps] {
        if (InApBufferMode())
            return;
        const QString folder = Base().ExeFolder;
        const QString path =
            Dialogs().SaveFile({MessageText("btn_check_otp_blank_title", "Save OTP Check Result!"),
                                "TEXT|*.txt", "*.txt", folder, folder + "*.txt"});
        if (path.isEmpty())
            return;
        // An existing report is asked about whether or not it can be read.
        const bool existed = QFile::exists(path);
        if (existed && !ConfirmOverwrite())
            return;
        // The old report stays until a completed check decides what replaces it.

        BusyFlag checking(Parameters().CheckingOtpBlank);
        const double total = std::trunc(Element("vOTPTotalSize").value);
        const int size = total > 0 ? static_cast<int>(total) : 0;
        TiProgress* box = ProgressPopup();
        QProgressBar* gauge = box ? box->gauge_progress : nullptr;
        if (box) {
            box->setWindowTitle(MessageText("check_otp_status_title", "OTP Status Check!"));
            box->btn_gauge_ok->setEnabled(false);
            gauge->setRange(0, 100);
            gauge->setValue(0);
            SetGaugeColour(gauge, Qt::blue);
            box->lbl_result_msg->hide(); // a box still open from the last check keeps its result up
            box->show();
        }
        LogIfFailed(DisableWriteOnly(Config().BypassDisableWriteOnly == 1), Step::DisableWriteOnly);
        const OtpBlankCheck check = CheckOtpBlank(size, [gauge](int, uint8_t, bool blankSoFar, int percent) {
            if (gauge) {
                if (!blankSoFar)
                    SetGaugeColour(gauge, Qt::red);
                gauge->setValue(percent);
            }
            PumpMessages();
        });
        if (box)
            box->btn_gauge_ok->setEnabled(true);
        if (!check.completed) {
            ShowError(MessageTexts().stop, "Check Blank OTP Procedure Fail!");
            return;
        }
        if (check.blank) {
            // Read after a failed exit of the write-only mode, a blank chip is no verdict to show.
            if (box && steps.AllWent())
                ShowBlankCheckResult(box, MessageText("btn_check_otp_all_black", "All OTP Is Blank!"));
            // The user gave the old report up; a blank chip has no report to replace it with.
            if (existed && !QFile::remove(path))
                LogLine("Remove Old OTP Check Report Fail");
            return;
        }
        if (box) {
            ShowBlankCheckResult(box,
                                 MessageText("btn_check_otp_not_all_black", "All OTP Is Not All Blank!"));
            SetGaugeColour(gauge, Qt::red);
        }
        const QString report = OtpBlankReportText(QDateTime::currentDateTime(), check.bytes);
        if (!IsGood(WriteWholeFile(path, OtpBlankReportBytes(report)))) {
            LogLine("Save OTP Check Report Fail");
            ShowError(
                MessageTexts().stop,
                MessageText("blank_check_report_save_fail",
                            "The blank check ran, but saving its report failed: the result shown is not in "
                            "the file. Check the folder, then run the check again."));
        }
    });
    EndAction(steps, ActionEnd{ActionTold::Box, QString(), nullptr});
}
} // namespace InitSwTools
