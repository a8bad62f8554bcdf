/*
 * Turns the page's number texts into values and decides whether the points can be used.
 * SpeedNumber parses once and keeps a bad text without complaint, so that the check can report it;
 * the error is raised when a calculation asks for Value(). ValidateSpeedCurvePoints works on these
 * parsed values in two stages: text and range first, then order.
 */
#include "tuning/speed_curve_points.h"

#include "base/text_utils.h"

#include <cmath>

// An empty text passes, so callers test for emptiness separately.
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
        throw ConversionError(text, NumberKind::Real);
    return *value;
}

SpeedNumber::SpeedNumber(const QString& text) : text_(text), value_(ParseReal(text)) {}

SpeedNumber::SpeedNumber(const char* text) : SpeedNumber(QString(text)) {}

double SpeedNumber::Value() const {
    if (!value_)
        throw ConversionError(text_, NumberKind::Real);
    return *value_;
}

namespace {
// Must match the edits' object names, as in edit_point4_val1.
QString PointEdit(int row, int value) {
    return QString("edit_point%1_val%2").arg(row).arg(value);
}

// A text that is a number of 0..max; the caller has looked at its dots.
bool InRange(const SpeedNumber& number, double max) {
    return number.Parsed() && *number.Parsed() >= 0 && *number.Parsed() <= max;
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
        // Has to run before the pushes below. An empty duty is itself pushed, so the flag is
        // decided once: an earlier fault in row 5 leaves it false.
        if (row.val1.Text().isEmpty() && check.offending.empty())
            check.focusPoint4Duty = n == 4;
        const bool v1Bad = row.val1.Text().isEmpty() || !HasAtMostOneDot(row.val1.Text()) ||
                           !InRange(row.val1, kMaxDutyPercent);
        const bool v0Bad = row.val0.Text().trimmed().isEmpty() || !HasAtMostOneDot(row.val0.Text()) ||
                           !InRange(row.val0, kMaxPointValue);
        if (v1Bad)
            check.offending.push_back(PointEdit(n, 1));
        if (v0Bad)
            check.offending.push_back(PointEdit(n, 0));
        // Rows 6 to 9 are checked for range but take no part in the order check.
        if (n <= 5 && !v0Bad && !v1Bad) {
            value[size_t(n - 1)] = *row.val0.Parsed();
            duty[size_t(n - 1)] = *row.val1.Parsed();
            shown[size_t(n - 1)] = true;
        }
    }
    // Checked after the rows, so a bad point comes ahead of a bad limit in the list.
    const std::pair<const SpeedNumber*, const char*> limits[] = {
        {&points.ld, "edit_aLowSpeedDutyIndex"},
        {&points.ldOff, "edit_aLowSpeedOffDutyIndex"},
        {&points.hd, "edit_aHighSpeedDutyIndex"}};
    for (const auto& [limit, name] : limits)
        if (limit->Text().isEmpty() || !InRange(*limit, kMaxDutyPercent))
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
        // Duties are compared before values. With values 500, 0 and 400 in rows 1 to 3, the
        // reference is 400 from row 3; the zero passes without replacing it, and 500 then fails
        // against row 3.
        const std::array<double, 5>& values = column == 1 ? duty : value;
        double reference = 0;
        int referenceRow = 0;
        for (int r = 4; r >= 0; --r) {
            if (!shown[size_t(r)])
                continue;
            const double v = values[size_t(r)];
            // Written so that equal neighbours fail too.
            if (reference != 0 && !(v < reference)) {
                // The lower row stands first and so takes the focus.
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
