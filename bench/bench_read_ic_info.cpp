// Read IC Info on the real main window against the emulated demo chip, on the full and the Lite
// adapter. Prints the host time per call (device waits take no time here), the vendor commands of a
// whole road, and for the IC information read and the Lite adapter's IC Buffer transfers the commands
// sent next to the commands the operations prescribe.
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/device_state.h"
#include "identification_fixture.h"
#include "parameters/ic_info.h"
#include "parameters/parameters_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {
constexpr int kCalls = 40;

// Commands of the register operations the reads are made of: a register read is one block, a field
// write a read and a write of its register, an OTP byte read two field writes and a read.
constexpr int kRegisterRead = 1;
constexpr int kFieldWrite = 2;
constexpr int kOtpByteRead = 2 * kFieldWrite + kRegisterRead;
// Leaving the write-only mode: four field writes and one register read.
constexpr int kDisableWriteOnly = 4 * kFieldWrite + kRegisterRead;

// The IC information read of a model that defines every field, not in AP Buffer Mode: the link, the
// write-only exit, the part number and chip version registers, and one OTP byte read for the map
// version, the used bank and its checksum, the read protection, the three I2C modes, the IC code and
// the six stamp fields.
int PrescribedIcInfoRead() {
    const int otpReads = 1 + 2 + 1 + 3 + 1 + 6;
    return 1 + kDisableWriteOnly + kRegisterRead + kRegisterRead + otpReads * kOtpByteRead;
}

uint64_t Count(QuadrelEmulator& emulator, uint64_t mark) {
    uint64_t n = 0;
    for (const CommandRecord& record : emulator.Log().Since(mark))
        n += record.cdb[0] != 0x12 ? 1 : 0; // vendor blocks only, not INQUIRY
    return n;
}

void Bench(const char* name, Persona persona) {
    IdentificationWindowFixture fixture(persona);
    QuadrelEmulator& emulator = *fixture.emulator;
    emulator.SetLogCapacity(1 << 16);
    QAbstractButton* read = Forms().iStart->Ctl<QAbstractButton>("btn_read_ic_info");

    qint64 hostNs = 0;
    uint64_t commands = 0;
    uint64_t bufferReads = 0;
    uint64_t bufferWrites = 0;
    for (int call = 0; call < kCalls; ++call) {
        // Every call is a fresh connect: no signature, so no same-chip question.
        Config().ModelSignature.clear();
        const uint64_t mark = fixture.Mark();
        QElapsedTimer timer;
        timer.start();
        read->click();
        hostNs += timer.nsecsElapsed();
        commands += Count(emulator, mark);
        bufferReads += uint64_t(emulator.Log().Count(CommandFamily::BufRead, mark));
        bufferWrites += uint64_t(emulator.Log().Count(CommandFamily::BufWrite, mark));
    }
    if (Parameters().IcInfoReadOnce != 1 || !fixture.dialogs->calls.isEmpty()) {
        std::printf("%s: Read IC Info did not complete\n", name);
        return;
    }
    std::printf("%s adapter, %d calls\n", name, kCalls);
    std::printf("  host time per call:             %.2f ms\n", double(hostNs) / kCalls / 1e6);
    std::printf("  vendor commands per call:       %.1f\n", double(commands) / kCalls);
    if (persona == Persona::Lite) {
        // The defaults go in one read and one write of the IC Buffer, and the read-back is one read.
        std::printf("  IC Buffer reads per call:       %.1f (prescribed 2)\n", double(bufferReads) / kCalls);
        std::printf("  IC Buffer writes per call:      %.1f (prescribed 1)\n", double(bufferWrites) / kCalls);
    }

    const uint64_t mark = fixture.Mark();
    if (ReadIcInfo(*Parameters().otp_grid, *Chip().ic_info_grid, "CheckSum",
                   IcInfoSettingsOf(Config(), Chip(), Definitions()),
                   IcInfoStateOf(Config(), Device(), Chip(), Parameters())) != 1) {
        std::printf("  the IC information read alone failed\n");
        return;
    }
    std::printf("  IC information read, commands:  %llu (prescribed %d)\n",
                static_cast<unsigned long long>(Count(emulator, mark)), PrescribedIcInfoRead());
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench("full", Persona::Full);
    Bench("Lite", Persona::Lite);
    return 0;
}
