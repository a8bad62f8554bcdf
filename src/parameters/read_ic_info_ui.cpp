#include "parameters/read_ic_info_ui.h"

#include "base/base_state.h"
#include "parameters/lcm_lines_ui.h"
#include "tuning/speed_curve_controls_ui.h"

#include "app/app_state.h"
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/session_flags.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/operation_edge.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "base/stopwatch.h"
#include "base/trans_form.h"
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
#include "parameters/read_ic_info_flow.h"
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
bool ProductionPageActive(TiStart* window) {
    return window->SheetControl->currentIndex() == TiStart::kSheetProduct;
}

QString ChecksumCaptionOf(TiStart* window) {
    if (auto* label = window->FindCtl<QLabel>("lbl_checksum"))
        return label->text();
    return "CheckSum";
}

void ShowTransPopup() {
    StopwatchStart(Base().TransStopwatch);
    Base().TransPromptText = MessageText("lbl_prompt_read_ic_info_msg", "Read IC Info");
    if (TiTrans* popup = TransPopup()) {
        popup->setWindowTitle(MessageText("msg_window_title", "In Progess"));
        popup->lbl_PromptMsg->setText(Base().TransPromptText);
        popup->show();
    }
}

void HideTransPopup() {
    if (TransPopup())
        TransPopup()->hide();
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

void ShowSpeedControlMode(TiStart* window, int mode) {
    if (auto* combo = window->FindCtl<QComboBox>("cb_cOpenLoopSpeedControl"))
        combo->setCurrentIndex(mode);
    SetSpeedCurveAxisMode(mode);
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

void SetCaption(TiStart* window, const char* name, const QString& text) {
    if (auto* control = window->FindCtl<QAbstractButton>(name))
        control->setText(text);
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

// The window side of one run: applies each step the engine takes.
class ReadIcInfoForm {
public:
    explicit ReadIcInfoForm(TiStart* window)
        : w_(window), button_(window->FindCtl<QAbstractButton>("btn_read_ic_info")) {}

    ReadIcInfoWindow Steps() {
        ReadIcInfoWindow steps;
        steps.apply = [this](ReadIcInfoStep step) { Apply(step); };
        steps.showSpeedControlMode = [this](int mode) { ShowSpeedControlMode(w_, mode); };
        steps.identifyModel = [] { return IdentifyModel(); };
        steps.productionPageActive = [this] { return ProductionPageActive(w_); };
        steps.waitForApModelChoice = [] { WaitForApModelChoice(); };
        steps.checksumCaption = [this] { return ChecksumCaptionOf(w_); };
        steps.waveformRatio = [this] { return ShownWaveformRatio(w_); };
        steps.defaultsHooks = [this] { return PageDefaultsHooks(w_); };
        steps.resetSessionFlags = [] { ResetSessionFlags(); };
        return steps;
    }

private:
    void EnableControls(bool on) {
        if (button_)
            button_->setEnabled(on);
        if (w_->SheetControl)
            w_->SheetControl->setEnabled(on);
    }

    void Apply(ReadIcInfoStep step) {
        using S = ReadIcInfoStep;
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
            lock_.emplace(w_);
            break;
        case S::ReleaseUpdates:
            lock_.reset();
            break;
        case S::PumpEvents:
            QCoreApplication::processEvents();
            break;
        case S::UnlockSpeedPoints:
            UnlockSpeedPointEdits();
            break;
        case S::ForgetUnsentCurve:
            Tuning().SpeedCurveUnsent = 0;
            break;
        case S::LayoutOtpPage:
            LayoutPage(1);
            break;
        case S::RebuildPages:
            RebuildPages(w_);
            break;
        case S::LcmDisplayChanged:
            LcmDisplay::cb_lcm_displayChange();
            break;
        case S::LayoutPwmPage:
            LayoutPage(3);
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
            SetCaption(w_, "btn_pwr_off", MessageText("btn_power_on", "Power On"));
            break;
        case S::ShowTesterEndMessage:
            ShowTesterEndMessage(w_);
            break;
        case S::ApBufferCaptions:
            SetCaption(w_, "btn_from_ic_buffer", "AP Buffer");
            SetCaption(w_, "rdo_from_buffer", "From AP Buffer");
            SetCaption(w_, "rdo_to_buffer", "To AP Buffer");
            break;
        case S::FillApBufferView:
            FillApBufferGrid(Forms().iAPBuffer);
            break;
        case S::BuildWaveformMenu:
            BuildWaveformMenu();
            break;
        case S::FinishCaptions:
            if (auto* duty = w_->FindCtl<QAbstractButton>("btn_duty_mode"))
                duty->setText(MessageText("btn_duty_pwm_mode0", "Duty Mode"));
            if (auto* lastDir = w_->FindCtl<QWidget>("chkbox_use_last_dir"))
                lastDir->setEnabled(true);
            break;
        }
    }

    TiStart* w_;
    QAbstractButton* button_;
    std::optional<WindowUpdateLock<TiStart>> lock_;
};
} // namespace

void btn_read_ic_infoClick(TiStart* window) {
    ReadIcInfoOutcome outcome;
    {
        ReadIcInfoForm form(window);
        if (!RunAtEdge([&form, &outcome] { outcome = RunReadIcInfo(form.Steps()); }))
            return;
    }
    if (!outcome.box)
        return;
    const ReadIcInfoBox& box = *outcome.box;
    switch (box.icon) {
    case DialogIcon::Error:
        ShowError(MessageTexts().error, box.text);
        break;
    case DialogIcon::Stop:
        ShowMessageBox(StopTitle(), box.text, DialogIcon::Stop);
        break;
    default:
        ShowWarning(MessageTexts().warning, box.text);
        break;
    }
    if (box.terminate) {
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
