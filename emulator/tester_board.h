#pragma once

#include "emulator/chip_profile.h"

#include <cstdint>
#include <functional>
#include <vector>

enum class TesterSupply { V12, V7p5, Off };

// One accepted supply command.
struct SupplyChange {
    int64_t timeMs = 0;
    uint64_t logCount = 0; // commands in the log when it was taken (its own sequence number)
    uint8_t mode = 0;      // the raw MM byte
    TesterSupply after = TesterSupply::V12;
};

// The Velmora tester board: supply, buzzer or relay, 12 V output, socket selection and outputs.
class TesterBoard {
public:
    bool present = true;
    uint8_t statusCode = 0; // 0 and 2 mean present and usable
    TesterSupply supply = TesterSupply::V12;
    uint8_t lastSupplyMode = 0;
    uint8_t supplyReplyByte = 0x01;
    uint8_t buzzer = 0; // 0 off, 1 on, 2 value
    uint16_t buzzerValue = 0;
    uint8_t output12VState = 0;
    uint16_t output12VFrequency = 0;
    std::vector<uint8_t> socketSteps; // 1 and 2 for the two selection steps, 0x11 for the masks
    uint8_t socketMask1 = 0;
    uint8_t socketMask2 = 0;
    uint8_t output25 = 0;
    uint8_t output26 = 0;
    int prepareCount = 0;
    int forceI2cCount = 0;
    std::vector<SupplyChange> supplyHistory;
    // Each switch to off inserts chip f(k), k = 1, 2, ... (the production loop's next chip).
    std::function<ChipSetup(int)> chipSupplier;
    int chipsSupplied = 0;

    bool SupplyOn() const { return supply != TesterSupply::Off; }
    // Back to the state at construction (the supply and the chip supplier included).
    void Reset() { *this = TesterBoard(); }
};
