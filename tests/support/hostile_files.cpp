#include "hostile_files.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

HostileFiles::HostileFiles() = default;

QString HostileFiles::Fifo() {
    const QString path = dir_.filePath("pipe.Set");
    ::mkfifo(QFile::encodeName(path).constData(), 0600);
    return path;
}

QString HostileFiles::DeviceLink() {
    const QString path = dir_.filePath("zero.Set");
    QFile::link("/dev/zero", path);
    return path;
}

QString HostileFiles::Folder() {
    const QString path = dir_.filePath("folder.Set");
    QDir().mkpath(path);
    return path;
}

QString HostileFiles::Oversized(qint64 bytes, const QString& name) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.resize(bytes);
    return path;
}

QString HostileFiles::DeepXml(int depth, const QString& root) {
    QByteArray xml = "<?xml version=\"1.0\"?>\n<" + root.toLatin1() + ">";
    for (int n = 0; n < depth; ++n)
        xml += "<a>";
    for (int n = 0; n < depth; ++n)
        xml += "</a>";
    xml += "</" + root.toLatin1() + ">\n";
    return Write("deep.xml", xml);
}

QString HostileFiles::ManyLines(const QByteArray& head, const QByteArray& line, int count,
                                const QString& name) {
    QByteArray bytes = head;
    bytes.reserve(head.size() + (line.size() + 2) * count);
    for (int n = 0; n < count; ++n)
        bytes += line + "\r\n";
    return Write(name, bytes);
}

QString HostileFiles::Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}
