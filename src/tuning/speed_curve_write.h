#pragma once

#include "base/status.h"
#include "definitions/control_state.h"
#include "tuning/speed_curve_calc.h"
#include "tuning/speed_curve_points.h"

#include <QHash>
#include <QString>

#include <array>
#include <cstdint>

// What the speed-curve write reads from the page and the calculators.
struct SpeedCurveWriteInputs {
    bool eightZone = false;
    std::array<uint8_t, 9> asicPoints{};
    ZoneTable table{};
    int feedbackIndex = -1;
    SpeedNumber ld;
    SpeedNumber ldOff;
    SpeedNumber hd;
    QString zeroDutyOutput;
    bool zeroDutyOutputEnabled = false;
    int lowDutyMode = 0;
    int highDutyMode = 0;
    int lowDutyOffMode = 0;
    int zeroDutyMode = 0;
    int fullDutyMode = 0;
    std::array<bool, 3> pointShown{};    // point rows 3, 4 and 5: zones 2, 3 and 4 in use
    bool bypassDisableWriteOnly = false; // BYPASS_DISABLE_WRITE_ONLY 1: the write-only state is left as it is
};

// The inputs from the page's control models, the points its edits show, and the last Refresh's eight-zone
// points and zone table.
SpeedCurveWriteInputs SpeedCurveWriteInputsFromControls(const SpeedCurveConstants& k,
                                                        const QHash<QString, ControlState>& controls,
                                                        const SpeedCurvePoints& points,
                                                        const std::array<uint8_t, 9>& asicPoints,
                                                        const ZoneTable& table);

// Writes the computed curve into the chip's registers in the fixed order; the first failing guarded
// write ends it with its status. Every number is converted before the first write, so that a text that
// is no number (a conversion error) never leaves a half-written curve. Leaving the write-only mode and the
// zones not in use are written on after a failure, which is logged as a failed step of the running action.
ScsiStatus WriteSpeedCurveToBuffer(const SpeedCurveConstants& k, const SpeedCurveWriteInputs& in);

// Register code of a zone's offset candidate: 4 -> 3, 64 -> 2, 256 -> 1, else 0.
uint8_t CurveOffsetCode(double offset);
// A duty percent as a count of a resolution, rounded half up.
uint32_t PercentCount(double percent, double bits);
