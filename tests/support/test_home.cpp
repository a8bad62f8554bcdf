/*
 * Gives a test case its own program state and folders, and fills them with demo files and INI
 * values. The constructor sets the environment variables before it copies the demo tree. The
 * destructor resets the state while the temporary folder still exists, since dir_ is destroyed
 * only after the destructor's body.
 */
#include "test_home.h"

#include "base/program_state.h"
#include "config/ini_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

TestHome::TestHome(bool copyDemo) {
    ResetProgramState();
    QDir().mkpath(RuntimeDir());
    // Qt warns about an XDG_RUNTIME_DIR that others than its owner can enter.
    QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("KESTRUM_HOME", QFile::encodeName(dir_.path() + "/home"));
    QDir().mkpath(dir_.path() + "/home");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(RuntimeDir()));
    if (copyDemo)
        CopyTree(DemoHomeSource(), dir_.path() + "/home");
}

TestHome::~TestHome() {
    ResetProgramState();
}

QString TestHome::Path() const {
    return dir_.path() + "/home/";
}

QString TestHome::RuntimeDir() const {
    return dir_.path() + "/run";
}

QString DemoHomeSource() {
    return QString(KESTRUM_SOURCE_DIR) + "/data/demo";
}

bool CopyTree(const QString& from, const QString& to) {
    QDir source(from);
    if (!source.exists())
        return false;
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + "/" + source.relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy does not overwrite, so an earlier copy has to go first.
        QFile::remove(target);
        if (!QFile::copy(file, target))
            return false;
        // The copy takes over the source's permissions; from a read-only source it could not be
        // rewritten.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

bool SetIniKeyIn(const QString& iniPath, const QString& section, const QString& key, const QString& value) {
    QStringList text = LoadIniText(iniPath);
    if (text.isEmpty())
        return false;
    // The 1 sets the key in the text, the 0 below reads it back with an empty default.
    IniLookup(text, 1, section, key, value);
    SaveIniText(iniPath, text);
    return IniLookup(text, 0, section, key, QString()) == value;
}
