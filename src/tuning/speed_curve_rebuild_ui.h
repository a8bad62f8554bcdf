#pragma once

#include "tuning/tuning_controls_ui.h"

#include <cstdint>

// Rebuilds the Speed Curve page (loop mode, LD / LD Off / HD, duty modes, zero-duty output, point rows
// 1..5) from the four-zone curve the chip holds: source 1 the chip registers, 0 the used OTP bank.
// Always 1; it reports only through the log. The caller runs Refresh on the points it leaves.
uint8_t ReverseCurveFromChip(uint8_t source, const SpeedCurveControls& page = SpeedCurvePage());
