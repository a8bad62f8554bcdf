#pragma once

#include "base/status.h"
#include "chip/chip_probes.h"
#include "chip/otp_expected_image.h"

#include <QString>

// What a run chained to a burn takes from the chip rather than from the combos.
struct IcInfoAfterBurn {
    // The burn moved the image into bank 2 on its own: the used-bank field keeps the code the chip holds.
    bool bankTakenAsAuto = false;
    // The burn cleared the reload-default bit: the field keeps what the burn left, since OTP cannot take
    // the combo's default 1 back.
    bool reloadDefaultAsBurned = false;
};

// The operation's name in its verdict line.
inline constexpr char kWriteIcInfoOperation[] = "Write IC Info";

// Writes the IC-information combo values into the OTP, field by field, each verified; stops at the
// first failure. resultText gets "Update Completed." or the failing phase's text. The chip's presence
// and the write-only release follow probes. tally, when given, gets the differences the verifies read again
// and the pulses not sent.
Success WriteIcInfo(QString& resultText, const ChipProbeSettings& probes,
                    const IcInfoAfterBurn& afterBurn = {}, OtpVerifyTally* tally = nullptr);
