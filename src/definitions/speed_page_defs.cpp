/*
 * Loads the three speed groups of a DEF document into the element records and mirrors some of them
 * on the fixed controls of the Speed Curve page. ParseSpeedGroup hands the group titles to
 * DispatchGroup, whose callback passes a kind number to LoadSpeedGroupFields; that walks the group
 * and gives each matching field to ApplySpeedField. A field's children are applied in document
 * order, so a combo filled at "default" sees only what earlier children put in the record. A group
 * succeeds only when the number of matches equals the width it declares.
 */
#include "base/message_pump.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "definitions/combo_fill.h"
#include "definitions/def_field_names.h"
#include "definitions/def_group_common.h"
#include "definitions/def_xml.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/page_group_builder.h"
#include "definitions/xml_nodes.h"

#include <array>

namespace {
// What tells one speed group from another: its title, the element holding the expected field
// count, the element holding a caption, the slice of records it fills and the name used in the
// result text.
struct SpeedKind {
    const char* title;
    const char* widthElement;
    const char* captionElement;
    int slice;
    const char* resultName;
};
// The order is part of the contract: ParseSpeedGroup lists the titles in this order and
// LoadSpeedGroupFields uses the kind number, less one, as the index here.
constexpr std::array<SpeedKind, 3> kSpeedKinds{{
    {"Speed Combo", "ComboGroupWidth", "ComboName", kSliceSpeedCombo, "Speed Combo Info"},
    {"Speed Edit", "EditGroupWidth", "EditName", kSliceSpeedEdit, "Speed Edit Info"},
    {"Speed Param", "ParmGroupWidth", "ParamName", kSliceSpeedParam, "Load Speed Param Info"},
}};

// Fixed controls of the Speed Curve page bound to DEF names: the label that takes the caption and the
// combo box filled with "default" preselection.
struct SpeedBinding {
    const char* name;
    const char* label;
    const char* combo;
};
// A null combo means that only the label follows the DEF. The list of aSpeedCurveMode is filled by
// FillSpeedCurveModeCombo instead, and the pole-number list by FillDefaultCombo together with
// aMotorSpeedModeControl.
constexpr std::array<SpeedBinding, 9> kSpeedBindings{{
    {"aMotorSpeedModeControl", "lbl_cOpenLoopSpeedControl", "cb_cOpenLoopSpeedControl"},
    {"aLowDutyMode", "lbl_aLowDutyMode", "cb_aLowDutyMode"},
    {"aHighDutyMode", "lbl_aHighDutyMode", "cb_aHighDutyMode"},
    {"aLowDutyOffMode1", "lbl_aLowDutyOffMode1", "cb_aLowDutyOffMode1"},
    {"aZeroDutyMode", "lbl_aZeroDutyMode", "cb_aZeroDutyMode"},
    {"aFullDutyMode", "lbl_aFullDutyMode", "cb_aFullDutyMode"},
    {"aZeroDutyOutputValue", "lbl_aZeroDutyOutputValue", nullptr},
    {"aSpeedCurveMode", "lbl_speed_curve_mode", nullptr},
    {"vDefaultMotorPoleNum", "lbl_vDefaultMotorPoleNum", nullptr},
}};

// Yields a pointer into the constant table, or null for a name without fixed controls, which the
// caller has to test.
const SpeedBinding* BindingOf(const QString& name) {
    for (const SpeedBinding& binding : kSpeedBindings) {
        if (name == QLatin1String(binding.name))
            return &binding;
    }
    return nullptr;
}

void FillDefaultCombo(const QString& comboName, const ElementRecord& record, bool motorSpeedMode) {
    ControlState& combo = FixedControl(comboName);
    int defaultItem = 0;
    const bool keepChoice = comboName == "cb_cOpenLoopSpeedControl" && Definitions().FeedbackModeReload == 1;
    // Read before SetItems replaces the list, so that a reload with FeedbackModeReload at 1 can
    // put the user's choice back over the DEF default.
    const int remembered = combo.ItemIndex;
    combo.SetItems(FieldValueTexts(record, &defaultItem));
    combo.DropDownList = true;
    if (keepChoice)
        defaultItem = remembered;
    combo.Select(defaultItem);
    TouchFixedControl(comboName);
    if (motorSpeedMode) {
        // The pole numbers are a fixed list, not value texts of the record, and are set again each
        // time the motor speed mode is filled.
        ControlState& poles = FixedControl("cb_vDefaultMotorPoleNum");
        poles.SetItems({"2", "4", "6", "8", "10"});
        poles.Select(1);
        TouchFixedControl("cb_vDefaultMotorPoleNum");
    }
}

// Classes below kAttrVisible leave both controls as they were. kAttrVisible itself shows them
// disabled; a higher class enables the label, but the combo only when EnableSpeedCurveModeCombo is
// 1, and otherwise the combo keeps its present enabled state.
void ApplySpeedCurveModeAttribute(uint8_t cls) {
    if (cls < kAttrVisible)
        return;
    ControlState& label = FixedControl("lbl_speed_curve_mode");
    ControlState& combo = FixedControl("cb_speed_curve_mode");
    label.Visible = true;
    combo.Visible = true;
    combo.DropDownList = true;
    if (cls == kAttrVisible) {
        label.Enabled = false;
        combo.Enabled = false;
    } else {
        label.Enabled = true;
        if (Definitions().EnableSpeedCurveModeCombo == 1)
            combo.Enabled = true;
    }
    TouchFixedControl("lbl_speed_curve_mode");
    TouchFixedControl("cb_speed_curve_mode");
}

// The default is selected only for class kAttrNormal, so the field's "attribute" element has to
// come before its "default" for the class to be known here.
void FillSpeedCurveModeCombo(const ElementRecord& record) {
    ControlState& combo = FixedControl("cb_speed_curve_mode");
    combo.SetItems(FieldValueTexts(record));
    combo.DropDownList = true;
    // A default that is no 32-bit value selects no item, as one beyond the list does.
    if (record.attrClass == kAttrNormal)
        combo.Select(CheckedToInt32(record.value).value_or(-1));
    TouchFixedControl("cb_speed_curve_mode");
}

void ApplySpeedField(const QDomNode& field, const SpeedKind& kind, int position) {
    ElementRecord& record = ElementAt(kind.slice, position);
    const QString name = DefFieldName(kind.slice, position);
    const SpeedBinding* binding = BindingOf(name);
    for (QDomNode child = SecondChild(field); !child.isNull(); child = child.nextSibling()) {
        const QString element = NodeName(child);
        if (element == kind.captionElement) {
            record.name = NodeText(child);
            if (binding) {
                FixedControl(binding->label).Caption = record.name;
                TouchFixedControl(binding->label);
            }
        } else if (element == "address") {
            ApplyAddressSpec(record, ParseAddressSpec(NodeText(child)));
        } else if (element == "attribute") {
            record.attrClass = AttributeClassOf(NodeText(child));
            if (name == "aSpeedCurveMode")
                ApplySpeedCurveModeAttribute(record.attrClass);
        } else if (element == "default") {
            // An empty text counts as 0, while a text that is no number throws ConversionError out
            // of the whole group load.
            record.value = DefaultValueOf(NodeText(child));
            if (kind.slice != kSliceSpeedCombo)
                continue;
            if (binding && binding->combo)
                FillDefaultCombo(binding->combo, record, name == "aMotorSpeedModeControl");
            else if (name == "aSpeedCurveMode")
                FillSpeedCurveModeCombo(record);
        }
    }
}
} // namespace

Success ParseSpeedGroup(const QDomElement& group) {
    QStringList titles;
    for (const SpeedKind& kind : kSpeedKinds)
        titles << kind.title;
    return DispatchGroup(group, titles, [&group](int kind) { return LoadSpeedGroupFields(group, kind); });
}

// Expects a kind from 1 to 3: kind 1 reads entry 0, the combos. Records and controls already
// changed stay so when the group ends as Failed.
Success LoadSpeedGroupFields(const QDomElement& group, int kind) {
    const SpeedKind& spec = kSpeedKinds[static_cast<size_t>(kind - 1)];
    const int count = Definitions().DefElementCounts[spec.slice];
    int loadCount = 0;
    int width = 0;
    for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
        PumpMessages();
        const QString name = NodeName(child);
        if (name == spec.widthElement)
            width = StrToInt(NodeText(child));
        // A "field" holding nothing but text has no child elements to apply, so it is passed over.
        if (IsTextElement(child) || name != "field")
            continue;
        for (QDomNode item = child.firstChild(); !item.isNull(); item = item.nextSibling()) {
            if (!IsTextElement(item))
                continue;
            const QString text = NodeText(item);
            // Each text child is compared with all names of the slice, not just the first child,
            // and every match counts: a field with two matching texts adds 2 to loadCount.
            for (int p = 0; p < count; ++p) {
                if (text == QLatin1String(DefFieldName(spec.slice, p))) {
                    ++loadCount;
                    ApplySpeedField(child, spec, p);
                }
            }
        }
    }
    const QString text = GroupEndText(spec.resultName, loadCount, width);
    LogLine(text);
    // With a declared width of 9 and 8 matches the group fails; without a width element, width
    // stays 0 and any match at all fails it.
    if (loadCount != width) {
        ShowStopBox(text, DialogIcon::Stop);
        return Success::Failed;
    }
    return Success::Done;
}
