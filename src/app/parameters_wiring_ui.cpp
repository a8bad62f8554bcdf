#include "app/parameters_wiring_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/session_flags.h"
#include "device/ap_buffer_form.h"
#include "parameters/burn_compare_ui.h"
#include "parameters/group_sync_ui.h"
#include "parameters/ic_info_grid_ui.h"
#include "parameters/init_sw_tools_ui.h"
#include "parameters/lcm_lines_ui.h"
#include "parameters/otp_page_ui.h"
#include "parameters/production_page_ui.h"
#include "parameters/production_set_ui.h"
#include "parameters/write_ic_info_ui.h"
#include "tuning/motion_ui.h"
#include "tuning/pwm_page_ui.h"
#include "tuning/speed_curve_controls_ui.h"
#include "tuning/speed_curve_ui.h"

namespace {
void FillParametersHooks() {
    IcInfoGridHookSet().resetSessionFlags = ResetSessionFlags;

    GroupSyncHooks& sync = GroupSyncHookSet();
    sync.readBackEq = [] { btn_read_back_eqClick(); };
    sync.readBackFlag = [] { btn_read_back_flagClick(); };
    sync.setDefaultSpeedPoints = [] { SetDefaultSpeedPoints(); };
    sync.speedCurveRefresh = [] { btn_spd_curve_refreshClick(); };
    sync.speedCurveWrite = [] { btn_spd_curve_wr2bufClick(); };
    sync.pwmRefresh = [] { btn_pwm_refreshClick(); };
    sync.pwmWrite = [] { btn_pwm_write_2_bufferClick(); };
    sync.showApBuffer = [] {
        if (TiAPBuffer* viewer = Forms().iAPBuffer)
            viewer->show();
    };

    ProductionHooks& production = ProductionHookSet();
    production.writeAdapterSetTable = [](uint8_t source, const QString& settingFilePath) {
        return WriteAdapterSetTableFromWindow(Forms().iStart, source, settingFilePath);
    };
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
    const InitSwToolsControls initSwTools = BindInitSwToolsControls(window);
    // The pages' controls go with the window that bound them last.
    static const QObject* bound = nullptr;
    bound = window;
    QObject::connect(window, &QObject::destroyed, [](QObject* gone) {
        if (gone != bound)
            return;
        bound = nullptr;
        GroupSyncPage() = {};
        OtpPage() = {};
        IcInfoGridPage() = {};
        LcmLinesPage() = {};
        ProductionPage() = {};
    });

    ConnectSheetPopup(GroupSyncPage());
    ConnectOtpPage(OtpPage());
    ConnectWriteIcInfo(OtpPage());
    ConnectProductionPage(ProductionPage());
    ConnectLcmDisplay(LcmLinesPage());
    ConnectInitSwTools(initSwTools);
    ConnectProductionSetButtons(ProductionPage());
}

void TiStart::btn_check_otp_blankClick() {
    InitSwTools::btn_check_otp_blankClick();
}
