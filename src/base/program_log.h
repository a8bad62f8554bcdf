#pragma once

#include <QByteArray>
#include <QString>

#include "base/status.h"

#include <cstdint>

constexpr int kLogBlockSize = 512;

// One diagnostic line to both sinks: the debug log file (when switched on) and the "Morvane" viewer
// socket (when one listens). Neither sink ever blocks or fails the caller.
void LogLine(const QString& text);
void LogValue(const QString& name, int32_t value);

// For a step whose operation goes on whatever it answers: a failure is logged as "<what> Fail", so
// that it is never dropped unseen.
inline void LogIfFailed(ScsiStatus status, const QString& what) {
    if (!IsGood(status))
        LogLine(what + QString::asprintf(" Fail, Status=%d", StatusByte(status)));
}
inline void LogIfFailed(Success success, const QString& what) {
    if (!IsGood(success))
        LogLine(what + " Fail");
}

// The text that both sinks receive: over-long texts are replaced by the length warning.
QString LogSinkText(const QString& text);

// The 512-byte block sent to the viewer: the 8-bit text, a terminating zero and zero padding.
QByteArray MorvaneBlock(const QString& text);

// Path of the viewer's datagram socket: $XDG_RUNTIME_DIR/Morvane, else /tmp/Morvane-<uid>.
QString MorvaneSocketPath();

void AppendLogLine(const QString& filePath, const QString& text);
QString LogLineTimeStamp();

// A file name base + "yyyymmddhhmmss" + ".Log" not yet in use in folder, or empty after 10,001 tries.
QString DebugLogName(const QString& base, const QString& folder);

// The "Save Log File" dialog; empty when cancelled or when an existing file is not to be overwritten.
QString AskLogFileName();
