/*
 * Reads a register XML file and turns its value descriptions into rows of the VLE list, keyed by
 * address, bit range and value. LoadRegXml opens the file and FindRegCore picks the core; from
 * there each function walks one level of the tree and calls the next. The position is handed down
 * in the shared Definitions() state, not as parameters, so address offset, bit offset and bit
 * width must come before the enumeration they apply to. Only the core's own texts are read ahead,
 * in a pass before the registers.
 */
#include "definitions/reg_xml.h"

#include "base/dialog_service.h"
#include "base/message_pump.h"
#include "base/message_texts.h"
#include "base/outside_file.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "definitions/definitions_state.h"
#include "definitions/xml_nodes.h"

#include <QCoreApplication>
#include <QDomDocument>

namespace {
// Register fields are at most 16 bits wide; a wider range would ask for more rows than any combo shows.
constexpr int kMaxRangeBits = 16;

// Ends the load from deep inside the tree walk; LoadRegXml catches and logs it. The QString is
// kept beside what() so that the log needs no conversion back.
class MalformedRegFile : public std::runtime_error {
public:
    explicit MalformedRegFile(const QString& text) : std::runtime_error(text.toStdString()), text(text) {}
    QString text;
};

enum class Radix { Decimal, Hexadecimal, Binary };

// The widths are minimums: 10 gives "10", "0ah" or "00001010b", and 300 gives "300" or "12ch".
// Value 0 is also marked as the default.
QString RangeValueText(uint32_t k, Radix radix) {
    QString text;
    switch (radix) {
    case Radix::Decimal:
        text = QString::asprintf("%02d", static_cast<int>(k));
        break;
    case Radix::Hexadecimal:
        text = QString::asprintf("%02xh", k);
        break;
    case Radix::Binary:
        text = FormatBinaryValue(k);
        break;
    }
    if (k == 0)
        text += "(default)";
    return text;
}

QString WarningTitle() {
    const QString title = MessageTexts().warning;
    return title.isEmpty() ? QStringLiteral("Warning") : title;
}
} // namespace

// Address and bits are unpadded hexadecimal, the value is decimal with at least three digits:
// address 0x40, bits 4 to 6, value 5 give "0x40_4_6_005". A lookup has to build its key the same
// way to find the row.
QString ValueTextKey(uint32_t address, uint32_t lsb, uint32_t msb, int index) {
    return QString::asprintf("0x%X_%X_%X_%03d", address, lsb, msb, index);
}

// Pads to eight digits but does not cut: 5 gives "00000101b" and 256 gives "100000000b".
QString FormatBinaryValue(uint32_t value) {
    QString digits = QString::number(value, 2);
    if (digits.size() < 8)
        digits = QString(8 - digits.size(), '0') + digits;
    return digits + "b";
}

// Rewrites a leading x, after blanks and a sign, as the $ prefix: "-x1F" goes on as "-$1F". Text
// such as "0x1F" begins with a digit and is passed to StrToInt unchanged.
int32_t RegTextToInt(const QString& text) {
    int pos = 0;
    while (pos < text.size() && text[pos].unicode() <= ' ')
        ++pos;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        ++pos;
    if (pos < text.size() && (text[pos] == 'x' || text[pos] == 'X'))
        return StrToInt(text.left(pos) + "$" + text.mid(pos + 1));
    return StrToInt(text);
}

// A wrong root element shows a warning and asks the program to quit, while a load error, a bad
// number or a refused range is only logged. Rows added before such an error are not taken back
// here.
Success LoadRegXml(const QString& path) {
    try {
        QDomDocument document;
        const QDomElement root = LoadXmlRoot(path, document);
        if (!IsXmlRoot(root, "chip")) {
            ShowMessageBox(WarningTitle(), "Component File Format Is Invalid!", DialogIcon::Warning);
            Definitions().TerminateRequested = 1;
            // Queued, so the quit waits for the event loop and the caller still gets its result.
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
            return Success::Failed;
        }
        const QDomElement core = FindRegCore(root);
        // A chip without a core is not an error: nothing is loaded and the result is Done.
        if (!core.isNull())
            LoadRegCore(core);
        return Success::Done;
    } catch (const XmlLoadError& error) {
        LogLine("REG XML Error: " + error.text);
    } catch (const ConversionError& error) {
        LogLine("REG XML Error: not a number: " + error.text);
    } catch (const MalformedRegFile& error) {
        LogLine("REG XML Error: " + error.text);
    }
    return Success::Failed;
}

// The search ends at the first core, so a ReleaseDate is stored only if it stands before it.
QDomElement FindRegCore(const QDomElement& chip) {
    for (QDomNode child = chip.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = NodeName(child);
        if (name == "ReleaseDate")
            Definitions().RegXmlReleaseDate = NodeText(child);
        else if (name == "core")
            return child.toElement();
    }
    return QDomElement();
}

void LoadRegCore(const QDomElement& core) {
    DefinitionsState& defs = Definitions();
    for (QDomNode child = core.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!IsTextElement(child))
            continue;
        const QString name = child.nodeName();
        if (name == "baseAddress") {
            defs.RegBaseAddress = RegTextToInt(NodeText(child));
            // Drops the offset left by an earlier load, which would otherwise be added to the new
            // base.
            defs.RegAddressOffset = 0;
        } else if (name == "mnemonic") {
            defs.RegCoreMnemonic = NodeText(child);
        }
    }
    // Registers wait for this second pass, so that baseAddress may stand after them in the file
    // and still apply.
    for (QDomNode child = core.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (NodeName(child) == "register")
            LoadRegRegister(child.toElement());
    }
}

// Fields are loaded as soon as they are met, so addressOffset has to precede them.
void LoadRegRegister(const QDomElement& reg) {
    for (QDomNode child = reg.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = NodeName(child);
        if (name == "addressOffset")
            Definitions().RegAddressOffset = RegTextToInt(NodeText(child));
        else if (name == "field")
            LoadRegField(child.toElement());
    }
}

void LoadRegField(const QDomElement& field) {
    DefinitionsState& defs = Definitions();
    // Cleared so that a field lacking one of the two does not take it over from the field before.
    defs.RegBitOffset = 0;
    defs.RegBitWidth = 0;
    for (QDomNode child = field.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = NodeName(child);
        if (name == "bitOffset")
            defs.RegBitOffset = RegTextToInt(NodeText(child));
        else if (name == "bitWidth")
            defs.RegBitWidth = RegTextToInt(NodeText(child));
        else if (name == "enumeration")
            LoadRegEnumeration(child.toElement());
    }
}

// A name or value is held until the next textDescription, which turns it into one row. After a
// conti element, textDescription adds a generated range instead. The locals start fresh on each
// call, so a conti does not reach into the next enumeration.
void LoadRegEnumeration(const QDomElement& enumeration) {
    DefinitionsState& defs = Definitions();
    QString numberText;
    uint32_t count = 0;
    Radix radix = Radix::Hexadecimal;
    for (QDomNode child = enumeration.firstChild(); !child.isNull(); child = child.nextSibling()) {
        PumpMessages();
        if (!IsTextElement(child))
            continue;
        const QString name = child.nodeName();
        const QString text = NodeText(child);
        if (name == "name" || name == "value") {
            numberText = text;
        } else if (name == "conti") {
            // Tested before the shift below, which would be undefined from 32 bits on. Only the
            // low byte of the width counts, here and in the key.
            const int bits = defs.RegBitWidth & 0xFF;
            if (bits > kMaxRangeBits)
                throw MalformedRegFile(QString("range of %1 bits at 0x%2 refused")
                                           .arg(bits)
                                           .arg(static_cast<uint32_t>(defs.RegBaseAddress) +
                                                    static_cast<uint32_t>(defs.RegAddressOffset),
                                                0, 16));
            // One row for each value the field can hold: a width of 3 gives 8 rows, for 0 to 7.
            count = 1u << bits;
            // The first match in the order d, h, b decides; with none of them the radix stays as
            // it was, hexadecimal at the start.
            if (text.contains('d') || text.contains('D'))
                radix = Radix::Decimal;
            else if (text.contains('h') || text.contains('H'))
                radix = Radix::Hexadecimal;
            else if (text.contains('b') || text.contains('B'))
                radix = Radix::Binary;
        } else if (name == "textDescription") {
            const uint32_t address =
                static_cast<uint32_t>(defs.RegBaseAddress) + static_cast<uint32_t>(defs.RegAddressOffset);
            const int32_t lsb = defs.RegBitOffset & 0xFF;
            // The last bit is included: offset 4 and width 3 give bits 4 to 6.
            const int32_t msb = lsb + (defs.RegBitWidth & 0xFF) - 1;
            // For a range the description's text is not used, as the row texts come from the value
            // and the radix.
            if (count > 0) {
                // Lookups see the first row of a key, so a range repeated under the same keys (another
                // description, another enumeration or another load of the field) would never be seen.
                const QString tag = QString::asprintf("0x%X_%X_%X/%u", address, static_cast<uint32_t>(lsb),
                                                      static_cast<uint32_t>(msb), count);
                defs.VLE.AppendRangeOnce(tag, count, [&](uint32_t k) {
                    return QPair<QString, QString>(ValueTextKey(address, static_cast<uint32_t>(lsb),
                                                                static_cast<uint32_t>(msb),
                                                                static_cast<int>(k)),
                                                   RangeValueText(k, radix));
                });
            } else {
                // The number serves both key and text: "3" described as "Off" gives a key ending
                // in "_003" and the text "3:Off".
                const int index = ParseNumberLiteral(numberText);
                defs.VLE.Append(
                    ValueTextKey(address, static_cast<uint32_t>(lsb), static_cast<uint32_t>(msb), index),
                    numberText + ":" + text);
            }
        }
    }
}
