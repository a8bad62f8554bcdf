#include "parameters/read_ic_info_flow.h"

#include "base/base_state.h"
#include "base/delimited_split.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/stopwatch.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "config/model_catalogue.h"
#include "definitions/combo_fill.h"
#include "definitions/control_pools.h"
#include "definitions/def_xml.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/reg_xml.h"
#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "device/tester_board.h"
#include "parameters/default_roads.h"
#include "parameters/group_sync.h"
#include "parameters/ic_info.h"
#include "parameters/otp_burn_engine.h"
#include "parameters/parameters_state.h"
#include "parameters/read_ic_info.h"
#include "parameters/read_ic_info_session.h"

#include <cmath>

namespace {
constexpr uint8_t kStatePass = 0;
constexpr uint8_t kStateNoIc = 1;
constexpr uint8_t kStateAccessFail = 4;
constexpr uint32_t kAllGroupsRefresh = 0x7FFFF;

using Step = ReadIcInfoStep;

void LogPhase(const char* text, const uint32_t& stopwatch) {
    LogLine(QString(text) + QString::number(StopwatchElapsed(stopwatch)));
}

void ClearIcInfoCombos(ParametersState& parameters) {
    ControlPool& pool = Pool(kPoolIcInformation);
    for (int entry = 0; entry < 16 && entry < pool.Size(); ++entry) {
        pool.Combos[size_t(entry)].ClearItems();
        pool.Combos[size_t(entry)].Visible = false;
        parameters.IcInfoComboRows[size_t(entry)] = -1;
        TouchPoolRow(kPoolIcInformation, entry);
    }
}

// One run: the window, its inputs and state, the stopwatch and whether the window's updates are held back.
class Run {
public:
    Run(const ReadIcInfoWindow& window, const ReadIcInfoSettings& settings, const ReadIcInfoState& state)
        : w_(window), in_(settings), s_(state) {}
    ~Run() { Release(); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    void Apply(Step step) const {
        if (w_.apply)
            w_.apply(step);
    }
    void Hold() {
        Apply(Step::HoldUpdates);
        held_ = true;
    }
    void Release() {
        if (!held_)
            return;
        held_ = false;
        Apply(Step::ReleaseUpdates);
    }
    // Lets the window paint once while the updates are held.
    void Breathe() {
        Release();
        Apply(Step::PumpEvents);
        Hold();
    }

    std::optional<ReadIcInfoOutcome> ApBufferRoad();
    ReadIcInfoOutcome Main();

private:
    bool ProductionPageActive() const { return w_.productionPageActive && w_.productionPageActive(); }
    // The chip probes' settings as they stand at the call: the tester-detect flag changes during the run.
    ChipProbeSettings Probes() const {
        return ChipProbeSettings{.apBufferMode = s_.device.ApBufferMode,
                                 .icInfo = *s_.chip.ic_info_grid,
                                 .testerDetect = s_.chip.TesterDetectEnabled == 1,
                                 .productionMode = in_.productionMode,
                                 .apBufferCheck = in_.apBufferCheck,
                                 .bypassDisableWriteOnly = in_.bypassDisableWriteOnly};
    }
    void EndWithOtpTabOnly(ReadIcInfoOutcome& outcome) const {
        Apply(Step::ClearIcView);
        Apply(Step::ShowOtpTabOnly);
        Apply(Step::ClearTesterMessage);
        outcome.tabs = ReadIcInfoTabs::OtpOnly;
    }
    void RefillCombos();
    void WriteDefaults(bool timed);
    void KeepIdentityRecords(const QString& kept) const;

    const ReadIcInfoWindow& w_;
    const ReadIcInfoSettings& in_;
    const ReadIcInfoState& s_;
    bool held_ = false;

public:
    uint32_t stopwatch = 0;
};

// The same chip is still there: asks whether to reload. True when the action goes on.
bool ConfirmReload(bool productionPageActive) {
    if (productionPageActive)
        return true;
    return AskYesNo(MessageTexts().question,
                    MessageText("ic_not_change_continue_to_load",
                                "IC No Change, Continue To Reload Default Value?"),
                    DialogButton::No) == DialogButton::Yes;
}

// A scan that failed left the records of whatever it tried last, or none: the next Read IC Info reads the
// identity of the chip the program keeps through the records of that chip's model (its OTP page).
void Run::KeepIdentityRecords(const QString& kept) const {
    const QStringList items = SplitDelimited(kept.trimmed(), ',');
    if (items.size() != 6)
        return;
    InitializeElements();
    if (!IsGood(LoadDefXml(in_.exeFolder + "XML/" + items[5].trimmed(), 0)))
        LogFailedStep(::Step::LoadDefXml);
}

// The combo boxes of the loaded model, refilled from its REG value texts. The texts are read again
// whatever the model check did: it empties them for every model slot it tries, and an unchanged model
// would otherwise leave every combo without its items.
void Run::RefillCombos() {
    Apply(Step::LcmDisplayChanged);
    LogIfFailed(LoadRegXml(s_.chip.model.RegXmlPath), ::Step::LoadRegXml);
    s_.definitions.GroupRefreshMask = kAllGroupsRefresh;
    FillAllDefCombos();
    const int mode = static_cast<int>(std::trunc(Element("cOpenLoopSpeedControl").value));
    if (w_.showSpeedControlMode)
        w_.showSpeedControlMode(mode);
    Apply(Step::LayoutPwmPage);
}

// The IC Buffer defaults of the main road: one read-merge-write on the Lite adapter, register by
// register on the others.
void Run::WriteDefaults(bool timed) {
    const NormalDefaultsHooks hooks = w_.defaultsHooks ? w_.defaultsHooks() : NormalDefaultsHooks{};
    if (s_.device.AdapterKind == 1) {
        LogIfFailed(WriteReadIcInfoDefaults(s_.device, hooks), ::Step::WriteReadIcInfoDefaults);
        if (timed)
            LogPhase("Send Normal time(ms)=", stopwatch);
    } else {
        LogIfFailed(SendNormalDefaults(kAllFixedValueGroups, hooks), ::Step::SendNormalDefaults);
        if (timed)
            LogPhase("Send Normal time(ms)=", stopwatch);
        LogIfFailed(SendHiddenVisibleDefaults(kAllFixedValueGroups), ::Step::SendHiddenVisibleDefaults);
    }
    if (timed)
        LogPhase("Send H_AND_V time(ms)=", stopwatch);
}

// No chip and AP_BUFFER_CHECK 1: the operator may work on a model without a chip. Nothing when the main
// road goes on with the chosen model; otherwise how the action ended.
std::optional<ReadIcInfoOutcome> Run::ApBufferRoad() {
    ReadIcInfoOutcome end;
    if (TesterBoardAnswers(ReadTesterBoardStatus())) {
        LogIfFailed(SetTesterBoardPower(kSupplyOff), ::Step::SetTesterBoardPower);
        Apply(Step::TesterPowerOff);
        s_.modelSignature.clear();
    }
    Apply(Step::ClearJobs);
    s_.parameters.ReadingIcInfo = 0;
    Apply(Step::HideTransPopup);
    Apply(Step::StopJobs);

    if (AskYesNo(MessageTexts().question,
                 MessageText("ic_not_found_enter_ap_mode", "IC Not Exist, Continue To AP Buffer Mode?"),
                 DialogButton::No) != DialogButton::Yes) {
        Apply(Step::ShowOtpTabOnly);
        Apply(Step::ClearIcView);
        Release();
        Apply(Step::ClearTesterMessage);
        end.tabs = ReadIcInfoTabs::OtpOnly;
        return end;
    }
    StringGridModel& image = *s_.parameters.otp_grid;
    for (int row = 1; row < image.RowCount(); ++row) {
        for (int column = 0; column <= 4 && column < image.ColCount(); ++column)
            image.SetCell(column, row, QString());
    }
    ClearIcInfoCombos(s_.parameters);
    Breathe();

    StopwatchStart(stopwatch);
    s_.device.ApBufferModelIndex = -1;
    Release();
    if (w_.waitForApModelChoice)
        w_.waitForApModelChoice();
    Hold();
    if (s_.device.ApBufferModelIndex == -1) {
        Apply(Step::ClearIcView);
        Apply(Step::ShowOtpTabOnly);
        Release();
        Apply(Step::ClearTesterMessage);
        end.tabs = ReadIcInfoTabs::OtpOnly;
        return end;
    }

    Apply(Step::ShowTransPopup);
    s_.parameters.ReadingIcInfo = 1;
    Apply(Step::PumpEvents);
    Apply(Step::StartPromptBlink);
    s_.device.ApBufferMode = 1;
    end.apBufferMode = true;

    QStringList iniText = LoadIniText(in_.iniFilePath);
    const ApModelLoadState loadState{s_.chip.model, s_.definitions, s_.icChanged, s_.waveformTable};
    const ApModelLoadEnd loaded =
        LoadApBufferModel(s_.device.ApBufferModelIndex, iniText, in_.exeFolder, loadState, [this] {
            if (w_.resetSessionFlags)
                w_.resetSessionFlags();
        });
    const auto stop = [this, &end](const QString& text) {
        Release();
        Apply(Step::ClearJobs);
        Apply(Step::HideTransPopup);
        s_.parameters.ReadingIcInfo = 0;
        end.box = ReadIcInfoBox{DialogIcon::Stop, text, true};
        return end;
    };
    switch (loaded) {
    case ApModelLoadEnd::FilesMissing:
        return stop(MessageText("def_xml_not_exist", "XML/DEF File Not Exist!"));
    case ApModelLoadEnd::DefChecksum:
    case ApModelLoadEnd::RegChecksum:
        Apply(Step::SetUpIcInfoGrid);
        ClearIcInfoCombos(s_.parameters);
        Apply(Step::ClearIcView);
        return stop(ModelCheckText(loaded == ApModelLoadEnd::DefChecksum ? 10 : 11));
    case ApModelLoadEnd::DefLoadFailed:
        return stop(ModelCheckText(5));
    case ApModelLoadEnd::Loaded:
        break;
    }

    Apply(Step::ApBufferCaptions);
    Apply(Step::FillApBufferView);
    Apply(Step::BuildWaveformMenu);
    RefillCombos();
    LogPhase("Load All Combos time(ms)=", stopwatch);
    WriteDefaults(false);
    RefreshAllGroups(s_.device, w_.waveformRatio ? w_.waveformRatio() : 0.0);
    return std::nullopt;
}

ReadIcInfoOutcome Run::Main() {
    ReadIcInfoOutcome outcome;
    StopwatchStart(stopwatch);
    Apply(Step::StopJobs);
    // Without a tester board (the adapter alone) this fails as every board command does, which is no
    // failure: whether it was one shows once the board's status is asked below.
    const Success prepared = PrepareTesterBoard();

    Apply(Step::DisableControls);
    // Every way out gives the controls back, the popup hidden and the jobs stopped.
    const ScopeUndo restore([this] {
        Apply(Step::EnableControls);
        Apply(Step::HideTransPopup);
        Apply(Step::ClearJobs);
    });
    const ReadingIcInfoScope session(s_.parameters, s_.device, s_.chip, s_.definitions);
    s_.device.ApBufferMode = 0;
    s_.parameters.SendingToBuffer = 0;
    s_.parameters.MaxOtpAddress = 0;

    QString& signature = s_.modelSignature;
    uint8_t& icChanged = s_.icChanged;
    StringGridModel& info = *s_.chip.ic_info_grid;
    const QString& alias = s_.definitions.ModelInfo.Alias;
    // A board that took the preparation is there, whatever a later status read of it says.
    bool boardSeen = IsGood(prepared);
    // A check that could not read the chip leaves everything as it was, the signature too: the next read
    // compares against the same chip again. The model check's own text for an unreadable chip stays; the
    // failed reads' words after it say what to do.
    const auto unread = [&outcome] {
        outcome.box = ReadIcInfoBox{
            DialogIcon::Error,
            ModelCheckText(kStateAccessFail) + "\n" +
                MessageText("ic_identity_not_read", "No default value was written to the chip."),
            false, true};
        return outcome;
    };
    const ChipRecheck first =
        RecheckChipIdentity(s_.device, Probes(), signature, 0, info, 0, alias, boardSeen);
    // Only a board that answers and then fails has failed: the preparation, sent once while no board was
    // known, goes again now that one answered.
    if (!IsGood(prepared) && boardSeen && !IsGood(PrepareTesterBoard()))
        LogFailedStep(::Step::PrepareTesterBoard);
    if (first == ChipRecheck::Unread)
        return unread();
    // The identity the program keeps when the model scan fails: the chip's, when it was read as the one
    // before; a scan that fails says nothing of which chip is there.
    QString kept;
    if (first == ChipRecheck::Other) {
        const ChipRecheck forced =
            RecheckChipIdentity(s_.device, Probes(), signature, 0, info, 1, alias, boardSeen);
        if (forced == ChipRecheck::Unread)
            return unread();
        icChanged = forced == ChipRecheck::Same ? 0 : 1;
        if (forced == ChipRecheck::Same)
            kept = signature;
        signature.clear();
        Apply(Step::UnlockSpeedPoints);
    } else {
        icChanged = 0;
        if (!ConfirmReload(ProductionPageActive())) {
            UpdateMaxOtpAddress(s_.parameters.MaxOtpAddress);
            // Only refreshes the identity cells; a read that failed is noted and told at the end.
            (void)RecheckChipIdentity(s_.device, Probes(), signature, 1, info, 0, alias, boardSeen);
            Apply(Step::ClearTesterMessage);
            return outcome;
        }
        // Forces I2C through a tester board.
        if (RecheckChipIdentity(s_.device, Probes(), signature, 0, info, 1, alias, boardSeen) ==
            ChipRecheck::Unread)
            return unread();
        icChanged = 1;
        kept = signature;
        signature.clear();
        Apply(Step::UnlockSpeedPoints);
        Apply(Step::ForgetUnsentCurve);
        StopwatchStart(stopwatch);
    }

    Hold();
    for (QString& version : s_.chip.model.ModelChipVersions)
        version.clear();
    Apply(Step::ShowTransPopup);
    LogPhase("Start Scan IC time(ms)=", stopwatch);
    uint8_t state = w_.identifyModel ? w_.identifyModel(boardSeen) : kStateNoIc;
    LogPhase("Find IC And Load Defined XML Time(ms)=", stopwatch);

    if (state == kStatePass || s_.device.AdapterBootCode != 0 || in_.productionMode) {
        s_.device.ApBufferModelIndex = 99;
    } else if (state == kStateNoIc && in_.apBufferCheck) {
        if (std::optional<ReadIcInfoOutcome> end = ApBufferRoad())
            return *end;
        outcome.apBufferMode = true;
        state = kStatePass;
    } else {
        EndWithOtpTabOnly(outcome);
        signature = kept;
        KeepIdentityRecords(kept);
        if (state == kStateNoIc) {
            s_.parameters.MaxOtpAddress = 0;
            if (!ProductionPageActive())
                outcome.box = ReadIcInfoBox{DialogIcon::Warning, ModelCheckText(kStateNoIc)};
            return outcome;
        }
        const ModelState& model = s_.chip.model;
        if (state == 6 || state == 9)
            LogLine("Error_End");
        outcome.box = ReadIcInfoBox{DialogIcon::Error,
                                    ModelCheckErrorText(state, ModelCheckText(state), model.IcPartNumber,
                                                        model.IcChipVersionText, model.IcCodeText),
                                    false, state == kStateAccessFail};
        return outcome;
    }

    if (!in_.productionMode)
        Apply(Step::LayoutOtpPage);
    if (icChanged == 1) {
        Apply(Step::RebuildPages);
        outcome.pagesRebuilt = true;
    }
    LogPhase("ReArrangeForm time(ms)=", stopwatch);
    RefillCombos();
    LogPhase("Load All Combos time(ms)=", stopwatch);

    if (in_.productionMode) {
        Apply(Step::ShowProductionPage);
        outcome.tabs = ReadIcInfoTabs::ProductionPage;
    } else {
        if (icChanged == 1) {
            if (s_.device.ApBufferMode != 1)
                Apply(Step::SetUpIcInfoGrid);
            const QString caption = w_.checksumCaption ? w_.checksumCaption() : QString("CheckSum");
            // The settings are taken here, after the model was loaded: they name its alias and dates.
            const IcInfoSettings settings{
                in_.apBufferCheck, s_.definitions.ModelInfo.Alias, s_.chip.model.NewModelSignature,
                s_.definitions.ModelInfo.DefReleaseDate, s_.definitions.RegXmlReleaseDate};
            if (ReadIcInfo(*s_.parameters.otp_grid, info, caption, settings,
                           IcInfoState{Probes(), s_.parameters.IcReadProtected,
                                       s_.parameters.IcInfoComboRows}) == 0) {
                EndWithOtpTabOnly(outcome);
                LogLine("Update IC Info Fail!");
                outcome.box = ReadIcInfoBox{DialogIcon::Warning, ModelCheckText(kStateNoIc)};
                return outcome;
            }
            Apply(Step::ShowIcInfoRows);
        }
        Apply(Step::ShowModelTabs);
        outcome.tabs = ReadIcInfoTabs::ModelTabs;
    }
    LogPhase("Update IC Info time(ms)=", stopwatch);

    WriteDefaults(true);

    if (state == kStateNoIc && in_.productionMode)
        s_.parameters.MaxOtpAddress = 0;
    else
        UpdateMaxOtpAddress(s_.parameters.MaxOtpAddress);
    RefreshAllGroups(s_.device, w_.waveformRatio ? w_.waveformRatio() : 0.0);
    LogPhase("Refresh All Combo time(ms)=", stopwatch);
    // The adapter went away or came anew during the run (the defaults and the page refresh only log
    // their failures, and every command after the change was refused): the identity and values shown
    // are not those of the chip now in the socket.
    if (AdapterChangedInOperation()) {
        EndWithOtpTabOnly(outcome);
        signature.clear();
        LogLine("Update IC Info Fail!");
        outcome.box = ReadIcInfoBox{DialogIcon::Warning, ModelCheckText(kStateNoIc)};
        return outcome;
    }

    Apply(Step::PumpEvents);
    Apply(Step::HideTransPopup);
    Apply(Step::EnableControls);
    Apply(Step::ApplySheetFlags);
    if (!in_.productionMode)
        Apply(Step::ShowSelfTestTab); // the sheet flags know nothing of the adapter
    Apply(Step::ShowTesterEndMessage);
    Release();
    SnapshotGroupValues();
    Apply(Step::FillApBufferView);
    s_.parameters.IcInfoReadOnce = 1;
    Apply(Step::FinishCaptions);
    LogPhase("Total Read IC time(ms)=", stopwatch);
    outcome.completed = true;
    return outcome;
}
} // namespace

ReadIcInfoSettings ReadIcInfoSettingsOf(const ConfigState& config, const BaseState& base) {
    return ReadIcInfoSettings{config.ProductionMode != 0, config.ApBufferCheck == 1, config.IniFilePath,
                              base.ExeFolder, config.BypassDisableWriteOnly == 1};
}

ReadIcInfoOutcome RunReadIcInfo(const ReadIcInfoWindow& window, const ReadIcInfoSettings& settings,
                                const ReadIcInfoState& state) {
    Run run(window, settings, state);
    return run.Main();
}
