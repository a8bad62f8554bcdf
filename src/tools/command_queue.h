#pragma once

#include "base/status.h"
#include "tools/self_test_xml.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A queue built by hand holds at most this many entries; a file may hold up to ITEM99.
constexpr int kQueueMaxBuiltEntries = 40;
constexpr int kQueueMaxFileEntries = 100;

// The bytes of a command queue file: the [MODEL] values of the definition, then one ITEM line per
// queue entry, 8-bit text with CR LF line ends.
QByteArray CommandQueueFileBytes(const SelfTestInfo& info, const QStringList& queue);
// Writes the file whole (a temporary file renamed over the target).
Success SaveCommandQueueFile(const QString& path, const SelfTestInfo& info, const QStringList& queue);

struct QueueFileLoad {
    bool loaded = false;
    QString message; // the first [MODEL] value that differs from the definition
    QStringList queue;
};
// A file the user chose: chip number, chip version, IC code and self-test version must match.
QueueFileLoad OpenCommandQueueFile(const QString& path, const SelfTestInfo& info);
// The file a definition names: the self-test version is not compared.
QueueFileLoad LoadLinkedCommandQueueFile(const QString& path, const SelfTestInfo& info);

// The path of the queue file a definition links, inside the SelfCQF folder of the program folder;
// empty when the name leads out of that folder (a "..", an absolute path or a symbolic link).
QString LinkedCommandQueuePath(const QString& exeFolder, const QString& name);
