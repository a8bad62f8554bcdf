#include "app/program_entry_ui.h"
#include "emulator/quadrel_emulator.h"

int main(int argc, char** argv) {
    // Only KESTRUM_ADAPTER=emulator or emulator-lite puts the emulated adapter among the drives.
    InstallEmulatorFromEnvironment();
    return WinMain(argc, argv);
}
