#include "tuning/speed_curve_points.h"

#include "base/text_utils.h"
#include "definitions/control_pools.h"

#include <cmath>

bool HasAtMostOneDot(const QString& text) {
    return text.count(QChar('.')) <= 1;
}

std::optional<double> ParseReal(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double StrToFloat(const QString& text) {
    const auto value = ParseReal(text);
    if (!value)
        throw ConversionError(text);
    return *value;
}

PointCheck ValidateSpeedCurvePoints(const SpeedCurvePoints& points, double method) {
    PointCheck check;
    std::array<double, 5> duty{};
    std::array<double, 5> value{};
    std::array<bool, 5> shown{};
    for (int n = 9; n >= 1; --n) {
        const SpeedPointRow& row = points.rows[size_t(n - 1)];
        if (!row.shown)
            continue;
        if (row.val1.isEmpty()) {
            check.focusPoint4Duty = n == 4;
            return check;
        }
        if (row.val0.trimmed().isEmpty() || !HasAtMostOneDot(row.val0) || !HasAtMostOneDot(row.val1))
            return check;
        const auto v0 = ParseReal(row.val0);
        const auto v1 = ParseReal(row.val1);
        if (!v0 || !v1)
            return check;
        if (n <= 5) {
            value[size_t(n - 1)] = *v0;
            duty[size_t(n - 1)] = *v1;
            shown[size_t(n - 1)] = true;
        }
    }
    for (const QString* limit : {&points.ld, &points.ldOff, &points.hd})
        if (limit->isEmpty() || !ParseReal(*limit))
            return check;
    if (method >= 3) {
        check.ok = true;
        return check;
    }
    // Strictly rising from row 1 upward, against the last non-zero value above: a zero value is no
    // reference.
    for (const auto* values : {&duty, &value}) {
        double reference = 0;
        for (int r = 4; r >= 0; --r) {
            if (!shown[size_t(r)])
                continue;
            const double v = (*values)[size_t(r)];
            if (reference != 0 && !(v < reference))
                return check;
            if (v != 0)
                reference = v;
        }
    }
    check.ok = true;
    return check;
}

SpeedCurvePoints SpeedCurvePointsFromControls(const QHash<QString, ControlState>& controls) {
    SpeedCurvePoints points;
    for (int n = 1; n <= 9; ++n) {
        SpeedPointRow& row = points.rows[size_t(n - 1)];
        const ControlState duty = controls.value(QString("edit_point%1_val1").arg(n));
        row.shown = duty.Visible;
        row.val1 = duty.Caption;
        row.val0 = controls.value(QString("edit_point%1_val0").arg(n)).Caption;
    }
    points.ld = controls.value("edit_aLowSpeedDutyIndex").Caption;
    points.ldOff = controls.value("edit_aLowSpeedOffDutyIndex").Caption;
    points.hd = controls.value("edit_aHighSpeedDutyIndex").Caption;
    return points;
}
