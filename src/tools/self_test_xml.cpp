/*
 * Turns a self-test XML file into a SelfTestDefinition in one pass over the children of its Info
 * root. LoadSelfTestXml clears the definition and lets LoadInfo store the info texts and hand each
 * TestItem down to the item, command, group and field loaders. Document order matters: chip tokens
 * are replaced by the info texts read up to that point, so those texts must stand before the items
 * that use them. The loaders refuse a file by throwing Refused from any depth, and LoadSelfTestXml
 * turns that into a cleared definition and a message.
 */
#include "tools/self_test_xml.h"

#include "base/delimited_split.h"
#include "base/message_pump.h"
#include "base/outside_file.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "definitions/xml_nodes.h"

#include <QDomDocument>
#include <QDomElement>

namespace {

// A refusal of the file: ends the load with its message.
struct Refused {
    QString message;
};

// Resets the records as well as the count, because the loaders write just the elements they find.
// A command of three bytes relies on the other nine being zero already.
void ClearDefinition(SelfTestDefinition& def) {
    def.commands = {};
    def.count = 0;
    // The site number goes with the other texts, so that a file without one never runs the site count
    // of the file loaded before it.
    def.info = SelfTestInfo{};
}

// Fills one slot of the record's fixed field array from the children of a field element. Elements
// that are absent keep their defaults, and unknown names are ignored.
void LoadReturnField(const QDomElement& field, SELFTEST_COMMAND& record, int fieldIndex,
                     const SelfTestInfo& info) {
    // Checked before the slot is taken: indexes 0 to 9 fit, so an eleventh field ends the load
    // instead of indexing past the array.
    if (fieldIndex >= kSelfTestMaxFields)
        throw Refused{
            QString("Item %1 holds more than %2 fields.").arg(record.ItemName).arg(kSelfTestMaxFields)};
    FIELD_GROUP& f = record.fields[static_cast<size_t>(fieldIndex)];
    for (QDomNode n = field.firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QString name = NodeName(n);
        if (name == "mnemonic") {
            f.mnemonic = NodeText(n);
            LogLine("ItemName==>>" + f.mnemonic);
        } else if (name == "DataName") {
            f.DataName = NodeText(n);
            LogLine("sDataName==>>" + f.DataName);
        } else if (name == "DataLength") {
            // Keeps the low byte of the number, so a text of 300 is stored as 44.
            f.DataLength = static_cast<uint8_t>(SelfTestInt(NodeText(n)) & 0xFF);
            LogLine(QString("DataLength==>>%1").arg(f.DataLength));
        } else if (name == "DataUnit") {
            f.DataUnit = NodeText(n);
            LogLine("sDataUnit==>>" + f.DataUnit);
        } else if (name == "DataHighSpec") {
            // The limits may name the chip, so they are expanded with the info read so far.
            f.DataHighSpec = ExpandChipToken(NodeText(n), info);
            LogLine("DataHighSpec==>>" + f.DataHighSpec);
        } else if (name == "DataLowSpec") {
            f.DataLowSpec = ExpandChipToken(NodeText(n), info);
            LogLine("DataLowSpec==>>" + f.DataLowSpec);
        }
    }
}

// Reads the width and the fields in whatever order they come, numbering the fields from 0 in
// document order. The width is compared with the field count after the loop, so it may also follow
// the fields. Width 2 with three fields is accepted; width 3 with two fields is refused.
void LoadReturnGroup(const QDomElement& group, SELFTEST_COMMAND& record, const SelfTestInfo& info) {
    int fieldIndex = 0;
    // Tells a missing width from a given one: the record's default of 0 would otherwise pass the
    // comparison at the end.
    bool widthSeen = false;
    for (QDomNode n = group.firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QString name = NodeName(n);
        if (name == "ReturnGroupWidth") {
            const QString text = NodeText(n);
            record.ReturnGroupWidth = static_cast<uint8_t>(SelfTestInt(text) & 0xFF);
            widthSeen = true;
            LogLine("ReturnGroupWidth = " + text);
            // A width of 0 means that nothing is returned, so the rest of the group is not read
            // and the final check is skipped.
            if (record.ReturnGroupWidth == 0)
                return;
        } else if (name == "field") {
            LoadReturnField(n.toElement(), record, fieldIndex, info);
            ++fieldIndex;
        }
    }
    // The table writer reads ReturnGroupWidth fields: more than the group holds would send limits
    // that the file never gave.
    if (!widthSeen || record.ReturnGroupWidth > fieldIndex)
        throw Refused{QString("Item %1 returns more fields than it describes.").arg(record.ItemName)};
}

// Converts a comma-separated list into the record's command bytes. Each token is expanded first
// and converted afterwards, so with a ChipNum text of 12 the token "$chipnum" becomes "0x12" and
// is stored as 18. A shorter list leaves the remaining bytes at zero.
void LoadVendorCommand(const QString& text, SELFTEST_COMMAND& record, int index, const SelfTestInfo& info) {
    const QStringList tokens = SplitDelimited(text, ',');
    // The size is checked before the loop writes, since the loop has no bound of its own against
    // the 12-byte array.
    if (tokens.size() > kSelfTestCommandBytes)
        throw Refused{QString("The command of item %1 holds more than %2 bytes.")
                          .arg(record.ItemName)
                          .arg(kSelfTestCommandBytes)};
    for (int i = 0; i < tokens.size(); ++i)
        record.VendorCommand[static_cast<size_t>(i)] =
            static_cast<uint8_t>(SelfTestInt(ExpandChipToken(tokens[i], info)) & 0xFF);
    QString line = QString("CmdIdx = %1, ").arg(index);
    for (int i = 0; i < kSelfTestCommandBytes; ++i) {
        line += QString::asprintf("[%d]=%X", i, record.VendorCommand[static_cast<size_t>(i)]);
        if (i + 1 < kSelfTestCommandBytes)
            line += ",";
    }
    LogLine(line);
}

// Reads one TestItem into the record at def.count; the record counts once its ReturnGroup was read.
void LoadSelfTestItem(const QDomElement& item, SelfTestDefinition& def) {
    bool grouped = false;
    for (QDomNode n = item.firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QString name = NodeName(n);
        if (name.isEmpty())
            continue;
        // Tested at each named child, before the record is indexed. Once the twentieth group has
        // raised the count to 20, the next item's first element ends the load.
        if (def.count >= kSelfTestMaxItems)
            throw Refused{QString("Command List Only Support %1 Items.").arg(kSelfTestMaxItems)};
        // The record is looked up again for each child because a ReturnGroup advances the count.
        // ItemName and the command must therefore stand before the ReturnGroup to land in the same
        // record.
        SELFTEST_COMMAND& record = def.commands[static_cast<size_t>(def.count)];
        if (name == "ItemName") {
            record.ItemName = NodeText(n);
            LogLine(QString("CmdIdx = %1,ItemName = %2").arg(def.count).arg(record.ItemName));
        } else if (name == "VendorCommand" || name == "VenderCommand") {
            LoadVendorCommand(NodeText(n), record, def.count, def.info);
        } else if (name == "ReturnGroup") {
            LoadReturnGroup(n.toElement(), record, def.info);
            ++def.count;
            grouped = true;
        }
    }
    // Without a group the item's name and command would spill into the next item's record.
    if (!grouped)
        throw Refused{"A test item without a ReturnGroup is not supported."};
}

// Dispatches the root's children by name: items go to LoadSelfTestItem, known texts into the info,
// and other names are passed over.
void LoadInfo(const QDomElement& root, SelfTestDefinition& def) {
    SelfTestInfo& info = def.info;
    for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
        PumpMessages();
        const QString name = NodeName(n);
        if (name.isEmpty())
            continue;
        if (name == "TestItem") {
            LoadSelfTestItem(n.toElement(), def);
            continue;
        }
        struct InfoText {
            const char* element;
            QString* target;
            const char* log;
            const char* prefix;
        };
        // Maps element names to their targets. The prefix goes into the stored text but not into
        // the log: a ChipNum of 1A is stored as "0x1A" and logged as "sChipNum=1A". Without the
        // prefix, an expanded "$chipnum" would not be converted as hexadecimal. If an element is
        // repeated, the later text wins.
        const InfoText texts[] = {
            {"ProductName", &info.ProductName, "sProductName=", ""},
            {"ChipNum", &info.ChipNum, "sChipNum=", "0x"},
            {"ChipVersion", &info.ChipVersion, "sChipVer=", ""},
            {"ICCode", &info.ICCode, "sICCode=", ""},
            {"SelfTestVersion", &info.SelfTestVersion, "sSFTVer=", "0x"},
            {"ReleaseDate", &info.ReleaseDate, "sReleaseDate=", ""},
            {"CommandQueueFile", &info.CommandQueueFile, "sCmdQueue=", ""},
            {"SiteNumber", &info.SiteNumber, "SiteNumber=", ""},
        };
        // The firmware version is logged but not kept in the definition.
        if (name == "FWVersion") {
            LogLine("FWVersion=" + NodeText(n));
            continue;
        }
        for (const InfoText& t : texts) {
            if (name == t.element) {
                const QString text = NodeText(n);
                *t.target = t.prefix + text;
                LogLine(t.log + text);
            }
        }
    }
}

} // namespace

// Rewrites a leading "x" to "0x", after an optional sign, before StrToInt sees the text: "x1F"
// becomes "0x1F" and "-x10" becomes "-0x10". A text that already starts with "0x" is unchanged,
// because its first character is the zero.
int32_t SelfTestInt(const QString& text) {
    QString t = text.trimmed();
    int pos = 0;
    if (pos < t.size() && (t[pos] == '-' || t[pos] == '+'))
        ++pos;
    if (pos < t.size() && (t[pos] == 'x' || t[pos] == 'X'))
        t.replace(pos, 1, "0x");
    return StrToInt(t);
}

// Compares the whole token, case-sensitively, so a token with extra characters around the name is
// returned as it is. An info text not read yet yields an empty string.
QString ExpandChipToken(const QString& token, const SelfTestInfo& info) {
    if (token == "$chipnum")
        return info.ChipNum;
    if (token == "$chipversion")
        return info.ChipVersion;
    if (token == "$iccode")
        return info.ICCode;
    return token;
}

SelfTestLoadResult LoadSelfTestXml(const QString& path, SelfTestDefinition& def) {
    // Cleared before reading, because the return for a wrong root element does not clear again.
    ClearDefinition(def);
    try {
        QDomDocument document;
        const QDomElement root = LoadXmlRoot(path, document);
        if (!IsXmlRoot(root, "Info"))
            return {false, "Self Test File Format Is Invalid!"};
        LoadInfo(root, def);
        return {true, {}};
    } catch (const Refused& refused) {
        ClearDefinition(def);
        return {false, refused.message};
    } catch (const XmlLoadError& error) {
        ClearDefinition(def);
        return {false, error.text};
    } catch (...) {
        // Conversion errors pass through here: the definition is cleared as for a refusal, but the
        // caller gets the exception instead of a result.
        ClearDefinition(def);
        throw;
    }
}

// An item without a name still adds an empty entry, which keeps list positions equal to record
// indexes.
QStringList SelfTestItemNames(const SelfTestDefinition& def) {
    QStringList names;
    for (int k = 0; k < def.count; ++k)
        names << def.commands[static_cast<size_t>(k)].ItemName;
    return names;
}
