#pragma once

#include "identification_fixture.h"
#include "otp_fault_sweep.h"

#include <QString>

// OTP bytes of the demo chip's IC information: byte 0 map version, bypass, time-out mode, reload;
// byte 1 FT version and IC code; byte 2 read protect, bank, CP version; 3 and 4 die X and Y; 5 day; 6
// hour.
inline constexpr int kInfoBytes = 7;

// The demo model identified and its IC information read, as Read IC Info leaves them.
void ReadDemoInfo(IdentificationFixture& fixture);

// The rows ("byte n", column address) of share s of shares of the IC-information bytes: bytes
// s*kInfoBytes/shares to (s+1)*kInfoBytes/shares - 1, so that shares 0..shares-1 together take every byte.
void AddInfoByteRows(int share, int shares);
// One read gone wrong, in any one bit, at each read a run makes of the IC-information byte at address: a
// verify's read that differs is cleared by the four reads after it, so every run must complete and leave
// the chip as a run without the fault does. Gives what went wrong, "" when nothing.
QString SingleMisreadProblem(int address);

// The swap window's parts of Write IC Info: the programs that sweep it take each a share of these.
inline constexpr int kWriteIcInfoSwapWindowParts = 12;
// Two faults at the end of a run: the last pulse whose next byte the run never writes also clears a bit of
// that byte that the chip holds at 1, and another chip is put into the socket after each command (of the
// part given) from the last pulse to the end of the run, alone and with the spoiled byte read right at its
// third or fourth read (the final verify's two whole reads). No run may end "Update Completed.": the chip
// written is wrong there and the one in the socket unwritten, so a difference cleared by re-reads that
// reached it must not count. Gives what went wrong, "" when nothing.
QString WriteIcInfoSwapWindowProblem(SwapWindowPart part);
