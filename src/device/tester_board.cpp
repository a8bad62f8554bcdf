#include "device/tester_board.h"
#include "config/config_state.h"

#include "base/action_steps.h"
#include "base/device_operation.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "device/adapter_discovery.h"
#include "device/device_events.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"

#include <optional>
#include <vector>

namespace {
ScsiStatus SendBoard(const Cdb& cdb, uint8_t* reply, uint32_t length) {
    return SendCdbDirect(cdb, reply, length, kDataIn);
}

ScsiStatus SendSupply(uint8_t mode, uint8_t* reply) {
    return SendBoard(TesterBoardBlock(0x06, mode), reply, 4);
}

// The supply and I2C sequences carry on after a failed command (the board may simply be absent), so the
// failure is only written to the log, naming the command.
void LogIfFailed(ScsiStatus status, const char* command) {
    if (!IsGood(status))
        LogLine(QString("Tester command %1 failed, status %2").arg(command).arg(StatusByte(status)));
}
} // namespace

namespace {
// A board command of a sequence that goes on after it: one that failed (every send of it) is logged and
// noted as the running action's failed step.
void SendStep(const Cdb& cdb, uint8_t* reply, uint32_t length, const char* command, Step step) {
    const ScsiStatus status = SendBoard(cdb, reply, length);
    LogIfFailed(status, command);
    if (!IsGood(status))
        NoteFailedStep(step);
}
} // namespace

namespace {
// The status read; sent once unless repeat is set, as without a board its failure is the answer.
uint8_t ReadStatus(bool repeat) {
    if (Device().AdapterBootCode == 1)
        return 1;
    uint8_t reply[4] = {};
    const bool seen = TesterBoardSeenOnAdapter();
    std::optional<SingleSendScope> once;
    if (!repeat)
        once.emplace();
    const ScsiStatus status = SendBoard(TesterBoardBlock(0x01), reply, 4);
    if (!IsGood(status)) {
        if (seen) {
            LogIfFailed(status, "F8 0F 00 01");
            NoteFailedStep(Step::TesterStatusRead);
        }
        return 255;
    }
    DeviceState& device = Device();
    if (TesterBoardAnswers(reply[0]))
        device.TesterBoardSeenOn = device.AdapterHandle;
    else
        device.TesterBoardSeenOn.reset();
    return reply[0];
}
} // namespace

uint8_t ReadTesterBoardStatus() {
    // Without a board the command fails, as the adapter alone answers it: sent once. A board seen on this
    // adapter that fails it is asked again, and one that never answers is a failed step.
    return ReadStatus(TesterBoardSeenOnAdapter());
}

bool TesterBoardAnswers(uint8_t status) {
    return status == 0 || status == 2;
}

bool TesterBoardSeenOnAdapter() {
    const DeviceState& device = Device();
    return device.AdapterHandle && device.TesterBoardSeenOn.lock() == device.AdapterHandle;
}

TesterBoardFound CheckTesterBoard() {
    // Before an OTP write the read is always sent again after a failure: a board not yet seen on a freshly
    // opened adapter must not be taken for absent on one failed command.
    const uint8_t status = ReadStatus(true);
    if (TesterBoardAnswers(status))
        return TesterBoardFound::Answered;
    // The status command failed on every send, on an adapter whose board answered before: the board is
    // there and its supply unknown, so no OTP write may take it for the adapter alone.
    if (status == 255 && TesterBoardSeenOnAdapter())
        return TesterBoardFound::Unread;
    return TesterBoardFound::Absent;
}

namespace {
ProgrammingSupply FindProgrammingSupply(TesterBoardFound check) {
    switch (check) {
    case TesterBoardFound::Absent:
        return ProgrammingSupply::NoBoard;
    case TesterBoardFound::Unread:
        LogLine("Tester board status unread: no OTP write");
        return ProgrammingSupply::BoardUnread;
    case TesterBoardFound::Answered:
        break;
    }
    if (!IsGood(SwitchTesterBoardTo7V5())) {
        LogLine("Tester board not at 7.5V: no OTP write");
        return ProgrammingSupply::SwitchRefused;
    }
    return ProgrammingSupply::At7V5;
}

} // namespace

ProgrammingSupply EnsureProgrammingSupply(TesterBoardFound check) {
    const ProgrammingSupply supply = FindProgrammingSupply(check);
    DeviceState& device = Device();
    device.ProgrammingSupplyChecked =
        DeviceState::SupplyCheck{DeviceOperationSerial(), device.AdapterHandle, MayProgramOtp(supply)};
    return supply;
}

ProgrammingSupply EnsureProgrammingSupply() {
    return EnsureProgrammingSupply(CheckTesterBoard());
}

bool MayPulseOtp() {
    const DeviceState& device = Device();
    const auto& checked = device.ProgrammingSupplyChecked;
    if (checked && checked->operation == DeviceOperationSerial() && device.AdapterHandle &&
        checked->adapter.lock() == device.AdapterHandle)
        return checked->mayProgram;
    // No check for this operation on this adapter yet: the pulse path makes it itself.
    return MayProgramOtp(EnsureProgrammingSupply());
}

QString ProgrammingSupplyText(ProgrammingSupply supply) {
    switch (supply) {
    case ProgrammingSupply::NoBoard:
    case ProgrammingSupply::At7V5:
        return QString();
    case ProgrammingSupply::BoardUnread:
        return MessageText("msg_otp_supply_board_unread",
                           "The tester board does not answer: nothing was written to the OTP. Check the "
                           "board and its cable, then try again.");
    case ProgrammingSupply::SwitchRefused:
        return MessageText(
            "msg_otp_supply_not_7p5V",
            "Switching the tester board to 7.5 V failed: nothing was written to the OTP. Check "
            "the tester board, then try again.");
    }
    return QString();
}

Success PrepareTesterBoard() {
    // Without a board the adapter alone fails it, which is the answer: sent again only for a known board.
    std::optional<SingleSendScope> once;
    if (!TesterBoardSeenOnAdapter())
        once.emplace();
    uint8_t reply[4] = {};
    return SuccessIf(IsGood(SendBoard(TesterBoardBlock(0x00), reply, 4)));
}

Success SetTesterBoardPower(uint8_t mode) {
    if (Device().AdapterBootCode == 1)
        return Success::Failed;
    const uint8_t action = mode & 0x7F;
    const bool relay = Config().BuzzerRelay == 0;
    // The relay output only follows the supply: the supply command's status is the result.
    if (action == 0 && relay)
        LogIfFailed(SetTesterBoardBuzzer(1), "F8 0F 00 05 01");
    uint8_t reply[4] = {};
    const Success result = SuccessIf(IsGood(SendSupply(mode, reply)));
    if (action == 2 && relay)
        LogIfFailed(SetTesterBoardBuzzer(0), "F8 0F 00 05 00");
    return result;
}

Success SwitchTesterBoardTo7V5() {
    uint8_t reply[4] = {};
    const ScsiStatus switched = SendBoard(TesterBoardBlock(0x06, 0x01), reply, 4);
    LogIfFailed(switched, "F8 0F 00 06 01");
    // The board stayed at the supply it had: the running action says the switch failed, not the line.
    if (!IsGood(switched)) {
        NoteFailedStep(Step::TurnDc7V5On);
        return Success::Failed;
    }
    emit DeviceNotifier().VelmoraMessage(MessageText("msg_dc_7p5V_on", "Turn DC 7.5V On!"), Qt::blue);
    return Success::Done;
}

ScsiStatus SetTesterBoardBuzzer(uint16_t value) {
    Cdb cdb;
    if (value == 0)
        cdb = TesterBoardBlock(0x05, 0x00);
    else if (value == 1)
        cdb = TesterBoardBlock(0x05, 0x01);
    else
        cdb = TesterBoardBlock(0x05, 0x02, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value));
    return SendCdbDirect(cdb, nullptr, 0, kDataIn);
}

void SetTesterBoard12V(uint8_t state, uint8_t useFrequency) {
    uint16_t frequency = 0x0001;
    if (useFrequency == 1)
        frequency = Config().Freq12V;
    uint8_t reply[4] = {};
    LogIfFailed(SendBoard(TesterBoardBlock(0x04, state, 0, 0, static_cast<uint8_t>(frequency >> 8),
                                           static_cast<uint8_t>(frequency)),
                          reply, 4),
                "F8 0F 00 04");
}

void ForceChipI2cMode() {
    if (Config().BuzzerRelay == 0) {
        const ScsiStatus last = SendCdbDirect(TesterBoardBlock(0x05, 0x01), nullptr, 0, kDataIn);
        LogIfFailed(last, "F8 0F 00 05 01");
        if (!IsGood(last))
            NoteFailedStep(Step::BuzzerRelayOn);
    }
    uint8_t reply[4] = {};
    SendStep(TesterBoardBlock(0x03), reply, 4, "F8 0F 00 03", Step::ForceIcIntoI2cMode);
    DeviceDelay(5);
    SendStep(TesterBoardBlock(0x06, 0x00), reply, 4, "F8 0F 00 06 00", Step::TurnDc12VOn);
    DeviceDelay(5);
    // A failed command leaves the reply zeroed, which asks for 7.5 V like a board that answered 0.
    SendStep(TesterBoardBlock(0x06, 0x00), reply, 4, "F8 0F 00 06 00", Step::TurnDc12VOn);
    // After a removal or arrival of the adapter inside the running operation the sequence was cut off:
    // its zeroed reply tells nothing of the board now there.
    if (AdapterChangedInOperation())
        return;
    if (reply[0] == 0) {
        uint8_t again[4] = {};
        SendStep(TesterBoardBlock(0x03), again, 4, "F8 0F 00 03", Step::ForceIcIntoI2cMode);
        emit DeviceNotifier().VelmoraMessage(MessageText("msg_dc_7p5V_on", "Turn DC 7.5V On!"), Qt::blue);
    } else {
        emit DeviceNotifier().VelmoraMessage(MessageText("msg_dc_12_on", "Turn DC 12V On!"), Qt::blue);
    }
    emit DeviceNotifier().PowerButtonCaption(MessageText("btn_power_off", "Power Off"));
}

uint8_t SelectTesterSocket(uint8_t a, uint8_t b) {
    uint8_t step = 0;
    uint8_t result = 0;
    while (step != 255) {
        switch (step) {
        case 0:
            if (!IsGood(SendCdbDirect(TesterSocketStepBlock(0x01), nullptr, 0, kDataOut))) {
                result = 1;
                step = 255;
            } else {
                step = 1;
            }
            break;
        case 1:
            if (!IsGood(SendCdbDirect(TesterSocketStepBlock(0x02), nullptr, 0, kDataOut))) {
                result = 2;
                step = 255;
            } else {
                step = 2;
            }
            break;
        case 2: {
            uint8_t mask1 = 0x80;
            uint8_t mask2 = 0xFF;
            if (b != 255) {
                mask1 = a >= 1 && a <= 8 ? static_cast<uint8_t>(1u << (a - 1)) : 0;
                mask2 = b >= 1 && b <= 8 ? static_cast<uint8_t>(1u << (b - 1)) : 0;
            }
            if (!IsGood(SendCdbDirect(TesterSocketMaskBlock(mask1, mask2), nullptr, 0, kDataOut))) {
                result = 3;
                step = 255;
            } else {
                step = 3;
            }
            break;
        }
        default:
            result = 99;
            step = 255;
            break;
        }
    }
    return result;
}

bool SwitchTesterSocketRelay(uint8_t type, uint8_t socket) {
    struct Output {
        uint8_t output;
        uint8_t value;
    };
    std::vector<Output> sequence;
    switch (type) {
    case 0:
        sequence = {{0x26, 0x00}, {0x25, 0xFF}};
        break;
    case 1: {
        // Only a socket 1..8 has a mask; the step sequence never uses it otherwise.
        const uint8_t mask = socket >= 1 && socket <= 8 ? static_cast<uint8_t>(1u << (socket - 1)) : 0;
        sequence = {{0x26, mask}, {0x25, static_cast<uint8_t>(~mask)}, {0x26, 0x00}};
        break;
    }
    case 2:
        sequence = {{0x25, 0xFF}};
        break;
    case 3:
        sequence = {{0x25, 0x00}};
        break;
    default:
        return false;
    }
    for (const Output& step : sequence) {
        if (!IsGood(SendCdbDirect(TesterSocketOutputBlock(step.output, step.value), nullptr, 0, kDataOut)))
            return false;
    }
    return true;
}
