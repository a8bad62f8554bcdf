/*
 * Loads the OTP page's six groups from XML into the shared definitions state. ParseOtpGroup turns
 * a title into a kind number and LoadOtpGroupFields walks the group's fields. Kind 1 collects burn
 * table addresses, kind 6 stores tagged conditions, and kinds 2 to 5 look up a record by field
 * name and hand the field to ApplyNamedField. The IC-information group, kind 3, also fills pool
 * rows through a cursor that moves on with each "default" child, so the order of fields in the XML
 * decides the row order. The loaded and promised counts must agree for the load to succeed.
 */
#include "base/message_pump.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/text_utils.h"
#include "config/config_state.h"
#include "definitions/combo_fill.h"
#include "definitions/def_field_names.h"
#include "definitions/def_group_common.h"
#include "definitions/def_xml.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/page_group_builder.h"
#include "definitions/xml_nodes.h"
#include "device/device_state.h"

#include <array>
#include <optional>

namespace {
// Both tables are indexed by kind minus one and must stay in the same order, as the loader's
// branches depend on the kind numbers.
constexpr std::array<const char*, 6> kOtpTitles{
    "OTPBurnTable", "Set File Information", "IC Information", "Access OTP", "Value OTP", "Condition OTP"};
constexpr std::array<const char*, 6> kOtpResultNames{"Load OTP Table", "Set File Info", "IC Info",
                                                     "Access Info",    "Param Info",    "Condition Info"};
// Fields beyond this many rows still update their records; just the pool side is skipped.
constexpr int kIcInfoRows = 16;

// Names the element that carries the promised count. Kinds 1 to 3 share ComboGroupWidth.
const char* WidthElement(int kind) {
    switch (kind) {
    case 4:
        return "EditGroupWidth";
    case 5:
        return "ParmGroupWidth";
    case 6:
        return "CondGroupWidth";
    default:
        return "ComboGroupWidth";
    }
}

// Null means the kind has no caption element; ApplyNamedField tests for it, so "Set File
// Information" records keep the name they have.
const char* CaptionElement(int kind) {
    switch (kind) {
    case 3:
        return "ComboName";
    case 4:
        return "EditName";
    case 5:
        return "ParamName";
    default:
        return nullptr;
    }
}

bool Named(const QString& name, const char* fieldName) {
    return name == QLatin1String(fieldName);
}

// The IC-information combo items of a completed row, as its field name says.
void FillIcInfoCombo(const QString& name, const ElementRecord& record, ControlState& combo) {
    combo.ClearItems();
    // The highest value the bit field can hold. With a mask of 0x70 and an lsb of 4 this is 7, so
    // values 0 to 7 are tried. An lsb of 8 or more lies outside the 8-bit mask and leaves just the
    // value 0.
    const int max = record.lsb >= 8 ? 0 : BitFieldMask8(record) >> record.lsb;
    const bool hexItems = Named(name, "aICCode") || Named(name, "aOTPMapVersion") ||
                          Named(name, "FTVersion") || Named(name, "CPVersion") ||
                          Named(name, "DieXLocation") || Named(name, "DieYLocation");
    // The number formats differ by field: the value 10 reads "A" here and "10" for TimeDay, and an
    // hour of 7 reads "07".
    if (hexItems) {
        for (int v = 0; v <= max; ++v)
            combo.AddItem(QString::asprintf("%X", v));
    } else if (Named(name, "TimeDay")) {
        for (int v = 0; v <= max; ++v)
            combo.AddItem(QString::asprintf("%d", v));
    } else if (Named(name, "TimeHour")) {
        for (int v = 0; v <= max; ++v)
            combo.AddItem(QString::asprintf("%02d", v));
    } else {
        const bool logItems = Named(name, "aI2CTimeOutMode") || Named(name, "aEnableReLoadDefaultTable");
        for (int v = 0; v <= max; ++v) {
            const QString text = LookupFieldValueText(record, v);
            // The first value without a text ends the list, so item indexes equal field values
            // with no gaps.
            if (text.isEmpty())
                break;
            combo.AddItem(text);
            if (logItems)
                LogLine(QString::asprintf("%s, %d, %s", qPrintable(name), v, qPrintable(text)));
        }
        // The extra item stands after the value texts and is preselected: with two bank texts it
        // gets index 2, which is not a value looked up from the field.
        if (Named(name, "aOTPBank")) {
            combo.AddItem("Auto (default)");
            combo.Select(combo.Items.size() - 1);
        } else if (Named(name, "aEnableReLoadDefaultTable")) {
            // A default that is no 32-bit value selects no item, as one beyond the list does.
            combo.Select(CheckedToInt32(record.value).value_or(-1));
        }
    }
}

// One cursor lives for a whole group load and is passed from field to field, so each field goes on
// at the row where the last one stopped.
struct IcInfoCursor {
    int row = 0;
};

// Applies a named field's properties (its children from the second on) to the record of a slice
// position; the IC-information group also fills the pool row at the cursor.
void ApplyNamedField(const QDomNode& field, int kind, int slice, int position, IcInfoCursor& cursor) {
    ElementRecord& record = ElementAt(slice, position);
    const QString name = DefFieldName(slice, position);
    const char* caption = CaptionElement(kind);
    ControlPool& icPool = Pool(kPoolIcInformation);
    // Worked out anew at each call because the cursor can move while a field's children are read.
    // Null for the other kinds and for rows past the pool, which every caller has to test.
    auto rowEntry = [&]() -> COMBO_ATTR* {
        return kind == 3 && cursor.row < kIcInfoRows ? &icPool.Attrs[static_cast<size_t>(cursor.row)]
                                                     : nullptr;
    };
    for (QDomNode child = SecondChild(field); !child.isNull(); child = child.nextSibling()) {
        const QString element = NodeName(child);
        if (caption && element == caption) {
            record.name = NodeText(child);
            if (COMBO_ATTR* entry = rowEntry())
                entry->name = record.name;
        } else if (element == "address") {
            const AddressSpec spec = ParseAddressSpec(NodeText(child));
            ApplyAddressSpec(record, spec);
            if (COMBO_ATTR* entry = rowEntry())
                ApplyAddressSpec(*entry, spec);
        } else if (element == "attribute") {
            record.attrClass = AttributeClassOf(NodeText(child));
            COMBO_ATTR* entry = rowEntry();
            if (entry)
                entry->attrClass = record.attrClass;
            if (kind == 3 && (Named(name, "aByPassWaitI2CMode") || Named(name, "aI2CTimeOutMode") ||
                              Named(name, "aEnableReLoadDefaultTable"))) {
                // With this setting at 0 the class from the XML is overridden for these three
                // fields, in the record and in the pool row. The "default" branch reads the row's
                // class to show and enable the combo box, so "attribute" has to come before
                // "default" in the field. The write button is disabled for two of the three;
                // aI2CTimeOutMode leaves it alone.
                if (Config().EnableI2cAfterBurn == 0) {
                    record.attrClass = kAttrVisible;
                    if (entry)
                        entry->attrClass = kAttrVisible;
                    if (!Named(name, "aI2CTimeOutMode")) {
                        FixedControl("btn_write_ic_info").Enabled = false;
                        TouchFixedControl("btn_write_ic_info");
                    }
                }
            }
        } else if (element == "default") {
            record.value = DefaultValueOf(NodeText(child));
            // The other kinds have no pool rows, so storing the value in the record completes
            // them.
            if (kind != 3)
                continue;
            if (COMBO_ATTR* entry = rowEntry())
                entry->value = record.value;
            // These two take up a pool row, but their combo box is neither filled nor shown here.
            if (Named(name, "aChipPartNum") || Named(name, "aChipVersion")) {
                ++cursor.row;
                continue;
            }
            if (cursor.row < kIcInfoRows) {
                const int row = cursor.row;
                ControlState& combo = icPool.Combos[static_cast<size_t>(row)];
                FillIcInfoCombo(name, record, combo);
                const uint8_t cls = icPool.Attrs[static_cast<size_t>(row)].attrClass;
                // Hidden and skipped classes hide the combo box, and an ApBufferMode of 1 hides it
                // whatever the class.
                if (cls == kAttrSkip || cls == kAttrHidden || cls == kAttrOtpSkip || cls == kAttrOtpHidden ||
                    Device().ApBufferMode == 1) {
                    combo.Visible = false;
                } else {
                    combo.Visible = true;
                    if (cls == kAttrVisible || cls == kAttrOtpVisible)
                        combo.Enabled = false;
                    // The first item is selected regardless of the default value just stored.
                    if (Named(name, "aEnableOTPReadProtect"))
                        combo.Select(0);
                }
                TouchPoolRow(kPoolIcInformation, row);
            }
            // Moves on even when the pool is full, so later fields stay beyond the end instead of
            // overwriting the last row.
            ++cursor.row;
            // The bank field is followed by a row of its own for the checksum, copied from the
            // aTuningCheckSumBank1 record as it stands now. With the bank at row 5 the checksum
            // goes to row 6 and the next field to row 7. The extra row isn't part of the load
            // count, and its combo box stays hidden.
            if (Named(name, "aOTPBank")) {
                if (cursor.row < kIcInfoRows) {
                    const int row = cursor.row;
                    const ElementRecord& checksum = Element("aTuningCheckSumBank1");
                    COMBO_ATTR& mirror = icPool.Attrs[static_cast<size_t>(row)];
                    mirror.name = checksum.name.isEmpty() ? QStringLiteral("CheckSum") : checksum.name;
                    mirror.address = checksum.address;
                    mirror.width = checksum.width;
                    mirror.lsb = checksum.lsb;
                    mirror.msb = checksum.msb;
                    icPool.Combos[static_cast<size_t>(row)].Visible = false;
                    TouchPoolRow(kPoolIcInformation, row);
                }
                ++cursor.row;
            }
        }
    }
}

void StoreCondition(const QString& tag, const QString& value) {
    ValueList& store = Definitions().vle_cond_pool;
    if (store.RowCount() == 0) {
        store.Append(tag, value);
        return;
    }
    const int row = store.FindRowIgnoringCase(tag);
    // A tag is overwritten in place only if its row already holds a value. A tag that is missing,
    // or present with an empty value, gets a new row at the end.
    if (row >= 0 && !store.Row(row).second.isEmpty())
        store.SetRowValue(row, value);
    else
        store.Append(tag, value);
}
} // namespace

// The loader gets the whole group, not the title child that matched. A skipped condition group
// reports Done, so dispatching goes on as after a normal load.
Success ParseOtpGroup(const QDomElement& group) {
    QStringList titles;
    for (const char* title : kOtpTitles)
        titles << title;
    return DispatchGroup(group, titles, [&group](int kind) -> Success {
        // A speed-feedback-mode reload keeps the conditions stored before.
        if (kind == 6 && Definitions().FeedbackModeReload != 0)
            return Success::Done;
        return LoadOtpGroupFields(group, kind);
    });
}

Success LoadOtpGroupFields(const QDomElement& group, int kind) {
    DefinitionsState& defs = Definitions();
    int promised = 0;
    int loadCount = 0;
    IcInfoCursor cursor;
    // For kinds 1 and 6 this gives -1 and 4, but their branches don't use it as an index.
    const int slice = kind - 2; // kinds 2 to 5 name the four OTP slices in order
    // The burn table is this group's alone: a second load of the page replaces it, and its follower
    // hears of it on every way out, a load cut short included.
    std::optional<ScopeUndo> burnTableLoaded;
    if (kind == 1) {
        defs.BurnTable.clear();
        defs.BurnTableRead = true;
        burnTableLoaded.emplace(BurnTableChanged);
    }
    for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
        PumpMessages();
        const QString name = NodeName(child);
        if (name == WidthElement(kind))
            promised = StrToInt(NodeText(child));
        if (IsTextElement(child) || name != "field")
            continue;
        if (kind == 1) {
            // The count goes up per address, not per field: one field with three addresses adds 3,
            // and the promised number has to be meant that way.
            for (QDomNode item = child.firstChild(); !item.isNull(); item = item.nextSibling()) {
                if (NodeName(item) != "address")
                    continue;
                defs.BurnTable << NodeText(item);
                ++loadCount;
            }
        } else if (kind == 6) {
            ++loadCount;
            // The tag holds for the conditions after it within this field, so CaseTag must come
            // before its Condition. However many pairs a field has, it counts once.
            QString tag;
            for (QDomNode item = child.firstChild(); !item.isNull(); item = item.nextSibling()) {
                if (!IsTextElement(item))
                    continue;
                if (item.nodeName() == "CaseTag")
                    tag = NodeText(item);
                else if (item.nodeName() == "Condition")
                    StoreCondition(tag, NodeText(item));
            }
        } else {
            for (QDomNode item = child.firstChild(); !item.isNull(); item = item.nextSibling()) {
                if (!IsTextElement(item))
                    continue;
                const QString text = NodeText(item);
                for (int p = 0; p < defs.DefElementCounts[slice]; ++p) {
                    // The text child only identifies the record; ApplyNamedField then gets the
                    // enclosing field to read its properties. The search ends at the first
                    // matching position, so one text counts at most once.
                    if (text == QLatin1String(DefFieldName(slice, p))) {
                        ++loadCount;
                        ApplyNamedField(child, kind, slice, p, cursor);
                        break;
                    }
                }
            }
        }
    }
    burnTableLoaded.reset(); // shown before a stop box names a short table
    const QString text = GroupEndText(kOtpResultNames[static_cast<size_t>(kind - 1)], loadCount, promised);
    LogLine(text);
    // Too many fields fail just as too few do. Without a width element the promised count stays 0,
    // and then a single loaded field is enough to fail the group.
    if (loadCount != promised) {
        ShowStopBox(text, DialogIcon::Error);
        return Success::Failed;
    }
    return Success::Done;
}
