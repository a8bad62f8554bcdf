/*
 * Looks up user-visible texts by key in one shared table and falls back to the caller's built-in
 * text. MessageText runs FormatPlaceholders over both texts before a slot may replace a format, so
 * the caller's arguments keep matching the text they are put into.
 */
#include "base/message_texts.h"

#include "base/program_state.h"

#include "base/program_log.h"

namespace {
bool IsFlag(QChar c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\'';
}
} // namespace

MessageTextTable& MessageTexts() {
    return ProgramState<MessageTextTable>();
}

void ResetMessageTexts() {
    MessageTexts() = MessageTextTable{};
}

QStringList FormatPlaceholders(const QString& text) {
    static const QString kConversions = "diouxXeEfFgGaAcspn";
    QStringList specs;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (text[i] != '%') {
            ++i;
            continue;
        }
        if (i + 1 < n && text[i + 1] == '%') {
            i += 2;
            continue;
        }
        // From here one placeholder is read in printf order: flags, width, precision, length,
        // conversion. "%-5.2lf" passes through all five steps and is kept whole.
        const qsizetype start = i++;
        while (i < n && IsFlag(text[i]))
            ++i;
        while (i < n && (text[i].isDigit() || text[i] == '*'))
            ++i;
        if (i < n && text[i] == '.') {
            ++i;
            while (i < n && (text[i].isDigit() || text[i] == '*'))
                ++i;
        }
        while (i < n && QString("hlLqjzt").contains(text[i]))
            ++i;
        if (i < n && kConversions.contains(text[i]))
            ++i;
        else if (i < n)
            ++i; // no valid conversion: keep the stray character so the placeholder never matches
        specs << text.mid(start, i - start);
    }
    return specs;
}

QString MessageText(const QString& key, const QString& builtIn) {
    const MessageTextTable& table = MessageTexts();
    // The areas slot wins over the keyed one. An unknown key yields an empty string, so it is
    // treated like an empty slot.
    QString slot = table.areas.value(key);
    if (slot.isEmpty())
        slot = table.keyed.value(key);
    if (slot.isEmpty())
        return builtIn;
    const QStringList wanted = FormatPlaceholders(builtIn);
    // The specs are compared as text, so "%02d" does not stand in for "%d".
    if (!wanted.isEmpty() && FormatPlaceholders(slot) != wanted) {
        LogLine(QString("Language text of %1 does not match the placeholders %2; English text used")
                    .arg(key, wanted.join(' ')));
        return builtIn;
    }
    return slot;
}
