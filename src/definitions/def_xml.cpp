/*
 * Walks a DEF document from its root through its pages to their groups and hands each accepted
 * group to the parser of the page it stands in. LoadDefXml stores the model texts and calls
 * LoadDefPage per page; the first page that fails ends the walk. Within a page, the PageName child
 * opens a parser and the groups after it go there until the closing group, so the order of the
 * children matters.
 */
#include "definitions/def_xml.h"

#include "base/message_pump.h"
#include "base/outside_file.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "definitions/definitions_state.h"
#include "definitions/xml_nodes.h"

#include <QDomDocument>

#include <array>

namespace {
enum PageFlag { kPageOtp, kPageSpeed, kPagePwm, kPageMotion, kPageProtection, kPageInitSetting, kPageCount };

struct PageSpec {
    const char* pageName;
    const char* closingGroup;
    Success (*parser)(const QDomElement&);
    const char* failLine;
};

// Rows are indexed by PageFlag and must keep its order.
const std::array<PageSpec, kPageCount> kPages{{
    {"OTPAccessParm", "ConditionGroup", ParseOtpGroup, "Fail - DefOTPParseGroup"},
    {"SpeedCurveParm", "ParamGroup", ParseSpeedGroup, "Fail - bDefSpeedParseGroup"},
    {"PWMWaveFormParm", "ParamGroup", ParsePwmGroup, "Fail - bDefPWMParseGroup"},
    {"Motion Control", "ParamGroup", ParseMotionGroup, "Fail - bDefMotionParseGroup"},
    {"Protection", "ParamGroup", ParseProtectionGroup, "Fail - bDefProtectionParseGroup"},
    {"Initial Setting", "ParamGroup", ParseInitSettingGroup, "Fail - bDefInitislSWSettingParseGroup"},
}};

// ConditionGroup counts on the OTP page only, where it is also the closing group.
bool PageAcceptsGroup(int page, const QString& name) {
    if (name == "ComboGroup" || name == "EditGroup" || name == "ParamGroup")
        return true;
    return page == kPageOtp && name == "ConditionGroup";
}
} // namespace

Success LoadDefXml(const QString& path, uint8_t icFound) {
    try {
        QDomDocument document;
        const QDomElement root = LoadXmlRoot(path, document);
        if (!HasInfoRoot(root))
            return Success::Failed;
        // Stays Failed when the root has no children; any child, even an unknown one, turns it to
        // Done.
        Success result = Success::Failed;
        DefinitionsState& defs = Definitions();
        for (QDomNode child = root.firstChild(); !child.isNull(); child = child.nextSibling()) {
            PumpMessages();
            result = Success::Done;
            const QString name = NodeName(child);
            if (name == "PartNumber") {
                defs.ModelInfo.PartNumber = NodeText(child);
            } else if (name == "ReleaseDate") {
                defs.ModelInfo.DefReleaseDate = NodeText(child);
            } else if (name == "Page") {
                result = LoadDefPage(child.toElement(), icFound);
                if (!IsGood(result))
                    break;
            }
        }
        return result;
    } catch (const XmlLoadError& error) {
        // Exceptions thrown while a page is parsed also end up here, since LoadDefPage catches
        // none.
        LogLine("DEF XML Error: " + error.text);
    } catch (const ConversionError& error) {
        LogLine("DEF XML Error: not a number: " + error.text);
    }
    return Success::Failed;
}

Success LoadDefPage(const QDomElement& page, uint8_t icFound) {
    std::array<bool, kPageCount> flags{};
    QString pageName;
    // A page that hands no group to a builder counts as built.
    Success result = Success::Done;
    for (QDomNode child = page.firstChild(); !child.isNull(); child = child.nextSibling()) {
        PumpMessages();
        const QString name = NodeName(child);
        if (name == "PageName") {
            pageName = NodeText(child);
            for (int p = 0; p < kPageCount; ++p) {
                // With icFound 0 only the OTP page gets its flag, so the groups of other pages are
                // skipped below.
                if (pageName == kPages[p].pageName && (p == kPageOtp || icFound == 1))
                    flags[p] = true;
            }
        }
        int active = -1;
        // The lowest flagged page wins if a second PageName comes before the first page is closed.
        for (int p = 0; p < kPageCount && active < 0; ++p) {
            if (flags[p])
                active = p;
        }
        // Also passes over the PageName child itself, which is no group.
        if (active < 0 || !PageAcceptsGroup(active, name))
            continue;
        if (!IsGood(kPages[active].parser(child.toElement()))) {
            LogLine(kPages[active].failLine);
            result = Success::Failed;
            break;
        }
        result = Success::Done;
        // Later groups are ignored until another PageName: on a speed page, a ComboGroup after the
        // ParamGroup is not parsed.
        if (name == kPages[active].closingGroup)
            flags[active] = false;
    }
    // Without an IC, a page other than OTP reports Done, so LoadDefXml goes on to the next one.
    if (pageName != "OTPAccessParm" && icFound == 0)
        result = Success::Done;
    return result;
}
