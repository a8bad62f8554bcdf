#pragma once

#include <QString>

#include <cstdint>

class TiStart;

// The burn of one otp_grid copy (1 File, 2 IC Buffer, 3 IC OTP, 4 Quadrel) into the chip's OTP: the
// confirmation, the guards (busy flag, popup and background jobs on the Lite Quadrel, the BURN button),
// the engine, the used bank and checksum in the IC information, and the result box. Returns the
// engine's result byte; text is its result text, empty when the user declined.
uint8_t BurnImageToIcOtp(TiStart* window, int sourceColumn, QString& text);
