// Commands per second through SendCdbDirect and SendCdbBuffered on the emulated full and Lite adapter,
// and the host time per command with the Lite pause taken out; then what one command failing on the link
// costs: the commands sent and the time, against the same command going through.
#include "base/program_state.h"
#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "device/quadrel_transport.h"
#include "device/vendor_commands.h"
#include "emulator/quadrel_emulator.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {
struct Figure {
    double perSecond;
    double microsPerCommand;
};

template <class Send> Figure Measure(int count, Send send) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        send();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return Figure{count / seconds, seconds * 1e6 / count};
}

void Run(Persona persona, const char* name, double delayScale, int directCount) {
    ResetProgramState();
    QTemporaryDir nodes;
    Device().NodeFolder = nodes.path();
    auto emulator = std::make_shared<QuadrelEmulator>(persona);
    emulator->SetLogCapacity(16);
    InstallEmulatorOpener(emulator);
    if (!IsGood(ScanAdapterDrives())) {
        std::printf("%s: adapter not found\n", name);
        return;
    }
    Device().DelayScale = delayScale;
    const Cdb registerRead = RegisterBlock(0x80080041, 1, false);
    uint8_t reply[4] = {};
    // A failed command may take another path than a good one, so failures are counted and shown.
    int failed = 0;
    auto count = [&failed](ScsiStatus status) { failed += IsGood(status) ? 0 : 1; };
    const Figure direct =
        Measure(directCount, [&] { count(SendCdbDirect(registerRead, reply, 4, kDataIn)); });
    std::array<uint8_t, 256> image{};
    const Cdb bufferRead = ChipBufferBlock(false, 0, 256);
    const Figure buffered =
        Measure(20000, [&] { count(SendCdbBuffered(bufferRead, image.data(), 256, kDataIn)); });
    if (failed > 0)
        std::printf("%s: %d commands failed\n", name, failed);
    std::printf("%-28s direct %10.0f cmd/s (%8.2f us/cmd)   buffered 256 B %10.0f cmd/s (%8.2f us/cmd)\n",
                name, direct.perSecond, direct.microsPerCommand, buffered.perSecond,
                buffered.microsPerCommand);
    // One failure, sent again; and a failure on every send (the step fails after kLinkSends sends).
    for (const int failures : {1, kLinkSends}) {
        const uint64_t before = emulator->Log().Mark();
        for (int k = 1; k <= failures; ++k)
            emulator->Faults().FailNth(uint64_t(k));
        const Figure cost = Measure(1, [&] { count(SendCdbDirect(registerRead, reply, 4, kDataIn)); });
        emulator->Faults().Clear();
        std::printf(
            "%-28s a read failing %d time(s): %llu commands sent, %8.2f us (one good read %8.2f us)\n", name,
            failures, static_cast<unsigned long long>(emulator->Log().Mark() - before), cost.microsPerCommand,
            direct.microsPerCommand);
    }
    SetEmulatorOpener(nullptr);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qputenv("KESTRUM_ADAPTER", "emulator");
    Run(Persona::Full, "full Quadrel", 1.0, 200000);
    Run(Persona::Lite, "Lite Quadrel (1 ms pause)", 1.0, 500);
    Run(Persona::Lite, "Lite Quadrel, no pause", 0.0, 200000);
    return 0;
}
