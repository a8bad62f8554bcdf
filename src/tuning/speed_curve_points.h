#pragma once

#include <QString>

#include <array>
#include <optional>
#include <vector>

// A number text of the Speed Curve page as the user sees it, parsed once when it is set: the checks
// read the text, the calculations the value.
class SpeedNumber {
public:
    SpeedNumber() = default;
    SpeedNumber(const QString& text); // NOLINT(google-explicit-constructor): a text becomes its number
    SpeedNumber(const char* text);    // NOLINT(google-explicit-constructor)

    const QString& Text() const { return text_; }
    // Nothing for an empty, malformed or infinite text.
    const std::optional<double>& Parsed() const { return value_; }
    // The value, or the conversion error that ends the operation at hand.
    double Value() const;

private:
    QString text_;
    std::optional<double> value_;
};

// One point row of the Speed Curve page: val0 the speed or output duty, val1 the input duty (percent).
struct SpeedPointRow {
    bool shown = false; // the row's input-duty edit is visible
    SpeedNumber val0;
    SpeedNumber val1;
    bool named = false; // the row's name label is visible: the zone that starts at it is in use
};

// The page's point rows and duty limits, as the page's edits show them.
struct SpeedCurvePoints {
    std::array<SpeedPointRow, 9> rows;
    SpeedNumber ld;
    SpeedNumber ldOff;
    SpeedNumber hd;
};

struct PointCheck {
    bool ok = false;
    bool focusPoint4Duty = false; // an empty point-4 input duty takes the focus
    // The edits whose values fail, by control name, in the order of the check (the first takes the focus):
    // every empty or malformed value and limit, else the two points whose order is wrong.
    std::vector<QString> offending;
};

// The largest values the page's numbers take: duties in percent, and a point's speed (closed loop) or
// output duty (open loop) of at most five digits.
inline constexpr double kMaxDutyPercent = 100;
inline constexpr double kMaxPointValue = 99999;

bool HasAtMostOneDot(const QString& text);
// A decimal real; nothing for an empty, malformed or infinite text.
std::optional<double> ParseReal(const QString& text);
// The same, raising the conversion error that ends the operation at hand.
double StrToFloat(const QString& text);

// The point check of Refresh and Burn. Beyond the shown rows' texts, it refuses a value or duty limit
// that is no number or lies outside its range (a duty or limit above 100 %, a point value above
// kMaxPointValue, a negative one), so that no such text reaches the calculation or the chip.
PointCheck ValidateSpeedCurvePoints(const SpeedCurvePoints& points, double method);
