#pragma once

#include "definitions/control_state.h"

#include <QHash>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// One point row of the Speed Curve page: val0 the speed or output duty, val1 the input duty (percent).
struct SpeedPointRow {
    bool shown = false; // the row's input-duty edit is visible
    QString val0;
    QString val1;
};

// The page's point rows and duty limits, as the controls' models hold them.
struct SpeedCurvePoints {
    std::array<SpeedPointRow, 9> rows;
    QString ld;
    QString ldOff;
    QString hd;
};

struct PointCheck {
    bool ok = false;
    bool focusPoint4Duty = false; // an empty point-4 input duty takes the focus
    // The edits whose values fail, by control name, in the order of the check (the first takes the focus):
    // every empty or malformed value and limit, else the two points whose order is wrong.
    std::vector<QString> offending;
};

bool HasAtMostOneDot(const QString& text);
// A decimal real; nothing for an empty, malformed or infinite text.
std::optional<double> ParseReal(const QString& text);
// The same, raising the conversion error that ends the operation at hand.
double StrToFloat(const QString& text);

// The point check of Refresh and Burn. Beyond the shown rows' texts, it refuses a value or duty limit
// that is no number, so that no such text reaches the calculation.
PointCheck ValidateSpeedCurvePoints(const SpeedCurvePoints& points, double method);

// The page's point rows and limits from the fixed controls' models.
SpeedCurvePoints SpeedCurvePointsFromControls(const QHash<QString, ControlState>& controls);
