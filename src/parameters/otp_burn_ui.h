#pragma once

#include <QString>

#include <cstdint>

struct OtpControls;

// What one burn into the OTP did, for a caller that shows its own result box.
struct OtpBurnRun {
    uint8_t result = 0;
    QString text;              // the engine's text; empty when the user declined or the run was aborted
    bool aborted = false;      // a conversion error ended the run, and its box was shown
    bool movedToBank2 = false; // the image went into bank 2 without the user choosing that bank
};

// The burn of one otp_grid copy (1 File, 2 IC Buffer, 3 IC OTP, 4 Quadrel) into the chip's OTP: the
// confirmation, the guards (busy flag, popup and background jobs on the Lite Quadrel, the BURN button),
// the engine, the used bank and checksum in the IC information, and the result box. Returns the
// engine's result byte; text is its result text, empty when the user declined (OTP mode 0 is still
// sent then).
uint8_t BurnImageToIcOtp(const OtpControls& c, int sourceColumn, QString& text);
// The same burn without the final box.
OtpBurnRun RunOtpBurn(const OtpControls& c, int sourceColumn);

// Both on the live window's IC OTP page, for callers outside the page's handlers.
uint8_t BurnImageToIcOtp(int sourceColumn, QString& text);
OtpBurnRun RunOtpBurn(int sourceColumn);
