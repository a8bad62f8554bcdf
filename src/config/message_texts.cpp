/*
 * Keeps one process-wide text table, built at its first use; lookups take built-in text for empty
 * slots.
 */
#include "config/message_texts.h"

MessageTextTable& MessageTexts() {
    static MessageTextTable table;
    return table;
}

void ResetMessageTexts() {
    MessageTexts() = MessageTextTable{};
}

QString MessageText(const QString& key, const QString& builtIn) {
    const QString slot = MessageTexts().keyed.value(key);
    return slot.isEmpty() ? builtIn : slot;
}
