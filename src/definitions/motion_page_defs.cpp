/*
 * Loads the motion page's definition groups from XML. ParseMotionGroup matches the group's title
 * texts and passes the kind number, 1 to 8, to LoadMotionGroupFields. Kinds 1 to 4 fill control
 * pool rows in document order, while kinds 5 to 8 find element records by field name and bring the
 * matching fixed labels and combo boxes up to date. Either way the number of fields loaded is
 * compared at the end with the number the group promised.
 */
#include "base/message_pump.h"
#include "base/text_utils.h"
#include "definitions/def_field_names.h"
#include "definitions/def_group_common.h"
#include "definitions/def_xml.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/page_group_builder.h"
#include "definitions/xml_nodes.h"

#include <array>

namespace {
// A row's position in the table plus one is its kind number, and the code below tests these
// numbers directly, so rows can't be reordered alone. A group of -1 marks a kind that loads into
// element records instead of a pool.
struct MotionKind {
    const char* title;
    const char* widthElement;
    int group; // pool kinds 1 to 4
    const char* overSizeText;
    const char* failName;
};
constexpr std::array<MotionKind, 8> kMotionKinds{{
    {"PI Parameter", "ComboGroupWidth", kPoolPi, "PI XML Obj Over Size!", "LOAD PI"},
    {"Hall Interface", "ComboGroupWidth", kPoolHall, "HALL XML Obj Over Size!", "LOAD Hall Interface"},
    {"FG and PWM Pin Setting", "ComboGroupWidth", kPoolFgPwmPin, "FG&PWM XML Obj Over Size!",
     "LOAD FG & PWM Pin Setting"},
    {"Soft-Start", "ComboGroupWidth", kPoolSoftStart, "Soft Start XML Obj Over Size!", "LOAD Soft Start"},
    {"Lead Angle", "ComboGroupWidth", -1, nullptr, "LOAD Lead Angle"},
    {"Monitor Combo", "ComboGroupWidth", -1, nullptr, "LOAD Monitor Combo"},
    {"Monitor Edit", "EditGroupWidth", -1, nullptr, "LOAD Monitor Edit"},
    {"Monitor Param", "ParmGroupWidth", -1, nullptr, "LOAD Monitor Param"},
}};
// Lead Angle and Monitor Combo share one slice: positions 0 to 6 belong to the first, 7 and up to
// the second.
constexpr int kLeadAnglePositions = 7;

// The selected item is the one whose text contains "default", not the record's numeric value. The
// list must be set before Select, since the index refers to the new items. FieldValueTexts stops
// at 256 items, so the index fits the uint8_t kept as the previous choice.
void FillMotionCombo(int position, const ElementRecord& record) {
    const QString comboName = QString("cb_") + DefFieldName(kSliceLeadAngleMonitorCombo, position);
    ControlState& combo = FixedControl(comboName);
    int defaultItem = 0;
    combo.SetItems(FieldValueTexts(record, &defaultItem));
    combo.DropDownList = true;
    combo.Select(defaultItem);
    TouchFixedControl(comboName);
    Definitions().MotionComboPrevIndex[static_cast<size_t>(position)] = static_cast<uint8_t>(defaultItem);
}

// The fixed controls of a named field of the lead-angle, monitor-combo and monitor-edit groups.
void ApplyMotionProperty(int kind, int slice, int position, const QDomNode& child) {
    ElementRecord& record = ElementAt(slice, position);
    const QString fieldName = DefFieldName(slice, position);
    const QString captionElement = kind <= 6 ? "ComboName" : (kind == 7 ? "EditName" : "ParamName");
    const QString name = ApplyRecordProperty(record, child, captionElement);
    if (name == captionElement) {
        // For kinds 7 and 8 a caption reaches a label just for aEQMonitorValue; for the others it
        // is kept in the record alone.
        if (kind <= 6 || fieldName == "aEQMonitorValue") {
            FixedControl("lbl_" + fieldName).Caption = record.name;
            TouchFixedControl("lbl_" + fieldName);
        }
    } else if (name == "attribute" && fieldName == "aAutoLeadAngleModeSelect") {
        // A class below kAttrVisible leaves both controls as they were; kAttrVisible itself shows
        // the combo box but disabled.
        if (record.attrClass >= kAttrVisible) {
            ControlState& label = FixedControl("lbl_" + fieldName);
            ControlState& combo = FixedControl("cb_" + fieldName);
            label.Visible = true;
            label.Enabled = true;
            combo.Visible = true;
            combo.DropDownList = true;
            combo.Enabled = record.attrClass != kAttrVisible;
            TouchFixedControl("lbl_" + fieldName);
            TouchFixedControl("cb_" + fieldName);
        }
    } else if (name == "default" && kind <= 6) {
        // The "default" child triggers the filling, so the combo box is built from the properties
        // applied to the record up to that child.
        FillMotionCombo(position, record);
    }
}
} // namespace

Success ParseMotionGroup(const QDomElement& group) {
    QStringList titles;
    for (const MotionKind& kind : kMotionKinds)
        titles << kind.title;
    return DispatchGroup(group, titles, [&group](int kind) { return LoadMotionGroupFields(group, kind); });
}

Success LoadMotionGroupFields(const QDomElement& group, int kind) {
    const MotionKind& spec = kMotionKinds[static_cast<size_t>(kind - 1)];
    PoolFieldSpec field;
    field.group = spec.group;
    field.handler = kGroupParamChange;
    field.casePageCode = kind == 1 ? 2 : 0;
    int loadCount = 0;
    int promised = 0;
    for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
        PumpMessages();
        // Tested before the child's name is looked at, so once the pool is full the next child of
        // whatever name shows the box and ends the loop. The kind test comes first because a group
        // of -1 is no index into kPoolSizes.
        if (kind <= 4 && loadCount == kPoolSizes[spec.group]) {
            ShowStopBox(spec.overSizeText, DialogIcon::Stop);
            break;
        }
        const QString name = NodeName(child);
        if (name == spec.widthElement)
            promised = StrToInt(NodeText(child));
        if (IsTextElement(child) || name != "field")
            continue;
        const QDomElement element = child.toElement();
        if (kind <= 4) {
            ReadPoolField(element, field, loadCount);
            continue;
        }
        int slice = kSliceLeadAngleMonitorCombo;
        int storeFrom = 0;
        int storeTo = kLeadAnglePositions;
        if (kind == 6) {
            storeFrom = kLeadAnglePositions;
            storeTo = kDefSliceSizes[slice];
        } else if (kind >= 7) {
            slice = kind == 7 ? kSliceMonitorEdit : kSliceMonitorParam;
            storeTo = kDefSliceSizes[slice];
        }
        // A name outside the store range still counts: a Lead Angle field naming position 7 raises
        // the load count but leaves that record untouched.
        loadCount +=
            ReadFixedNameField(element, slice, storeFrom, storeTo, [kind, slice](int p, const QDomNode& c) {
                ApplyMotionProperty(kind, slice, p, c);
            });
    }
    // Also reached after an over-size break, so a group that promised more fields than the pool
    // holds gets this box as well.
    return FinishGroup(loadCount, promised, GroupEndText(spec.failName, loadCount, promised),
                       DialogIcon::Stop);
}
