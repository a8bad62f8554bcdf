/*
 * Carries out the window side of a connect run. The click handler builds a ReadIcInfoForm and
 * passes its callbacks to RunReadIcInfo, together with a snapshot of the settings and references
 * to the live program state. The engine calls back with one step at a time, and Apply turns it
 * into work on the controls, the popup, the page layouts or the job mask. When the run is over and
 * the form is gone, the handler gives the focus back, shows the box the outcome asks for and, if
 * told to, ends the program. Pages of higher folders are reached through hooks that have to be
 * filled before a run.
 */
#include "parameters/read_ic_info_ui.h"

#include "base/action_outcome_ui.h"
#include "base/action_steps.h"
#include "base/base_state.h"
#include "base/caption_text_ui.h"
#include "base/design_table_ui.h"
#include "base/dialog_service.h"
#include "base/main_frame_ui.h"
#include "base/message_pump.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/scope_guards.h"
#include "base/stopwatch.h"
#include "base/trans_form.h"
#include "chip/chip_state.h"
#include "chip/model_identification_ui.h"
#include "config/config_state.h"
#include "config/waveform_menu_ui.h"
#include "definitions/def_group_common.h"
#include "definitions/definitions_state.h"
#include "definitions/page_layout_ui.h"
#include "definitions/tab_sets_ui.h"
#include "device/adapter_controls_form.h"
#include "device/ap_buffer_form.h"
#include "device/device_state.h"
#include "parameters/group_sync_ui.h"
#include "parameters/ic_info_grid_ui.h"
#include "parameters/lcm_lines_ui.h"
#include "parameters/otp_page_ui.h"
#include "parameters/parameters_state.h"
#include "parameters/production_page_ui.h"
#include "parameters/read_ic_info_flow.h"
#include "tuning/bg_thread.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace {
// A page handler of a higher folder; one the program did not fill is reported like a missing control.
template <class... Args>
void RunHook(const std::function<void(Args...)>& hook, const char* name, Args... args) {
    // Calling an empty std::function throws std::bad_function_call, so the hook is tested before
    // it is called.
    if (hook)
        hook(args...);
    else
        ReportMissingHook(name);
}

// Null stands for two cases: the hook was not filled, or the viewer does not exist yet. Unlike
// RunHook, an unfilled hook is not reported here.
TiAPBuffer* ApBufferViewer() {
    const auto& viewer = ReadIcInfoHookSet().apBufferViewer;
    return viewer ? viewer() : nullptr;
}

bool ProductionPageActive(const ReadIcInfoControls& c) {
    return c.SheetControl->currentIndex() == kSheetProduct;
}

QString ChecksumCaptionOf(const ReadIcInfoControls& c) {
    if (c.lbl_checksum)
        return c.lbl_checksum->text();
    return "CheckSum";
}

void ShowTransPopup() {
    // The stopwatch and the prompt text are set before the popup is asked for, so both are there
    // even when there is no popup to show.
    StopwatchStart(Base().TransStopwatch);
    Base().TransPromptText = MessageText("lbl_prompt_read_ic_info_msg", "Read IC Info");
    if (TiTrans* popup = TransPopup()) {
        popup->setWindowTitle(MessageText("msg_window_title", "In Progess"));
        popup->lbl_PromptMsg->setText(Base().TransPromptText);
        popup->ShowNow();
    }
}

void HideTransPopup() {
    if (TiTrans* popup = BuiltTransPopup())
        popup->hide();
}

// The self test runs on the Lite adapter only, so its tab needs that adapter besides the INI switch.
void ShowSelfTestTab(const ReadIcInfoControls& c) {
    c.SheetControl->setTabVisible(kSheetSelftest, Device().AdapterKind == 1 && Config().TabEnables[3] == 1);
}

// The tabs a loaded model shows; Self Test only on the Lite adapter and when the INI enables it.
void ShowModelTabs(const ReadIcInfoControls& c) {
    for (int sheet : {kSheetSpeed, kSheetPwm, kSheetMotion, kSheetProtection})
        c.SheetControl->setTabVisible(sheet, true);
    // The current page is set after the visibility changes, because Qt moves to another tab by
    // itself when the current one is hidden.
    ShowSelfTestTab(c);
    c.SheetControl->setCurrentIndex(kSheetOtp);
}

void RebuildPages(const ReadIcInfoControls& c) {
    // The page shown is handed over first, before the layouts below can change what the window
    // shows.
    RunHook(ReadIcInfoHookSet().rememberShownPage, "rememberShownPage", c.SheetControl->currentIndex());
    RestoreDesignSize(c.window);
    // The page area is measured only after the window is back at its design size; taken earlier,
    // it would describe the size the user had dragged the window to. Both measures are stored
    // before the layouts run.
    const QSize area = Frame().PageArea();
    Definitions().ArrangedHeight = area.height();
    Definitions().ArrangedWidth = area.width() - 1;
    LayoutPage(kLayoutFormGeometry);
    LayoutPage(kLayoutSpeedCurveRows);
    IcOtpPage::btn_clearClick();
}

void ShowTesterEndMessage(const ReadIcInfoControls& c) {
    QAbstractButton* power = c.btn_pwr_off;
    // The button's caption serves as the state: "Power Off" leads to the request to turn the 12 V
    // supply on, and any other caption to the request to turn the power off.
    if (ShowsCaption(power, "Power Off")) {
        ShowVelmoraMessage(MessageText("msg_dc_12_on", "Turn DC 12V On!"), Qt::blue);
        ::SetCaption(power, MessageText("btn_power_off", "Power Off"));
    } else {
        ShowVelmoraMessage(MessageText("msg_dc_power_off", "Turn Power Off!"), Qt::blue);
    }
}

// Adds the null test that the optional controls need. The leading :: reaches the shared function
// of the same name instead of this one.
void SetCaption(QAbstractButton* control, const QString& text) {
    if (control)
        ::SetCaption(control, text);
}

// The operator picks the model in the AP buffer window; the action goes on once it has closed.
void WaitForApModelChoice() {
    TiAPBuffer* viewer = ApBufferViewer();
    if (!viewer)
        return;
    // The one window Read IC Info lets the user reach while it waits.
    viewer->setEnabled(true);
    viewer->show();
    viewer->activateWindow();
    // The nested loop keeps events flowing, so the viewer can be used while the click handler
    // stands still here. The timer looks every 20 ms whether the viewer is still visible, which
    // covers every way of closing or hiding it without a signal from the viewer.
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

// The window side of one run: applies each step the engine takes.
class ReadIcInfoForm {
public:
    // Only a reference is kept, so the controls passed in must outlive the form.
    explicit ReadIcInfoForm(const ReadIcInfoControls& c) : w_(c) {}

    // Several of the callbacks capture this form, so the returned struct must not be used after
    // the form is destroyed.
    ReadIcInfoWindow Steps() {
        ReadIcInfoWindow steps;
        steps.apply = [this](ReadIcInfoStep step) { Apply(step); };
        steps.showSpeedControlMode = [](int mode) {
            RunHook(ReadIcInfoHookSet().showSpeedControlMode, "showSpeedControlMode", mode);
        };
        steps.identifyModel = [](bool testerBoardSeen) { return IdentifyModel(testerBoardSeen); };
        steps.productionPageActive = [this] { return ProductionPageActive(w_); };
        steps.waitForApModelChoice = [] { WaitForApModelChoice(); };
        steps.checksumCaption = [this] { return ChecksumCaptionOf(w_); };
        steps.waveformRatio = [] { return ShownWaveformRatio(); };
        steps.defaultsHooks = [] { return PageDefaultsHooks(); };
        steps.resetSessionFlags = [] { RunHook(ReadIcInfoHookSet().resetSessionFlags, "resetSessionFlags"); };
        return steps;
    }

private:
    void EnableControls(bool on) {
        // Either control may be null when there is no window, so each is tested on its own.
        if (w_.btn_read_ic_info)
            w_.btn_read_ic_info->setEnabled(on);
        if (w_.SheetControl)
            w_.SheetControl->setEnabled(on);
    }

    void Apply(ReadIcInfoStep step) {
        using S = ReadIcInfoStep;
        // There is no default label, so a compiler that checks switches over enums can name a step
        // added to ReadIcInfoStep without a case here.
        switch (step) {
        case S::StopJobs:
            QuietWait();
            break;
        case S::ClearJobs:
            Tuning().JobMask = 0;
            break;
        case S::StartPromptBlink:
            StartJob(JobBit::PromptBlink);
            break;
        case S::DisableControls:
            EnableControls(false);
            break;
        case S::EnableControls:
            EnableControls(true);
            break;
        case S::ShowTransPopup:
            ShowTransPopup();
            break;
        case S::HideTransPopup:
            HideTransPopup();
            break;
        case S::HoldUpdates:
            // A second hold without a release replaces the first lock instead of nesting, so one
            // ReleaseUpdates is enough to end it.
            lock_.emplace(w_.window);
            break;
        case S::ReleaseUpdates:
            // Without a lock held this does nothing, so the engine may release on any way out.
            lock_.reset();
            break;
        case S::PumpEvents:
            ProcessMessages();
            break;
        case S::UnlockSpeedPoints:
            RunHook(ReadIcInfoHookSet().unlockSpeedPoints, "unlockSpeedPoints");
            break;
        case S::ForgetUnsentCurve:
            Tuning().SpeedCurveUnsent = 0;
            break;
        case S::LayoutOtpPage:
            LayoutPage(kLayoutPageSetUp);
            break;
        case S::RebuildPages:
            RebuildPages(w_);
            break;
        case S::LcmDisplayChanged:
            LcmDisplay::cb_lcm_displayChange();
            break;
        case S::LayoutPwmPage:
            // This is the same layout id that RebuildPages uses; here it runs alone, without
            // resizing the window or clearing the grid.
            LayoutPage(kLayoutSpeedCurveRows);
            break;
        case S::ShowProductionPage:
            ShowProductionPage();
            break;
        case S::SetUpIcInfoGrid:
            SetUpIcInfoGrid();
            break;
        case S::ShowIcInfoRows:
            ShowIcInfoRows();
            break;
        case S::ShowModelTabs:
            ShowModelTabs(w_);
            break;
        case S::ApplySheetFlags:
            ApplySheetFlags();
            break;
        case S::ShowSelfTestTab:
            ShowSelfTestTab(w_);
            break;
        case S::ClearIcView:
            ClearIcView();
            break;
        case S::ShowOtpTabOnly:
            ShowOtpTabOnly();
            break;
        case S::ClearTesterMessage:
            ClearTesterMessage();
            break;
        case S::TesterPowerOff:
            ShowVelmoraMessage(MessageText("msg_dc_power_off", "Turn Power Off!"), Qt::blue);
            // The caption is set whatever it was before, while ShowTesterEndMessage decides by the
            // caption it finds.
            SetCaption(w_.btn_pwr_off, MessageText("btn_power_on", "Power On"));
            break;
        case S::ShowTesterEndMessage:
            ShowTesterEndMessage(w_);
            break;
        case S::ApBufferCaptions:
            // These three captions are fixed texts and do not go through MessageText, so the
            // message table cannot change them.
            SetCaption(w_.btn_from_ic_buffer, "AP Buffer");
            SetCaption(w_.rdo_from_buffer, "From AP Buffer");
            SetCaption(w_.rdo_to_buffer, "To AP Buffer");
            break;
        case S::FillApBufferView:
            FillApBufferGrid(ApBufferViewer());
            break;
        case S::BuildWaveformMenu:
            BuildWaveformMenu();
            break;
        case S::FinishCaptions:
            RunHook(ReadIcInfoHookSet().resetDutyModeCaption, "resetDutyModeCaption");
            if (w_.chkbox_use_last_dir)
                w_.chkbox_use_last_dir->setEnabled(true);
            break;
        }
    }

    const ReadIcInfoControls& w_;
    // The lock belongs to the form, so a run that leaves by an exception while updates are held
    // still gives them back when the form is destroyed.
    std::optional<WindowUpdateLock<QWidget>> lock_;
};
} // namespace

void btn_read_ic_infoClick(const ReadIcInfoControls& c) {
    ActionSteps steps;
    // The controls greyed for the read drop the focus: it goes back to where the user started the read,
    // so that the next key acts there and not nowhere.
    const QPointer<QWidget> startedAt = QApplication::focusWidget();
    // Declared outside the block, as the outcome is needed after the form is gone.
    ReadIcInfoOutcome outcome;
    bool ran = false;
    {
        // The form lives only in this block. Its end releases a held update lock before the focus
        // is restored and before a box opens over the window.
        ReadIcInfoForm form(c);
        ConfigState& config = Config();
        const ReadIcInfoSettings settings = ReadIcInfoSettingsOf(config, Base());
        // The settings above are a snapshot, but the state is made of references: the engine
        // changes the signature, the changed flag and the waveform table directly in the program's
        // configuration.
        const ReadIcInfoState state{
            config.ModelSignature, config.IcChanged,    Device(), Chip(), Parameters(),
            Definitions(),         config.WaveformTable};
        ran = RunAtEdge([&] { outcome = RunReadIcInfo(form.Steps(), settings, state); });
    }
    // The QPointer turns null if the widget was deleted while the pages were rebuilt. A focus that
    // the window has gained in the meantime is left where it is.
    if (startedAt && startedAt->isEnabled() && startedAt->isVisible() && !startedAt->window()->focusWidget())
        startedAt->setFocus(Qt::OtherFocusReason);
    // The outcome of a run that did not come through is not used, so no box is shown from it.
    if (!ran)
        return;
    // A read that went through has no box; a step it went on after is named in a warning.
    if (!outcome.box) {
        EndAction(steps, ActionEnd{ActionTold::Box, QString(), nullptr});
        return;
    }
    const ReadIcInfoBox& box = *outcome.box;
    QString text = box.text;
    // The failed steps are added only when the box asks for them and some have not been told yet;
    // otherwise the text stays as the engine wrote it.
    if (box.namesFailedSteps && !steps.Untold().isEmpty())
        text += "\n" + FailedStepsText(steps.Untold());
    switch (box.icon) {
    case DialogIcon::Error:
        ShowError(MessageTexts().error, text);
        break;
    case DialogIcon::Stop:
        ShowMessageBox(StopTitle(), text, DialogIcon::Stop);
        break;
    default:
        ShowWarning(MessageTexts().warning, text);
        break;
    }
    if (box.terminate) {
        // The model the operator chose cannot be worked on; the program ends as it would on a broken install.
        Parameters().TerminateRequested = 1;
        // The quit is queued, so this handler returns first and the event loop ends afterwards.
        // The flag is already set by then.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    }
}

ReadIcInfoControls BindReadIcInfoControls(QWidget* root) {
    ReadIcInfoControls c;
    c.window = root;
    // Ctl is used for the two controls a run cannot do without, FindCtl for the optional ones,
    // which may stay null and must be tested before use.
    c.SheetControl = Ctl<QTabWidget>(root, "SheetControl");
    c.btn_read_ic_info = Ctl<QAbstractButton>(root, "btn_read_ic_info");
    c.lbl_checksum = FindCtl<QLabel>(root, "lbl_checksum");
    c.btn_pwr_off = FindCtl<QAbstractButton>(root, "btn_pwr_off");
    c.btn_from_ic_buffer = FindCtl<QAbstractButton>(root, "btn_from_ic_buffer");
    c.rdo_from_buffer = FindCtl<QAbstractButton>(root, "rdo_from_buffer");
    c.rdo_to_buffer = FindCtl<QAbstractButton>(root, "rdo_to_buffer");
    c.chkbox_use_last_dir = FindCtl<QWidget>(root, "chkbox_use_last_dir");
    return c;
}

ReadIcInfoControls& ReadIcInfoPage() {
    static ReadIcInfoControls page;
    return page;
}

ReadIcInfoHooks& ReadIcInfoHookSet() {
    static ReadIcInfoHooks hooks;
    return hooks;
}

void ConnectReadIcInfo(const ReadIcInfoControls& c) {
    // The lambda holds its own copy of the controls, so the caller's struct may go away, and a
    // run's form refers to that copy. The connection ends with the button. Connecting twice would
    // start two runs for one click.
    QObject::connect(c.btn_read_ic_info, &QAbstractButton::clicked, c.btn_read_ic_info,
                     [c] { btn_read_ic_infoClick(c); });
}
