#pragma once

#include "base/outside_file.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The speed-curve import file: the time-stamped text log the duty scan writes and Import, Close2Open
// and CurveFitting read back.

// What the scan copies from the Speed Curve page into the log header, as the page shows it.
struct ScanLogHeader {
    int intervalMs = 1000;
    QString loopMode;            // the loop-mode combo's text
    int poleIndex = 0;           // the pole-number combo's item index, not the pole count
    std::array<QString, 5> rpm;  // value 0 of points 1..5
    std::array<QString, 5> duty; // value 1 of points 1..5
    std::array<bool, 3> shown{}; // point rows 3, 4, 5 shown
    QString ld, ldOff, hd;
};

// Header lines in file order, without time stamps; a point row is written only while it and the rows
// above it are shown.
QStringList ScanLogHeaderLines(const ScanLogHeader& header);
// One data line's text: input duty, the step's average speed and the output duty, twice.
QString ScanDataLineText(double inputDuty, uint32_t averageRpm, double outputDuty);

// One parameter line of the header that a reader applies.
struct ScanLogParam {
    enum Key : uint8_t { Interval, Pole, PointRpm, PointDuty, Ld, LdOff, Hd } key = Interval;
    int point = 0; // 1..5 for PointRpm and PointDuty
    QString value; // the token as written; Pole holds its integer in poleIndex
    int poleIndex = 0;
};

// One data line: the input duty and speed as numbers, the output duty without its percent sign.
struct ScanLogData {
    double inputDuty = 0;
    double speed = 0;
    QString outputDuty;
};

struct ScanLogEntry {
    bool isData = false;
    ScanLogParam param;
    ScanLogData data;
};

// A whole file read: the entries to apply in order, up to the end, an empty line or an "NA" line.
struct ScanLogRead {
    std::vector<ScanLogEntry> entries;
    bool ok = true;    // false after an "NA" data line or a malformed line
    int errorLine = 0; // 1-based line of a malformed line; 0 when none
    QString error;     // what was wrong with it
};

// Reads the lines of an import file. A malformed line (too few tokens, a number that does not convert)
// gives no entries at all, so that a damaged file changes nothing; an "NA" data line ends the reading
// with the entries before it.
ScanLogRead ReadScanLog(const QStringList& lines);

// The most lines an import file holds: a scan of every 0.1 % step many times over, few enough that
// the chart stays quick.
constexpr int kMaxScanLogLines = 10000;
// The lines of an import file on disk; no value when it cannot be read. A file that is no regular
// file, is larger than 1 MiB or holds more lines than above gives no value and refusal names it.
std::optional<QStringList> LoadScanLogLines(const QString& path, OutsideFileRead* refusal = nullptr);

// The right axis maximum after an imported point at a speed: the next 500 above it.
double ImportAxisMax(double speed);
