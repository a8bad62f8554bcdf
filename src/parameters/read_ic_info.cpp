#include "parameters/read_ic_info.h"

#include "base/message_pump.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "chip/chip_state.h"
#include "config/ini_store.h"
#include "config/model_catalogue.h"
#include "config/waveform_presets.h"
#include "definitions/combo_fill.h"
#include "definitions/control_pools.h"
#include "definitions/def_xml.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/reg_xml.h"
#include "device/vendor_commands.h"

#include <QFileInfo>

namespace {
constexpr uint8_t kStateChipVersion = 6;
constexpr uint8_t kStateIcCode = 9;
constexpr uint32_t kAllGroupsRefresh = 0x7FFFF;

// The INI checksum against the file's: a text that is no number matches no file.
bool ChecksumMatches(uint16_t sum, const QString& iniText) {
    try {
        return sum == static_cast<uint16_t>(StrToInt(iniText));
    } catch (const ConversionError&) {
        return false;
    }
}
} // namespace

QString ModelCheckErrorText(uint8_t state, const QString& text, std::optional<uint16_t> partNumber,
                            const QString& chipVersionHex, const QString& icCodeHex) {
    if (state != kStateChipVersion && state != kStateIcCode)
        return text;
    return QString::asprintf("%s\n(%06d%02d%02d)", qUtf8Printable(text), int(partNumber.value_or(0)),
                             HexTextToInt(chipVersionHex), HexTextToInt(icCodeHex));
}

ApModelLoadEnd LoadApBufferModel(int slot, QStringList& iniText, const QString& exeFolder,
                                 const ApModelLoadState& state,
                                 const std::function<void()>& resetSessionFlags) {
    DefinitionsState& definitions = state.definitions;
    InitializeElements();
    resetSessionFlags();
    ClearComboPools();
    definitions.VLE.Clear();

    const ModelSlot model = ReadModelSlot(iniText, slot);
    const QString folder = exeFolder + "XML/";
    const QString defPath = folder + model.defFile;
    const QString regPath = folder + model.regFile;
    LogLine("**************Info Start ZorVex.ini******************");
    LogLine("strDefFileName==>" + defPath);
    LogLine("strXMLFileName==>" + regPath);
    LogLine("strPartNum==>" + model.partNumber);
    LogLine("strChipVer==>" + model.chipVersion);
    LogLine("strICCode==>" + model.icCode);
    LogLine("**************Info End ZorVex.ini********************");
    if (FileIsReadable(defPath) == 0 || FileIsReadable(regPath) == 0)
        return ApModelLoadEnd::FilesMissing;
    LogIfFailed(InitAdapterLink(), Step::InitAdapterLink);

    const uint16_t defSum = FileChecksum16(defPath);
    if (!ChecksumMatches(defSum, model.defChecksum)) {
        LogLine(QString::asprintf("CalDef = 0x%04X, iniDef = ", defSum) + model.defChecksum);
        return ApModelLoadEnd::DefChecksum;
    }
    const uint16_t regSum = FileChecksum16(regPath);
    if (!ChecksumMatches(regSum, model.regChecksum)) {
        LogLine(QString::asprintf("CalXML = 0x%04X, iniXML = ", regSum) + model.regChecksum);
        return ApModelLoadEnd::RegChecksum;
    }

    // The OTP page first: its records (the burn table among them) are what the other pages build on.
    if (!IsGood(LoadDefXml(defPath, 0)))
        return ApModelLoadEnd::DefLoadFailed;
    definitions.VLE.Clear();
    LogIfFailed(LoadRegXml(regPath), Step::LoadRegXml);
    if (!IsGood(LoadDefXml(defPath, 1)))
        return ApModelLoadEnd::DefLoadFailed;
    definitions.GroupRefreshMask = kAllGroupsRefresh;
    FillAllDefCombos();
    definitions.FeedbackModeReload = 0;

    ModelState& loaded = state.model;
    loaded.DefXmlPath = defPath;
    loaded.RegXmlPath = regPath;
    loaded.NewModelSignature = model.Signature();
    state.icChanged = 1;
    ModelInfoTexts& info = definitions.ModelInfo;
    info.PartNumber = model.partNumber;
    info.ChipVersion = model.chipVersion;
    info.IcCode = model.icCode;
    info.Alias = model.alias;
    for (int k = 0; k < 5; ++k)
        loaded.ModelChipVersions[size_t(k)] =
            k < model.chipVersion.size() ? model.chipVersion.mid(k, 1) : "00";
    LoadWaveformTable(iniText, state.waveformTable);
    return ApModelLoadEnd::Loaded;
}
