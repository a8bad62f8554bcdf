// A production set file as the Production page loads it: the text reader, the header and [ICOTP]
// lookups, the rows into otp_grid with the checksum rule, then the INI model check of "WR To Quadrel"
// against a default INI file.
#include "chip/chip_state.h"
#include "config/ini_store.h"
#include "definitions/string_grid_model.h"
#include "parameters/parameters_state.h"
#include "parameters/production_set.h"
#include "target_support.h"

#include "base/outside_file.h"

#include <QDir>

namespace {
QString IniPath() {
    return QDir(QString::fromLocal8Bit(qgetenv("KESTRUM_HOME"))).filePath("Zorvex.ini");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzStart(argc, argv);
    WriteDefaultIni(IniPath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshState();
    const QString path = FuzzFile(data, size);
    ProductionSet set;
    try {
        (void)LoadProductionSet(path, set, *Parameters().otp_grid);
    } catch (const OutsideFileError&) {
        // A file that is no set is refused with its message; nothing of it is taken.
    }
    try {
        (void)CheckSetForAdapter(path, IniPath(), Chip().model.ModelChipVersions);
    } catch (const IniFileError&) {
        return 0;
    }
    return 0;
}
