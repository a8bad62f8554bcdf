/*
 * Holds a text file as lines and answers lookups of a value or line number by section and key. The
 * first lookup in a section finds its bounds and builds a key table, which later lookups and
 * copies of the object reuse. Plain keys are answered from that table; other keys, and searches
 * for a key anywhere in a line, scan the lines within the bounds.
 */
#include "parameters/setting_text.h"

#include "base/delimited_split.h"
#include "base/message_pump.h"
#include "base/text_utils.h"
#include "config/ini_store.h"

namespace {
QString ValueOf(const QString& trimmed) {
    const QStringList items = SplitDelimited(trimmed, '=');
    return items.size() > 1 ? items[1] : QString();
}

// Section cuts each key at "=" or the first blank, so only a key without them can be looked up in
// the table.
bool KeyIsWord(const QString& key) {
    for (const QChar c : key)
        if (c == '=' || c.unicode() <= 32)
            return false;
    return !key.isEmpty();
}
} // namespace

SettingText::SettingText(QStringList lines) : lines_(std::move(lines)) {}

SettingText SettingText::Read(const QString& path, OutsideFileRead* refusal) {
    OutsideFileRead read = ReadOutsideFile(path, kMaxTextFileBytes);
    if (!read.ok()) {
        // Without refusal, the caller cannot tell a refused file from an empty one.
        if (refusal)
            *refusal = std::move(read);
        return SettingText();
    }
    return SettingText(SplitTextLines(DecodeTextFile(read.bytes)));
}

const SettingText::SectionIndex& SettingText::Section(const QString& section) const {
    const QString name = TrimControls(section);
    auto found = sections_->constFind(name);
    if (found != sections_->constEnd())
        return *found;
    SectionIndex built;
    qsizetype at = 0;
    if (!name.isEmpty()) {
        // Stays at the end when no header matches, so an absent section is an empty range.
        at = lines_.size();
        for (qsizetype n = 0; n < lines_.size(); ++n) {
            const QString trimmed = TrimControls(lines_[n]);
            if (trimmed.contains(name) && trimmed.contains('[') && trimmed.contains(']')) {
                at = n + 1;
                break;
            }
        }
    }
    built.begin = at;
    for (; at < lines_.size(); ++at) {
        PumpMessages();
        const QString trimmed = TrimControls(lines_[at]);
        // "(null)" is compared untrimmed, so it ends the section only when it is the whole line.
        if (lines_[at] == "(null)" || trimmed.isEmpty())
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
    return *sections_->insert(name, std::move(built));
}

SettingText::KeyedValue SettingText::LineStart(const QString& section, const QString& key) const {
    const SectionIndex& found = Section(section);
    if (KeyIsWord(key)) {
        const auto hit = found.keys.constFind(key);
        return hit == found.keys.constEnd() ? KeyedValue{} : *hit;
    }
    // Keys that hold "=" or a blank, which no index key can equal.
    for (qsizetype n = found.begin; n < found.end; ++n) {
        const QString trimmed = TrimControls(lines_[n]);
        if (!trimmed.startsWith(key))
            continue;
        // The size test must come first, as it keeps the index key.size() inside the text.
        if (trimmed.size() == key.size() || trimmed[key.size()] == '=' || trimmed[key.size()].unicode() <= 32)
            return {ValueOf(trimmed), int(n + 1)};
    }
    return {};
}

QString SettingText::Value(const QString& section, const QString& key) const {
    return LineStart(section, key).value;
}

int SettingText::Line(const QString& section, const QString& key) const {
    return LineStart(section, key).line;
}

// Uses the section's bounds but not its key table, since a match may start mid-line: "CS" also
// finds "XCS=1".
QString SettingText::ValueContaining(const QString& section, const QString& key) const {
    const SectionIndex& found = Section(section);
    for (qsizetype n = found.begin; n < found.end; ++n) {
        PumpMessages();
        const QString trimmed = TrimControls(lines_[n]);
        if (trimmed.contains(key))
            return ValueOf(trimmed);
    }
    return QString();
}
