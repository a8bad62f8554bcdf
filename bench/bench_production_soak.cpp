// Emulated chips through the production burn, one after the other as the tester board's switch-off
// brings the next chip into the socket, with seeded faults: stuck and weak OTP bits, flipped OTP reads,
// failing and lying writes, unplug at a random command, faulted part-number reads, flipped bits of the
// OTP read-data register, reads of byte 0 or 2 gone wrong once, three times in a row or every time,
// dropped writes of the OTP address register, unplug and re-plug with the same or another chip, a supply
// drop, short OTP data replies, a program pulse that also changes a neighbouring byte or the byte one
// address bit away, used chips and chips of another model.
// Usage: bench_production_soak [seed] [chips] [lite]. With "lite" the adapter is the Lite one and the
// burn lets the event loop run between bytes, with the program's own plug and unplug handlers connected.
// Prints the chips, PASS, FAIL, the false PASS (a PASS for a chip whose OTP, byte by byte, is not the set
// in the reported bank with its checksum, used-bank field and cleared I2C bit and every other byte as
// before the burn, or a PASS of a burn during which the adapter went away: the goal is zero), the FAILs
// of chips that had no fault at all, the chips the burn spoiled, whatever its outcome (a byte outside the
// banks and checksums changed beyond the bits the burn clears, unless a chip fault changed it itself: the
// goal is zero), the chips whose burn wrote on into a bank past one of its bytes that did not take (the
// goal is zero: the bank stops at its first bad byte, so that the spare bank can still take the set),
// and chips per second of host time (device waits take no time). Then a table per fault kind, and the
// sweeps of one misread at every read of bytes 0 and 2 (each bit) and of two equal misreads in a row of
// the used-bank bit at every read of byte 2, each on a fresh chip, with: the chips failed that hold the
// set all the same (a good chip failed; the goal is zero where the faults were misreads, no two of one
// byte), the spare banks spent (bank 2 written on a chip whose bank 1 could take the set and took every
// byte written there; the goal is zero on such misreads and on the used-bank bit's two equal misreads),
// the pulses that changed no bit (the goal is zero without a fault) and the program pulses the burn
// saved. Last a table of marginal cells by the probability that a read gives the cell's bit right: the
// chips PASSed with the chip wrong, the FAILs and the commands the burns cost; those PASSes depend on the
// verify's rule and are kept out of the false PASSes.
#include "base/program_log.h"
#include "chip/chip_state.h"
#include "chip/otp_whole_chip.h"
#include "config/config_state.h"
#include "demo_production_set.h"
#include "device/adapter_controls_form.h"
#include "device/adapter_discovery.h"
#include "device/device_events.h"
#include "device/device_state.h"
#include "device/tester_board.h"
#include "identification_fixture.h"
#include "otp_soak_faults.h"
#include "parameters/parameters_state.h"
#include "parameters/production_burn.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    uint64_t seed = 20261214;
    int chips = 2000;
    SoakArguments(argc, argv, seed, chips);
    const bool lite = LiteAdapterAsked(argc, argv);
    IdentificationFixture fixture(lite ? Persona::Lite : Persona::Full);
    ConnectPlugHandlers(&app);
    QuadrelEmulator& emulator = *fixture.emulator;
    emulator.SetLogCapacity(4096);
    // The chip programs only on the 7.5 V supply, which the production burn switches on itself.
    emulator.SetStrictOtpSupply(true);
    std::mt19937_64 supplyRng(seed ^ 0x75);
    int supplyFaults = 0;

    std::mt19937_64 rng(seed);
    std::vector<uint8_t> set;
    for (int i = 0; i < kDemoSetRows; ++i)
        set.push_back(static_cast<uint8_t>(rng()));
    const ProductionBurnInput input = DemoProductionBurnInput(set);

    // The chip the next switch-off brings: fresh, used (bank 1 taken) or of another model.
    ChipSetup next;
    enum class ChipKind { Fresh, OtherModel, Used } chipKind = ChipKind::Fresh;
    emulator.SetChipSupplier([&next](int) { return next; });

    int passes = 0, fails = 0, falsePasses = 0, cleanFails = 0, faulted = 0, otherModel = 0, usedChips = 0;
    int passAfterUnplug = 0, spoiled = 0, wroteOn = 0;
    uint64_t cleanCommands = 0;
    qint64 hostNs = 0;
    QByteArray otpAtEnd;
    std::vector<OtpEvent> eventsAtEnd;
    bool switchedOff = false;
    uint64_t endMark = 0;
    ProductionBurnHooks hooks;
    hooks.supplyOff = [&] {
        endMark = emulator.Log().Mark();
        otpAtEnd = emulator.Otp();
        eventsAtEnd = emulator.OtpEvents();
        switchedOff = true;
        LogIfFailed(SetTesterBoardPower(kSupplyOff), Step::Turn12VPowerOff);
    };
    int chip = 0;
    // The marginal-cell runs are counted in their own table only: their PASSes of a wrong chip are not
    // false PASSes of the burn, and a burn that writes on past the cell's byte is what clearing it means.
    bool marginalRuns = false;
    // One chip through the burn with the fault arm() arms, counted under the kind; onlyFresh makes the
    // chip after it a fresh one.
    const auto runChip = [&](int kind, const std::function<bool(std::vector<Stuck>&)>& arm,
                             bool onlyFresh) -> SoakRun {
        emulator.Faults().Clear();
        QCoreApplication::processEvents();
        if (!emulator.IsPresent() || !Device().AdapterHandle) {
            if (!emulator.IsPresent())
                emulator.Plug();
            QCoreApplication::processEvents();
            if (!Device().AdapterHandle && static_cast<int>(ScanAdapterDrives()) != 1) {
                std::printf("chip %d: the adapter was not found again\n", chip);
                std::exit(1);
            }
        }
        std::vector<Stuck> stuck;
        faulted += arm(stuck) ? 1 : 0;
        supplyFaults += ArmSupplyFaultOnce(supplyRng, emulator.Faults()) ? 1 : 0;
        // The chip the switch-off at the end of this burn brings into the socket.
        next = ChipSetup();
        const int draw = onlyFresh ? 2 : static_cast<int>(rng() % 20);
        ChipKind nextKind = ChipKind::Fresh;
        if (draw == 0) {
            next.partNumber = 0x5A5A;
            nextKind = ChipKind::OtherModel;
            ++otherModel;
        } else if (draw == 1) {
            nextKind = ChipKind::Used;
            QByteArray used = next.profile.FreshOtp();
            used[0x10 + static_cast<int>(rng() % kDemoSetRows)] = 0x00;
            next.otp = used;
            ++usedChips;
        }
        switchedOff = false;
        const QByteArray before = emulator.Otp();
        SoakChipAccess access(ChipProbeSettingsOf(Config(), Device(), Chip()));
        access.pumpBetweenBytes = lite;
        const size_t firedBefore = emulator.FaultsFired().size();
        const uint64_t mark = emulator.Log().Mark();
        QElapsedTimer timer;
        timer.start();
        const ProductionBurnResult r =
            ProductionBurn(input, ChipProbeSettingsOf(Config(), Device(), Chip()), *Chip().ic_info_grid,
                           Parameters().MaxOtpAddress, access, hooks);
        hostNs += timer.nsecsElapsed();
        if (chip == 0)
            cleanCommands = emulator.Log().Mark() - mark;
        SoakRun run;
        run.kind = kind;
        run.pulsesSaved = r.verify.pulsesSkipped;
        run.differencesCleared = r.verify.differencesCleared;
        run.fired = emulator.FaultsFired().size() > firedBefore;
        run.misreadsPerByte = MisreadsPerByte(emulator.FaultsFired(), firedBefore);
        const bool changed = ChipChanged(emulator.FaultsFired(), firedBefore);
        // The burn ends before the switch-off, which only the tester board hears.
        const uint64_t end = switchedOff ? endMark : emulator.Log().Mark();
        run.commands = end - mark;
        // The chip judged: as the switch-off found it, or as a swap after the burn's last OTP read took it
        // out of the socket.
        const QByteArray otp =
            JudgedOtp(emulator, firedBefore, mark, end, switchedOff ? otpAtEnd : emulator.Otp());
        const bool unplugged = AdapterWentAway(emulator.FaultsFired(), firedBefore, end);
        // A burn never changes bytes 0 and 2 beyond the I2C and used-bank bits, nor any byte outside the
        // banks, whatever its outcome (a chip swapped meanwhile is another chip).
        const std::vector<OtpEvent> events = switchedOff ? eventsAtEnd : emulator.OtpEvents();
        run.needlessPulses = changed ? 0 : NeedlessPulses(events);
        run.allOnesPulses = changed ? 0 : AllOnesFieldPulses(events);
        const int spoiledAt =
            changed ? -1 : SpoiledByte(before, otp, stuck, 0x08, 0x10, BytesTheChipChanged(events));
        const int wroteOnAt = marginalRuns ? -1 : WroteOnPastBadByte(events);
        if (wroteOnAt >= 0) {
            ++wroteOn;
            run.wroteOn = true;
            std::printf(
                "wrote on past a bad byte: chip %d, fault kind %d, \"%s\", OTP 0x%02X written after\n", chip,
                kind, qPrintable(r.status), wroteOnAt);
        }
        if (spoiledAt >= 0) {
            spoiled += marginalRuns ? 0 : 1;
            run.spoiled = true;
            std::printf("spoiled chip: chip %d, fault kind %d, \"%s\", OTP 0x%02X 0x%02X -> 0x%02X\n", chip,
                        kind, qPrintable(r.status), spoiledAt, uint8_t(before.at(spoiledAt)),
                        uint8_t(otp.at(spoiledAt)));
        }
        if (!changed && chipKind == ChipKind::Fresh)
            run.spareSpent = SpareBankSpent(before, stuck, set, events);
        if (SpareSpentOnMisreads(run))
            std::printf("spare bank spent: chip %d, fault kind %d, \"%s\"\n", chip, kind,
                        qPrintable(r.status));
        // What a PASS leaves: the set in the bank it names, the I2C wait bypass and, for bank 2, the
        // used-bank bit cleared.
        ChipExpectation expected;
        expected.bank = r.bank;
        expected.values = set;
        expected.byte0Cleared = 0x08;
        expected.byte2Cleared = r.bank == 2 ? 0x10 : 0x00;
        if (r.result == 1 && marginalRuns) {
            run.ok = true;
            run.falseOk = FirstDifference(before, otp, stuck, expected).address >= 0;
        } else if (marginalRuns) {
            run.ok = false;
        } else if (r.result == 1) {
            ++passes;
            run.ok = true;
            const ChipDifference d = FirstDifference(before, otp, stuck, expected);
            if (d.address < 0 && unplugged) {
                ++falsePasses;
                ++passAfterUnplug;
                run.falseOk = true;
                std::printf("false PASS: chip %d, fault kind %d: the adapter went away during the burn\n",
                            chip, kind);
            } else if (d.address >= 0) {
                ++falsePasses;
                run.falseOk = true;
                std::printf(
                    "false PASS: chip %d, fault kind %d, bank %d, OTP 0x%02X expected 0x%02X found 0x%02X\n",
                    chip, kind, r.bank, d.address, d.expected, d.found);
            }
        } else {
            ++fails;
            if (kind <= 1 && chipKind == ChipKind::Fresh) {
                ++cleanFails;
                std::printf("FAIL of a fault-free chip: chip %d, step %d: %s\n", chip, r.step,
                            qPrintable(r.status));
            }
            if (!changed && HoldsTheImage(before, otp, stuck, set, 0x08)) {
                run.goodChipFailed = true;
                if (GoodChipFailedOnOneMisread(run))
                    std::printf("good chip failed: chip %d, fault kind %d, step %d, \"%s\"\n", chip, kind,
                                r.step, qPrintable(r.status));
            }
        }

        if (!switchedOff)
            emulator.InsertChip(next);
        chipKind = nextKind;
        ++chip;
        return run;
    };

    std::vector<SoakTally> byKind(kOtpFaultKinds);
    for (int i = 0; i < chips; ++i) {
        const int kind = i == 0 ? 0 : static_cast<int>(rng() % kOtpFaultKinds);
        byKind[size_t(kind)].Add(runChip(
            kind,
            [&](std::vector<Stuck>& stuck) { return ArmOtpFault(rng, emulator.Faults(), kind, 1200, stuck); },
            false));
    }
    std::vector<std::pair<QString, SoakTally>> kindRows;
    for (int kind = 0; kind < kOtpFaultKinds; ++kind)
        kindRows.emplace_back(OtpFaultKindName(kind), byKind[size_t(kind)]);

    // The sweeps, each on a fresh chip: each bit of bytes 0 and 2 misread once at each of their reads in
    // turn, and the used-bank bit misread twice in a row from each read of byte 2 on, until the fault no
    // longer fires. The chip before the first is made fresh by a burn without a fault.
    runChip(
        0, [](std::vector<Stuck>&) { return false; }, true);
    std::vector<std::pair<QString, SoakTally>> sweepRows =
        MisreadSweeps([&](int kind, uint8_t address, uint8_t mask, uint64_t nth, uint64_t count) {
            return runChip(
                kind,
                [&](std::vector<Stuck>&) {
                    emulator.Faults().FlipNthOtpRead(address, mask, nth, count);
                    return true;
                },
                true);
        });

    const double seconds = static_cast<double>(hostNs) / 1e9;
    std::printf("seed %llu: chips %d (%d with a fault armed, %d of another model, %d used)\n",
                static_cast<unsigned long long>(seed), chips, faulted, otherModel, usedChips);
    // What the whole-chip proof adds to a clean burn: the snapshot's two whole-chip reads and the final
    // verify's in the demo DEF's continuous mode, less the reads the snapshot answers (the bank check's 48
    // bytes, the used-bank byte twice, the checksum byte; five commands each), plus the address read back at
    // each whole-byte write (48 bytes and the checksum) and at each step of the two bit-field writes (five
    // each).
    const int64_t added =
        (2 + kOtpVerifyWholeReads) * (2 + 2 + 2 + 1 + 128 + 1 + 2) - (48 + 3) * 5 + 49 + 2 * 5;
    std::printf(
        "%s adapter; commands of a clean burn %llu, %lld of them for the whole-chip proof (%.0f ms at "
        "the Lite adapter's 1 ms pause)\n",
        lite ? "Lite" : "full", static_cast<unsigned long long>(cleanCommands), static_cast<long long>(added),
        static_cast<double>(added));
    std::printf("PASS %d, FAIL %d, false PASS %d (%d with the chip right but the adapter gone away "
                "meanwhile), FAIL of fault-free fresh "
                "chips %d\n",
                passes, fails, falsePasses, passAfterUnplug, cleanFails);
    std::printf("chips spoiled by the burn %d\n", spoiled);
    std::printf("supply commands failed once %d, pulses at another supply %d\n", supplyFaults,
                emulator.WrongSupplyPulses());
    std::printf("chips whose burn wrote on into a bank past one of its bytes that did not take %d\n",
                wroteOn);
    std::printf("%.1f chips per second of host time (device waits take no time)\n", chip / seconds);
    // The marginal cells, each on a fresh chip: each 0 bit of the set's bytes and of its checksum in bank 1
    // armed as a cell that cannot take it and reads it right with the probability, with as many seeds
    // each as give kMarginalRunsAtLeast chips.
    marginalRuns = true;
    const std::vector<std::pair<uint8_t, uint8_t>> zeroBits = BankZeroBits(set, 0x10, 0x0E);
    const int marginalSeeds = MarginalSeedsPerBit(zeroBits.size());
    std::vector<std::pair<double, MarginalTally>> marginalRows;
    for (const double p : kMarginalProbabilities) {
        MarginalTally tally;
        for (int round = 0; round < marginalSeeds; ++round) {
            for (const auto& [address, mask] : zeroBits) {
                const uint64_t cellSeed = rng();
                tally.Add(runChip(
                    kMarginalKind,
                    [&](std::vector<Stuck>&) {
                        emulator.Faults().Seed(cellSeed);
                        emulator.Faults().MarginalOtpBits(address, mask, p);
                        return true;
                    },
                    true));
            }
        }
        marginalRows.emplace_back(p, tally);
    }
    marginalRuns = false;

    const QByteArray title =
        QString::asprintf("Production burn, seed %llu, %s adapter, %d chips, by fault kind",
                          static_cast<unsigned long long>(seed), lite ? "Lite" : "full", chips)
            .toUtf8();
    PrintSoakTable(title.constData(), "PASS", kindRows);
    PrintSoakTable("Production burn sweeps, a fresh chip each", "PASS", sweepRows);
    const QByteArray marginalTitle =
        QString::asprintf(
            "Production burn, marginal cell of bank 1 (each 0 bit of the set and its checksum, "
            "%zu bits, %d seeds each), by the probability p that a read gives the bit as written",
            zeroBits.size(), marginalSeeds)
            .toUtf8();
    PrintMarginalTable(marginalTitle.constData(), "PASS", marginalRows);
    bool sound = cleanFails == 0;
    for (const auto& row : marginalRows)
        sound = sound && row.second.spoiled == 0;
    for (const auto* rows : {&kindRows, &sweepRows}) {
        for (const auto& row : *rows)
            sound = sound && row.second.Sound();
    }
    return sound ? 0 : 2;
}
