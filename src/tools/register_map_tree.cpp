/*
 * Turns register-map XML into a flat node vector in which parents are linked by index, then
 * derives texts and searches from it. LoadRegisterMapFile reads the bytes and hands them to
 * BuildRegisterMapTree, whose TreeBuilder walks the core, its registers and their fields into one
 * RegisterMapTree. The later functions read that tree or its payloads without changing them:
 * RegisterNodeRowSpec makes the row field text, RegisterNodeInfo makes the information lines, and
 * RegisterChoiceText parses those lines again. The literal texts written by one step and looked up
 * by the next must therefore change together.
 */
#include "tools/register_map_tree.h"

#include "base/delimited_split.h"
#include "base/message_pump.h"
#include "base/outside_file.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "definitions/reg_xml.h"
#include "definitions/xml_nodes.h"

#include <QDomDocument>
#include <QXmlStreamReader>

namespace {
// The offset is stored in a uint8_t, so 0xFF is the last value that fits; 0x100 would turn into 0
// and alias another register.
constexpr uint32_t kMaxRegisterOffset = 0xFF;

// The cast keeps the low eight bits of the parsed number, so the elements read through here are
// expected to hold 0 to 255.
uint8_t Byte(const QDomNode& node) {
    return static_cast<uint8_t>(StrToInt(NodeText(node)));
}

// Core calls Register, and Register calls Field; a parent is added before its children, so its
// index is known when they need it. Conversion errors are not caught here: they leave the tree
// half filled, and BuildRegisterMapTree discards it.
class TreeBuilder {
public:
    explicit TreeBuilder(RegisterMapTree& tree) : tree_(tree) {}

    void Core(const QDomElement& core) {
        auto payload = std::make_shared<NODE_STRU>();
        int coreNode = -1;
        // This first pass takes the core's own values and the second one its registers, so a
        // register standing before the core's values in the document still gets a valid parent
        // index.
        for (QDomNode child = core.firstChild(); !child.isNull(); child = child.nextSibling()) {
            if (!IsTextElement(child))
                continue;
            const QString name = NodeName(child);
            if (name == "addressBitWidth") {
                payload->kind = 2;
                payload->addressBitWidth = Byte(child);
            } else if (name == "baseAddress") {
                payload->baseAddress = RegTextToInt(NodeText(child));
                // The tree's base address is set only when the element is present; otherwise the
                // optional stays empty, which a caller can tell from an address of 0.
                tree_.baseAddress = static_cast<uint32_t>(payload->baseAddress);
            } else if (name == "baseMnemonic") {
                payload->baseMnemonic = NodeText(child);
            } else if (name == "dirName") {
                payload->dirName = NodeText(child);
            } else if (name == "fwName") {
                payload->fwName = NodeText(child);
            } else if (name == "mnemonic") {
                payload->mnemonic = NodeText(child);
            } else if (name == "name") {
                payload->name = NodeText(child);
            } else if (name == "page") {
                payload->page = NodeText(child);
            } else if (name == "registerBitWidth") {
                payload->registerBitWidth = Byte(child);
                // The caption is copied at this moment, while the payload is shared: elements read
                // after this one still reach the node through the pointer. The check on coreNode
                // keeps a repeated element from adding a second core.
                if (coreNode < 0)
                    coreNode = Add(payload->dirName, -1, payload);
            }
        }
        // A core without its register width still holds the registers: they hang under it.
        if (coreNode < 0)
            coreNode = Add(payload->dirName, -1, payload);
        // Kind defaults to 0, which means a field. Setting it again covers a core without
        // addressBitWidth, and it takes effect even though the node is already in the tree,
        // because the node holds the same payload.
        payload->kind = 2;
        for (QDomNode child = core.firstChild(); !child.isNull(); child = child.nextSibling()) {
            if (NodeName(child) == "register")
                Register(child.toElement(), coreNode);
            // Messages are pumped once per child of the core, so a long map does not block the
            // message handling until the last register.
            PumpMessages();
        }
    }

private:
    // Returns an index rather than a reference, since a later push_back may move the vector's
    // elements while an index stays valid.
    int Add(const QString& caption, int parent, const std::shared_ptr<const NODE_STRU>& data) {
        tree_.nodes.push_back({caption, parent, data});
        return static_cast<int>(tree_.nodes.size()) - 1;
    }

    void Register(const QDomElement& reg, int coreNode) {
        auto payload = std::make_shared<NODE_STRU>();
        payload->kind = 1;
        std::vector<QDomElement> fields;
        for (QDomNode child = reg.firstChild(); !child.isNull(); child = child.nextSibling()) {
            const QString name = NodeName(child);
            if (name == "mnemonic") {
                payload->mnemonic = NodeText(child);
            } else if (name == "addressOffset") {
                QString digits = NodeText(child).trimmed();
                if (digits.startsWith("0x", Qt::CaseInsensitive))
                    digits = digits.mid(2);
                const int32_t offset = HexTextToInt(digits);
                // The sign is tested before the cast to unsigned. "0xFF" passes as 255, while
                // "0x100" gives 256 and is refused. Returning before Add drops the whole register:
                // no node, no search entry, and the fields collected so far go with it.
                if (offset < 0 || static_cast<uint32_t>(offset) > kMaxRegisterOffset) {
                    tree_.skipped.append(QString("Register %1: offset %2 is out of range, skipped")
                                             .arg(payload->mnemonic, digits));
                    LogLine(tree_.skipped.last());
                    return;
                }
                payload->addressOffset = static_cast<uint8_t>(offset);
            } else if (name == "heading") {
                payload->heading = NodeText(child);
            } else if (name == "field") {
                // Fields are only collected here, because addressOffset may follow them in the
                // document and Field needs its final value.
                fields.push_back(child.toElement());
            }
        }
        // Fields come after their register whatever the order in the file, so none is left without one.
        const int regNode = Add(payload->mnemonic, coreNode, payload);
        tree_.searchList.append(payload->mnemonic);
        for (const QDomElement& field : fields)
            Field(field, regNode, payload->addressOffset);
    }

    // Adds one field under its register. The register's offset is copied into the field's payload,
    // so that RegisterNodeRowSpec can build the address from the field alone, without going to the
    // parent.
    void Field(const QDomElement& field, int regNode, uint8_t offset) {
        auto payload = std::make_shared<NODE_STRU>();
        payload->kind = 0;
        payload->addressOffset = offset;
        bool named = false;
        for (QDomNode child = field.firstChild(); !child.isNull(); child = child.nextSibling()) {
            const QString name = NodeName(child);
            if (name == "mnemonic") {
                payload->mnemonic = NodeText(child);
                named = true;
            } else if (name == "bitStart") {
                payload->bitStart = Byte(child);
            } else if (name == "bitOffset") {
                payload->bitOffset = Byte(child);
            } else if (name == "bitWidth") {
                payload->bitWidth = Byte(child);
            } else if (name == "enumeration") {
                // Lines are appended, so several enumeration elements in one field end up in a
                // single list, in document order.
                payload->enumerationLines.append(EnumerationLines(child));
            }
        }
        // The flag records that the element was there, not that it had text: a field with an empty
        // mnemonic is kept. A field without one is left out alone, and its register and sibling
        // fields remain.
        if (!named) {
            tree_.skipped.append("Field Without Mnemonic Skipped");
            LogLine(tree_.skipped.last());
            return;
        }
        Add(payload->mnemonic, regNode, payload);
        tree_.searchList.append(payload->mnemonic);
    }

    // One line per value/description/textDescription triple; the textDescription closes a line.
    static QStringList EnumerationLines(const QDomNode& enumeration) {
        QStringList lines;
        QString line;
        for (QDomNode child = enumeration.firstChild(); !child.isNull(); child = child.nextSibling()) {
            const QString name = NodeName(child);
            if (name == "value") {
                // A value starts the line afresh, so a value and description that no
                // textDescription followed are dropped here. For 1, On and Enabled the finished
                // line is "value:1,description:On,textDescription:Enabled " with a blank at the
                // end.
                line = "value:" + NodeText(child) + ",";
            } else if (name == "description") {
                line += "description:" + NodeText(child) + ",";
            } else if (name == "textDescription") {
                // The closing blank is part of the format: RegisterChoiceText cuts the last
                // character off before it uses the text.
                line += "textDescription:" + NodeText(child) + " ";
                lines.append(line);
            }
        }
        return lines;
    }

    RegisterMapTree& tree_;
};

// Splits the hexadecimal digits after the fourth one: 0x80080012 becomes "8008_0012".
QString AddressHalves(uint32_t address) {
    const QString hex = QString::asprintf("%X", address);
    return hex.left(4) + "_" + hex.mid(4, 4);
}

QString HexNumber(uint32_t value) {
    return QString::asprintf("0x%X", value);
}
} // namespace

// Parses the bytes and builds the tree, reporting a failure through ok and error. Both kinds of
// conversion exception raised during the build end here and do not reach the caller.
RegisterMapLoad BuildRegisterMapTree(const QByteArray& xml, const QString& name) {
    RegisterMapLoad load;
    QDomDocument document;
    const OutsideXmlDocument parsed = ParseXmlChecked(xml, name, document);
    if (!parsed.read.ok()) {
        load.error = parsed.read.message;
        // Tells LoadRegisterMapFile that the message already names the file, so that it is not
        // wrapped a second time.
        load.errorNamesFile = true;
        return load;
    }
    if (!parsed.parseError.isEmpty()) {
        load.error = QString("XML Parse Error Line %1: %2").arg(parsed.parseLine).arg(parsed.parseError);
        return load;
    }
    const QDomElement root = document.documentElement();
    // Set before the root is checked: well-formed XML that is no register map counts as a success
    // with an empty tree, and LoadRegisterMapFile is where that becomes a refusal.
    load.ok = true;
    if (!IsXmlRoot(root, "chip"))
        return load;
    try {
        // The release date before the core is read as a text too: an element in its place is a bad file.
        const QDomElement core = FindRegCore(root);
        if (core.isNull())
            return load;
        TreeBuilder(load.tree).Core(core);
    } catch (const XmlLoadError& error) {
        // The whole result is replaced, not just the error, because ok is already true and the
        // tree may hold nodes added before the exception.
        load = RegisterMapLoad{false, error.text, false, {}};
    } catch (const ConversionError& error) {
        load = RegisterMapLoad{false, "Number Invalid: " + error.text, false, {}};
    }
    return load;
}

RegisterMapLoad LoadRegisterMapFile(const QString& path) {
    RegisterMapLoad load;
    const OutsideFileRead read = ReadOutsideFile(path, kMaxXmlFileBytes);
    if (!read.ok()) {
        load.error = read.message;
        return load;
    }
    load = BuildRegisterMapTree(read.bytes, path);
    if (!load.ok) {
        if (!load.errorNamesFile)
            load.error = ContentRefusal(path, load.error).message;
        return load;
    }
    // Core adds at least one node even for an empty element, so no nodes means that the root is
    // not "chip" or that it has no core.
    if (load.tree.nodes.empty()) {
        // The tree does not keep the root's name, so the bytes are read again, only as far as the
        // first start element, to word the refusal.
        QXmlStreamReader reader(read.bytes);
        while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
        }
        const QString root = reader.name().toString();
        // Clears the ok that the build set; without this the caller would take the empty tree for
        // a loaded map.
        load = RegisterMapLoad{};
        load.error =
            ContentRefusal(path, root == "chip" ? QString("no <core> element in <chip>: not a register map.")
                                                : QString("the root element is <%1>, not <chip>: not a "
                                                          "register map.")
                                                      .arg(root))
                .message;
    }
    return load;
}

// Describes a register as its whole low byte and a field by its own bits. Core nodes have no row
// text, and both RegisterNodeInfo and FindRegisterNodeStep keep them away from here.
QString RegisterNodeRowSpec(const NODE_STRU& node, uint32_t baseAddress) {
    const QString address = AddressHalves(baseAddress + node.addressOffset);
    if (node.kind == 1)
        return QString("%1,%2,1[7:0]h").arg(node.mnemonic, address);
    const uint8_t lsb = node.bitOffset;
    // The top bit is counted from the lowest one: offset 4 and width 4 give 7, hence "1[7:4]";
    // offset 8 and width 2 give 9, which lies in the high byte, hence "2[9:8]".
    const uint8_t msb = static_cast<uint8_t>(node.bitOffset + node.bitWidth - 1);
    // A field reaching into the high byte needs the 16-bit access to be read whole.
    const int width = msb > 7 || msb - lsb > 7 ? 2 : 1;
    return QString("%1,%2,%3[%4:%5]h").arg(node.mnemonic, address).arg(width).arg(msb).arg(lsb);
}

QStringList RegisterNodeInfo(const NODE_STRU& node, uint32_t baseAddress) {
    QStringList lines;
    switch (node.kind) {
    case 2:
        // The base address shown is the one passed in, not the one stored in the payload, so the
        // text agrees with the row texts built from the same argument.
        lines << "addressBitWidth:" + QString::number(node.addressBitWidth)
              << "baseAddress:" + HexNumber(baseAddress) << "baseMnemonic:" + node.baseMnemonic
              << "dirName:" + node.dirName << "fwName:" + node.fwName << "mnemonic:" + node.mnemonic
              << "name:" + node.name << "page:" + node.page
              << "registerBitWidth:" + QString::number(node.registerBitWidth);
        break;
    case 1:
        lines << RegisterNodeRowSpec(node, baseAddress) << "mnemonic:" + node.mnemonic
              << "addressOffset:" + HexNumber(node.addressOffset) << "Heading:" + node.heading;
        break;
    default:
        lines << RegisterNodeRowSpec(node, baseAddress);
        // A bitStart of 0 cannot be told from a missing element, since 0 is the default, and gets
        // no line.
        if (node.bitStart != 0)
            lines << "bitStart:" + QString::number(node.bitStart);
        // This exact line is the marker RegisterChoiceText looks for, and it takes everything
        // after it as choices; further information lines must go before it.
        lines << "enumeration:" << node.enumerationLines;
        break;
    }
    return lines;
}

// Captions need not be unique, as fields of different registers may share a mnemonic; the first
// one in tree order wins. The comparison is case-sensitive and covers the core's caption too.
int FindRegisterNodeExact(const RegisterMapTree& tree, const QString& text) {
    for (size_t i = 0; i < tree.nodes.size(); ++i) {
        if (tree.nodes[i].caption == text)
            return static_cast<int>(i);
    }
    return -1;
}

int FindRegisterNodeStep(const RegisterMapTree& tree, const QString& needle, int start, bool forward,
                         uint32_t baseAddress) {
    const int count = static_cast<int>(tree.nodes.size());
    if (needle.isEmpty() || count == 0)
        return -1;
    // A start outside the tree, such as -1 for no selection, becomes node 0. A forward search then
    // begins at node 1 and comes to node 0 last.
    if (start < 0 || start >= count)
        start = 0;
    int index = start;
    do {
        // Adding count before subtracting 1 keeps the backward index from going negative: with
        // three nodes, index 0 steps to (0 + 3 - 1) % 3 = 2. Moving before testing lets a repeated
        // search leave the node it found last.
        index = forward ? (index + 1) % count : (index + count - 1) % count;
        const RegisterTreeNode& node = tree.nodes[static_cast<size_t>(index)];
        if (node.caption.contains(needle))
            return index;
        // The row text is put in upper case but the needle is not, so a needle with lower-case
        // letters can match through a caption only.
        if (node.data && node.data->kind != 2 &&
            RegisterNodeRowSpec(*node.data, baseAddress).toUpper().contains(needle))
            return index;
    } while (index != start);
    return -1;
}

// Reads back the lines RegisterNodeInfo produced. "value:1,description:On,textDescription:Enabled
// mode " gives the entry "1:Enabled_mode".
QString RegisterChoiceText(const QStringList& infoLines) {
    constexpr int kMaxChoices = 255;
    const qsizetype start = infoLines.indexOf("enumeration:");
    QStringList entries;
    // Without the marker the index starts at the end, the loop does not run, and the result is
    // "None".
    for (qsizetype i = start < 0 ? infoLines.size() : start + 1; i < infoLines.size(); ++i) {
        const QString& line = infoLines[i];
        LogLine(QString::asprintf("Source=>idx %d, item Count %d, Dat=", static_cast<int>(i),
                                  static_cast<int>(entries.size())) +
                line);
        const QStringList items = SplitDelimited(line, ',');
        const QString first = items.value(0);
        // If the item has no colon, indexOf gives -1 and mid(0) takes the whole item as the value.
        const QString value = first.mid(first.indexOf(':') + 1);
        LogLine("[2]" + items.value(2));
        const qsizetype at = line.indexOf("textDescription:");
        // The text is cut from the whole line, not from the split items, so commas inside it
        // survive. 16 is the length of "textDescription:", and the final 1 drops the closing
        // blank.
        QString description = at < 0 ? QString() : line.mid(at + 16, line.size() - (at + 16) - 1).trimmed();
        description.replace(' ', '_');
        QString entry = value + ":" + description;
        // The word is looked for in the whole line, so it counts in the description as well as in
        // the text; the match is case-sensitive.
        if (line.contains("default"))
            entry += "(default)";
        LogLine("sVal=>" + value);
        LogLine("sDesctiptor=>" + entry);
        // Lines beyond the limit are still logged but add no entry.
        if (entries.size() < kMaxChoices)
            entries.append(entry);
    }
    return entries.size() >= 2 ? entries.join(",") : QString("None");
}
