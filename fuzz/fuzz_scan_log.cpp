// The speed-curve import file: Import's and Close2Open's reading, and the fitting's pairs and targets.
#include "target_support.h"
#include "tuning/curve_fitting.h"
#include "tuning/scan_import.h"
#include "tuning/scan_log.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzStart(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshState();
    const std::optional<QStringList> file = LoadScanLogLines(FuzzFile(data, size));
    if (!file)
        return 0;
    const QStringList& lines = *file;
    const ScanLogRead read = ReadScanLog(lines);
    ScanPageValues page;
    page.val1 = {"20", "40", "60", "80", "100"};
    (void)ApplyScanImport(read, page);
    // The conversion works on a copy taken after the import, so it starts from the imported values
    // and leaves page unchanged.
    ScanPageValues open = page;
    (void)ConvertCloseToOpen(read, open);
    const FittingPairsRead pairs = ReadFittingPairs(lines);
    // mid() returns fewer than five lines when the file is short, so the target reader meets
    // incomplete lists too.
    const QStringList targets = lines.mid(0, 5);
    // FitTargets runs only on targets that the reader has accepted together with these same pairs.
    if (ReadFittingTargets(targets, pairs.pairs))
        (void)FitTargets(targets, pairs.pairs);
    (void)FittingRangeWarning(lines.value(0), pairs.pairs);
    return 0;
}
