#include "chip/model_identification.h"

#include "base/base_state.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "chip/chip_probes.h"
#include "chip/chip_state.h"
#include "chip/read_protect_probe.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "config/model_catalogue.h"
#include "definitions/control_pools.h"
#include "definitions/def_xml.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/reg_xml.h"
#include "device/vendor_commands.h"

namespace {
constexpr uint8_t kStatePass = 0;
constexpr uint8_t kStateNoIc = 1;
constexpr uint8_t kStateAccessFail = 4;
constexpr uint8_t kStateDefLoad = 5;
constexpr uint8_t kStateChipVersion = 6;
constexpr uint8_t kStateNoFiles = 7;
constexpr uint8_t kStatePartNumber = 8;
constexpr uint8_t kStateIcCode = 9;
constexpr uint8_t kStateDefChecksum = 10;
constexpr uint8_t kStateRegChecksum = 11;
constexpr uint8_t kStateWaveform = 12;

} // namespace

// States 10 and 11: the IC information view goes back to its empty form, two columns of 14 rows.
void ResetIcInfoView(StringGridModel& grid) {
    grid.SetColCount(2);
    grid.SetRowCount(14);
    ControlPool& pool = Pool(kPoolIcInformation);
    for (int row = 0; row < pool.Size(); ++row) {
        pool.Combos[size_t(row)].ClearItems();
        pool.Combos[size_t(row)].Visible = false;
        TouchPoolRow(kPoolIcInformation, row);
    }
}

namespace {

// Chips whose part number reads 0 may be read-protected: probe, then take the chip out of its
// write-only mode with the disable default 0, and again with 1 when it still reads as protected.
// A probe whose read failed says nothing about the chip: false, and nothing is written.
bool ReadProtectProbe(const IdentificationHooks& hooks) {
    LogLine("Check IC Read Protect");
    const ReadProtectState first = ProbeReadProtect();
    if (first == ReadProtectState::ReadFailed)
        return false;
    if (first == ReadProtectState::Protected) {
        hooks.setIcReadProtected(1);
    } else {
        LogLine("IC Is Not Protect");
        hooks.setIcReadProtected(0);
    }
    ElementRecord& disable = Element("cOTPDisableWriteOnly");
    disable.value = 0.0f;
    LogIfFailed(DisableWriteOnlyAlways(), Step::DisableWriteOnlyAlways);
    const ReadProtectState second = ProbeReadProtect();
    if (second == ReadProtectState::ReadFailed)
        return false;
    if (second == ReadProtectState::Protected) {
        disable.value = 1.0f;
        LogIfFailed(DisableWriteOnlyAlways(), Step::DisableWriteOnlyAlways);
    }
    if (disable.attrClass == kAttrSkip)
        hooks.setIcReadProtected(0);
    return true;
}

struct SlotScan {
    uint8_t state = kStatePass;
    bool noChip = false;
    bool icInfoViewReset = false;
    ModelSlot slot;
    QString defPath; // of the last slot examined
    QString regPath;
};

// What one identification run works with.
struct Run {
    const IdentificationSettings& settings;
    const IdentificationState& state;
    const IdentificationHooks& hooks;
};

// One slot's checks; returns true when the scan ends with this slot.
bool CheckSlot(int index, QStringList& iniText, SlotScan& scan, const Run& run) {
    const IdentificationHooks& hooks = run.hooks;
    const ChipProbeSettings& probes = run.settings.probes;
    ModelState& model = run.state.model;
    run.state.definitions.FeedbackModeReload = 0;
    model.DefXmlPath.clear();
    model.RegXmlPath.clear();
    InitializeElements();
    hooks.resetSessionFlags();
    HideControlPools();

    ModelSlot slot = ReadModelSlot(iniText, index);
    const QString folder = run.settings.exeFolder + "XML/";
    const QString defPath = folder + slot.defFile;
    const QString regPath = folder + slot.regFile;
    scan.defPath = defPath;
    scan.regPath = regPath;
    LogLine("**************Info Start ZorVex.ini******************");
    LogLine("strDefFileName==>" + defPath);
    LogLine("strXMLFileName==>" + regPath);
    LogLine("strPartNum==>" + slot.partNumber);
    LogLine("strChipVer==>" + slot.chipVersion);
    LogLine("strICCode==>" + slot.icCode);
    LogLine("**************Info End ZorVex.ini********************");

    if (!slot.Configured()) {
        if (scan.state == kStatePass)
            scan.state = kStateNoFiles;
        return true;
    }
    scan.slot = slot;
    if (FileIsReadable(defPath) == 0 || FileIsReadable(regPath) == 0) {
        scan.state = kStateNoFiles;
        return false;
    }
    if (!IsGood(LoadDefXml(defPath, 0))) {
        scan.state = kStateDefLoad;
        return false;
    }
    scan.state = kStatePass;

    const uint8_t version = DetectChip(probes, 1, index);
    LogLine(QString::asprintf("IC Chip Version = 0x%02X", version));
    model.IcChipVersionText = QString::asprintf("%X", version);
    if (version == 0) {
        LogLine("No IC");
        scan.noChip = true;
        return true;
    }
    // The chip could not be addressed: no other slot can find it either.
    if (version == 255) {
        scan.state = kStateAccessFail;
        return true;
    }
    LogLine(QString("IC Chip Ver = %1, XML Chip Ver = %2")
                .arg(QString::asprintf("%X", version), slot.chipVersion));
    if (!ChipVersionAccepted(slot.chipVersion, version, model.ModelChipVersions)) {
        scan.state = kStateChipVersion;
        return false;
    }

    const uint16_t part = ReadPartNumber(probes);
    LogLine("Part Number = " + PartNumberText(part));
    model.IcPartNumber = part;
    if (part == 0xFFFF) {
        scan.state = kStateAccessFail;
        return false;
    }
    LogLine(QString("IC Part Num = %1, XML Part Num = %2").arg(PartNumberText(part), slot.partNumber));
    if (part != StrToInt("0x" + slot.partNumber)) {
        scan.state = kStatePartNumber;
        return false;
    }
    if (part == 0 && !ReadProtectProbe(hooks)) {
        scan.state = kStateAccessFail;
        return false;
    }
    // The identification goes on whatever this answers; the IC code read below checks the chip.
    LogIfFailed(DisableWriteOnly(probes.bypassDisableWriteOnly), Step::DisableWriteOnly);

    const uint8_t icCode = ReadIcCode(probes);
    LogLine(QString::asprintf("IC Code = %X", icCode));
    model.IcCodeText = QString::asprintf("%X", icCode);
    if (icCode == 255) {
        scan.state = kStateAccessFail;
        return false;
    }
    LogLine(QString("IC Code = %1, XML IC Code = %2").arg(model.IcCodeText, slot.icCode));
    if (model.IcCodeText != slot.icCode) {
        scan.state = kStateIcCode;
        return false;
    }

    const uint16_t defSum = FileChecksum16(defPath);
    if (defSum != uint16_t(StrToInt(slot.defChecksum))) {
        LogLine(QString::asprintf("CalDef = 0x%04X, iniDef = ", defSum) + slot.defChecksum);
        scan.state = kStateDefChecksum;
        ResetIcInfoView(run.state.icInfo);
        scan.icInfoViewReset = true;
        return true;
    }
    const uint16_t regSum = FileChecksum16(regPath);
    if (regSum != uint16_t(StrToInt(slot.regChecksum))) {
        LogLine(QString::asprintf("CalXML = 0x%04X, iniXML = ", regSum) + slot.regChecksum);
        scan.state = kStateRegChecksum;
        ResetIcInfoView(run.state.icInfo);
        scan.icInfoViewReset = true;
        return true;
    }
    scan.state = kStatePass;
    return true;
}

// The matched model becomes the current one: its texts, its signature, and on a model change the REG
// XML and empty pools; then all pages of its DEF.
void TakeModel(SlotScan& scan, const IdentificationState& state) {
    ModelInfoTexts& info = state.definitions.ModelInfo;
    info.PartNumber = scan.slot.partNumber;
    info.ChipVersion = scan.slot.chipVersion;
    info.IcCode = scan.slot.icCode;
    info.Alias = scan.slot.alias;

    ModelState& model = state.model;
    QString& signature = state.modelSignature;
    model.NewModelSignature = scan.slot.Signature();
    if (signature.isEmpty() || signature.trimmed() != model.NewModelSignature.trimmed()) {
        state.icChanged = 1;
        signature = model.NewModelSignature.trimmed();
    } else {
        state.icChanged = 0;
    }
    if (state.icChanged == 1) {
        state.definitions.VLE.Clear();
        LogIfFailed(LoadRegXml(scan.regPath), Step::LoadRegXml);
        ClearComboPools();
    }
    if (!IsGood(LoadDefXml(scan.defPath, 1)))
        scan.state = kStateDefLoad;
}

void ForgetModel(uint8_t checkState, const Run& run) {
    run.state.definitions.ModelInfo = ModelInfoTexts{};
    if (checkState != kStateChipVersion && checkState != kStateIcCode) {
        ModelState& model = run.state.model;
        model.IcPartNumber.reset();
        model.IcChipVersionText = "0";
        model.IcCodeText = "0";
    }
    InitializeElements();
    run.hooks.resetSessionFlags();
}

// The presets are read again after a model change. Whatever way they fail, the menu offers none: the
// earlier model's presets or the first of a broken list must not stay on offer.
void ReadWaveformPresets(QStringList& iniText, WaveformPresetTable& table, IdentificationResult& result) {
    try {
        LoadWaveformTable(iniText, table);
        result.waveformMenu =
            WaveformMenuItems(table, CheckedToInt32(WaveformFormateMethodDefault()).value_or(0));
    } catch (const ConversionError&) {
        result.state = kStateWaveform;
        result.waveformMenu = std::vector<WaveformMenuItem>{};
    }
}

IdentificationResult Identify(const Run& run) {
    IdentificationResult result;
    QStringList iniText = LoadIniText(run.settings.iniFilePath);
    ModelState& model = run.state.model;
    model.IcPartNumber.reset();
    model.IcChipVersionText = "0";
    model.IcCodeText = "0";
    // Every read below goes over the link: one that did not open (on every send) ends the identification
    // before the chip is touched.
    if (!IsGood(InitAdapterLink())) {
        LogFailedStep(Step::InitAdapterLink);
        ForgetModel(kStateAccessFail, run);
        result.state = kStateAccessFail;
        return result;
    }

    SlotScan scan;
    for (int index = 0; index < kModelSlots; ++index) {
        if (CheckSlot(index, iniText, scan, run))
            break;
    }
    result.icInfoViewReset = scan.icInfoViewReset;
    if (scan.noChip) {
        result.state = kStateNoIc;
        return result;
    }

    if (scan.state == kStatePass)
        TakeModel(scan, run.state);
    if (scan.state != kStatePass)
        ForgetModel(scan.state, run);
    run.state.definitions.FeedbackModeReload = 0;
    model.DefXmlPath = scan.defPath;
    model.RegXmlPath = scan.regPath;
    result.state = scan.state;

    if (run.state.icChanged == 1)
        ReadWaveformPresets(iniText, run.state.waveformTable, result);
    return result;
}
} // namespace

IdentificationSettings IdentificationSettingsOf(const ConfigState& config, const DeviceState& device,
                                                const ChipState& chip, const BaseState& base) {
    return IdentificationSettings{ChipProbeSettingsOf(config, device, chip), config.IniFilePath,
                                  base.ExeFolder};
}

IdentificationState IdentificationStateOf(ConfigState& config, ChipState& chip,
                                          DefinitionsState& definitions) {
    return IdentificationState{chip.model,       definitions,          config.ModelSignature,
                               config.IcChanged, config.WaveformTable, *chip.ic_info_grid};
}

IdentificationResult RunModelIdentification(const IdentificationSettings& settings,
                                            const IdentificationState& state,
                                            const IdentificationHooks& hooks) {
    const Run run{settings, state, hooks};
    QString errorText;
    try {
        return Identify(run);
    } catch (const ConversionError& e) {
        // A slot number or checksum that is no number ends the identification; the caller tells the user.
        errorText = QString::fromStdString(e.what());
    } catch (const IniFileError& e) {
        errorText = e.text;
    }
    LogLine(errorText);
    ForgetModel(kStateNoFiles, run);
    IdentificationResult result;
    result.state = kStateNoFiles;
    result.error = errorText;
    return result;
}
