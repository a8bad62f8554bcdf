#pragma once

#include "base/status.h"

#include <QByteArray>
#include <QString>

// Writes a whole file so that the target is either the old file or the new one, never a half: the
// bytes go into a temporary file in the same folder, which is renamed over the target only after a
// complete write. Nothing is deleted up front; a failed write leaves no temporary file behind.
Success WriteWholeFile(const QString& path, const QByteArray& bytes);
