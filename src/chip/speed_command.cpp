/*
 * Runs one motor command or speed reading, chosen by a type number, over adapter commands or chip
 * registers. The two chip speed readings share a path: a select value is written, the monitor
 * register is read, its first two bytes form a count, and the count is scaled to RPM with the pole
 * number and the nRPSC of one zone. A failed access and a scale that gives no number both end as
 * -1, and nothing is retried here.
 */
#include "chip/speed_command.h"

#include "base/program_log.h"
#include "base/text_utils.h"
#include "chip/chip_state.h"
#include "chip/otp_access.h"
#include "definitions/element_records.h"
#include "device/device_state.h"
#include "device/register_access.h"
#include "device/vendor_commands.h"

#include <cmath>
#include <optional>

namespace {
constexpr double kFailed = -1.0;

// The text is parsed after the hardware access in the readings that use it, so a text that is no
// number throws once the command or select write has already gone out.
double PoleNumber(const SpeedScale& scale) {
    return StrToInt(scale.poleText);
}

// A value for which CheckedToInt32 gives no result becomes 0.
int32_t Truncated(float value) {
    return CheckedToInt32(value).value_or(0);
}

// The monitor register after the select field got the value; nothing on a failed access.
std::optional<std::array<uint8_t, 4>> ReadSpeedMonitor(const char* selectValueRecord) {
    const REG_STRU& select = Element("cRealSpeedMonitorSelect");
    if (!IsGood(
            WriteRegisterValue(select, static_cast<uint16_t>(Truncated(Element(selectValueRecord).value)))))
        return std::nullopt;
    std::array<uint8_t, 4> bytes{};
    if (!IsGood(ReadRegister(Element("aSpeedMonitorValue"), bytes.data())))
        return std::nullopt;
    return bytes;
}

// RPM from the raw monitor value, or nothing when the scale gives no number (pole or nRPSC 0).
std::optional<double> MonitorRpm(uint16_t raw, int zone, const SpeedScale& scale) {
    const double pole = PoleNumber(scale);
    // The mask keeps the index within the four zones.
    const double nRPSC = scale.zones[size_t(zone & 3)].nRPSC;
    if (pole == 0.0 || nRPSC == 0.0)
        return std::nullopt;
    // With vDefaultMotorPoleNum 4, pole 8, nRPSC 10 and raw 1000 this gives 4 / 8 * (1000 / 10 *
    // 60) = 3000 RPM.
    return (Element("vDefaultMotorPoleNum").value / pole) * (raw / nRPSC * 60.0);
}

int SpeedZone(const SpeedScale& scale) {
    return Truncated(Element("vSpeedCurveMethod").value) == 0 ? 0 : SpeedSourceMode(scale.zones);
}

double RealSpeed(const SpeedScale& scale) {
    const auto bytes = ReadSpeedMonitor("cRealSpeedMonitorSelect");
    if (!bytes)
        return kFailed;
    // Low byte first: 0xE8 and 0x03 give 232 + 256 * 3 = 1000.
    const uint16_t raw = static_cast<uint16_t>((*bytes)[0] + 256 * (*bytes)[1]);
    const int zone = SpeedZone(scale);
    const std::optional<double> rpm = MonitorRpm(raw, zone, scale);
    if (!rpm)
        return kFailed;
    // This branch only logs what a reading above 10000 RPM was made from; the reading is still
    // returned. The zone is 0 here, so zones[0] is the one that was used.
    if (Truncated(Element("vSpeedCurveMethod").value) == 0 && *rpm > 10000) {
        const QString& poleText = scale.poleText;
        LogLine(CFormat("USRPS=%d,nRPSC=%f,vDefaultMotorPoleNum=%f,cb_vDefaultMotorPoleNum=%s", raw,
                        scale.zones[0].nRPSC, double(Element("vDefaultMotorPoleNum").value),
                        poleText.toLatin1().constData()));
        LogLine(QString::asprintf("Buffer[0]=%Xh,Buffer[1]=%Xh", (*bytes)[0], (*bytes)[1]));
    }
    return *rpm;
}

double TargetSpeed(const SpeedScale& scale) {
    double result = kFailed;
    if (const auto bytes = ReadSpeedMonitor("cTargetSpeedMonitorSelect")) {
        LogLine(QString::asprintf("get Target RPM and Save, Buffer[0]=%Xh,Buffer[1]=%Xh", (*bytes)[0],
                                  (*bytes)[1]));
        const uint16_t raw = static_cast<uint16_t>((*bytes)[0] + 256 * (*bytes)[1]);
        result = MonitorRpm(raw, SpeedZone(scale), scale).value_or(kFailed);
    }
    LogLine("TargetRPM" + QString::number(result, 'g', 15));
    return result;
}
} // namespace

SpeedScale SpeedScaleOf(const QHash<QString, ControlState>& fixedControls, const ChipState& chip) {
    return SpeedScale{fixedControls.value("cb_vDefaultMotorPoleNum").CurrentText(), chip.ZoneResults};
}

uint8_t SpeedSourceMode(const std::array<ZoneResult, 4>& zones) {
    for (int zone = 3; zone >= 1; --zone) {
        if (zones[size_t(zone)].valid == 1)
            return static_cast<uint8_t>(zone);
    }
    return 0;
}

double SpeedCommand(uint32_t type, double value, const SpeedScale& scale) {
    switch (type) {
    case 0: {
        const auto duty = static_cast<uint16_t>(static_cast<int32_t>(value));
        uint8_t reply[4] = {};
        return IsGood(SendCdbDirect(PwmOutputBlock(duty), reply, 4, kDataIn)) ? 0.0 : kFailed;
    }
    case 1: {
        uint8_t reply[4] = {};
        if (!IsGood(SendCdbDirect(SpeedCountBlock(), reply, 4, kDataIn)))
            return kFailed;
        // Joined as unsigned so that the shift into the top bit is well defined, then taken as
        // signed.
        const auto count = static_cast<int32_t>(uint32_t(reply[0]) | uint32_t(reply[1]) << 8 |
                                                uint32_t(reply[2]) << 16 | uint32_t(reply[3]) << 24);
        const double pole = PoleNumber(scale);
        if (pole == 0.0)
            return kFailed;
        // A count of 1000 with pole 4 gives 1000 * 60 / 2 * 0.1 = 3000 RPM.
        return count * 60.0 / (pole * 0.5) * 0.1;
    }
    case 2:
        return RealSpeed(scale);
    case 3:
        return TargetSpeed(scale);
    case 4: {
        if (!IsGood(WriteRegisterValue(Element("aEQMonitorSelect"), 3)))
            return kFailed;
        uint8_t bytes[4] = {};
        if (!IsGood(ReadRegister(Element("aEQMonitorValue"), bytes)))
            return kFailed;
        // A byte of 127 reads as 100 %, and 64 as about 50.4 %.
        return bytes[0] * (1.0 / 127.0) * 100.0;
    }
    case 5: {
        const auto bits = static_cast<uint8_t>(Truncated(Element("vInputPWMDutyResolutionBit").value));
        // With 8 bits and a value of 50 the code is 255 * 0.5 = 127.5, which is sent as 127.
        const double code = (std::pow(2.0, bits) - 1.0) * (value * 0.01);
        const auto truncated = static_cast<uint16_t>(static_cast<int64_t>(code));
        return IsGood(WriteRegisterValue(Element("aInputDutyCommand"), truncated)) ? 0.0 : kFailed;
    }
    default:
        return kFailed;
    }
}
