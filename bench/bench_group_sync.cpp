// RefreshAllGroups on the demo model, full and Lite adapter: host time per call against the emulator
// (device waits take no time) and the vendor commands it sends, next to the number prescribed: one
// register read per field that is not SKIP (the lead-angle and EQ-select records whatever their class)
// on the full adapter, one IC Buffer block read on the Lite adapter.
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/device_state.h"
#include "identification_fixture.h"
#include "parameters/group_sync.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {
int PrescribedRegisterReads() {
    int n = 8; // seven lead-angle records and EQ select, read whatever their class or address
    for (int g = 0; g < kSyncGroupCount; ++g) {
        const int pool = PoolOfSyncGroup(static_cast<SyncGroup>(g));
        if (pool < 0)
            continue;
        for (const COMBO_ATTR& entry : Pool(pool).Attrs)
            n += entry.attrClass != kAttrSkip ? 1 : 0;
    }
    // A record without an address sends nothing.
    for (const char* name : {"aEnableAutoLeadAngle", "aAutoLeadAngleModeSelect", "aLeadAnglePolarity",
                             "aAutoLeadAngleChangeMode", "aAutoLeadAngleStartSpeed",
                             "aAutoLeadAngleStartAngle", "aAutoLeadAngleSpeedInterval", "aEQMonitorSelect"})
        n -= Element(name).address == 0 ? 1 : 0;
    return n;
}

void Measure(Persona persona, const char* kind) {
    IdentificationFixture fixture(persona);
    const IdentificationResult result = fixture.IdentifyCore();
    if (result.state != 0) {
        std::printf("%s: the demo model was not identified (state %d)\n", kind, result.state);
        return;
    }
    const int prescribed = Device().AdapterKind == 1 ? 1 : PrescribedRegisterReads();
    fixture.emulator->SetLogCapacity(100000);
    const uint64_t mark = fixture.emulator->Log().Mark();
    RefreshAllGroups(Device(), 1.0);
    const uint64_t commands = fixture.emulator->Log().Mark() - mark;

    constexpr int kCalls = 200;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kCalls; ++i)
        RefreshAllGroups(Device(), 1.0);
    const double us = static_cast<double>(timer.nsecsElapsed()) / 1e3 / kCalls;
    std::printf("%-5s RefreshAllGroups %10.1f us/call  %4llu vendor commands (prescribed %d)\n", kind, us,
                static_cast<unsigned long long>(commands), prescribed);
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Measure(Persona::Full, "full");
    Measure(Persona::Lite, "Lite");
    return 0;
}
