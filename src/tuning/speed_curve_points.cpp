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

namespace {
QString PointEdit(int row, int value) {
    return QString("edit_point%1_val%2").arg(row).arg(value);
}
} // namespace

PointCheck ValidateSpeedCurvePoints(const SpeedCurvePoints& points, double method) {
    PointCheck check;
    std::array<double, 5> duty{};
    std::array<double, 5> value{};
    std::array<bool, 5> shown{};
    // Every text is looked at, so that the page can mark each value that is wrong, not only the first.
    for (int n = 9; n >= 1; --n) {
        const SpeedPointRow& row = points.rows[size_t(n - 1)];
        if (!row.shown)
            continue;
        if (row.val1.isEmpty() && check.offending.empty())
            check.focusPoint4Duty = n == 4;
        const bool v1Bad = row.val1.isEmpty() || !HasAtMostOneDot(row.val1) || !ParseReal(row.val1);
        const bool v0Bad = row.val0.trimmed().isEmpty() || !HasAtMostOneDot(row.val0) || !ParseReal(row.val0);
        if (v1Bad)
            check.offending.push_back(PointEdit(n, 1));
        if (v0Bad)
            check.offending.push_back(PointEdit(n, 0));
        if (n <= 5 && !v0Bad && !v1Bad) {
            value[size_t(n - 1)] = *ParseReal(row.val0);
            duty[size_t(n - 1)] = *ParseReal(row.val1);
            shown[size_t(n - 1)] = true;
        }
    }
    const std::pair<const QString*, const char*> limits[] = {{&points.ld, "edit_aLowSpeedDutyIndex"},
                                                             {&points.ldOff, "edit_aLowSpeedOffDutyIndex"},
                                                             {&points.hd, "edit_aHighSpeedDutyIndex"}};
    for (const auto& [limit, name] : limits)
        if (limit->isEmpty() || !ParseReal(*limit))
            check.offending.push_back(name);
    if (!check.offending.empty())
        return check;
    if (method >= 3) {
        check.ok = true;
        return check;
    }
    // Strictly rising from row 1 upward, against the last non-zero value above: a zero value is no
    // reference.
    for (const int column : {1, 0}) {
        const std::array<double, 5>& values = column == 1 ? duty : value;
        double reference = 0;
        int referenceRow = 0;
        for (int r = 4; r >= 0; --r) {
            if (!shown[size_t(r)])
                continue;
            const double v = values[size_t(r)];
            if (reference != 0 && !(v < reference)) {
                check.offending = {PointEdit(r + 1, column), PointEdit(referenceRow, column)};
                return check;
            }
            if (v != 0) {
                reference = v;
                referenceRow = r + 1;
            }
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
