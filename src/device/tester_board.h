#pragma once

#include "base/status.h"

#include <cstdint>

constexpr uint8_t kSupplyOn = 0x80;  // 12 V on, with the buzzer-or-relay handling
constexpr uint8_t kSupplyOff = 0x82; // off, with the buzzer-or-relay handling

// Reply byte 0 of the status command (0 and 2: a board is present); 255 when the command fails, 1
// without sending while the adapter runs its boot code.
uint8_t ReadTesterBoardStatus();
bool TesterBoardAnswers(uint8_t status);
Success PrepareTesterBoard();
// Failed also while the adapter runs its boot code (nothing is sent then).
Success SetTesterBoardPower(uint8_t mode);
// The three operations below go on whatever the board answers; a failed command is logged. A switch to
// 7.5 V the board refused is a failed step of the running action, and the tester line does not claim it.
void SwitchTesterBoardTo7V5();
ScsiStatus SetTesterBoardBuzzer(uint16_t value);
void SetTesterBoard12V(uint8_t state, uint8_t useFrequency);
void ForceChipI2cMode();
// 99 when done, else the step (1, 2, 3) that failed. b = 255 selects all sockets.
uint8_t SelectTesterSocket(uint8_t a, uint8_t b);
bool SwitchTesterSocketRelay(uint8_t type, uint8_t socket);
