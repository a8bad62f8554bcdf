/*
 * Stores rows in order beside a hash from each exact key to its first row. Rows are only appended
 * or all cleared together, so the stored row numbers stay right.
 */
#include "definitions/value_list.h"

void ValueList::Append(const QString& key, const QString& value) {
    if (!firstRow_.contains(key))
        firstRow_.insert(key, static_cast<int>(rows_.size()));
    rows_.append({key, value});
}

void ValueList::AppendRangeOnce(const QString& tag, uint32_t count,
                                const std::function<QPair<QString, QString>(uint32_t)>& row) {
    // The tag alone decides: a different count under a known tag is ignored too, until Clear.
    if (rangeTags_.contains(tag))
        return;
    rangeTags_.insert(tag);
    for (uint32_t k = 0; k < count; ++k) {
        const QPair<QString, QString> next = row(k);
        Append(next.first, next.second);
    }
}

void ValueList::Clear() {
    rows_.clear();
    firstRow_.clear();
    rangeTags_.clear();
}

QString ValueList::Value(const QString& key) const {
    const auto it = firstRow_.constFind(key);
    return it == firstRow_.constEnd() ? QString() : rows_[*it].second;
}

int ValueList::FindRowIgnoringCase(const QString& key) const {
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].first.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void ValueList::SetRowValue(int index, const QString& value) {
    rows_[index].second = value;
}

// Matches regardless of case, unlike Value: setting "ABC" over a row "abc" keeps the key "abc", so
// Value("ABC") still finds nothing.
void ValueList::SetValue(const QString& key, const QString& value) {
    const int row = FindRowIgnoringCase(key);
    if (row >= 0)
        SetRowValue(row, value);
    else
        Append(key, value);
}
