/*
 * Helpers for the definition tests: LogCapture sends the program's debug log to a file of the test
 * and reads its messages back, and the functions below write text files and put together small DEF
 * documents.
 */
#pragma once

#include "base/base_state.h"
#include "config/config_state.h"

#include <QFile>
#include <QString>
#include <QStringList>

// Collects the program log of a test through the debug log file.
class LogCapture {
public:
    // Sets the Base() globals and does not restore them, so logging stays on and keeps going to
    // this path after the object is gone.
    explicit LogCapture(const QString& path) : path_(path) {
        QFile::remove(path_);
        Base().DebugLogEnabled = 1;
        Base().DebugLogFileName = path_;
    }
    QStringList Lines() const {
        QFile file(path_);
        QStringList lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            QString line = QString::fromLatin1(raw).remove('\r');
            const int tab = line.indexOf('\t');
            // Keeps what follows the first tab. Lines without a tab, such as the empty piece after
            // the last newline, are dropped.
            if (tab >= 0)
                lines << line.mid(tab + 1);
        }
        return lines;
    }
    void Clear() { QFile::remove(path_); }

private:
    QString path_;
};

inline bool WriteTextFile(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text.toUtf8());
    return true;
}

// A DEF document with one page around the given page body.
inline QString DefWithPage(const QString& pageName, const QString& groups) {
    return "<Info><PartNumber>4D21</PartNumber><Page><PageName>" + pageName + "</PageName>" + groups +
           "</Page></Info>";
}

// An empty captionElement leaves the caption out. The texts are inserted unescaped, so they must
// already be valid XML text.
inline QString NamedField(const QString& name, const QString& captionElement, const QString& caption,
                          const QString& address, const QString& attribute, const QString& value) {
    QString text = "<field><Name>" + name + "</Name>";
    if (!captionElement.isEmpty())
        text += "<" + captionElement + ">" + caption + "</" + captionElement + ">";
    return text + "<address>" + address + "</address><attribute>" + attribute + "</attribute><default>" +
           value + "</default></field>";
}
