#pragma once

#include "definitions/control_state.h"
#include "definitions/string_grid_model.h"
#include "tuning/speed_curve_calc.h"
#include "tuning/speed_curve_points.h"

#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// What Refresh reads from the Speed Curve page's controls.
struct SpeedCurveInputs {
    QString poleText;
    int feedbackIndex = -1;
    int curveModeIndex = -1;
    SpeedCurvePoints points;
    QString lowDutyModeText;
    int lowDutyModeIndex = -1;
    QString lowDutyOffModeText;
    int lowDutyOffModeIndex = -1;
    QString zeroDutyModeText;
    bool zeroDutyLabelVisible = false;
};

// The page's inputs from the fixed controls' models and the points the page's edits show.
SpeedCurveInputs SpeedCurveInputsFromControls(const QHash<QString, ControlState>& controls,
                                              const SpeedCurvePoints& points);

// Why a Refresh stopped; the handler turns it into its message.
enum class RefreshStop : uint8_t {
    None,
    PoleNumber,
    PointValues,
    LdLdOff,
    LdLdOffHysteresis,
    LdHd,
    CalculateFail,
    Method3,
};

struct RefreshResult {
    RefreshStop stop = RefreshStop::None;
    uint8_t method3Zone = 0;
    bool focusLd = false;
    bool focusPoint4Duty = false;
    std::vector<QString> offending; // the point edits that failed their check, the first to take the focus
    bool completed = false;         // the curve was computed: the page may be written
    bool eightZone = false;
    RealLine line; // point 1 to the last shown point, for the chart
};

// Eight-zone mode: method 3 with curve mode 0.
bool EightZoneMode(double method, int curveModeIndex);

// The speed-curve Refresh without its messages: checks, zone calculation with the retry at the coarser
// speed unit, the parameter grid. The table and grid are written as the calculation goes; the eight-zone
// points only when the whole table was computed.
RefreshResult RefreshSpeedCurve(const SpeedCurveConstants& k, const SpeedCurveInputs& page, ZoneTable& table,
                                std::array<uint8_t, 9>& asicPoints, std::array<double, 9>& zoneSteps,
                                StringGridModel& grid);

// Whether a computed curve exists: a non-zero eight-zone point, or a value in the grid's row 1.
bool SpeedCurveComputed(bool eightZone, const std::array<uint8_t, 9>& asicPoints,
                        const StringGridModel& grid);
