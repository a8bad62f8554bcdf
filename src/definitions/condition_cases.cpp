/*
 * Walks the children of one case element in document order and copies the matching settings into
 * one pool entry. The CaseTag text is a key into vle_cond_pool, and the value found there is
 * compared with the Judge text. The comparison uses what has been read so far, so both tags have
 * to stand before the fields they guard.
 */
#include "definitions/condition_cases.h"

#include "base/message_pump.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/page_group_builder.h"
#include "definitions/xml_nodes.h"

Success LoadConditionCases(const QDomElement& caseElement, int pageCode, int groupKind, unsigned entryIndex) {
    if (groupKind != 1 || (pageCode != 2 && pageCode != 4))
        return Success::Failed;
    PoolFieldSpec spec;
    spec.group = pageCode == 2 ? kPoolPi : kPoolCurrentProtect;
    spec.handler = kGroupParamChange;
    ControlPool& pool = Pool(spec.group);
    if (entryIndex >= static_cast<unsigned>(pool.Size()))
        return Success::Failed;
    const int row = static_cast<int>(entryIndex);
    COMBO_ATTR& entry = pool.Attrs[entryIndex];
    QString judge;
    QString condition;
    Success result = Success::Failed;
    for (QDomNode child = caseElement.firstChild(); !child.isNull(); child = child.nextSibling()) {
        PumpMessages();
        const QString name = NodeName(child);
        if (name == "Judge") {
            judge = NodeText(child);
        } else if (name == "CaseTag") {
            condition = Definitions().vle_cond_pool.Value(NodeText(child));
        } else if (condition != judge) {
            // Skips only this child: a later Judge or CaseTag in the same element can still make
            // the texts equal.
            continue;
        } else if (name == "address") {
            ApplyAddressSpec(entry, ParseAddressSpec(NodeText(child)));
        } else if (name == "attribute") {
            entry.attrClass = AttributeClassOf(NodeText(child));
            ShowRowByClass(spec, row, entry.attrClass);
        } else if (name == "default") {
            entry.value = DefaultValueOf(NodeText(child));
            ControlState& combo = pool.Combos[entryIndex];
            // The Tag is the row number that the groupParamChange hook receives when the user
            // picks an item.
            combo.Tag = row;
            combo.OnChange = spec.handler;
            TouchPoolRow(spec.group, row);
            result = Success::Done;
        }
    }
    return result;
}
