#include "parameters/setting_text_buffer.h"

#include "base/delimited_split.h"
#include "base/message_pump.h"
#include "base/outside_file.h"
#include "base/text_utils.h"
#include "config/ini_store.h"
#include "parameters/parameters_state.h"

#include <QHash>

Success LoadTextBuffer(const QString& path, OutsideFileRead* refusal) {
    QStringList& buffer = Parameters().tntBuffer;
    buffer.clear();
    OutsideFileRead read = ReadOutsideFile(path, kMaxTextFileBytes);
    if (!read.ok()) {
        if (refusal)
            *refusal = std::move(read);
        return Success::Failed;
    }
    buffer = SplitTextLines(DecodeTextFile(read.bytes));
    return Success::Done;
}

namespace {
struct KeyedValue {
    QString value;
    int line = 0;
};

// The lines of one section: where it starts and ends, and the first value of each key as the
// line-start rule finds it.
struct SectionIndex {
    qsizetype begin = 0;
    qsizetype end = 0;
    QHash<QString, KeyedValue> keys;
};

// Indexes of the buffer as it was when they were built; a buffer changed or replaced since shares no
// data with the copy kept here, and the indexes are built anew.
struct BufferIndex {
    QStringList buffer;
    QHash<QString, SectionIndex> sections;
};

BufferIndex& Index() {
    static BufferIndex index;
    const QStringList& buffer = Parameters().tntBuffer;
    if (!index.buffer.isSharedWith(buffer) || index.buffer.size() != buffer.size()) {
        index.buffer = buffer;
        index.sections.clear();
    }
    return index;
}

QString ValueOf(const QString& trimmed) {
    const QStringList items = SplitDelimited(trimmed, '=');
    return items.size() > 1 ? items[1] : QString();
}

const SectionIndex& Section(const QString& section) {
    BufferIndex& index = Index();
    const QString name = TrimControls(section);
    auto found = index.sections.constFind(name);
    if (found != index.sections.constEnd())
        return *found;
    SectionIndex built;
    const QStringList& lines = index.buffer;
    qsizetype at = 0;
    if (!name.isEmpty()) {
        at = lines.size();
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const QString trimmed = TrimControls(lines[n]);
            if (trimmed.contains(name) && trimmed.contains('[') && trimmed.contains(']')) {
                at = n + 1;
                break;
            }
        }
    }
    built.begin = at;
    for (; at < lines.size(); ++at) {
        PumpMessages();
        const QString trimmed = TrimControls(lines[at]);
        if (lines[at] == "(null)" || trimmed.isEmpty())
            break;
        // The key of a line is its text up to "=" or the first blank.
        qsizetype end = 0;
        while (end < trimmed.size() && trimmed[end] != '=' && trimmed[end].unicode() > 32)
            ++end;
        const QString key = trimmed.left(end);
        if (!built.keys.contains(key))
            built.keys.insert(key, {ValueOf(trimmed), int(at + 1)});
    }
    built.end = at;
    return *index.sections.insert(name, std::move(built));
}

bool KeyIsWord(const QString& key) {
    for (const QChar c : key)
        if (c == '=' || c.unicode() <= 32)
            return false;
    return !key.isEmpty();
}

// The line-start rule for keys that hold "=" or a blank, which no index key can equal.
KeyedValue ScanLineStart(const SectionIndex& section, const QString& key) {
    const QStringList& lines = Index().buffer;
    for (qsizetype n = section.begin; n < section.end; ++n) {
        const QString trimmed = TrimControls(lines[n]);
        if (!trimmed.startsWith(key))
            continue;
        if (trimmed.size() == key.size() || trimmed[key.size()] == '=' || trimmed[key.size()].unicode() <= 32)
            return {ValueOf(trimmed), int(n + 1)};
    }
    return {};
}

KeyedValue LineStartLookup(const QString& section, const QString& key) {
    const SectionIndex& found = Section(section);
    if (!KeyIsWord(key))
        return ScanLineStart(found, key);
    const auto hit = found.keys.constFind(key);
    return hit == found.keys.constEnd() ? KeyedValue{} : *hit;
}
} // namespace

QString BufferKeyLookup(const QString& section, const QString& key) {
    const SectionIndex& found = Section(section);
    const QStringList& lines = Index().buffer;
    for (qsizetype n = found.begin; n < found.end; ++n) {
        PumpMessages();
        const QString trimmed = TrimControls(lines[n]);
        if (trimmed.contains(key))
            return ValueOf(trimmed);
    }
    return QString();
}

QString SettingKeyLookup(const QString& section, const QString& key) {
    return LineStartLookup(section, key).value;
}

int SettingKeyLine(const QString& section, const QString& key) {
    return LineStartLookup(section, key).line;
}
