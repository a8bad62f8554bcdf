#pragma once

#include "base/status.h"

#include <QString>

#include <cstdint>
#include <optional>

class StringGridModel;
struct ChipState;
struct ConfigState;
struct DeviceState;

// What the chip probes follow; the caller reads them from the program state.
struct ChipProbeSettings {
    // AP Buffer Mode (1): no chip; the identity is read from the IC information grid. Both are references,
    // as the register access the probes call reads the same flag and the grid is the one the window shows.
    const uint8_t& apBufferMode;
    const StringGridModel& icInfo;
    bool testerDetect = false;           // the first model slot's detection may use the tester board
    bool productionMode = false;         // PRODUCTION_MODE 1: the id scan runs unasked, the id is logged
    bool apBufferCheck = false;          // AP_BUFFER_CHECK 1: the id scan is offered
    bool bypassDisableWriteOnly = false; // BYPASS_DISABLE_WRITE_ONLY 1
    // The tester board answered earlier in the running operation: a status read of it that fails now
    // says nothing of the board, and is sent again.
    bool testerBoardSeen = false;
};
ChipProbeSettings ChipProbeSettingsOf(const ConfigState& config, const DeviceState& device,
                                      const ChipState& chip);

// Chip version (0 = no chip). allowTester 1 with slot 0 during Read IC Info goes through the tester
// board, with the I2C id scan when no chip answers on id 0; 255 there when the chip cannot be addressed
// (the id selection, or the status of a board seen before, kept failing), a failed step of the action.
uint8_t DetectChip(const ChipProbeSettings& settings, uint8_t allowTester, int slotIndex);
// 0xFFFF when the read fails (every send of it: the link's rule repeats a failed command).
uint16_t ReadPartNumber(const ChipProbeSettings& settings);
// The part number as files, logs and model signatures write it: four upper-case hexadecimal digits.
QString PartNumberText(uint16_t part);
// A part number written so; nothing for any other text, so that a comparison with the chip's number
// says what a comparison of the two texts says.
std::optional<uint16_t> PartNumberOfText(const QString& text);
// 255 when the read fails.
uint8_t ReadIcCode(const ChipProbeSettings& settings);
// Releases the OTP write-only state; skipped (Done) when the DEF lacks it or bypassed
// (BYPASS_DISABLE_WRITE_ONLY 1, ChipProbeSettings::bypassDisableWriteOnly).
Success DisableWriteOnly(bool bypassed);
Success DisableWriteOnlyAlways();
Success DisableAllTestModes();
Success EnableDutyTestMode();
Success DisableI2cInterface();
