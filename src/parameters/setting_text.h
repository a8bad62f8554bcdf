#pragma once

#include "base/outside_file.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// The lines of a setting file (or of a file of the same shape: production sets, command queues) and
// the lookups that read values from it by section and key. A value: each reader holds its own.
class SettingText {
public:
    SettingText() = default;
    explicit SettingText(QStringList lines);

    // The file as lines, one entry per line. A file that is no regular file or is larger than a text
    // file can be is not read: refusal gets why, with the message that names the file, and the text is
    // empty.
    static SettingText Read(const QString& path, OutsideFileRead* refusal = nullptr);

    const QStringList& Lines() const { return lines_; }
    bool IsEmpty() const { return lines_.isEmpty(); }

    // The value of the first line inside the section (given without brackets; empty for the header
    // at the top) whose trimmed text starts with the key followed by "=" or a blank, so that "CS" is
    // never found inside a register name of an ADDRESS line: the item after "=", up to the next
    // blank. Empty when absent. The section ends at an empty line or "(null)".
    QString Value(const QString& section, const QString& key) const;
    // The line number (from 1) of the line Value takes the value from; 0 when absent.
    int Line(const QString& section, const QString& key) const;
    // Same section rule, but the first line whose trimmed text contains the key anywhere.
    QString ValueContaining(const QString& section, const QString& key) const;

private:
    struct KeyedValue {
        QString value;
        int line = 0;
    };
    struct SectionIndex {
        qsizetype begin = 0;
        qsizetype end = 0;
        QHash<QString, KeyedValue> keys;
    };

    const SectionIndex& Section(const QString& section) const;
    KeyedValue LineStart(const QString& section, const QString& key) const;

    QStringList lines_;
    // Each section is indexed once, so that reading every row of a file takes time linear in the file.
    // Shared by copies, which hold the same lines.
    std::shared_ptr<QHash<QString, SectionIndex>> sections_ =
        std::make_shared<QHash<QString, SectionIndex>>();
};
