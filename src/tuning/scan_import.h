#pragma once

#include "tuning/scan_log.h"

#include <QPointF>
#include <QString>

#include <array>
#include <vector>

// The Speed Curve page's values that Import and Close2Open read and change.
struct ScanPageValues {
    QString interval;
    int poleIndex = 0;
    std::array<QString, 5> val0; // speed (closed loop) or output duty (open loop) of points 1..5
    std::array<QString, 5> val1; // input duty of points 1..5
    std::array<bool, 3> shown{}; // point rows 3, 4, 5
    QString ld, ldOff, hd;
};

// Applies Import's reading to the page values and returns the points of the import line; the right
// axis maximum follows the last data line (0 when there was none).
struct ImportResult {
    std::vector<QPointF> points;
    double rightAxisMax = 0;
};
ImportResult ApplyScanImport(const ScanLogRead& read, ScanPageValues& page);

// Close2Open: the header restores LD, LD Off, HD, the input duties and the pole index and empties the
// output duties; each data line fills the first empty output duty whose input duty it has reached (or
// any at 100 %). False when a point's input duty is not a number; the points before stay filled.
bool ConvertCloseToOpen(const ScanLogRead& read, ScanPageValues& page);
