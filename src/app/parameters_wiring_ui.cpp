/*
 * Ties the parameter pages to a main window and to the code they call back into.
 * WireParametersForms first fills the hook sets, then stores the pages' bound controls behind
 * accessors such as OtpPage(), and last connects handlers to them. What the accessors hold is
 * shared state that outlives the window, so the window's destruction empties it again.
 */
#include "app/parameters_wiring_ui.h"

#include "app/app_state.h"
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/session_flags.h"
#include "base/caption_text_ui.h"
#include "base/message_texts.h"
#include "device/ap_buffer_form.h"
#include "parameters/burn_compare_ui.h"
#include "parameters/group_sync_ui.h"
#include "parameters/ic_info_grid_ui.h"
#include "parameters/init_sw_tools_ui.h"
#include "parameters/lcm_lines_ui.h"
#include "parameters/otp_page_ui.h"
#include "parameters/production_page_ui.h"
#include "parameters/production_set_ui.h"
#include "parameters/read_ic_info_ui.h"
#include "parameters/setting_file_ui.h"
#include "parameters/write_ic_info_ui.h"
#include "tuning/motion_ui.h"
#include "tuning/pwm_page_ui.h"
#include "tuning/setting_pages_ui.h"
#include "tuning/speed_curve_controls_ui.h"
#include "tuning/speed_curve_ui.h"

#include <QComboBox>
#include <QPushButton>

namespace {
// Hooks that need a page's controls fetch them when they run, not here, so they can be filled
// before those controls are bound and follow a later rebinding.
void FillParametersHooks() {
    IcInfoGridHookSet().resetSessionFlags = ResetSessionFlags;

    GroupSyncHooks& sync = GroupSyncHookSet();
    sync.readBackEq = [] { btn_read_back_eqClick(); };
    sync.readBackFlag = [] { btn_read_back_flagClick(); };
    sync.speedCurveRefresh = [] { btn_spd_curve_refreshClick(); };
    sync.speedCurveWrite = [] { return btn_spd_curve_wr2bufClick(); };
    sync.normalDefaults = [] { return SpeedPageDefaultsHooks(); };
    sync.showApBuffer = [] {
        if (TiAPBuffer* viewer = Forms().iAPBuffer)
            viewer->show();
    };

    ReadIcInfoHooks& readIcInfo = ReadIcInfoHookSet();
    // A page selected by code does not run SheetControlChange, which otherwise keeps this index.
    // Left at the speed page, it would make the user's next page change warn of an unsent speed
    // curve although another page was being left.
    readIcInfo.rememberShownPage = [](int page) { App().LastPageIndex = page; };
    readIcInfo.showSpeedControlMode = [](int mode) {
        if (QComboBox* combo = SpeedCurvePage().cb_cOpenLoopSpeedControl)
            combo->setCurrentIndex(mode);
        // Runs even without the combo box, so the curve's axes follow the mode either way.
        SetSpeedCurveAxisMode(mode);
    };
    readIcInfo.unlockSpeedPoints = [] { UnlockSpeedPointEdits(); };
    readIcInfo.resetDutyModeCaption = [] {
        if (QPushButton* duty = MotionPage().btn_duty_mode)
            SetCaption(duty, MessageText("btn_duty_pwm_mode0", "Duty Mode"));
    };
    readIcInfo.resetSessionFlags = ResetSessionFlags;
    readIcInfo.apBufferViewer = [] { return Forms().iAPBuffer.get(); };

    SettingFileHooks& setting = SettingFileHookSet();
    setting.pageValues = [] { return CollectSettingPageValues(SpeedCurvePage(), PwmPage(), MotionPage()); };
    setting.showSpeedCurve = [](const LoadedSpeedCurve& loaded) {
        ShowLoadedSpeedCurve(SpeedCurvePage(), loaded);
    };
    setting.showPwmMotion = [](const LoadedMotion& loaded) {
        ShowLoadedPwmMotion(PwmPage(), MotionPage(), loaded);
    };
    setting.clearAutoLeadAngleEdits = [] { ClearAutoLeadAngleEdits(MotionPage()); };
    setting.updateSpeedPointButtons = [] { UpdateSpeedPointButtons(); };
}
} // namespace

void WireParametersForms(TiStart* window) {
    FillParametersHooks();
    GroupSyncPage() = BindGroupSyncControls(window);
    OtpPage() = BindOtpControls(window);
    IcInfoGridPage() = BindIcInfoGridControls(window);
    LcmLinesPage() = BindLcmLinesControls(window);
    BuildProductionInfoGrid(window);
    ProductionPage() = BindProductionControls(window);
    // Takes the OTP and LCM pages as arguments, so both must be bound before this.
    BurnComparePage() = BindBurnCompareControls(window, OtpPage(), LcmLinesPage());
    SettingFilePage() = BindSettingFileControls(window);
    ReadIcInfoPage() = BindReadIcInfoControls(window);
    const InitSwToolsControls initSwTools = BindInitSwToolsControls(window);
    // The pages' controls go with the window that bound them last.
    static const QObject* bound = nullptr;
    // With a second window wired before the first is destroyed, this names the second: the first
    // one's destroyed signal then fails the comparison and leaves the newer controls in place.
    bound = window;
    QObject::connect(window, &QObject::destroyed, [](QObject* gone) {
        // The signal comes from the QObject destructor, when the window's own class is already
        // gone, so the pointer is only compared, never used as a window.
        if (gone != bound)
            return;
        bound = nullptr;
        GroupSyncPage() = {};
        OtpPage() = {};
        IcInfoGridPage() = {};
        LcmLinesPage() = {};
        ProductionPage() = {};
        BurnComparePage() = {};
        SettingFilePage() = {};
        ReadIcInfoPage() = {};
    });

    // Connecting starts only after the last bind, as the handlers are given the stored pages.
    ConnectSheetPopup(GroupSyncPage());
    ConnectOtpPage(OtpPage());
    ConnectWriteIcInfo(OtpPage());
    ConnectProductionPage(ProductionPage());
    ConnectLcmDisplay(LcmLinesPage());
    ConnectInitSwTools(initSwTools);
    ConnectProductionSetButtons(ProductionPage());
    ConnectBurnCompare(BurnComparePage());
    ConnectReadIcInfo(ReadIcInfoPage());
    ConnectSettingFile(SettingFilePage());
}
