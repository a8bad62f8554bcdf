#pragma once

#include <QByteArray>
#include <QString>

#include "base/status.h"
#include "base/step_words.h"

#include <cstdint>

constexpr int kLogBlockSize = 512;

// One diagnostic line to both sinks: the debug log file (when switched on) and the "Morvane" viewer
// socket (when one listens). Neither sink ever blocks or fails the caller.
void LogLine(const QString& text);
void LogValue(const QString& name, int32_t value);

// For a step whose operation goes on whatever it answers: a failure is logged as "<step> Fail" and
// noted as a failed step of the running action (ActionSteps), so that it is never dropped unseen.
void LogIfFailed(ScsiStatus status, const FailedStep& step);
void LogIfFailed(Success success, const FailedStep& step);
// Logs the step's failure and notes the step as failed, for a step whose failure is no status.
void LogFailedStep(const FailedStep& step);

// The text that both sinks receive: over-long texts are replaced by the length warning.
QString LogSinkText(const QString& text);

// The 512-byte block sent to the viewer: the 8-bit text, a terminating zero and zero padding.
QByteArray MorvaneBlock(const QString& text);

// Path of the viewer's datagram socket: $XDG_RUNTIME_DIR/Morvane, else /tmp/Morvane-<uid>.
QString MorvaneSocketPath();

// Makes a write past a file-size limit fail with EFBIG instead of ending the program with SIGXFSZ. The
// program sets it first thing, before any file is written.
void IgnoreFileSizeSignal();

// Appends one time-stamped line. Failed when it could not be written whole (the file cannot be
// opened, the disk is full, a file-size limit is met); a line written in part is taken back, so that a
// log never ends mid-line. An empty path writes nothing and is Done.
Success AppendLogLine(const QString& filePath, const QString& text);
// The same for a log that stops at its first failed write: the name is emptied, which stops that log,
// and one warning "Log File Cannot Be Opened, Logging Stopped!" naming the file is shown once the work
// at hand returns to the event loop, so that the job that writes the log goes on.
Success AppendToLogOrStop(QString& logName, const QString& text);
// That warning, shown at once.
void ShowLogStoppedWarning(const QString& filePath);
// The local time of day, "hh:mm:ss.zzz", that starts each log line.
QString LogLineTimeStamp();
// The same for a moment and the zone's offset from UTC at it.
QString TimeOfDayStamp(qint64 msSinceEpoch, qint64 offsetMs);

// A file name base + "yyyymmddhhmmss" + ".Log" not yet in use in folder, or empty after 10,001 tries.
QString DebugLogName(const QString& base, const QString& folder);

// The "Save Log File" dialog; empty when cancelled or when an existing file is not to be overwritten.
QString AskLogFileName();
