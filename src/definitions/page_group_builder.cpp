/*
 * Holds the reading steps that page builders share. DispatchGroup picks the kinds to load by title
 * and calls the page's build function, which passes its fields to ReadPoolField for pool rows or
 * to ReadFixedNameField for records found by name. The caller owns the load count, which in
 * ReadPoolField serves both as the next row to fill and as the number of fields committed.
 * FinishGroup closes a group by checking such a count against the promised one.
 */
#include "definitions/page_group_builder.h"

#include "base/dialog_service.h"
#include "definitions/combo_fill.h"
#include "definitions/condition_cases.h"
#include "definitions/def_field_names.h"
#include "definitions/def_group_common.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/xml_nodes.h"

ControlPool& PoolOf(const PoolFieldSpec& spec) {
    return spec.group >= 0 ? Pool(spec.group) : SpaceTestRegisterPool();
}

void ShowRowByClass(const PoolFieldSpec& spec, int row, uint8_t cls) {
    if (!spec.rows || cls < kAttrVisible)
        return;
    ControlPool& pool = PoolOf(spec);
    ControlState& label = pool.Labels[static_cast<size_t>(row)];
    ControlState& combo = pool.Combos[static_cast<size_t>(row)];
    label.Visible = true;
    label.Enabled = true;
    combo.Visible = true;
    combo.DropDownList = true;
    combo.Enabled = cls != kAttrVisible;
    // Zero or a negative width means the combo box keeps the width it has.
    if (spec.shownComboWidth > 0)
        combo.Width = spec.shownComboWidth;
    TouchPoolRow(spec.group, row);
}

bool ReadPoolField(const QDomElement& field, const PoolFieldSpec& spec, int& loadCount,
                   const std::function<bool()>& afterCommit) {
    ControlPool& pool = PoolOf(spec);
    for (QDomNode child = field.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = NodeName(child);
        // Taken from the load count for each child, because a commit raises it in mid-field.
        // Children placed after "default" would therefore land in the next row, so a field's
        // properties have to come before it.
        const int row = loadCount;
        const bool store = row < pool.Size();
        COMBO_ATTR* entry = store ? &pool.Attrs[static_cast<size_t>(row)] : nullptr;
        if (name == "ComboName") {
            const QString text = NodeText(child);
            if (!entry)
                continue;
            entry->name = text;
            if (spec.rows && spec.labelCaption) {
                pool.Labels[static_cast<size_t>(row)].Caption = text;
                TouchPoolRow(spec.group, row);
            }
        } else if (name == "Case" && spec.casePageCode != 0 && entry) {
            // A case that loads well commits the row and leaves the field at once, so its
            // remaining children, a "default" among them, aren't read. Otherwise reading goes on
            // and a later "default" can still commit.
            if (IsGood(LoadConditionCases(child.toElement(), spec.casePageCode, 1,
                                          static_cast<unsigned>(row)))) {
                ++loadCount;
                return afterCommit ? afterCommit() : true;
            }
        } else if (name == "address" && entry) {
            ApplyAddressSpec(*entry, ParseAddressSpec(NodeText(child)));
        } else if (name == "attribute" && entry) {
            entry->attrClass = AttributeClassOf(NodeText(child));
            ShowRowByClass(spec, row, entry->attrClass);
        } else if (name == "default") {
            if (entry) {
                entry->value = DefaultValueOf(NodeText(child));
                if (spec.rows) {
                    ControlState& combo = pool.Combos[static_cast<size_t>(row)];
                    // All rows of the group share one handler code, so the tag is what tells the
                    // rows apart.
                    combo.Tag = row;
                    combo.OnChange = spec.handler;
                    TouchPoolRow(spec.group, row);
                }
            }
            // Counted even when the row lies past the pool and nothing was stored, so the final
            // comparison still sees every committed field.
            ++loadCount;
            if (afterCommit && !afterCommit())
                return false;
        }
    }
    return true;
}

int ReadFixedNameField(const QDomElement& field, int slice, int storeFrom, int storeTo,
                       const std::function<void(int position, const QDomNode& child)>& apply) {
    const int count = Definitions().DefElementCounts[static_cast<size_t>(slice)];
    int matches = 0;
    for (QDomNode item = field.firstChild(); !item.isNull(); item = item.nextSibling()) {
        if (!IsTextElement(item))
            continue;
        const QString text = NodeText(item);
        for (int p = 0; p < count; ++p) {
            if (text != QLatin1String(DefFieldName(slice, p)))
                continue;
            // Counted before the range test, which lets two kinds share a slice: each counts the
            // names it meets but stores just its own positions.
            ++matches;
            if (p < storeFrom || p >= storeTo)
                continue;
            // Runs over the whole field again for each match, so a field with two matching names
            // has its properties applied to both records.
            for (QDomNode child = SecondChild(field); !child.isNull(); child = child.nextSibling())
                apply(p, child);
        }
    }
    return matches;
}

// The record is already updated when the name is returned, so a caller can react to the new value,
// as ApplyMotionProperty does when it copies the caption to a label.
QString ApplyRecordProperty(ElementRecord& record, const QDomNode& child, const QString& captionElement) {
    const QString name = NodeName(child);
    if (!captionElement.isEmpty() && name == captionElement)
        record.name = NodeText(child);
    else if (name == "address")
        ApplyAddressSpec(record, ParseAddressSpec(NodeText(child)));
    else if (name == "attribute")
        record.attrClass = AttributeClassOf(NodeText(child));
    else if (name == "default")
        record.value = DefaultValueOf(NodeText(child));
    return name;
}

Success DispatchGroup(const QDomElement& group, const QStringList& titles,
                      const std::function<Success(int)>& build,
                      const std::function<void(const QString&)>& onFail) {
    Success result = Success::Done;
    for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!IsTextElement(child))
            continue;
        result = Success::Done;
        const QString text = NodeText(child);
        for (int k = 0; k < titles.size(); ++k) {
            if (text != titles[k])
                continue;
            // Build runs once per matching text child, so a group that holds two known titles is
            // loaded twice, once as each kind. Later titles are not tried after a failure.
            result = build(k + 1);
            if (!IsGood(result) && onFail)
                onFail(titles[k]);
        }
        if (!IsGood(result))
            break;
    }
    return result;
}

QStringList FieldValueTexts(const ElementRecord& field, int* defaultIndex) {
    QStringList texts;
    int found = 0;
    for (int s = 0; s < 256; ++s) {
        const QString text = LookupFieldValueText(field, s);
        if (text.isEmpty())
            break;
        // The match is case-sensitive and a later hit replaces an earlier one. The texts "Off",
        // "On (default)" and "Auto" give index 1.
        if (text.contains("default"))
            found = s;
        texts.append(text);
    }
    if (defaultIndex)
        *defaultIndex = found;
    return texts;
}

// The counts must be equal, so 9 fields loaded against 8 promised fail just as 7 would.
Success FinishGroup(int loadCount, int promised, const QString& failText, DialogIcon icon) {
    if (loadCount == promised)
        return Success::Done;
    ShowStopBox(failText, icon);
    return Success::Failed;
}
