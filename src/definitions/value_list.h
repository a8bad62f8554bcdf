#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>

// An ordered key/value list of texts with duplicate keys allowed: the register-map value texts
// (VLE) and the DEF condition values (vle_cond_pool). A lookup finds the first row with the key.
class ValueList {
public:
    void Append(const QString& key, const QString& value);
    // Appends the rows 0 .. count - 1 of a range once per tag: a range appended again under the same
    // tag would only repeat keys whose first row is already there, so it adds nothing.
    void AppendRangeOnce(const QString& tag, uint32_t count,
                         const std::function<QPair<QString, QString>(uint32_t)>& row);
    void Clear();
    int RowCount() const { return static_cast<int>(rows_.size()); }
    const QPair<QString, QString>& Row(int index) const { return rows_[index]; }

    // Value of the first row whose key equals the text exactly; the empty text when there is none.
    QString Value(const QString& key) const;
    // First row whose key equals the text regardless of case, -1 when none.
    int FindRowIgnoringCase(const QString& key) const;
    void SetRowValue(int index, const QString& value);
    // Replaces the value of the first row with the key (regardless of case) or appends a row.
    void SetValue(const QString& key, const QString& value);

private:
    QList<QPair<QString, QString>> rows_;
    QHash<QString, int> firstRow_; // exact key -> first row, so the combo fill's many lookups stay cheap
    QSet<QString> rangeTags_;
};
