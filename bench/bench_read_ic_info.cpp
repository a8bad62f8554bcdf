// Read IC Info on the real main window against the emulated demo chip, on the full and the Lite
// adapter. Prints the host time per call (device waits take no time here) and per phase, as the road's
// own timed log lines give them (whole milliseconds per call, averaged), the vendor commands of a whole
// road, and for the IC information read and the Lite adapter's IC Buffer transfers the commands sent
// next to the commands the operations prescribe.
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/xml_nodes.h"
#include "device/device_state.h"
#include "identification_fixture.h"
#include "log_listener.h"
#include "parameters/ic_info.h"
#include "parameters/parameters_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QThread>

#include <QRegularExpression>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {
// Calls per adapter and XML pairs read; the arguments may give fewer (a run under callgrind).
int kCalls = 40;
int kXmlReads = 100;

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

// The processor time of this thread, which does all the host work: unlike the wall clock, not stretched
// by other programs on a loaded machine.
double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The road's timed phases in the order it logs them; each line gives the ms since the road's start.
const char* const kPhases[] = {"Start Scan IC time(ms)=",  "Find IC And Load Defined XML Time(ms)=",
                               "ReArrangeForm time(ms)=",  "Load All Combos time(ms)=",
                               "Update IC Info time(ms)=", "Send Normal time(ms)=",
                               "Send H_AND_V time(ms)=",   "Refresh All Combo time(ms)=",
                               "Total Read IC time(ms)="};

// Adds each phase's own ms (its mark less the one before) of one road's log lines.
void AddPhases(const QStringList& lines, std::map<int, double>& sums) {
    int previous = 0;
    for (const QString& line : lines)
        for (int i = 0; i < int(std::size(kPhases)); ++i)
            if (line.startsWith(kPhases[i])) {
                const int mark = line.mid(int(qstrlen(kPhases[i]))).toInt();
                sums[i] += mark - previous;
                previous = mark;
            }
}

void Bench(const char* name, Persona persona) {
    IdentificationWindowFixture fixture(persona);
    LogListener log;
    log.StartReader();
    std::map<int, double> phaseMs;
    QuadrelEmulator& emulator = *fixture.emulator;
    emulator.SetLogCapacity(1 << 16);
    QAbstractButton* read = Forms().iStart->Ctl<QAbstractButton>("btn_read_ic_info");

    qint64 hostNs = 0;
    const double cpuStart = ThreadCpuSeconds();
    uint64_t commands = 0;
    uint64_t bufferReads = 0;
    uint64_t bufferWrites = 0;
    for (int call = 0; call < kCalls; ++call) {
        // Every call is a fresh connect: no signature, so no same-chip question.
        Config().ModelSignature.clear();
        const uint64_t mark = fixture.Mark();
        QElapsedTimer timer;
        timer.start();
        const qsizetype seen = log.Take().size();
        read->click();
        hostNs += timer.nsecsElapsed();
        // The lines come through the viewer's socket: the road's last one closes the call.
        QElapsedTimer waited;
        waited.start();
        while (!log.Take().mid(seen).join('\n').contains(kPhases[std::size(kPhases) - 1]) &&
               waited.elapsed() < 5000)
            QThread::msleep(1);
        AddPhases(log.Take().mid(seen), phaseMs);
        commands += Count(emulator, mark);
        bufferReads += uint64_t(emulator.Log().Count(CommandFamily::BufRead, mark));
        bufferWrites += uint64_t(emulator.Log().Count(CommandFamily::BufWrite, mark));
    }
    const double cpuAfterCalls = ThreadCpuSeconds();
    if (Parameters().IcInfoReadOnce != 1 || !fixture.dialogs->calls.isEmpty()) {
        std::printf("%s: Read IC Info did not complete\n", name);
        return;
    }
    std::printf("%s adapter, %d calls\n", name, kCalls);
    std::printf("  host time per call:             %.2f ms (%.2f ms of the GUI thread's processor time)\n",
                double(hostNs) / kCalls / 1e6, (cpuAfterCalls - cpuStart) / kCalls * 1e3);
    std::printf("  vendor commands per call:       %.1f\n", double(commands) / kCalls);
    std::printf("  host time per phase (the phase's log line less the one before, ms per call):\n");
    double road = 0;
    for (int i = 0; i < int(std::size(kPhases)); ++i) {
        QString phase = QString(kPhases[i]);
        phase.remove(QRegularExpression(" [Tt]ime\\(ms\\)=$"));
        std::printf("    %-38s %6.1f\n",
                    qPrintable(i + 1 < int(std::size(kPhases)) ? phase : "the tail, to " + phase),
                    phaseMs[i] / kCalls);
        road += phaseMs[i] / kCalls;
    }
    std::printf("    %-38s %6.1f\n", "the road, start to end", road);
    if (persona == Persona::Lite) {
        // The defaults go in one read and one write of the IC Buffer, and the read-back is one read.
        std::printf("  IC Buffer reads per call:       %.1f (prescribed 2)\n", double(bufferReads) / kCalls);
        std::printf("  IC Buffer writes per call:      %.1f (prescribed 1)\n", double(bufferWrites) / kCalls);
    }

    // The model's two XML files as the loaders read them (file, depth, document), apart from the rest.
    QElapsedTimer xmlTimer;
    const double xmlCpu = ThreadCpuSeconds();
    xmlTimer.start();
    for (int i = 0; i < kXmlReads; ++i)
        for (const QString& path : {Chip().model.DefXmlPath, Chip().model.RegXmlPath}) {
            QDomDocument document;
            (void)LoadXmlRoot(path, document);
        }
    std::printf(
        "  the DEF and REG XML files read into documents: %.2f ms a pair (%.2f ms of processor time)\n",
        double(xmlTimer.nsecsElapsed()) / kXmlReads / 1e6, (ThreadCpuSeconds() - xmlCpu) / kXmlReads * 1e3);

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
    if (argc > 2) {
        kCalls = std::max(1, atoi(argv[1]));
        kXmlReads = std::max(1, atoi(argv[2]));
    }
    Bench("full", Persona::Full);
    Bench("Lite", Persona::Lite);
    return 0;
}
