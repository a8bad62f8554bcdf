#include "parameters/read_ic_info_ui.h"

#include "parameters/lcm_lines_ui.h"
#include "tuning/speed_curve_controls_ui.h"

#include "app/app_state.h"
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/session_flags.h"
#include "app/trans_form.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/stopwatch.h"
#include "chip/chip_state.h"
#include "chip/model_identification_ui.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "config/model_catalogue.h"
#include "config/waveform_menu_ui.h"
#include "definitions/combo_fill.h"
#include "definitions/control_pools.h"
#include "definitions/def_group_common.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/page_layout_ui.h"
#include "definitions/reg_xml.h"
#include "definitions/tab_sets_ui.h"
#include "device/adapter_controls_form.h"
#include "device/ap_buffer_form.h"
#include "device/device_state.h"
#include "device/tester_board.h"
#include "parameters/default_roads.h"
#include "parameters/group_sync.h"
#include "parameters/group_sync_ui.h"
#include "parameters/ic_info.h"
#include "parameters/ic_info_grid_ui.h"
#include "parameters/otp_burn_engine.h"
#include "parameters/otp_page_ui.h"
#include "parameters/parameters_state.h"
#include "parameters/production_page_ui.h"
#include "parameters/read_ic_info.h"
#include "parameters/read_ic_info_session.h"
#include "tuning/bg_thread.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <cmath>
#include <optional>

namespace {
constexpr uint8_t kStatePass = 0;
constexpr uint8_t kStateNoIc = 1;
constexpr uint32_t kAllGroupsRefresh = 0x7FFFF;

void LogPhase(const char* text, const uint32_t& stopwatch) {
    LogLine(QString(text) + QString::number(StopwatchElapsed(stopwatch)));
}

bool ProductionPageActive(TiStart* window) {
    return window->SheetControl->currentIndex() == TiStart::kSheetProduct;
}

QString ChecksumCaptionOf(TiStart* window) {
    if (auto* label = window->FindCtl<QLabel>("lbl_checksum"))
        return label->text();
    return "CheckSum";
}

// The controls of the window that Read IC Info disables while it runs; enabled again on every way out.
struct ActionControls {
    QAbstractButton* button;
    QTabWidget* pages;
    void Enable(bool on) const {
        if (button)
            button->setEnabled(on);
        if (pages)
            pages->setEnabled(on);
    }
};

void ShowTransPopup() {
    StopwatchStart(App().TransStopwatch);
    App().TransPromptText = MessageText("lbl_prompt_read_ic_info_msg", "Read IC Info");
    if (TiTrans* popup = Forms().iTrans) {
        popup->setWindowTitle(MessageText("msg_window_title", "In Progess"));
        popup->lbl_PromptMsg->setText(App().TransPromptText);
        popup->show();
    }
}

void HideTransPopup() {
    if (Forms().iTrans)
        Forms().iTrans->hide();
}

// The self test runs on the Lite adapter only, so its tab needs that adapter besides the INI switch.
void ShowSelfTestTab(TiStart* window) {
    window->SheetControl->setTabVisible(TiStart::kSheetSelftest,
                                        Device().AdapterKind == 1 && Config().TabEnables[3] == 1);
}

// The tabs a loaded model shows; Self Test only on the Lite adapter and when the INI enables it.
void ShowModelTabs(TiStart* window) {
    for (int sheet :
         {TiStart::kSheetSpeed, TiStart::kSheetPwm, TiStart::kSheetMotion, TiStart::kSheetProtection})
        window->SheetControl->setTabVisible(sheet, true);
    ShowSelfTestTab(window);
    window->SheetControl->setCurrentIndex(TiStart::kSheetOtp);
}

void RebuildPages(TiStart* window) {
    App().LastPageIndex = window->SheetControl->currentIndex();
    window->resize(TiStart::kMinWidth, TiStart::kMinHeight);
    Definitions().ArrangedHeight = window->height();
    Definitions().ArrangedWidth = window->width() - 1;
    LayoutPage(2);
    LayoutPage(3);
    IcOtpPage::btn_clearClick();
}

// The combo boxes of the loaded model, refilled from its REG value texts. The texts are read again
// whatever the model check did: it empties them for every model slot it tries, and an unchanged model
// would otherwise leave every combo without its items.
void RefillCombos(TiStart* window) {
    LcmDisplay::cb_lcm_displayChange();
    LogIfFailed(LoadRegXml(Model().RegXmlPath), "LoadRegXml");
    Definitions().GroupRefreshMask = kAllGroupsRefresh;
    FillAllDefCombos();
    const int mode = static_cast<int>(std::trunc(Element("cOpenLoopSpeedControl").value));
    if (auto* combo = window->FindCtl<QComboBox>("cb_cOpenLoopSpeedControl"))
        combo->setCurrentIndex(mode);
    SetSpeedCurveAxisMode(mode);
    LayoutPage(3);
}

void ShowTesterEndMessage(TiStart* window) {
    auto* power = window->FindCtl<QAbstractButton>("btn_pwr_off");
    if (power && power->text() == "Power Off") {
        ShowVelmoraMessage(MessageText("msg_dc_12_on", "Turn DC 12V On!"), Qt::blue);
        power->setText(MessageText("btn_power_off", "Power Off"));
    } else {
        ShowVelmoraMessage(MessageText("msg_dc_power_off", "Turn Power Off!"), Qt::blue);
    }
}

// The same chip is still there: asks whether to reload. True when the action goes on.
bool ConfirmReload(TiStart* window) {
    if (ProductionPageActive(window))
        return true;
    return AskYesNo(MessageTexts().question,
                    MessageText("ic_not_change_continue_to_load",
                                "IC No Change, Continue To Reload Default Value?"),
                    DialogButton::No) == DialogButton::Yes;
}

// The box an end that gives up shows once the window, the popup and the session are given back; an
// AP Buffer Mode model that cannot be loaded ends the program after its stop box.
struct EndBox {
    DialogIcon icon = DialogIcon::Warning;
    QString text;
    bool terminate = false;
};

using UpdateLock = std::optional<WindowUpdateLock<TiStart>>;

// One run of the action: its window, stopwatch and window-update lock.
struct ReadIcInfoRun {
    TiStart* window;
    uint32_t stopwatch = 0;
    UpdateLock lock;

    // Lets the window paint once while the lock is held.
    void Breathe() {
        lock.reset();
        QCoreApplication::processEvents();
        lock.emplace(window);
    }
};

void SetCaption(TiStart* window, const char* name, const QString& text) {
    if (auto* control = window->FindCtl<QAbstractButton>(name))
        control->setText(text);
}

void ClearIcInfoCombos() {
    ControlPool& pool = Pool(kPoolIcInformation);
    for (int entry = 0; entry < 16 && entry < pool.Size(); ++entry) {
        pool.Combos[size_t(entry)].ClearItems();
        pool.Combos[size_t(entry)].Visible = false;
        Parameters().IcInfoComboRows[size_t(entry)] = -1;
        TouchPoolRow(kPoolIcInformation, entry);
    }
}

// The operator picks the model in the AP buffer window; the action goes on once it has closed.
void WaitForApModelChoice() {
    TiAPBuffer* viewer = Forms().iAPBuffer;
    if (!viewer)
        return;
    viewer->show();
    viewer->activateWindow();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, viewer] {
        if (!viewer->isVisible())
            loop.quit();
    });
    poll.start();
    if (viewer->isVisible())
        loop.exec();
}

// The IC Buffer defaults of the main road: one read-merge-write on the Lite adapter, register by
// register on the others.
void WriteReadIcInfoDefaultsFor(TiStart* window, const uint32_t* stopwatch) {
    const NormalDefaultsHooks hooks = PageDefaultsHooks(window);
    if (Device().AdapterKind == 1) {
        LogIfFailed(WriteReadIcInfoDefaults(hooks), "WriteReadIcInfoDefaults");
        if (stopwatch)
            LogPhase("Send Normal time(ms)=", *stopwatch);
    } else {
        LogIfFailed(SendNormalDefaults(kAllFixedValueGroups, hooks), "SendNormalDefaults");
        if (stopwatch)
            LogPhase("Send Normal time(ms)=", *stopwatch);
        LogIfFailed(SendHiddenVisibleDefaults(kAllFixedValueGroups), "SendHiddenVisibleDefaults");
    }
    if (stopwatch)
        LogPhase("Send H_AND_V time(ms)=", *stopwatch);
}

// No chip and AP_BUFFER_CHECK 1: the operator may work on a model without a chip. nullopt when the
// main road goes on with the chosen model; otherwise the end (with or without a box).
std::optional<std::optional<EndBox>> RunApBufferRoad(ReadIcInfoRun& run) {
    TiStart* window = run.window;
    if (TesterBoardAnswers(ReadTesterBoardStatus())) {
        LogIfFailed(SetTesterBoardPower(kSupplyOff), "SetTesterBoardPower");
        ShowVelmoraMessage(MessageText("msg_dc_power_off", "Turn Power Off!"), Qt::blue);
        SetCaption(window, "btn_pwr_off", MessageText("btn_power_on", "Power On"));
        Config().ModelSignature.clear();
    }
    Tuning().JobMask = 0;
    Parameters().ReadingIcInfo = 0;
    HideTransPopup();
    QuietWait();

    if (AskYesNo(MessageTexts().question,
                 MessageText("ic_not_found_enter_ap_mode", "IC Not Exist, Continue To AP Buffer Mode?"),
                 DialogButton::No) != DialogButton::Yes) {
        ShowOtpTabOnly();
        ClearIcView();
        run.lock.reset();
        ClearTesterMessage();
        return std::optional<EndBox>{};
    }
    StringGridModel& image = *Definitions().otp_grid;
    for (int row = 1; row < image.RowCount(); ++row) {
        for (int column = 0; column <= 4 && column < image.ColCount(); ++column)
            image.SetCell(column, row, QString());
    }
    ClearIcInfoCombos();
    run.Breathe();

    StopwatchStart(run.stopwatch);
    Device().ApBufferModelIndex = -1;
    run.lock.reset();
    WaitForApModelChoice();
    run.lock.emplace(window);
    if (Device().ApBufferModelIndex == -1) {
        ClearIcView();
        ShowOtpTabOnly();
        run.lock.reset();
        ClearTesterMessage();
        return std::optional<EndBox>{};
    }

    ShowTransPopup();
    Parameters().ReadingIcInfo = 1;
    QCoreApplication::processEvents();
    StartJob(JobBit::PromptBlink);
    Device().ApBufferMode = 1;

    QStringList iniText = LoadIniText(Config().IniFilePath);
    const ApModelLoadEnd end = LoadApBufferModel(Device().ApBufferModelIndex, iniText, ResetSessionFlags);
    const auto stop = [&run](const QString& text) {
        run.lock.reset();
        Tuning().JobMask = 0;
        HideTransPopup();
        Parameters().ReadingIcInfo = 0;
        return std::optional<EndBox>{EndBox{DialogIcon::Stop, text, true}};
    };
    switch (end) {
    case ApModelLoadEnd::FilesMissing:
        return stop(MessageText("def_xml_not_exist", "XML/DEF File Not Exist!"));
    case ApModelLoadEnd::DefChecksum:
    case ApModelLoadEnd::RegChecksum:
        SetUpIcInfoGrid();
        ClearIcInfoCombos();
        ClearIcView();
        return stop(ModelCheckText(end == ApModelLoadEnd::DefChecksum ? 10 : 11));
    case ApModelLoadEnd::DefLoadFailed:
        return stop(ModelCheckText(5));
    case ApModelLoadEnd::Loaded:
        break;
    }

    SetCaption(window, "btn_from_ic_buffer", "AP Buffer");
    SetCaption(window, "rdo_from_buffer", "From AP Buffer");
    SetCaption(window, "rdo_to_buffer", "To AP Buffer");
    FillApBufferGrid(Forms().iAPBuffer);
    BuildWaveformMenu();
    RefillCombos(window);
    LogPhase("Load All Combos time(ms)=", run.stopwatch);
    WriteReadIcInfoDefaultsFor(window, nullptr);
    RefreshAllGroups(ShownWaveformRatio(window));
    return std::nullopt;
}

std::optional<EndBox> RunReadIcInfo(TiStart* window) {
    ReadIcInfoRun run{window, 0, std::nullopt};
    uint32_t& stopwatch = run.stopwatch;
    StopwatchStart(stopwatch);
    if (Tuning().JobMask != 0)
        QuietWait();
    LogIfFailed(PrepareTesterBoard(), "PrepareTesterBoard");

    const ActionControls controls{window->FindCtl<QAbstractButton>("btn_read_ic_info"), window->SheetControl};
    controls.Enable(false);
    // Every way out gives the controls back, the popup hidden and the jobs stopped.
    const ScopeUndo restore([controls] {
        controls.Enable(true);
        HideTransPopup();
        Tuning().JobMask = 0;
    });
    const ReadingIcInfoScope session;
    Device().ApBufferMode = 0;
    Parameters().SendingToBuffer = 0;
    Parameters().MaxOtpAddress = 0;

    ConfigState& cfg = Config();
    StringGridModel& info = *Chip().ic_info_grid;
    cfg.IcChanged = RecheckChipIdentity(cfg.ModelSignature, 0, info, 0);
    if (cfg.IcChanged == 1) {
        cfg.IcChanged = RecheckChipIdentity(cfg.ModelSignature, 0, info, 1);
        cfg.ModelSignature.clear();
        UnlockSpeedPointEdits();
    } else {
        if (!ConfirmReload(window)) {
            UpdateMaxOtpAddress();
            (void)RecheckChipIdentity(cfg.ModelSignature, 1, info, 0); // only refreshes the identity cells
            ClearTesterMessage();
            return std::nullopt;
        }
        (void)RecheckChipIdentity(cfg.ModelSignature, 0, info, 1); // forces I2C through a tester board
        cfg.IcChanged = 1;
        cfg.ModelSignature.clear();
        UnlockSpeedPointEdits();
        Tuning().SpeedCurveUnsent = 0;
        StopwatchStart(stopwatch);
    }

    run.lock.emplace(window);
    for (QString& version : Model().ModelChipVersions)
        version.clear();
    ShowTransPopup();
    LogPhase("Start Scan IC time(ms)=", stopwatch);
    uint8_t state = IdentifyModel();
    LogPhase("Find IC And Load Defined XML Time(ms)=", stopwatch);

    if (state == kStatePass || Device().AdapterBootCode != 0 || cfg.ProductionMode != 0) {
        Device().ApBufferModelIndex = 99;
    } else if (state == kStateNoIc && cfg.ApBufferCheck == 1) {
        if (auto end = RunApBufferRoad(run))
            return *end;
        state = kStatePass;
    } else {
        ClearIcView();
        ShowOtpTabOnly();
        ClearTesterMessage();
        if (state == kStateNoIc) {
            Parameters().MaxOtpAddress = 0;
            cfg.ModelSignature.clear();
            if (ProductionPageActive(window))
                return std::nullopt;
            return EndBox{DialogIcon::Warning, ModelCheckText(kStateNoIc)};
        }
        const ModelState& model = Model();
        if (state == 6 || state == 9)
            LogLine("Error_End");
        return EndBox{DialogIcon::Error,
                      ModelCheckErrorText(state, ModelCheckText(state), model.IcPartNumberText,
                                          model.IcChipVersionText, model.IcCodeText)};
    }

    if (cfg.ProductionMode == 0)
        LayoutPage(1);
    if (cfg.IcChanged == 1)
        RebuildPages(window);
    LogPhase("ReArrangeForm time(ms)=", stopwatch);
    RefillCombos(window);
    LogPhase("Load All Combos time(ms)=", stopwatch);

    if (cfg.ProductionMode != 0) {
        ShowProductionPage();
    } else {
        if (cfg.IcChanged == 1) {
            if (Device().ApBufferMode != 1)
                SetUpIcInfoGrid();
            if (ReadIcInfo(*Definitions().otp_grid, info, ChecksumCaptionOf(window)) == 0) {
                ClearIcView();
                ShowOtpTabOnly();
                ClearTesterMessage();
                LogLine("Update IC Info Fail!");
                return EndBox{DialogIcon::Warning, ModelCheckText(kStateNoIc)};
            }
            ShowIcInfoRows();
        }
        ShowModelTabs(window);
    }
    LogPhase("Update IC Info time(ms)=", stopwatch);

    WriteReadIcInfoDefaultsFor(window, &stopwatch);

    if (state == kStateNoIc && cfg.ProductionMode == 1)
        Parameters().MaxOtpAddress = 0;
    else
        UpdateMaxOtpAddress();
    RefreshAllGroups(ShownWaveformRatio(window));
    LogPhase("Refresh All Combo time(ms)=", stopwatch);

    QCoreApplication::processEvents();
    HideTransPopup();
    controls.Enable(true);
    ApplySheetFlags();
    if (cfg.ProductionMode == 0)
        ShowSelfTestTab(window); // the sheet flags know nothing of the adapter
    ShowTesterEndMessage(window);
    run.lock.reset();
    SnapshotGroupValues();
    FillApBufferGrid(Forms().iAPBuffer);
    Parameters().IcInfoReadOnce = 1;
    if (auto* duty = window->FindCtl<QAbstractButton>("btn_duty_mode"))
        duty->setText(MessageText("btn_duty_pwm_mode0", "Duty Mode"));
    if (auto* lastDir = window->FindCtl<QWidget>("chkbox_use_last_dir"))
        lastDir->setEnabled(true);
    LogPhase("Total Read IC time(ms)=", stopwatch);
    return std::nullopt;
}
} // namespace

void btn_read_ic_infoClick(TiStart* window) {
    std::optional<EndBox> box;
    if (!RunAtEdge([window, &box] { box = RunReadIcInfo(window); }) || !box)
        return;
    switch (box->icon) {
    case DialogIcon::Error:
        ShowError(MessageTexts().error, box->text);
        break;
    case DialogIcon::Stop:
        ShowMessageBox(StopTitle(), box->text, DialogIcon::Stop);
        break;
    default:
        ShowWarning(MessageTexts().warning, box->text);
        break;
    }
    if (box->terminate) {
        // The model the operator chose cannot be worked on; the program ends as it would on a broken install.
        Parameters().TerminateRequested = 1;
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    }
}

void ConnectReadIcInfo(TiStart* window) {
    QObject::connect(window->Ctl<QAbstractButton>("btn_read_ic_info"), &QAbstractButton::clicked, window,
                     [window] { btn_read_ic_infoClick(window); });
}
