/*
 * Cuts a line in one forward pass: each round of the loop takes one quoted or plain item, then the
 * blanks and at most one delimiter after it.
 */
#include "base/delimited_split.h"

namespace {
bool IsBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= 32;
}
} // namespace

QStringList SplitDelimited(const QString& line, QChar delimiter) {
    QStringList items;
    const int n = line.size();
    int pos = 0;
    while (pos < n && IsBlank(line[pos]))
        ++pos;
    while (pos < n) {
        QString item;
        if (line[pos] == '"') {
            ++pos;
            // An unclosed quote takes the rest of the line, delimiters and blanks included.
            while (pos < n) {
                if (line[pos] == '"') {
                    if (pos + 1 < n && line[pos + 1] == '"') {
                        item += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                item += line[pos++];
            }
        } else {
            const int start = pos;
            // Starting on a delimiter gives an empty item: with a comma, "a,,b" becomes "a", ""
            // and "b".
            while (pos < n && line[pos].unicode() > 32 && line[pos] != delimiter)
                ++pos;
            item = line.mid(start, pos - start);
        }
        items << item;
        while (pos < n && IsBlank(line[pos]))
            ++pos;
        if (pos < n && line[pos] == delimiter) {
            // Only a delimiter as the last character counts: "a," gives two items, "a, " one.
            if (pos == n - 1)
                items << QString();
            ++pos;
            while (pos < n && IsBlank(line[pos]))
                ++pos;
        }
        // A character of code 0 ends nothing else: step over it so the loop always advances.
        if (pos < n && line[pos].unicode() == 0)
            ++pos;
    }
    return items;
}
