#include "tuning/scan_panel_ui.h"

#include "app/forms_ui.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "tuning/duty_scan.h"
#include "tuning/job_steps.h"
#include "tuning/speed_chart_ui.h"
#include "tuning/tuning_state.h"

namespace {

QString ScanWarningText(const QString& key) {
    if (key == "scan_read_pwm_fail")
        return MessageText("scan_read_pwm_fail", "SCAN Read RPM Fail!");
    return MessageText("cbo_change_command_fail", "Command Fail!");
}

} // namespace

bool DutyScanStep() {
    ScanStepOutcome out;
    // A device or conversion error ends the scan like a failed reading: reported once, every job stopped.
    if (!RunAtEdge([&out] { out = RunDutyScanStep(Tuning().DutyScan); })) {
        Tuning().JobMask = 0;
        Tuning().DutyScan.Started = false;
        return false;
    }
    if (out.stepDone && Forms().iStart)
        ShowSpeedChart(Forms().iStart);
    if (!out.warningKey.isEmpty())
        ShowWarning(MessageTexts().warning, ScanWarningText(out.warningKey));
    return out.continueTick;
}
