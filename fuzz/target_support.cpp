/*
 * Keeps one temporary folder and one application object alive for the run and turns each input's
 * raw bytes into text or a file. FuzzStart has to come first, since it points the environment at
 * the folder.
 */
#include "target_support.h"

#include "base/program_state.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<QCoreApplication>& Application() {
    static std::unique_ptr<QCoreApplication> app;
    return app;
}

QTemporaryDir& FileFolder() {
    static QTemporaryDir folder;
    return folder;
}
} // namespace

void FuzzStart(int* argc, char*** argv) {
    // The home folder and the log socket point into the target's own folder, never at a user's files.
    qputenv("KESTRUM_HOME", QFile::encodeName(FileFolder().path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FileFolder().path()));
    // The folder's static already exists here, so at exit the application is destroyed first and
    // the folder after it.
    Application() = std::make_unique<QCoreApplication>(*argc, *argv);
    if (!FileFolder().isValid())
        std::abort();
}

void FuzzFreshState() {
    ResetProgramState();
}

QString FuzzLatin1(const uint8_t* data, size_t size) {
    return QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

QString FuzzFile(const uint8_t* data, size_t size) {
    const QString path = FileFolder().filePath("input");
    // Truncate drops the rest of a longer earlier input; the file is closed on return, before the
    // caller opens the path.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    return path;
}
