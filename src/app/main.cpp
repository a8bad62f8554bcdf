#include "app/program_entry_ui.h"
#include "base/program_log.h"
#include "config/options_password.h"
#include "emulator/quadrel_emulator.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr int kUsageError = 2;

constexpr const char* kUsage =
    "Usage: kestrum [option]\n"
    "Without an option, opens the Kestrum window.\n"
    "\n"
    "Options:\n"
    "  --set-options-password  reads the new options password from the first line of standard\n"
    "                          input and stores its salted hash in Zorvex.key in the home folder\n"
    "  -h, --help              shows this text and ends\n"
    "\n"
    "Environment:\n"
    "  KESTRUM_HOME     the home folder (INI file, XML/, Zorvex.key, debug logs); the program's\n"
    "                   own folder when unset\n"
    "  KESTRUM_ADAPTER  \"emulator\" or \"emulator-lite\" puts the emulated adapter first among the\n"
    "                   drives; any other value or none uses the real /dev/sgN nodes only\n";

bool IsHelp(const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}
} // namespace

int main(int argc, char** argv) {
    // Before anything is written: a save past a file-size limit must fail, not end the program.
    IgnoreFileSizeSignal();
    bool help = false;
    bool setPassword = false;
    for (int i = 1; i < argc; ++i) {
        if (IsHelp(argv[i])) {
            help = true;
        } else if (std::strcmp(argv[i], "--set-options-password") == 0) {
            setPassword = true;
        } else {
            // Refused before any window exists, so a typing error never starts a session.
            std::fprintf(stderr, "kestrum: unknown option \"%s\"\nTry \"kestrum --help\".\n", argv[i]);
            return kUsageError;
        }
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (setPassword)
        return SetOptionsPasswordCommand(argc, argv);
    // Only KESTRUM_ADAPTER=emulator or emulator-lite puts the emulated adapter among the drives.
    InstallEmulatorFromEnvironment();
    return WinMain(argc, argv);
}
