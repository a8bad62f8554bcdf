/*
 * Turns scan lines into (duty, speed) pairs and finds by linear interpolation the duty that
 * reaches each target speed. Callers should pass targets through ReadFittingTargets before
 * FitTargets, which converts texts without checking them and would treat an unreadable one as
 * speed 0.
 */
#include "tuning/curve_fitting.h"

#include "base/delimited_split.h"
#include "base/text_utils.h"

#include <cmath>

FittingPairsRead ReadFittingPairs(const QStringList& lines) {
    FittingPairsRead read;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        if (line.trimmed().isEmpty())
            break;
        // Lines without a percent sign, such as headings, are skipped but still count toward the
        // reported line number.
        if (!line.contains('%'))
            continue;
        const QStringList t = SplitDelimited(line, ',');
        bool speedOk = false;
        bool dutyOk = false;
        const uint32_t speed = t.size() >= 4 ? t[2].toUInt(&speedOk) : 0;
        // Six characters of the duty are used: a line "10%,x,1500,12.345%" gives duty 12.345,
        // stored as 1234, with speed 1500.
        const double duty = t.size() >= 4 ? t[3].left(6).toDouble(&dutyOk) : 0;
        // The range tests come before the cast below, since converting a negative, infinite or too
        // large double to uint32_t is undefined.
        if (!speedOk || !dutyOk || !std::isfinite(duty) || duty < 0 || duty * 100 > 4294967295.0) {
            read.pairs.clear();
            read.errorLine = int(n + 1);
            return read;
        }
        // Lines beyond the limit are still checked, so a bad one there also discards the pairs.
        if (read.pairs.size() < kMaxFittingPairs)
            read.pairs.push_back({uint32_t(std::trunc(100 * duty)), speed});
    }
    return read;
}

namespace {

std::optional<uint32_t> Target(const QString& text) {
    bool ok = false;
    const uint32_t value = text.trimmed().toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

bool ReadFittingTargets(const QStringList& targets, const std::vector<FittingPair>& pairs) {
    if (pairs.empty() || targets.isEmpty())
        return false;
    std::vector<uint32_t> values;
    for (const QString& text : targets) {
        const auto v = Target(text);
        if (!v)
            return false;
        values.push_back(*v);
    }
    for (size_t n = 1; n < values.size(); ++n)
        if (values[n] < values[n - 1])
            return false;
    // The targets do not decrease, so testing the first one covers the lower limit for the rest.
    if (values.front() < pairs.front().speed)
        return false;
    // Starts at the second target; a first target above the scan shows up later as a failure in
    // FitTargets.
    for (size_t n = 1; n < values.size(); ++n)
        if (values[n] > pairs.back().speed)
            return false;
    return true;
}

double InterpolateDutyForSpeed(uint32_t t, const std::vector<FittingPair>& pairs) {
    for (size_t k = 0; k + 1 < pairs.size(); ++k) {
        const FittingPair& a = pairs[k];
        const FittingPair& b = pairs[k + 1];
        if (!(a.speed <= t && t <= b.speed))
            continue;
        // A step where the speed did not move has no slope; its first duty is the answer.
        if (a.duty == b.duty || a.speed == b.speed)
            return (a.speed == b.speed ? a.duty : b.duty) * 0.01;
        // Signed: the output duty may fall while the speed rises.
        const double slope = (double(b.speed) - double(a.speed)) / (double(b.duty) - double(a.duty));
        // From (duty 1000, speed 500) to (2000, 1500) the slope is 1, so speed 1000 gives (500 / 1
        // + 1000) * 0.01 = 15 %.
        return ((double(t) - double(a.speed)) / slope + double(a.duty)) * 0.01;
    }
    // Stored duties are unsigned, so an interpolated result is not negative and -1 stays
    // unambiguous.
    return -1;
}

QString FittingRangeWarning(const QString& format, const std::vector<FittingPair>& pairs) {
    const uint32_t first = pairs.empty() ? 0 : pairs.front().speed;
    const uint32_t last = pairs.empty() ? 0 : pairs.back().speed;
    // The format may come from a message slot: only its first two "%d" are filled, nothing else is
    // interpreted.
    QString text = format;
    // The inserted digits contain no "%d", so the second search finds the next placeholder.
    // Without pairs both numbers are 0.
    for (const uint32_t value : {first, last}) {
        const qsizetype at = text.indexOf("%d");
        if (at >= 0)
            text.replace(at, 2, QString::number(value));
    }
    return text;
}

// Stops at the first failure, so duties[i] belongs to targets[i] and its size tells which target
// failed.
FittingResult FitTargets(const QStringList& targets, const std::vector<FittingPair>& pairs) {
    FittingResult result;
    for (const QString& text : targets) {
        const double d = InterpolateDutyForSpeed(text.trimmed().toUInt(), pairs);
        if (d == -1) {
            result.failed = true;
            break;
        }
        result.duties.push_back(CFormat("%2.2f", d));
    }
    return result;
}
