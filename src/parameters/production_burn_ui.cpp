#include "parameters/production_burn_ui.h"

#include "base/action_outcome_ui.h"
#include "base/action_steps.h"
#include "base/base_state.h"
#include "base/device_operation_ui.h"
#include "base/main_frame_ui.h"
#include "base/operation_edge.h"
#include "base/operation_verdict.h"
#include "base/program_log.h"
#include "base/scope_guards.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "device/adapter_controls_form.h"
#include "device/device_state.h"
#include "parameters/parameters_state.h"
#include "parameters/production_burn.h"
#include "parameters/production_page_ui.h"

#include <QPushButton>
#include <QTabWidget>

#include <functional>

void ShowProductionEntry(const ProductionLogEntry& entry) {
    if (entry.kind == ProductionLogEntry::Kind::Clear)
        ProductionLogLine(0, QString(), Qt::black, 16, 1);
    else
        AddProductionLogLine(entry.text, entry.meaning, entry.newLine);
}

ProductionBurnHooks ProductionPageBurnHooks(const ProductionControls& c) {
    ProductionBurnHooks hooks;
    hooks.log = ShowProductionEntry;
    if (c.SheetControl)
        hooks.supplyOff = [] { btn_mp_12v_offClick(); };
    return hooks;
}

namespace ProductionButtons {
void btn_mp_burnClick(const ProductionControls& c) {
    QWidget* pages = Frame().SheetControl;
    const bool pagesWereEnabled = pages && pages->isEnabled();
    const PageControlDisabled<QPushButton> burn(c.btn_mp_burn);
    // The switch-off comes after the burn's record is closed: the burn's failed steps are told by its
    // verdict, and the switch-off's line follows from its own steps alone.
    std::function<void()> switchOff;
    {
        // The BURN's record: the memo tells the burn's verdict.
        ActionSteps steps;
        const ProductionSet& set = Parameters().LoadedProductionSet;
        ProductionBurnInput input;
        input.addresses = set.addresses;
        input.data = set.data;
        input.icNum = set.icNum;
        input.chipVersion = set.chipVersion;
        input.icCode = set.icCode;
        input.releaseVersion = set.releaseVersion;
        input.iniPath = Config().IniFilePath;
        input.exeFolder = Base().ExeFolder;
        input.closeReadProtect = Config().CloseReadProtect;
        input.enableI2cAfterBurn = Config().EnableI2cAfterBurn;
        input.bypassDisableWriteOnly = Config().BypassDisableWriteOnly == 1;

        ProductionBurnHooks hooks = ProductionPageBurnHooks(c);
        if (hooks.supplyOff)
            hooks.supplyOff = [&switchOff, off = hooks.supplyOff] { switchOff = off; };
        ProductionBurnResult result;
        const bool completed = RunAtEdge([&] {
            OtpChipAccess chip(ChipProbeSettingsOf(Config(), Device(), Chip()));
            chip.pumpBetweenBytes = Device().AdapterKind == 1;
            // An error that ends the burn never reaches the burn's own verdict line.
            result = LogVerdictOnError(kProductionBurnOperation, [&] {
                return ProductionBurn(input, ChipProbeSettingsOf(Config(), Device(), Chip()),
                                      *Chip().ic_info_grid, Parameters().MaxOtpAddress, chip, hooks);
            });
        });
        // The next set load holds its set against the chip this burn found in the socket.
        Chip().model.IcPartNumber = completed ? result.chipPartNumber : std::nullopt;
        if (!completed)
            AddProductionLogLine("FAIL", LogMeaning::Fail, true);
        EndAction(steps, ActionEnd{ActionTold::Sign, QString(), c.btn_mp_burn});
    }
    if (switchOff) {
        // A switch-off that failed is told in a sign beside BURN, as the tester buttons tell theirs:
        // production shows no box for it.
        ActionSteps steps;
        switchOff();
        EndAction(steps, ActionEnd{ActionTold::Sign, QString(), c.btn_mp_burn});
    }
    // The chip detection runs under Read IC Info's busy flag, under which an adapter that arrives is shown
    // connected but its page control is left for Read IC Info's own end to give back: an adapter that
    // re-enumerated during the burn gets it back here.
    if (pagesWereEnabled && AdapterControlsPage().shownConnection == 1)
        SetEnabledOutsideOperation(pages, true);
}
} // namespace ProductionButtons
