#pragma once

#include "base/status.h"

#include <QString>

#include <cstdint>

constexpr uint8_t kSupplyOn = 0x80;  // 12 V on, with the buzzer-or-relay handling
constexpr uint8_t kSupplyOff = 0x82; // off, with the buzzer-or-relay handling

// Reply byte 0 of the status command (0 and 2: a board is present); 255 when the command fails, 1
// without sending while the adapter runs its boot code. A board that answered 0 or 2 is remembered for
// the open adapter; once it was, a failed command is sent again by the link's rule (255 only when every
// send failed, a failed step of the running action); before, its failure means no board and it goes
// once.
uint8_t ReadTesterBoardStatus();
bool TesterBoardAnswers(uint8_t status);
// Whether a board answered 0 or 2 on the adapter open now: a status read that fails after that is a
// link fault, not the adapter alone.
bool TesterBoardSeenOnAdapter();
// Sent once while no board is known on the adapter (then a failure may mean no board).
Success PrepareTesterBoard();
// Failed also while the adapter runs its boot code (nothing is sent then).
Success SetTesterBoardPower(uint8_t mode);
// The switch to 7.5 V; Failed when every send failed (the board stays at the
// supply it had, the tester line does not claim it, and the step is noted in the running action).
[[nodiscard]] Success SwitchTesterBoardTo7V5();

// What the board was found to be before an OTP write.
enum class TesterBoardFound {
    Absent,   // no board: the adapter alone supplies the chip
    Answered, // a board answered 0 or 2
    Unread,   // a board seen on this adapter no longer answers its status read
};
// The board check before an OTP write: the status read (with its repeats), and a board seen on this
// adapter that stopped answering is Unread, never Absent.
TesterBoardFound CheckTesterBoard();

// Whether the chip may be programmed now.
enum class ProgrammingSupply {
    NoBoard,       // no tester board: nothing to switch
    At7V5,         // the board switched to 7.5 V
    BoardUnread,   // the board's status could not be read: its supply is unknown
    SwitchRefused, // the board did not take the switch to 7.5 V
};
inline bool MayProgramOtp(ProgrammingSupply supply) {
    return supply == ProgrammingSupply::NoBoard || supply == ProgrammingSupply::At7V5;
}
// Before the first OTP pulse of a write: with a board found (check), its supply switched to 7.5 V. The
// form then writes nothing unless MayProgramOtp.
[[nodiscard]] ProgrammingSupply EnsureProgrammingSupply(TesterBoardFound check);
[[nodiscard]] ProgrammingSupply EnsureProgrammingSupply();
// Asked by every OTP pulse: whether the supply was found fit for programming by the check of this
// operation on this adapter (since which no other supply command went out); without such a check it is
// made here. A form checks first, so that it can tell the user before anything starts; the pulse path
// checks again, so that no caller can pulse without it.
[[nodiscard]] bool MayPulseOtp();
// What the user is told when the supply could not be had (empty when it could): nothing was written,
// and what to do.
QString ProgrammingSupplyText(ProgrammingSupply supply);

// The operations below go on whatever the board answers; a failed command is logged.
ScsiStatus SetTesterBoardBuzzer(uint16_t value);
void SetTesterBoard12V(uint8_t state, uint8_t useFrequency);
void ForceChipI2cMode();
// 99 when done, else the step (1, 2, 3) that failed. b = 255 selects all sockets.
uint8_t SelectTesterSocket(uint8_t a, uint8_t b);
bool SwitchTesterSocketRelay(uint8_t type, uint8_t socket);
