#include "device/tester_board.h"
#include "config/config_state.h"

#include "base/message_texts.h"
#include "device/device_events.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"

#include <vector>

namespace {
uint8_t SendBoard(const Cdb& cdb, uint8_t* reply, uint32_t length) {
    return SendCdbDirect(cdb, reply, length, kDataIn);
}

uint8_t SendSupply(uint8_t mode, uint8_t* reply) {
    return SendBoard(TesterBoardBlock(0x06, mode), reply, 4);
}
} // namespace

uint8_t ReadTesterBoardStatus() {
    if (Device().AdapterBootCode == 1)
        return 1;
    uint8_t reply[4] = {};
    if (SendBoard(TesterBoardBlock(0x01), reply, 4) != 0)
        return 255;
    return reply[0];
}

bool TesterBoardAnswers(uint8_t status) {
    return status == 0 || status == 2;
}

uint8_t PrepareTesterBoard() {
    uint8_t reply[4] = {};
    return SendBoard(TesterBoardBlock(0x00), reply, 4) == 0 ? 1 : 0;
}

uint8_t SetTesterBoardPower(uint8_t mode) {
    if (Device().AdapterBootCode == 1)
        return 0;
    const uint8_t action = mode & 0x7F;
    const bool relay = Config().BuzzerRelay == 0;
    if (action == 0 && relay)
        SetTesterBoardBuzzer(1);
    uint8_t reply[4] = {};
    const uint8_t result = SendSupply(mode, reply) == 0 ? 1 : 0;
    if (action == 2 && relay)
        SetTesterBoardBuzzer(0);
    return result;
}

void SwitchTesterBoardTo7V5() {
    uint8_t reply[4] = {};
    SendSupply(0x01, reply);
    emit DeviceNotifier().VelmoraMessage(MessageText("msg_dc_7p5V_on", "Turn DC 7.5V On!"), Qt::blue);
}

uint8_t SetTesterBoardBuzzer(uint16_t value) {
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
    SendBoard(TesterBoardBlock(0x04, state, 0, 0, static_cast<uint8_t>(frequency >> 8),
                               static_cast<uint8_t>(frequency)),
              reply, 4);
}

void ForceChipI2cMode() {
    if (Config().BuzzerRelay == 0)
        SetTesterBoardBuzzer(1);
    uint8_t reply[4] = {};
    SendBoard(TesterBoardBlock(0x03), reply, 4);
    DeviceDelay(5);
    std::fill(std::begin(reply), std::end(reply), 0);
    SendSupply(0x00, reply);
    DeviceDelay(5);
    std::fill(std::begin(reply), std::end(reply), 0);
    SendSupply(0x00, reply);
    if (reply[0] == 0) {
        uint8_t again[4] = {};
        SendBoard(TesterBoardBlock(0x03), again, 4);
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
            if (SendCdbDirect(TesterSocketStepBlock(0x01), nullptr, 0, kDataOut) != 0) {
                result = 1;
                step = 255;
            } else {
                step = 1;
            }
            break;
        case 1:
            if (SendCdbDirect(TesterSocketStepBlock(0x02), nullptr, 0, kDataOut) != 0) {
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
            if (SendCdbDirect(TesterSocketMaskBlock(mask1, mask2), nullptr, 0, kDataOut) != 0) {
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
        if (SendCdbDirect(TesterSocketOutputBlock(step.output, step.value), nullptr, 0, kDataOut) != 0)
            return false;
    }
    return true;
}
