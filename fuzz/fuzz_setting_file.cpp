// Setting files as they lie on disk: the text reader, the header's identity checks, the [ICOTP] entry
// table against a burn table, the checksum, and the page sections that a load hands to the window.
#include "base/outside_file.h"
#include "base/text_utils.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "config/model_catalogue.h"
#include "definitions/definitions_state.h"
#include "definitions/string_grid_model.h"
#include "device/device_state.h"
#include "parameters/parameters_state.h"
#include "parameters/setting_file.h"
#include "target_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzStart(argc, argv);
    return 0;
}

namespace {
// No adapter is open: the chip reads fail, so the identity the file must name is part number FFFF and
// IC code FF; the accepted chip versions are set here.
void Prepare(StringGridModel& grid, StringGridModel& icInfo) {
    Chip().model.ModelChipVersions = {"1", "2", "A", "00", "00"};
    grid.SetRowCount(60);
    for (int row = 1; row <= 48; ++row)
        grid.SetCell(0, row, QString::asprintf("DEFAULT,8008_%04X,1[7:0]h", 0x3F + row));
    icInfo.SetRowCount(3);
    icInfo.SetCell(1, 2, "FF");
}

void LoadOnce(const QString& path, uint8_t productionMode) {
    StringGridModel& grid = *Parameters().otp_grid;
    StringGridModel& icInfo = *Chip().ic_info_grid;
    Prepare(grid, icInfo);
    Config().ProductionMode = productionMode;
    try {
        const SettingFileLoadState state{ChipProbeSettingsOf(Config(), Device(), Chip()), Device(),
                                         Parameters().SettingFileBurnable};
        const SettingFileLoad load =
            LoadSettingFile(path, grid, icInfo, SettingFileLoadSettingsOf(Config(), Chip()), state);
        (void)SettingLoadResultText(load.result);
        if (load.speed && load.speed->ld && load.speed->ldOff)
            (void)LowDutyPairValid(*load.speed->ld, *load.speed->ldOff, 0, 0, 0);
    } catch (const ConversionError&) {
        // A value that is no number ends the load: the reader's own way out.
    } catch (const OutsideFileError&) {
        // A file larger than a setting file can be is refused before reading.
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshState();
    const QString path = FuzzFile(data, size);
    // Production mode stops after the checksum; otherwise the page sections are read as well (the
    // register writes then fail without an adapter).
    LoadOnce(path, 1);
    FuzzFreshState();
    LoadOnce(path, 0);
    return 0;
}
