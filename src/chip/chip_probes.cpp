#include "chip/chip_probes.h"

#include "base/action_steps.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "chip/chip_state.h"
#include "chip/otp_access.h"
#include "config/config_state.h"
#include "definitions/element_records.h"
#include "device/adapter_discovery.h"
#include "device/device_events.h"
#include "device/device_state.h"
#include "device/register_access.h"
#include "device/tester_board.h"
#include "device/vendor_commands.h"

#include <QHash>

#include <optional>

namespace {
// The detection reads the version until the chip answers a number: a chip just powered answers 0 or not
// at all for a while. Each read goes once, as a chip absent (or on another id) fails it by answering
// nothing; these loops are the repeats.
constexpr int kPlainTries = 10;
constexpr int kTesterTries = 2;

void ProductionLine(const QString& text, LogMeaning meaning, bool newLine) {
    emit DeviceNotifier().ProductionLog(text, meaning, newLine);
}

// Column 1 of the IC information row whose caption is the record's name, in AP Buffer Mode.
std::optional<QString> IcInfoValue(const StringGridModel& icInfo, const char* recordName) {
    return IcInfoValueByCaption(icInfo, Element(recordName).name);
}

uint8_t ReadVersion() {
    const SingleSendScope once;
    uint8_t bytes[4] = {};
    const REG_STRU& version = Element("aChipVersion");
    if (!IsGood(ReadRegister(version, bytes)))
        return 0;
    return GetBitField8(version, bytes);
}

ScsiStatus WriteDefault(const char* name) {
    const REG_STRU& record = Element(name);
    return WriteRegisterValue(record, static_cast<uint16_t>(CheckedToInt32(record.value).value_or(0)));
}

// Part names of chip models whose AP-buffer identification takes a sibling model's number, as
// "model=sibling"; the installed catalogue has no such pair yet.
QString SiblingPartName(const QString& partName) {
    static const QHash<QString, QString> kSiblings;
    return kSiblings.value(partName, partName);
}

Success DisableWriteOnlySteps() {
    const REG_STRU& disable = Element("cOTPDisableWriteOnly");
    const REG_STRU& writeOnly = Element("cOTPWriteOnly");
    const uint8_t disableValue = CommandValue(disable);
    const uint8_t shifted = disable.lsb > 7 ? 0 : static_cast<uint8_t>(disableValue << disable.lsb);

    const uint8_t first = static_cast<uint8_t>(shifted + 0x7F);
    if (!IsGood(WriteRegisterValue(RegisterField(disable.address, 1, 0, 7), first)))
        return Success::Failed;
    const uint8_t protectByte = static_cast<uint8_t>(Element("aEnableOTPReadProtect").address);
    if (!IsGood(WriteRegisterValue(Element("aOTPAccessAddr"), protectByte)))
        return Success::Failed;
    const REG_STRU& readControl = Element("cOTPReadCTL");
    if (!IsGood(WriteRegisterValue(readControl, CommandValue(readControl))))
        return Success::Failed;
    uint8_t bytes[4] = {};
    if (!IsGood(ReadRegister(Element("aOTPReadData"), bytes)))
        return Success::Failed;
    const uint8_t merged = static_cast<uint8_t>((bytes[0] & ~BitFieldMask8(disable)) + shifted);
    if (!IsGood(WriteRegisterValue(RegisterField(writeOnly.address, 1, 0, 7), merged)))
        return Success::Failed;
    return Success::Done;
}

// Selects the I2C id the following chip accesses address; a failure is logged, as no chip can answer on it.
// One that failed every send is a failed step of the running action.
bool SelectMotorId(uint8_t id) {
    const ScsiStatus status = SetMotorId(id);
    if (!IsGood(status)) {
        LogLine(QString("Set Motor ID %1 failed, status %2").arg(id).arg(StatusByte(status)));
        NoteFailedStep(Step::SetMotorId);
    }
    return IsGood(status);
}

uint8_t IdScan() {
    for (uint8_t id = 7; id >= 1; --id) {
        // A chip found through an id that was never selected would be a chip on another id.
        if (!SelectMotorId(id))
            continue;
        ForceChipI2cMode();
        const uint8_t found = ReadVersion();
        if (found > 0) {
            ProductionLine("I2C ID Number...", LogMeaning::Info, true);
            ProductionLine(QString::number(id), LogMeaning::Value, false);
            return found;
        }
    }
    ProductionLine("Polling All IDs...", LogMeaning::Info, true);
    ProductionLine("Not Found, Reset Motor ID To 0", LogMeaning::Value, false);
    LogLine("Polling all id but fail, reset to ID=0");
    SelectMotorId(0);
    ForceChipI2cMode();
    return 0;
}

uint8_t DetectWithTester(const ChipProbeSettings& settings) {
    // A board that answered before is still there when its status read fails: the forcing below must not
    // be left out for that.
    const uint8_t status = ReadTesterBoardStatus();
    if (status == 255 && settings.testerBoardSeen) {
        LogFailedStep(Step::ReadTesterBoardStatus);
        return 255;
    }
    const bool board = TesterBoardAnswers(status);
    // Reads through an id that was never selected would reach whatever chip the adapter addressed last.
    if (!SelectMotorId(0)) {
        LogFailedStep(Step::SetMotorId);
        return 255;
    }
    if (board)
        ForceChipI2cMode();
    for (int tries = 0; tries < kTesterTries; ++tries) {
        const uint8_t version = ReadVersion();
        if (version > 0) {
            if (settings.productionMode) {
                ProductionLine("I2C ID Number...", LogMeaning::Info, true);
                ProductionLine("0", LogMeaning::Value, false);
            }
            return version;
        }
        LogLine("SW Power:iDetectChip--");
    }
    if (!board)
        return 0;
    bool scan = settings.productionMode;
    if (!scan && settings.apBufferCheck) {
        scan = AskYesNo(MessageTexts().question,
                        MessageText("msg_scan_motor_id", "No Motor ID Found, Scan All IDs?"),
                        DialogButton::No) == DialogButton::Yes;
    }
    return scan ? IdScan() : 0;
}
} // namespace

ChipProbeSettings ChipProbeSettingsOf(const ConfigState& config, const DeviceState& device,
                                      const ChipState& chip) {
    return ChipProbeSettings{.apBufferMode = device.ApBufferMode,
                             .icInfo = *chip.ic_info_grid,
                             .testerDetect = chip.TesterDetectEnabled == 1,
                             .productionMode = config.ProductionMode == 1,
                             .apBufferCheck = config.ApBufferCheck == 1,
                             .bypassDisableWriteOnly = config.BypassDisableWriteOnly == 1};
}

uint8_t DetectChip(const ChipProbeSettings& settings, uint8_t allowTester, int slotIndex) {
    if (settings.apBufferMode == 1) {
        const std::optional<QString> value = IcInfoValue(settings.icInfo, "aChipVersion");
        if (!value || value->isEmpty())
            return 0;
        return static_cast<uint8_t>(HexTextToInt(value->left(1)));
    }
    if (settings.testerDetect && allowTester == 1 && slotIndex == 0)
        return DetectWithTester(settings);
    for (int tries = 0; tries < kPlainTries; ++tries) {
        const uint8_t version = ReadVersion();
        if (version > 0)
            return version;
        LogLine("iDetectChip--");
    }
    return 0;
}

uint16_t ReadPartNumber(const ChipProbeSettings& settings) {
    if (settings.apBufferMode == 1) {
        const std::optional<QString> value = IcInfoValue(settings.icInfo, "aChipPartNum");
        if (!value)
            return 0xFFFF;
        const QString partName = SiblingPartName(value->left(6));
        return static_cast<uint16_t>(HexTextToInt(partName.mid(2, 4)));
    }
    uint8_t bytes[4] = {};
    const REG_STRU& part = Element("aChipPartNum");
    if (!IsGood(ReadRegister(part, bytes)))
        return 0xFFFF;
    return GetBitField16(part, bytes);
}

QString PartNumberText(uint16_t part) {
    return QString::asprintf("%04X", part);
}

std::optional<uint16_t> PartNumberOfText(const QString& text) {
    if (text.size() != 4)
        return std::nullopt;
    uint16_t part = 0;
    for (const QChar ch : text) {
        const char c = ch.toLatin1();
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        part = uint16_t(part * 16 + digit);
    }
    return part;
}

uint8_t ReadIcCode(const ChipProbeSettings& settings) {
    if (settings.apBufferMode == 1) {
        const std::optional<QString> value = IcInfoValue(settings.icInfo, "aICCode");
        if (!value)
            return 255;
        return static_cast<uint8_t>(StrToInt("0x" + *value) & 0xFF);
    }
    const REG_STRU& code = Element("aICCode");
    uint8_t byte = 0;
    if (!IsGood(ReadOtpByte(code, &byte)))
        return 255;
    return GetBitField8(code, &byte);
}

Success DisableWriteOnly(bool bypassed) {
    if (Element("cOTPWriteOnly").attrClass == 0 || bypassed) {
        LogLine("Skip bStdDisWrOnly");
        return Success::Done;
    }
    return DisableWriteOnlySteps();
}

Success DisableWriteOnlyAlways() {
    return DisableWriteOnlySteps();
}

Success DisableAllTestModes() {
    for (const char* name :
         {"cDisableDutyTestMode", "cDisablePWMTestMode", "cDisableTSDTestMode", "cDisableHBTestMode"}) {
        if (!IsGood(WriteDefault(name)))
            return Success::Failed;
    }
    return Success::Done;
}

Success EnableDutyTestMode() {
    for (const char* name :
         {"aEnablePWMTestMode", "aEnableTSDTestMode", "aEnableHBTestMode", "aInputDutyCommand"}) {
        if (!IsGood(WriteRegisterValue(Element(name), 0)))
            return Success::Failed;
    }
    return SuccessIf(IsGood(WriteDefault("cEnableDutyTestMode")));
}

Success DisableI2cInterface() {
    return SuccessIf(IsGood(WriteDefault("cDisableI2CMode")));
}
