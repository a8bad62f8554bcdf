#include "parameters/setting_text_buffer.h"

#include "base/delimited_split.h"
#include "base/message_pump.h"
#include "base/text_utils.h"
#include "config/ini_store.h"
#include "parameters/parameters_state.h"

#include <QFile>

Success LoadTextBuffer(const QString& path) {
    QStringList& buffer = Parameters().tntBuffer;
    buffer.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Success::Failed;
    buffer = SplitTextLines(DecodeTextFile(file.readAll()));
    return Success::Done;
}

namespace {
enum class KeyRule { Anywhere, LineStart };

bool LineHoldsKey(const QString& trimmed, const QString& key, KeyRule rule) {
    if (rule == KeyRule::Anywhere)
        return trimmed.contains(key);
    if (!trimmed.startsWith(key))
        return false;
    if (trimmed.size() == key.size())
        return true;
    const QChar next = trimmed[key.size()];
    return next == '=' || next.unicode() <= 32;
}

QString Lookup(const QString& section, const QString& key, KeyRule rule) {
    const QString name = TrimControls(section);
    bool inSection = name.isEmpty();
    for (const QString& line : Parameters().tntBuffer) {
        PumpMessages();
        const QString trimmed = TrimControls(line);
        if (!inSection) {
            inSection = trimmed.contains(name) && trimmed.contains('[') && trimmed.contains(']');
            continue;
        }
        if (line == "(null)" || trimmed.isEmpty())
            return QString();
        if (LineHoldsKey(trimmed, key, rule)) {
            const QStringList items = SplitDelimited(trimmed, '=');
            return items.size() > 1 ? items[1] : QString();
        }
    }
    return QString();
}
} // namespace

QString BufferKeyLookup(const QString& section, const QString& key) {
    return Lookup(section, key, KeyRule::Anywhere);
}

QString SettingKeyLookup(const QString& section, const QString& key) {
    return Lookup(section, key, KeyRule::LineStart);
}
