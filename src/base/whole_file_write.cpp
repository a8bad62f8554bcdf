#include "base/whole_file_write.h"

#include "base/base_state.h"

#include <QSaveFile>

#include <algorithm>

namespace {
// Written in pieces so that a cut-off write (a full disk, a test's write limit) stops midway.
constexpr qint64 kChunkBytes = 64 * 1024;
} // namespace

Success WriteWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Success::Failed;
    qint64 written = 0;
    while (written < bytes.size()) {
        qint64 piece = std::min<qint64>(kChunkBytes, bytes.size() - written);
        const qint64 limit = Base().WholeFileWriteLimit;
        if (limit >= 0 && written + piece > limit)
            piece = limit - written;
        if (piece <= 0 || file.write(bytes.constData() + written, piece) != piece) {
            file.cancelWriting();
            return Success::Failed;
        }
        written += piece;
    }
    return SuccessIf(file.commit());
}
