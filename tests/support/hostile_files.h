#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Files no reader may take, made in a folder of their own: a FIFO without a writer, a link to a
// device, a folder, a sparse file past a size, deep XML and a file of many short lines.
class HostileFiles {
public:
    HostileFiles();

    QString Fifo();
    QString DeviceLink(); // a link to /dev/zero
    QString Folder();
    // A file of that size that takes no disk space: its bytes are all zero.
    QString Oversized(qint64 bytes, const QString& name = "oversized");
    // Nested elements inside a root element of that name.
    QString DeepXml(int depth, const QString& root = "root");
    // The line repeated that many times after the head.
    QString ManyLines(const QByteArray& head, const QByteArray& line, int count,
                      const QString& name = "rows.txt");
    QString Write(const QString& name, const QByteArray& bytes);

private:
    QTemporaryDir dir_;
};

// The two files of a path that are no file, as rows of a test's table: column "kind" ("fifo", "zero")
// and column "reason", the words a reader's refusal ends with.
void AddNoFileRows();
// Makes one of those kinds at the path: a FIFO without a writer or a link to /dev/zero. False when it
// could not.
bool MakeNoFile(const QString& kind, const QString& path);
