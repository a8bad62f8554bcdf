/*
 * Builds each awkward input under one temporary folder that goes with the object, so a returned
 * path is good only while the object lives. The pipe and the device link are made by a free
 * function that table-driven tests can also call with the kinds listed as rows; the text files go
 * through one common write. The path comes back whether or not the file could be made.
 */
#include "hostile_files.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

HostileFiles::HostileFiles() = default;

void AddNoFileRows() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO without a writer") << "fifo"
                                           << "is a pipe, not a file.";
    QTest::newRow("link to /dev/zero") << "zero"
                                       << "is a device, not a file.";
}

bool MakeNoFile(const QString& kind, const QString& path) {
    // Only the directory entry is made here; a blocking open for reading would wait for a writer.
    if (kind == "fifo")
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    return kind == "zero" && QFile::link("/dev/zero", path);
}

QString HostileFiles::Fifo() {
    const QString path = dir_.filePath("pipe.Set");
    MakeNoFile("fifo", path);
    return path;
}

QString HostileFiles::DeviceLink() {
    const QString path = dir_.filePath("zero.Set");
    MakeNoFile("zero", path);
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
    // Depth 2 gives <root><a><a></a></a></root>; the root adds one level to the depth asked for.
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
    // The 2 is the "\r\n" of each row: a 10-byte head and four 3-byte lines need 10 + 5 * 4 = 30
    // bytes. The head must bring its own line break.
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
