/*
 * Holds the one emulator opener in a function-local static, built on first use.
 */
#include "device/transport.h"

namespace {
EmulatorOpener& Opener() {
    static EmulatorOpener opener;
    return opener;
}
} // namespace

void SetEmulatorOpener(EmulatorOpener opener) {
    Opener() = std::move(opener);
}

const EmulatorOpener& GetEmulatorOpener() {
    return Opener();
}
