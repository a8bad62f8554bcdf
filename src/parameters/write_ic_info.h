#pragma once

#include "base/status.h"

#include <QString>

// Writes the IC-information combo values into the OTP, field by field, each verified; stops at the
// first failure. resultText gets "Update Completed." or the failing phase's text. Burn passes
// bankTakenAsAuto after it moved the image into bank 2 on its own, so the used-bank field keeps the
// code the chip holds.
Success WriteIcInfo(QString& resultText, bool bankTakenAsAuto = false);
