/*
 * Sets up a test session around an emulated adapter and chip, takes it down again, and offers
 * helpers that prepare the chip and pick writes out of the command log. The constructor builds the
 * home, node folder, dialogs and emulator before it scans for the adapter and opens the link.
 * Device(), the element records and the KESTRUM_ADAPTER variable belong to the whole process, so
 * sessions must not overlap. Tests take a Mark, act, and pass the records from Since to the
 * decoding helpers.
 */
#include "emulated_session.h"

#include "demo_elements.h"

#include "definitions/element_records.h"
#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "device/transport.h"
#include "device/vendor_commands.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <sched.h>

#include <algorithm>

EmulatedSession::EmulatedSession(const SessionOptions& options) {
    home_ = std::make_unique<TestHome>(options.demoHome);
    nodes_ = std::make_unique<QTemporaryDir>();
    dialogs_ = std::make_unique<ScriptedDialogs>();
    Device().NodeFolder = nodes_->path();
    Device().DelayScale = 0.0;
    emulator_ = std::make_shared<QuadrelEmulator>(options.persona);
    emulator_->SetStrictOtpSupply(options.strictOtpSupply);
    // The emulator starts with the demo chip inserted.
    if (!options.chip)
        emulator_->RemoveChip();
    // Runs after the chip choice and before the scan, so what it changes on the emulator is in
    // place when the link opens.
    if (options.prepare)
        options.prepare(*emulator_);
    if (options.adapter) {
        // The candidate name the program gives the persona.
        const bool lite = options.persona == Persona::Lite || options.persona == Persona::LiteTooOld ||
                          options.persona == Persona::LiteBoot;
        qputenv("KESTRUM_ADAPTER", lite ? "emulator-lite" : "emulator");
        InstallEmulatorOpener(emulator_);
    } else {
        // Drops a name inherited from the environment, which would otherwise remain set for a
        // session without an adapter.
        qunsetenv("KESTRUM_ADAPTER");
    }
    if (options.connect) {
        // The link is tried only when the scan returns 1; for InitAdapterLink, 0 means success.
        // qFail records the failure but does not leave the constructor, so the steps below still
        // run.
        if (static_cast<int>(ScanAdapterDrives()) != 1)
            QTest::qFail("the emulated adapter was not found", __FILE__, __LINE__);
        else if (static_cast<int>(InitAdapterLink()) != 0)
            QTest::qFail("the emulated adapter's link did not open", __FILE__, __LINE__);
    }
    if (options.demoElements)
        FillDemoElements();
}

EmulatedSession::~EmulatedSession() {
    // The opener goes first, so that it no longer hands out the emulator while the session lets go
    // of it. The adapter handle is dropped before the emulator, and the home folder, made first,
    // goes last.
    SetEmulatorOpener(nullptr);
    qunsetenv("KESTRUM_ADAPTER");
    InitializeElements();
    Device().AdapterHandle.reset();
    emulator_.reset();
    dialogs_.reset();
    nodes_.reset();
    home_.reset();
}

uint64_t EmulatedSession::Mark() const {
    return emulator_->Log().Mark();
}

std::vector<CommandRecord> EmulatedSession::Since(uint64_t mark) const {
    return emulator_->Log().Since(mark);
}

void SupplyOtpVoltage(QuadrelEmulator& emulator) {
    emulator.Tester().supply = TesterSupply::V7p5;
}

namespace {
// How many runnable tasks share each CPU this process may run on (the last minute's load average), from 1
// to 8: on a busy machine the program under test, its X server and its window manager wait their turn.
double CpuSharing() {
    // Without a readable load figure or CPU count the answer is 1, which leaves timeouts
    // unstretched.
    QFile file("/proc/loadavg");
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    bool ok = false;
    const double load = QString::fromLatin1(file.readLine()).section(' ', 0, 0).toDouble(&ok);
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // Counts the CPUs this process is allowed to use, not those of the machine: a load of 6 on two
    // allowed CPUs gives 3, and a load of 40 is capped at 8.
    const int count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    if (!ok || count <= 0)
        return 1;
    return std::clamp(load / count, 1.0, 8.0);
}

// The same, read again at most once a second: a polling loop asks for its limit at every turn, a few
// milliseconds apart.
double CpuSharingNow() {
    thread_local QElapsedTimer read;
    // Each thread keeps its own reading and timer, so no lock is needed; the invalid timer forces
    // a reading on the first call.
    thread_local double sharing = 1;
    if (!read.isValid() || read.elapsed() >= 1000) {
        sharing = CpuSharing();
        read.start();
    }
    return sharing;
}
} // namespace

int ScaledTimeout(int ms) {
    // The larger factor wins and the two are not multiplied: under CI a sharing of 3 still gives
    // 5, while a sharing of 8 turns 200 ms into 1600.
    const double factor = std::max(qEnvironmentVariableIsSet("CI") ? 5.0 : 1.0, CpuSharingNow());
    return int(ms * factor);
}

void StoreDemoSpeedCurve(ChipModel& chip) {
    const ChipProfile& profile = chip.Profile();
    // Stores the low byte first: 5467 is 0x155B, so 0x5B goes to the offset and 0x15 to the one
    // after it.
    const auto set16 = [&chip](uint8_t offset, uint16_t value) {
        chip.SetStored(offset, uint8_t(value & 0xFF));
        chip.SetStored(uint8_t(offset + 1), uint8_t(value >> 8));
    };
    chip.SetStored(profile.modeOffset, 0x03);
    chip.SetStored(profile.lowDutyOffset, 51);
    chip.SetStored(profile.lowDutyOffOffset, 38);
    chip.SetStored(profile.highDutyOffset, 255);
    set16(profile.slopeOffset, 5467);
    set16(uint8_t(profile.slopeOffset + 2), 2000);
    // Only zone 0 gets a slope and gain of its own; zones 1 to 3, four bytes apart, are filled
    // with 0xFFFF.
    for (int zone = 1; zone < 4; ++zone) {
        set16(uint8_t(profile.slopeOffset + 4 * zone), 0xFFFF);
        set16(uint8_t(profile.slopeOffset + 4 * zone + 2), 0xFFFF);
    }
    chip.SetStored(profile.zoneOffsetStart, 0);
    chip.SetStored(profile.curveOffsetStart, 3);
}

QList<int> PwmOutputs(const std::vector<CommandRecord>& records) {
    QList<int> values;
    for (const CommandRecord& r : records) {
        // Keeps only commands matching all five bytes; the value sits in bytes 8 and 9, high byte
        // first, so 0x01 0xFF reads as 511.
        if (r.cdb[0] == 0xF8 && r.cdb[1] == 0x0C && r.cdb[2] == 0x10 && r.cdb[3] == 0x10 && r.cdb[10] == 0x04)
            values << (r.cdb[8] << 8 | r.cdb[9]);
    }
    return values;
}

// Qt Test calls this to print a failed comparison and frees the result with delete[], hence
// qstrdup.
char* toString(const Write8& w) {
    return qstrdup(qPrintable(QString::asprintf("0x%02X := 0x%02X", w.offset, w.value)));
}

QList<Write8> RegisterWrites8(const std::vector<CommandRecord>& records) {
    QList<Write8> writes;
    for (const CommandRecord& r : records) {
        if (r.cdb[0] != 0xF7 || r.cdb[1] != 0x01)
            continue;
        // The address is in bytes 3 to 6, high byte first; taking the base off leaves the register
        // offset, kept as 8 bits, and the value is the first byte sent.
        const uint32_t address =
            uint32_t(r.cdb[3]) << 24 | uint32_t(r.cdb[4]) << 16 | uint32_t(r.cdb[5]) << 8 | r.cdb[6];
        writes.append({uint8_t(address - kChipRegisterBase), uint8_t(r.out.at(0))});
    }
    return writes;
}

SessionOptions ConnectedDemoElements() {
    SessionOptions options;
    options.connect = true;
    options.demoElements = true;
    return options;
}

SessionOptions ConnectedTo(Persona persona) {
    SessionOptions options;
    options.persona = persona;
    options.connect = true;
    return options;
}

SessionOptions DemoHomeElements() {
    SessionOptions options;
    options.demoHome = true;
    options.demoElements = true;
    return options;
}
