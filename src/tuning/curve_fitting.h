#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// One scan step for the fitting: output duty x 100 and speed in RPM.
struct FittingPair {
    uint32_t duty = 0;
    uint32_t speed = 0;
};

// As many pairs as a scan from 0 % to 100 % in 1 % steps writes; further data lines are not kept.
constexpr size_t kMaxFittingPairs = 101;

struct FittingPairsRead {
    std::vector<FittingPair> pairs;
    int errorLine = 0; // 1-based line whose speed or duty does not convert; 0 when none
};

// The (output duty, speed) pairs of an import file's data lines, up to the first empty line. A data
// line that does not convert gives no pairs at all and its line number.
FittingPairsRead ReadFittingPairs(const QStringList& lines);

// True when the target speeds (texts of the target edits in use, 1 and 2 first) are all given, do not
// decrease, and lie within the scanned speeds: the first not below the first pair's speed, the later
// ones not above the last pair's. No pairs: false.
bool ReadFittingTargets(const QStringList& targets, const std::vector<FittingPair>& pairs);

// The output duty in % at which the scan reached speed t, linear between the first pair of
// neighbouring steps that holds t; -1 when none does.
double InterpolateDutyForSpeed(uint32_t t, const std::vector<FittingPair>& pairs);

// The range warning's text for the pairs read (first and last speed).
QString FittingRangeWarning(const QString& format, const std::vector<FittingPair>& pairs);

// The duty text of each target in turn, "%2.2f"; ends at the first target no step holds.
struct FittingResult {
    std::vector<QString> duties; // for targets 1, 2, ... as far as they fitted
    bool failed = false;         // a target was not held by any step
};
FittingResult FitTargets(const QStringList& targets, const std::vector<FittingPair>& pairs);
