#pragma once

#include "tuning/speed_curve_write.h"

#include <QtGlobal>

// 500 rpm at 20 % and 2500 rpm at 100 %, closed loop, two rows: zone 1 in use, the others unused.
inline SpeedCurveWriteInputs TwoPointCurve() {
    SpeedCurveWriteInputs in;
    ZoneTable table{};
    const SpeedCurveConstants k = SpeedCurveConstantsFromDef();
    if (ComputeZoneParameters(k, 4, 1, 15, {500, 2500}, {0.2, 1.0}, 0, 16, table).result != kZoneOk)
        qFatal("the two-point curve does not compute");
    InvalidateZonesAfter(table, 0);
    in.table = table;
    in.feedbackIndex = 1;
    in.ld = "20";
    in.ldOff = "15";
    in.hd = "100";
    in.zeroDutyOutput = "0";
    in.zeroDutyOutputEnabled = true;
    in.lowDutyMode = 1;
    return in;
}
