/*
 * Turns an identification result into its language key and text, reads one model slot out of the
 * INI lines, and compares a chip version with the text a slot holds. Texts come from the message
 * table first and from the built-in list only when the keyed slot is empty. None of the functions
 * keeps state between calls.
 */
#include "config/model_catalogue.h"

#include "base/message_texts.h"
#include "config/ini_store.h"

namespace {
struct CheckText {
    const char* key;
    const char* text;
};
// The index is the result number, so the row order carries meaning: state 2 gives "No Define
// File."
constexpr std::array<CheckText, 13> kModelCheckTexts{{
    {"fetch_ic_error_ic_pass", "Check IC Pass!"},
    {"fetch_ic_error_no_ic_exist", "No IC Exist."},
    {"fetch_ic_error_no_def", "No Define File."},
    {"fetch_ic_error_no_xml", "No XML File"},
    {"fetch_ic_error_acc_reg_fail", "Access IC Register Fail."},
    {"fetch_ic_error_def_num_not_match", "Define File Number Not Match."},
    {"fetch_ic_error_chip_ver_not_match", "Found IC, Chip Version Not Match."},
    {"fetch_ic_error_no_avail_def_xml", "No Available DEF/XML"},
    {"fetch_ic_error_part_num_error", "Found IC, PART Number Not Match"},
    {"fetch_ic_error_ic_code_error", "Found IC, IC Code Not Match"},
    {"fetch_ic_error_def_cs_error", "Define File CS Error."},
    {"fetch_ic_error_xml_cs_error", "XML File CS Error."},
    {"fetch_ic_error_waveform_too_old", "Waveform List Is Old Type, Please Update To Latest Version!"},
}};
} // namespace

QString ModelCheckKey(uint8_t state) {
    return state < kModelCheckTexts.size() ? kModelCheckTexts[state].key : QString();
}

QString ModelCheckText(uint8_t state) {
    if (state >= kModelCheckTexts.size())
        return QString();
    return MessageText(kModelCheckTexts[state].key, kModelCheckTexts[state].text);
}

QString ModelSlot::Signature() const {
    // One arg call fills all six places in a single pass, so a "%1" inside an alias stays plain
    // text.
    return QString("%1,%2,%3,%4,%5,%6").arg(alias, partNumber, chipVersion, icCode, regFile, defFile);
}

ModelSlot ReadModelSlot(QStringList& iniText, int slot) {
    const auto key = [slot](const char* name) { return QString::asprintf("%s%02d", name, slot); };
    const auto read = [&](const char* name) { return IniLookup(iniText, 0, "MODEL", key(name), QString()); };
    ModelSlot s;
    s.defFile = read("DEF_FILE");
    s.defChecksum = read("DEF_CS");
    s.regFile = read("XML_FILE");
    s.regChecksum = read("XML_CS");
    s.partNumber = read("PART_NUM");
    s.chipVersion = read("CHIP_VER");
    s.icCode = read("IC_CODE");
    s.alias = read("ALIAS");
    if (s.alias.trimmed().isEmpty())
        s.alias = s.partNumber;
    return s;
}

bool ChipVersionAccepted(const QString& slotText, uint8_t version, std::array<QString, 5>& places) {
    places.fill(QString());
    // Upper-case hexadecimal without padding: version 10 becomes "A", and 16 becomes "10", which
    // no single character can equal.
    const QString t = QString::asprintf("%X", version);
    if (slotText.size() == 1) {
        if (slotText != t)
            return false;
        places[0] = slotText;
        for (size_t j = 1; j < places.size(); ++j)
            places[j] = "00";
        return true;
    }
    bool match = false;
    // The loop goes on after a match so that all places are filled. Text "1A" with version 10
    // gives 1, A, 00, 00, 00 and matches at place 1; the "00" filler never matches, as version 0
    // is formatted "0".
    for (size_t j = 0; j < places.size(); ++j) {
        // Place j takes the text's character j; characters after the fifth are ignored.
        const int at = static_cast<int>(j);
        places[j] = at < slotText.size() ? QString(slotText[at]) : QString("00");
        if (places[j] == t)
            match = true;
    }
    return match;
}
