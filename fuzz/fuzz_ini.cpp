// The INI file as it lies on disk: byte-order mark detection, line splitting, Base64 lines, then the
// lookups that every settings reader makes, both reading and writing.
#include "config/ini_store.h"
#include "target_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzStart(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshState();
    QStringList lines;
    try {
        lines = LoadIniText(FuzzFile(data, size));
    } catch (const IniFileError&) {
        return 0;
    }
    static const char* const kLookups[][2] = {
        {"MODEL", "MODEL00"}, {"WAVEFORM", "WAVE00"}, {"MISC", "12V_FREQ"}, {"", "DEBUG"}, {"SHEET", ""},
    };
    for (const auto& lookup : kLookups) {
        (void)IniLookup(lines, 0, lookup[0], lookup[1], "default");
        (void)IniLookup(lines, 1, lookup[0], lookup[1], "written");
    }
    // Names taken from the file itself reach every branch of the section and key matching.
    if (!lines.isEmpty()) {
        const QString first = lines.first();
        const QString last = lines.last();
        (void)IniLookup(lines, 0, first, last, QString());
        (void)IniLookup(lines, 1, last, first, first);
        (void)IniLookup(lines, 0, first.section('=', 0, 0), first.section('=', 1), QString());
    }
    return 0;
}
