/*
 * Loads the protection groups of a DEF file into their control pools. ParseProtectionGroup gives
 * DispatchGroup the known titles and gets back a kind number, with which LoadProtectionGroupFields
 * picks the pool, its size and the message texts before it reads the field elements in document
 * order. Kinds count from 1 in the order of the table, so the table's order is part of the
 * contract between the two.
 */
#include "base/text_utils.h"
#include "definitions/def_group_common.h"
#include "definitions/def_xml.h"
#include "definitions/page_group_builder.h"
#include "definitions/xml_nodes.h"

#include <array>

namespace {
struct ProtectionKind {
    const char* title;
    int group;
    const char* overSizeText;
    // A printf format that takes two ints, first the loaded count, then the promised one.
    const char* failText;
};
constexpr std::array<ProtectionKind, 5> kProtectionKinds{{
    {"Current Protect Parameter", kPoolCurrentProtect, "Current Protect XML Obj Over Size!",
     "LOAD Current Protect Parameter Fail, Load Count=%d, Item Limit=%d"},
    {"Temp Protect Parameter", kPoolTsdProtect, "TSD Protect XML Obj Over Size!",
     "LOAD TSD Protect Parameter Fail, Load Count=%d, Item Limit=%d"},
    {"Lock Protect Parameter", kPoolLockControl, "Lock Control XML Obj Over Size!",
     "LOAD Lock Controlt Parameter Fail, Load Count=%d, Item Limit=%d"},
    {"Voltage Protect Parameter", kPoolVoltageProtect, "Voltage Protect XML Obj Over Size!",
     "LOAD Voltage Protect Parameter Fail, Load Count=%d, Item Limit=%d"},
    {"Others Protect", kPoolOthersMode, "Other Mode XML Obj Over Size!",
     "LOAD Others Mode Parameter Fail, Load Count=%d, Item Limit=%d"},
}};
// The position of "Others Protect" in the table, counted from 1; it has to follow when the table
// is reordered.
constexpr int kOthersKind = 5;
} // namespace

Success ParseProtectionGroup(const QDomElement& group) {
    QStringList titles;
    for (const ProtectionKind& kind : kProtectionKinds)
        titles << kind.title;
    return DispatchGroup(group, titles,
                         [&group](int kind) { return LoadProtectionGroupFields(group, kind); });
}

Success LoadProtectionGroupFields(const QDomElement& group, int kind) {
    // Kind 1 reads entry 0 and kind 5 entry 4. The index is not checked, so a kind outside 1 to 5
    // must not get here.
    const ProtectionKind& spec = kProtectionKinds[static_cast<size_t>(kind - 1)];
    PoolFieldSpec field;
    field.group = spec.group;
    field.handler = kGroupParamChange;
    field.casePageCode = kind == 1 ? 4 : 0;
    const int size = kPoolSizes[spec.group];
    int loadCount = 0;
    int promised = 0;
    for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
        // Kinds 1 to 4 stop here with loadCount equal to the pool's size; the last kind is tested
        // in the callback below instead.
        if (kind != kOthersKind && loadCount == size) {
            // The current-protection box carries its own title.
            if (kind == 1)
                ShowMessageBox("Checl XML", spec.overSizeText, DialogIcon::Error);
            else
                ShowStopBox(spec.overSizeText, DialogIcon::Error);
            break;
        }
        const QString name = NodeName(child);
        if (name == "ComboGroupWidth")
            promised = StrToInt(NodeText(child));
        if (IsTextElement(child) || name != "field")
            continue;
        const bool reading = ReadPoolField(child.toElement(), field, loadCount, [&] {
            if (kind == kOthersKind && loadCount > size) {
                ShowStopBox(spec.overSizeText, DialogIcon::Error);
                return false;
            }
            return true;
        });
        if (!reading)
            break;
    }
    // Also reached after an early stop, with the count so far. The promised count stays 0 when the
    // group has no ComboGroupWidth.
    return FinishGroup(loadCount, promised, QString::asprintf(spec.failText, loadCount, promised),
                       DialogIcon::Error);
}
