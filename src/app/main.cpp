#include "app/program_entry_ui.h"
#include "config/options_password.h"
#include "emulator/quadrel_emulator.h"

#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--set-options-password") == 0)
            return SetOptionsPasswordCommand(argc, argv);
    }
    // Only KESTRUM_ADAPTER=emulator or emulator-lite puts the emulated adapter among the drives.
    InstallEmulatorFromEnvironment();
    return WinMain(argc, argv);
}
