#include "parameters/write_ic_info_ui.h"

#include "base/action_outcome_ui.h"
#include "base/action_steps.h"
#include "base/device_operation.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/operation_verdict.h"
#include "base/program_log.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "device/device_state.h"
#include "device/tester_board.h"
#include "parameters/otp_page_ui.h"
#include "parameters/write_ic_info.h"

#include <QAbstractButton>

void btn_write_ic_infoClick(const OtpControls& c) {
    ActionSteps steps;
    if (QWidget* box = c.gb_load_parameters)
        box->setFocus();
    if (Chip().ic_info_grid->Cell(0, 0).isEmpty())
        return;
    if (AskYesNo(MessageTexts().question,
                 MessageText("btn_write_ic_info_msg", "Continue To Write IC Info To OTP?"),
                 DialogButton::No) != DialogButton::Yes)
        return;
    QString text;
    Success result = Success::Failed;
    if (!RunAtEdge([&] {
            // OTP programs only on the 7.5 V supply of a tester board. The switch and the write are one
            // device operation: an adapter removed or arriving after the switch fails the write instead
            // of programming another chip on a board that was never switched.
            const DeviceOperation writing;
            const ProgrammingSupply supply = EnsureProgrammingSupply();
            if (!MayProgramOtp(supply)) {
                text = ProgrammingSupplyText(supply);
                return;
            }
            result = LogVerdictOnError(kWriteIcInfoOperation, [&] {
                return WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip()));
            });
        }))
        return;
    LogVerdict(kWriteIcInfoOperation, IsGood(result), QString(), text);
    if (!IsGood(result) && !text.isEmpty())
        ShowWarning(MessageTexts().warning, text);
    EndAction(steps, ActionEnd{ActionTold::Box, IsGood(result) ? text : QString()});
}

void ConnectWriteIcInfo(const OtpControls& c) {
    QObject::connect(c.btn_write_ic_info, &QAbstractButton::clicked, c.btn_write_ic_info,
                     [c] { btn_write_ic_infoClick(c); });
}
