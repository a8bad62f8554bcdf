#include "tuning/duty_test_mode.h"

#include "base/device_operation.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/step_words.h"
#include "base/text_utils.h"
#include "chip/chip_probes.h"
#include "chip/speed_command.h"
#include "device/quadrel_transport.h"
#include "device/tester_board.h"
#include "device/vendor_commands.h"
#include "tuning/speed_curve_points.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

TestDutyEntry ParseTestDutyEntry(const QString& text) {
    TestDutyEntry entry;
    if (text.isEmpty())
        return entry;
    if (!HasAtMostOneDot(text)) {
        entry.kind = TestDutyEntry::TooManyDots;
        return entry;
    }
    if (!ValidateText(text, 5))
        return entry;
    const std::optional<double> value = ParseReal(text);
    if (!value) {
        const bool digits = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
        entry.kind = digits ? TestDutyEntry::OutOfRange : TestDutyEntry::NoNumber;
        return entry;
    }
    if (*value > 100.0) {
        entry.kind = TestDutyEntry::OutOfRange;
        return entry;
    }
    entry.kind = TestDutyEntry::Send;
    entry.duty = *value;
    entry.trackPosition = static_cast<int>(std::trunc(*value));
    return entry;
}

bool SendTestDuty(double duty, bool pwmMode) {
    // The chip's duty field is read, merged and written: an adapter removed or arriving between the two
    // fails the write rather than put this chip's neighbouring bits into another chip. The controls stay
    // enabled, as the track bar sends a duty at each step of a drag, and the speed-change test sends its
    // duties from the ticker.
    const DeviceOperation sending(LinkChange::EndsOperation, OperationControls::Kept);
    const double result = pwmMode ? SpeedCommand(0, duty * 10.0, {}) : SpeedCommand(5, duty, {});
    return result != -1.0;
}

QString TestDutyFailMessage(bool pwmMode) {
    return pwmMode ? MessageText("edit_test_mode_duty_ng_02", "Send PWM Command Fail")
                   : MessageText("edit_test_mode_duty_ng_03", "Send Duty Command Fail");
}

QString SwitchToDutyTestMode() {
    if (IsGood(EnableDutyTestMode()))
        return {};
    LogFailedStep(Step::EnableDutyTestMode);
    return FailedStepWords(Step::EnableDutyTestMode);
}

QString SendDutyInTestMode(double duty, bool switchMode, bool pwmMode) {
    // The duty test mode and the duty reach one chip: an adapter removed or arriving between them fails
    // the rest.
    const DeviceOperation sending;
    if (switchMode && !pwmMode)
        if (const QString failed = SwitchToDutyTestMode(); !failed.isEmpty())
            return failed;
    return SendTestDuty(duty, pwmMode) ? QString() : TestDutyFailMessage(pwmMode);
}

void TestDutyOwner::Set(double duty, TestDutySender sender) {
    duty_ = duty;
    emit changed(duty, sender);
}

QString TestDutyText(double duty) {
    return QString::number(duty, 'g', QLocale::FloatingPointShortest);
}

QString LeavePwmMode(QString& modelSignature) {
    // The next Read IC Info identifies the chip in full.
    modelSignature.clear();
    // The supply switched is the board's that answered: an adapter removed or arriving meanwhile
    // refuses the switch rather than cut another chip's supply.
    const DeviceOperation leaving;
    const uint8_t status = ReadTesterBoardStatus();
    if (status != 0 && status != 2)
        return "Please Power OFF/ON IC And Press Read IC Info in [OTP] Page!";
    uint8_t reply[4] = {};
    LogIfFailed(SendCdbDirect(TesterBoardBlock(0x06, 0x02), reply, sizeof reply, kDataIn),
                Step::SupplyOffCommand);
    DeviceDelay(500);
    return "Please Press Read IC Info In [OTP] Page For Latest Info!";
}
