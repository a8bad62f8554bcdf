// Write IC Info into fresh emulated demo chips, each with new random field values and one seeded fault in
// its OTP bytes 0..6 or on its commands (a stuck or over-programmed bit, flipped OTP reads now and then,
// a pulse without effect, a failed command, an unplug, one misread, three equal misreads in a row or one
// that repeats every time, dropped writes of the OTP address register, an unplug and re-plug with the same
// or another chip, a supply drop, flipped bits of the OTP read-data register, a fresh chip put into the
// socket while the adapter stays, a pulse that also changes a neighbouring byte or the byte one address
// bit away, one OTP read in a hundred flipped, a stuck bit of the OTP read-data register, a dropped write
// of the OTP write-data or control register).
// Usage: bench_write_ic_info_soak [seed] [runs] [lite]. Prints the runs, the faults injected, the
// "Update Completed." count and the false OKs (a completion for a chip whose OTP, byte by byte, is not the
// fresh chip with the chosen fields, or a completion of a run during which the adapter went away: the
// goal is zero), the chips the run spoiled whatever its outcome (a pulse that sent a 0 where the chip
// must keep a 1: the goal is zero), the failures of runs without a fault (the goal is zero), the host time
// per run (device waits take no time) and the commands of a clean run. Then a table per fault kind and
// the sweeps of a chip swapped at every command of a clean run and of one misread at every read of bytes
// 0..6 (each bit), with the chips failed that hold the chosen fields all the same (a good chip failed;
// the goal is zero where the faults were misreads, no two of one byte) and the program pulses saved. Last
// a table of marginal cells by the probability that a read gives the cell's bit right: the runs OK with
// the chip wrong, the FAILs and the commands the runs cost; those OKs depend on the verify's rule and are
// kept out of the false OKs.
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/adapter_controls_form.h"
#include "device/adapter_discovery.h"
#include "device/device_events.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"
#include "identification_fixture.h"
#include "otp_fault_sweep.h"
#include "otp_soak_faults.h"
#include "parameters/ic_info.h"
#include "parameters/parameters_state.h"
#include "parameters/write_ic_info.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>

namespace {
constexpr int kInfoFaultKinds = 21;
// A clean run's commands less its last: an unplug or re-plug after the last one is no longer inside it.
constexpr uint64_t kRunCommands = 825;

ControlState& Combo(const char* name) {
    return Pool(kPoolIcInformation).Combos[size_t(FindIcInfoEntry(Element(name)))];
}

// New field values a fresh demo chip can take (only bits at 1 in its factory bytes), chosen in the combos,
// and the whole OTP they mean: byte 0 map version, bypass, time-out mode and reload; byte 1 kept; byte 2
// kept (bank on Auto, read protect and CP version as read); die X and Y; day and hour.
QByteArray ChooseFields(std::mt19937_64& rng) {
    const int map = int(rng() % 16), bypass = int(rng() % 2), timeout = int(rng() % 4),
              reload = int(rng() % 2);
    const int dieX = int(rng() & 0x12), dieY = int(rng() & 0x34), day = int(rng() & 0x0E),
              hour = int(rng() & 0x09);
    Combo("aOTPMapVersion").Select(map);
    Combo("aByPassWaitI2CMode").Select(bypass);
    Combo("aI2CTimeOutMode").Select(timeout);
    Combo("aEnableReLoadDefaultTable").Select(reload);
    Combo("DieXLocation").Select(dieX);
    Combo("DieYLocation").Select(dieY);
    Combo("TimeDay").Select(day);
    Combo("TimeHour").Select(hour);
    Combo("aOTPBank").Select(2);
    QByteArray otp = ChipSetup().profile.FreshOtp();
    otp[0] = char((map << 4) | (bypass << 3) | (timeout << 1) | reload);
    otp[3] = char(dieX);
    otp[4] = char(dieY);
    otp[5] = char(0xE0 | day);
    otp[6] = char(0xE0 | hour);
    return otp;
}

// The bits of bytes 0..6 ChooseFields may make 0 where a fresh chip holds 1: the bits Write IC Info can
// program to 0.
const std::vector<std::pair<uint8_t, uint8_t>> kFieldBits = [] {
    const std::pair<uint8_t, uint8_t> fields[] = {{0, 0xFF}, {3, 0x12}, {4, 0x34}, {5, 0x0E}, {6, 0x09}};
    std::vector<std::pair<uint8_t, uint8_t>> bits;
    for (const auto& [address, mask] : fields) {
        for (int bit = 0; bit < 8; ++bit) {
            if (mask & (1u << bit))
                bits.emplace_back(address, static_cast<uint8_t>(1u << bit));
        }
    }
    return bits;
}();

// One fault of the kind (0 and 1: none), at a byte 0..6, a command or one of the pulses of the run.
bool ArmInfoFault(std::mt19937_64& rng, FaultPlan& faults, int kind, uint64_t pulses) {
    const auto address = static_cast<uint8_t>(rng() % 7);
    const auto mask = static_cast<uint8_t>(1u << (rng() % 8));
    const uint64_t command = 1 + rng() % kRunCommands;
    switch (kind) {
    case 2:
        faults.StuckOtpBits(address, mask, true);
        return true;
    case 3:
        faults.OverProgramOtpBits(address, mask);
        return true;
    case 4:
        faults.FlipOtpReadBits((rng() & 1) ? address : -1, mask, 0.02);
        return true;
    case 5:
        faults.LyingWrite(LyingTarget::Otp, address, 1);
        return true;
    case 6:
        faults.FailNth(command);
        return true;
    case 7:
        faults.UnplugAfter(command);
        return true;
    case 8:
        faults.FlipNthOtpRead(address, mask, 1 + rng() % 8);
        return true;
    case 9:
        faults.FlipNthOtpRead(address, mask, 1 + rng() % 8, 3);
        return true;
    case 10:
        faults.FlipOtpReadBits(address, mask, 1.0);
        return true;
    case 11:
        faults.DropRegisterWrites(0x01, address, static_cast<int>(rng() % 8), (rng() & 1) ? 3 : 6);
        return true;
    case 12:
    case 13:
        faults.ReplugAfter(command, kind == 13);
        return true;
    case 14:
        faults.SupplyDropAfter(command, 1 + rng() % 12);
        return true;
    case 15:
        faults.FlipRegisterBits(0x03, mask, static_cast<int>(2 + rng() % 60));
        return true;
    case 16:
        faults.SwapChipAfter(command);
        return true;
    case 17:
        if (rng() & 1)
            faults.DisturbOnProgram(1 + rng() % pulses, (rng() & 1) ? -1 : 1, mask);
        else
            faults.DoubleSelectOnProgram(1 + rng() % pulses, static_cast<uint8_t>(rng() % 7));
        return true;
    case 18: {
        RandomFaultSettings flips;
        flips.seed = rng();
        flips.otpReadFlip = 0.01;
        faults.Random(flips);
        return true;
    }
    case 19:
        faults.StuckRegisterBits(0x03, mask, (rng() & 1) != 0);
        return true;
    case 20:
        // Write data once per pulse; the control register about twice per byte written or read.
        if (rng() & 1)
            faults.DropAnyRegisterWrites(0x02, static_cast<int>(rng() % pulses), 1);
        else
            faults.DropAnyRegisterWrites(0x00, static_cast<int>(rng() % (8 * pulses)), 1);
        return true;
    default:
        return false;
    }
}
const char* const kInfoFaultNames[kInfoFaultKinds] = {
    "none",
    "none",
    "stuck OTP bit",
    "over-programmed OTP bit",
    "2 % flipped OTP reads",
    "lying OTP write",
    "failing command",
    "unplug",
    "one misread of a byte 0..6",
    "three equal misreads of a byte 0..6",
    "a byte 0..6 misread every time",
    "dropped OTP address writes",
    "re-plug, same chip",
    "re-plug, another chip",
    "supply drop",
    "flipped read-data register bits",
    "chip swapped, adapter kept",
    "program disturb or double select",
    "1 % flipped OTP reads",
    "stuck read-data register bit",
    "dropped write-data or control write",
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    uint64_t seed = 20261216;
    int runs = 2000;
    SoakArguments(argc, argv, seed, runs);
    const bool lite = LiteAdapterAsked(argc, argv);
    IdentificationFixture fixture(lite ? Persona::Lite : Persona::Full);
    ConnectPlugHandlers(&app);
    const IdentificationResult identified = fixture.IdentifyCore();
    if (identified.error || identified.state != 0 ||
        ReadIcInfo(*Parameters().otp_grid, *Chip().ic_info_grid, "CheckSum",
                   IcInfoSettingsOf(Config(), Chip(), Definitions()),
                   IcInfoStateOf(Config(), Device(), Chip(), Parameters())) != 1) {
        std::printf("the demo model was not identified and read (state %d)\n", identified.state);
        return 1;
    }
    QuadrelEmulator& emulator = *fixture.emulator;
    emulator.SetLogCapacity(4096);
    // The chip programs only on the 7.5 V supply, which the button's check switches on before the write.
    emulator.SetStrictOtpSupply(true);
    std::mt19937_64 supplyRng(seed ^ 0x75);
    int supplyFaults = 0, supplyNotHad = 0;

    std::mt19937_64 rng(seed);
    int oks = 0, falseOks = 0, faulted = 0, firedTotal = 0, okAfterFault = 0, spoiled = 0, cleanFails = 0;
    qint64 hostNs = 0;
    uint64_t cleanCommands = 0;
    uint64_t cleanPulses = 1;
    int run = 0;
    // The marginal-cell runs are counted in their own table only: their OKs of a wrong chip are not false
    // OKs of the run.
    bool marginalRuns = false;
    // The fields of the next run when set: chosen by the caller, who arms a fault at one of them.
    std::optional<QByteArray> chosen;
    // One run with new fields into a fresh chip with the fault arm() arms, counted under the kind.
    const auto runInfo = [&](int kind, const std::function<bool()>& arm) -> SoakRun {
        const QByteArray meant = chosen ? *chosen : ChooseFields(rng);
        chosen.reset();
        emulator.Faults().Clear();
        QCoreApplication::processEvents();
        if (!emulator.IsPresent()) {
            emulator.Plug();
            QCoreApplication::processEvents();
        }
        emulator.InsertChip();
        if (static_cast<int>(ScanAdapterDrives()) != 1) {
            std::printf("run %d: the adapter was not found again\n", run);
            std::exit(1);
        }
        faulted += arm() ? 1 : 0;
        supplyFaults += ArmSupplyFaultOnce(supplyRng, emulator.Faults()) ? 1 : 0;
        const uint64_t mark = emulator.Log().Mark();
        const size_t firedBefore = emulator.FaultsFired().size();
        QString text;
        QElapsedTimer timer;
        timer.start();
        OtpVerifyTally tally;
        const bool supplied = SupplyLikeTheForms(emulator);
        supplyNotHad += supplied ? 0 : 1;
        const bool done =
            supplied &&
            IsGood(WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip()), {}, &tally));
        hostNs += timer.nsecsElapsed();
        if (run == 0) {
            cleanCommands = emulator.Log().Mark() - mark;
            cleanPulses = std::max<uint64_t>(1, emulator.OtpEvents().size());
        }
        SoakRun result;
        result.kind = kind;
        result.commands = emulator.Log().Mark() - mark;
        result.pulsesSaved = tally.pulsesSkipped;
        result.differencesCleared = tally.differencesCleared;
        result.ok = done;
        const int fired = static_cast<int>(emulator.FaultsFired().size() - firedBefore);
        firedTotal += fired;
        result.fired = fired > 0;
        result.misreadsPerByte = MisreadsPerByte(emulator.FaultsFired(), firedBefore);
        const bool unplugged = AdapterWentAway(emulator.FaultsFired(), firedBefore, emulator.Log().Mark());
        const bool changed = ChipChanged(emulator.FaultsFired(), firedBefore);
        result.needlessPulses = changed ? 0 : NeedlessPulses(emulator.OtpEvents());
        result.allOnesPulses = changed ? 0 : AllOnesFieldPulses(emulator.OtpEvents());
        // A chip swapped meanwhile is another chip: the pulses were the first one's.
        const QString problem =
            changed ? QString() : JudgeOtpRun(meant, emulator.Otp(), emulator.OtpEvents(), false);
        if (!problem.isEmpty()) {
            spoiled += marginalRuns ? 0 : 1;
            result.spoiled = true;
            std::printf("spoiled chip: run %d, fault kind %d, \"%s\", %s\n", run, kind, qPrintable(text),
                        qPrintable(problem));
        }
        if (kind <= 1 && !done) {
            ++cleanFails;
            std::printf("failure of a fault-free run: run %d: %s\n", run, qPrintable(text));
        }
        if (marginalRuns) {
            result.falseOk = done && !JudgeOtpRun(meant, emulator.Otp(), {}, true).isEmpty();
        } else if (done) {
            ++oks;
            okAfterFault += fired > 0 ? 1 : 0;
            const QString wrong = JudgeOtpRun(
                meant, JudgedOtp(emulator, firedBefore, mark, emulator.Log().Mark(), emulator.Otp()), {},
                true);
            if (unplugged || !wrong.isEmpty()) {
                ++falseOks;
                result.falseOk = true;
                std::printf("false OK: run %d, fault kind %d: %s\n", run, kind,
                            unplugged ? "the adapter went away during the run" : qPrintable(wrong));
            }
        } else if (!changed && JudgeOtpRun(meant, emulator.Otp(), {}, true).isEmpty()) {
            result.goodChipFailed = true;
            if (GoodChipFailedOnOneMisread(result))
                std::printf("good chip failed: run %d, fault kind %d, \"%s\"\n", run, kind, qPrintable(text));
        }
        ++run;
        return result;
    };

    std::vector<SoakTally> byKind(kInfoFaultKinds);
    for (int i = 0; i < runs; ++i) {
        const int kind = i == 0 ? 0 : static_cast<int>(rng() % kInfoFaultKinds);
        byKind[size_t(kind)].Add(
            runInfo(kind, [&] { return ArmInfoFault(rng, emulator.Faults(), kind, cleanPulses); }));
    }
    std::vector<std::pair<QString, SoakTally>> kindRows;
    for (int kind = 0; kind < kInfoFaultKinds; ++kind)
        kindRows.emplace_back(QString::asprintf("%2d ", kind) + kInfoFaultNames[kind], byKind[size_t(kind)]);

    // The sweeps: a fresh chip put into the socket after each command of a clean run but its last, and
    // each bit of bytes 0..6 misread once at each of their reads in turn, until the fault no longer fires.
    std::vector<std::pair<QString, SoakTally>> sweepRows;
    SoakTally swaps;
    for (uint64_t n = 1; n < cleanCommands; ++n)
        swaps.Add(runInfo(16, [&] {
            emulator.Faults().SwapChipAfter(n);
            return true;
        }));
    sweepRows.emplace_back("chip swapped after each command", swaps);
    SoakTally misreads;
    for (int address = 0; address < 7; ++address) {
        for (int bit = 0; bit < 8; ++bit) {
            for (uint64_t nth = 1;; ++nth) {
                const SoakRun r = runInfo(8, [&] {
                    emulator.Faults().FlipNthOtpRead(uint8_t(address), uint8_t(1u << bit), nth);
                    return true;
                });
                if (!r.fired)
                    break;
                misreads.Add(r);
            }
        }
    }
    sweepRows.emplace_back("one misread of a byte 0..6, each bit, each read", misreads);

    std::printf("seed %llu: runs %d, runs with a fault armed %d, faults fired %d\n",
                static_cast<unsigned long long>(seed), runs, faulted, firedTotal);
    std::printf("%s adapter\n", lite ? "Lite" : "full");
    std::printf("\"Update Completed.\" %d (%d of them after a fault fired), false OKs %d\n", oks,
                okAfterFault, falseOks);
    std::printf("chips spoiled by the run %d\n", spoiled);
    std::printf(
        "supply commands failed once %d, runs without the 7.5 V supply %d, pulses at another supply %d\n",
        supplyFaults, supplyNotHad, emulator.WrongSupplyPulses());
    std::printf("failures of fault-free runs %d\n", cleanFails);
    std::printf("host time per run %.1f us (device waits take no time)\n",
                static_cast<double>(hostNs) / 1e3 / run);
    std::printf("commands of a clean run %llu, its pulses %llu\n",
                static_cast<unsigned long long>(cleanCommands), static_cast<unsigned long long>(cleanPulses));
    // The marginal cells: each bit Write IC Info can program to 0, in fields chosen with it 0, armed as a
    // cell that cannot take it and reads it right with the probability, with as many seeds each as give
    // kMarginalRunsAtLeast runs.
    marginalRuns = true;
    const int marginalSeeds = MarginalSeedsPerBit(kFieldBits.size());
    std::vector<std::pair<double, MarginalTally>> marginalRows;
    for (const double p : kMarginalProbabilities) {
        MarginalTally tally;
        for (int round = 0; round < marginalSeeds; ++round) {
            for (const auto& [address, mask] : kFieldBits) {
                QByteArray meant = ChooseFields(rng);
                while (uint8_t(meant.at(address)) & mask)
                    meant = ChooseFields(rng);
                chosen = meant;
                const uint64_t cellSeed = rng();
                tally.Add(runInfo(kMarginalKind, [&] {
                    emulator.Faults().Seed(cellSeed);
                    emulator.Faults().MarginalOtpBits(address, mask, p);
                    return true;
                }));
            }
        }
        marginalRows.emplace_back(p, tally);
    }
    marginalRuns = false;

    const QByteArray title =
        QString::asprintf("Write IC Info, seed %llu, %s adapter, %d runs, by fault kind",
                          static_cast<unsigned long long>(seed), lite ? "Lite" : "full", runs)
            .toUtf8();
    PrintSoakTable(title.constData(), "OK", kindRows, false);
    PrintSoakTable("Write IC Info sweeps, new fields each", "OK", sweepRows, false);
    const QByteArray marginalTitle =
        QString::asprintf(
            "Write IC Info, marginal cell of a field (each bit it can make 0, %zu bits, %d seeds "
            "each), by the probability p that a read gives the bit as written",
            kFieldBits.size(), marginalSeeds)
            .toUtf8();
    PrintMarginalTable(marginalTitle.constData(), "OK", marginalRows);
    bool sound = cleanFails == 0;
    for (const auto& row : marginalRows)
        sound = sound && row.second.spoiled == 0;
    for (const auto* rows : {&kindRows, &sweepRows}) {
        for (const auto& row : *rows)
            sound = sound && row.second.Sound();
    }
    return sound ? 0 : 2;
}
