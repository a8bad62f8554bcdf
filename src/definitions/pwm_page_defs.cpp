/*
 * Loads the PWM and waveform groups of a DEF file. ParsePwmGroup has the group's title turned into
 * a kind number, and LoadPwmGroupFields reads the field children for that kind: kinds 1 and 2 go
 * through ReadPoolField into a pool, kind 4 into an element record. Each load ends in one result
 * text that is both logged and given to FinishGroup.
 */
#include "base/message_pump.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "definitions/def_field_names.h"
#include "definitions/def_group_common.h"
#include "definitions/def_xml.h"
#include "definitions/element_records.h"
#include "definitions/page_group_builder.h"
#include "definitions/xml_nodes.h"

namespace {
// The empty entry only keeps "Waveform Param" at kind 4; no title selects kind 3.
const QStringList kPwmTitles{"Output PWM Control", "Waveform Control", "", "Waveform Param"};
// The place of the empty title in kPwmTitles, counted from 1; the two have to change together.
constexpr int kNoKind = 3;
constexpr int kPwmPoolLimit = 20;

QString ResultName(int kind) {
    switch (kind) {
    case 1:
        return "LOAD PWM";
    case 2:
        return "LOAD Waveform";
    default:
        return "LOAD PWM PARAM";
    }
}
} // namespace

Success ParsePwmGroup(const QDomElement& group) {
    return DispatchGroup(
        group, kPwmTitles,
        [&group](int kind) -> Success {
            // An empty title text is no title: the group loads nothing and passes, as an unknown one.
            return kind == kNoKind ? Success::Done : LoadPwmGroupFields(group, kind);
        },
        [](const QString& title) {
            if (title != kPwmTitles[0])
                LogLine("False==>" + title);
        });
}

Success LoadPwmGroupFields(const QDomElement& group, int kind) {
    // Kind 4 announces its promised count under another element name.
    const QString widthElement = kind == 4 ? "ParmGroupWidth" : "ComboGroupWidth";
    PoolFieldSpec spec;
    // Kind 4 gets the waveform values too but does not use them: its branch leaves the loop body
    // before ReadPoolField.
    spec.group = kind == 1 ? kPoolPwm : kPoolWaveform;
    spec.handler = kind == 1 ? kGroupParamChange : kWaveformGroupFocus;
    spec.shownComboWidth = kind == 2 ? 180 : -1;
    int loadCount = 0;
    int promised = 0;
    bool reading = true;
    for (QDomNode child = group.firstChild(); reading && !child.isNull(); child = child.nextSibling()) {
        PumpMessages();
        const QString name = NodeName(child);
        if (name == widthElement)
            promised = StrToInt(NodeText(child));
        if (IsTextElement(child) || name != "field")
            continue;
        if (kind == 4) {
            // Each kind 4 field is applied to this same record, index 0, so a property set again
            // by a later field meets the earlier value.
            ElementRecord& record = ElementAt(kSliceWaveformParam, 0);
            loadCount += ReadFixedNameField(child.toElement(), kSliceWaveformParam, 0, 1,
                                            [&record](int, const QDomNode& property) {
                                                ApplyRecordProperty(record, property, "ParamName");
                                            });
            continue;
        }
        // A false result ends the loop through its condition. The callback refuses for kind 1
        // only, at a count of 21; kind 2 has no limit here.
        reading = ReadPoolField(child.toElement(), spec, loadCount, [&loadCount, kind] {
            if (kind == 1 && loadCount == kPwmPoolLimit + 1) {
                ShowStopBox("PWM Mode XML Obj Over Size!", DialogIcon::Error);
                return false;
            }
            return true;
        });
    }
    // Built once after the loop, so the log and FinishGroup get the same counts, also after an
    // early stop.
    const QString text = GroupEndText(ResultName(kind), loadCount, promised);
    LogLine(text);
    return FinishGroup(loadCount, promised, text, DialogIcon::Error);
}
