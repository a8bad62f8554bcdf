/*
 * Loads one init-setting group of the DEF XML. ParseInitSettingGroup offers the group titles to
 * DispatchGroup, whose callback hands the chosen kind to LoadInitSettingGroupFields. That function
 * sends the "field" children either to a pool or to a fixed slice of element records, then passes
 * the loaded and promised counts to FinishGroup.
 */
#include "base/text_utils.h"
#include "definitions/def_field_names.h"
#include "definitions/def_group_common.h"
#include "definitions/def_xml.h"
#include "definitions/element_records.h"
#include "definitions/page_group_builder.h"
#include "definitions/xml_nodes.h"

#include <array>

namespace {
struct InitKind {
    const char* title;
    int group; // pool kinds 2 to 7; -1 also stands for the space-setting pool of kind 7
    const char* failName;
};
// Row order defines the kind: kind is the row index plus one. The tests on 1, 3, 7 and 8 below
// rely on it, so a row moved or inserted here changes how groups load.
constexpr std::array<InitKind, 8> kInitKinds{{
    {"Test Mode", -1, "Test Mode Parameter"},
    {"Monitor Setting", kPoolTools, "LOAD Tools Parameter"},
    {"Common0 Trim", kPoolComm0Trim, "LOAD Comm0 Trim Parameter"},
    {"Common1 Trim", kPoolComm1Trim, "LOAD Comm1 Trim Parameter"},
    {"Common2 Trim", kPoolComm2Trim, "LOAD Comm2 Trim Parameter"},
    {"Common3 Trim", kPoolComm3Trim, "LOAD Comm3 Trim Parameter"},
    {"Space Register", -1, "LOAD Space Setting Parameter"},
    {"Test Register", -1, "Load Test Register"},
}};
constexpr int kSpaceKind = 7;
} // namespace

Success ParseInitSettingGroup(const QDomElement& group) {
    QStringList titles;
    for (const InitKind& kind : kInitKinds)
        titles << kind.title;
    return DispatchGroup(group, titles,
                         [&group](int kind) { return LoadInitSettingGroupFields(group, kind); });
}

// kind runs from 1 to 8 and picks row kind - 1, so 3 is Common0 Trim. Kinds 2 to 7 fill a pool, 1
// and 8 a slice.
Success LoadInitSettingGroupFields(const QDomElement& group, int kind) {
    const InitKind& spec = kInitKinds[static_cast<size_t>(kind - 1)];
    const bool poolKind = kind >= 2 && kind <= kSpaceKind;
    PoolFieldSpec field;
    field.group = spec.group;
    field.rows = kind != kSpaceKind;
    field.handler = kind == 3 ? kCommTrimParamSelect : kGroupParamChange;
    if (!field.rows)
        field.handler = kNoHandler;
    const int size = poolKind ? PoolOf(field).Size() : 0;
    const QString widthElement = kind == 8 ? "ParmGroupWidth" : "ComboGroupWidth";
    const int slice = kind == 1 ? kSliceTestMode : kSliceTestRegister;
    int loadCount = 0;
    int promised = 0;
    for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
        // Stops before a further field once the pool is full; for kinds 1 and 8 size is 0 and the
        // check is skipped.
        if (poolKind && loadCount == size)
            break;
        const QString name = NodeName(child);
        if (name == widthElement)
            promised = StrToInt(NodeText(child));
        if (IsTextElement(child) || name != "field")
            continue;
        const QDomElement element = child.toElement();
        if (poolKind) {
            ReadPoolField(element, field, loadCount);
            continue;
        }
        loadCount +=
            ReadFixedNameField(element, slice, 0, kDefSliceSizes[slice], [slice](int p, const QDomNode& c) {
                ApplyRecordProperty(ElementAt(slice, p), c, QString());
            });
    }
    return FinishGroup(loadCount, promised, GroupEndText(spec.failName, loadCount, promised),
                       DialogIcon::Stop);
}
