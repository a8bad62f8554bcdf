// OTP burns of the demo image into fresh emulated chips with seeded faults (stuck and weak OTP bits,
// flipped OTP reads, lying and failing writes, unplug at a random command, faulted part-number reads,
// flipped bits of the OTP read-data register, reads of byte 0 or 2 gone wrong once, three times in a row
// or every time, dropped writes of the OTP address register, unplug and re-plug with the same or another
// chip, a supply drop, short OTP data replies, a program pulse that also changes a neighbouring byte or
// the byte one address bit away, a stuck bit of the bank's checksum byte).
// Usage: bench_burn_soak [seed] [burns] [lite]. With "lite" the adapter is the Lite one and the burn
// lets the event loop run between bytes, as the program does there, with the program's own plug and
// unplug handlers connected. Prints the burns, the faults injected, the "Write OTP OK!" count and the
// false OKs (an OK for a chip whose OTP, byte by byte, is not the image in the reported bank with its
// checksum, used-bank field and cleared reload-default bit and every other byte as before the burn, or an
// OK of a burn during which the adapter went away: the goal is zero), the host time per burn (device
// waits take no time), the commands of a clean burn, and the chips the burn spoiled, whatever its
// outcome (a byte outside the banks and checksums changed beyond the bits the burn clears, unless a
// chip fault changed it itself: the goal is zero), the burns that wrote on into a bank past one of
// its bytes that did not take, or went on to the fields outside the banks (the goal is zero: the bank
// stops at its first bad byte or checksum, so that the spare bank can still take the image), and the failures
// of burns without a fault (the goal is zero). Then a table per fault kind, and the sweeps of one misread at
// every read of bytes 0 and 2 (each bit) and of two equal misreads in a row of the used-bank bit at every
// read of byte 2, with: the chips failed that hold the image all the same (a good chip failed; the goal is
// zero where the faults were misreads, no two of one byte), the spare banks spent (bank 2 written on a chip
// whose bank 1 could take the image and took every byte written there; the goal is zero on such misreads and
// on the used-bank bit's two equal misreads) and the program pulses the burn saved. Last a table of
// marginal cells by the probability that a read gives the cell's bit right: the burns OK with the chip
// wrong, the FAILs and the commands the burns cost; those OKs depend on the verify's rule and are kept
// out of the false OKs.
#include "chip/chip_state.h"
#include "chip/otp_whole_chip.h"
#include "config/config_state.h"
#include "definitions/definitions_state.h"
#include "definitions/string_grid_model.h"
#include "device/adapter_controls_form.h"
#include "device/adapter_discovery.h"
#include "device/device_events.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"
#include "identification_fixture.h"
#include "otp_soak_faults.h"
#include "parameters/otp_burn_engine.h"
#include "parameters/parameters_state.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

namespace {
constexpr int kRows = 48;
constexpr uint16_t kDemoPartNumber = 0x4D21;
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    uint64_t seed = 20261214;
    int burns = 4000;
    SoakArguments(argc, argv, seed, burns);
    const bool lite = LiteAdapterAsked(argc, argv);
    IdentificationFixture fixture(lite ? Persona::Lite : Persona::Full);
    ConnectPlugHandlers(&app);
    const IdentificationResult identified = fixture.IdentifyCore();
    if (identified.error || identified.state != 0) {
        std::printf("the demo model was not identified (state %d)\n", identified.state);
        return 1;
    }
    UpdateMaxOtpAddress(Parameters().MaxOtpAddress);
    QuadrelEmulator& emulator = *fixture.emulator;
    emulator.SetLogCapacity(4096);
    // The chip programs only on the 7.5 V supply, which the burn's check switches on before it runs.
    emulator.SetStrictOtpSupply(true);
    std::mt19937_64 supplyRng(seed ^ 0x75);
    int supplyFaults = 0, supplyNotHad = 0;
    StringGridModel& grid = *Parameters().otp_grid;
    const OtpBankGeometry geometry = BankGeometryFromDefinitions(Parameters().MaxOtpAddress);
    BankSelection selection;
    selection.entryFound = true;

    std::mt19937_64 rng(seed);
    int oks = 0, falseOks = 0, faulted = 0, firedTotal = 0, okAfterFault = 0, okAfterUnplug = 0, spoiled = 0,
        wroteOn = 0, cleanFails = 0;
    qint64 hostNs = 0;
    uint64_t cleanCommands = 0;
    int burn = 0;
    const auto newImage = [&] {
        std::vector<uint8_t> image;
        for (int i = 0; i < kRows; ++i)
            image.push_back(static_cast<uint8_t>(rng()));
        return image;
    };
    // The marginal-cell runs are counted in their own table only: their OKs of a wrong chip are not
    // false OKs of the burn, and a burn that writes on past the cell's byte is what clearing it means.
    bool marginalRuns = false;
    // One burn of the image into a fresh chip with the fault arm() arms, counted under the kind.
    const auto runBurn = [&](int kind, const std::vector<uint8_t>& image,
                             const std::function<bool(std::vector<Stuck>&)>& arm) -> SoakRun {
        for (int i = 0; i < kRows; ++i)
            grid.SetCell(1, i + 1, QString::asprintf("0x%02X", image[size_t(i)]));
        emulator.Faults().Clear();
        QCoreApplication::processEvents();
        if (!emulator.IsPresent()) {
            emulator.Plug();
            QCoreApplication::processEvents();
        }
        emulator.InsertChip();
        if (static_cast<int>(ScanAdapterDrives()) != 1) {
            std::printf("burn %d: the adapter was not found again\n", burn);
            std::exit(1);
        }
        std::vector<Stuck> stuck;
        faulted += arm(stuck) ? 1 : 0;
        supplyFaults += ArmSupplyFaultOnce(supplyRng, emulator.Faults()) ? 1 : 0;
        const QByteArray before = emulator.Otp();
        const uint64_t mark = emulator.Log().Mark();
        const size_t firedBefore = emulator.FaultsFired().size();
        SoakChipAccess chip(ChipProbeSettingsOf(Config(), Device(), Chip()));
        chip.pumpBetweenBytes = lite;
        QElapsedTimer timer;
        timer.start();
        const bool supplied = SupplyLikeTheForms(emulator);
        supplyNotHad += supplied ? 0 : 1;
        const BurnReport report = supplied ? BurnOtp(ParameterImage::FromGridColumn(grid, 1), geometry,
                                                     selection, kDemoPartNumber, chip)
                                           : BurnReport{};
        hostNs += timer.nsecsElapsed();
        if (burn == 0)
            cleanCommands = emulator.Log().Mark() - mark;
        SoakRun run;
        run.kind = kind;
        run.commands = emulator.Log().Mark() - mark;
        run.pulsesSaved = report.verify.pulsesSkipped;
        run.differencesCleared = report.verify.differencesCleared;
        const int fired = static_cast<int>(emulator.FaultsFired().size() - firedBefore);
        firedTotal += fired;
        run.fired = fired > 0;
        run.misreadsPerByte = MisreadsPerByte(emulator.FaultsFired(), firedBefore);
        const bool unplugged = AdapterWentAway(emulator.FaultsFired(), firedBefore, emulator.Log().Mark());
        const bool changed = ChipChanged(emulator.FaultsFired(), firedBefore);
        // A burn never changes bytes 0 and 2 beyond the reload-default and used-bank bits, nor any byte
        // outside the banks, whatever its outcome (a chip swapped meanwhile is another chip).
        const int spoiledAt = changed ? -1
                                      : SpoiledByte(before, emulator.Otp(), stuck, 0x01, 0x10,
                                                    BytesTheChipChanged(emulator.OtpEvents()));
        run.needlessPulses = changed ? 0 : NeedlessPulses(emulator.OtpEvents());
        run.allOnesPulses = changed ? 0 : AllOnesFieldPulses(emulator.OtpEvents());
        const int wroteOnAt = marginalRuns ? -1 : WroteOnPastBadByte(emulator.OtpEvents());
        if (wroteOnAt >= 0) {
            ++wroteOn;
            run.wroteOn = true;
            std::printf(
                "wrote on past a bad byte: burn %d, fault kind %d, \"%s\", OTP 0x%02X written after\n", burn,
                kind, qPrintable(report.text), wroteOnAt);
        }
        if (spoiledAt >= 0) {
            spoiled += marginalRuns ? 0 : 1;
            run.spoiled = true;
            std::printf("spoiled chip: burn %d, fault kind %d, \"%s\", OTP 0x%02X 0x%02X -> 0x%02X\n", burn,
                        kind, qPrintable(report.text), spoiledAt, uint8_t(before.at(spoiledAt)),
                        uint8_t(emulator.Otp().at(spoiledAt)));
        }
        if (kind <= 1 && report.result != 1) {
            ++cleanFails;
            std::printf("failure of a fault-free burn: burn %d: %s\n", burn, qPrintable(report.text));
        }
        if (!changed)
            run.spareSpent = SpareBankSpent(before, stuck, image, emulator.OtpEvents());
        if (SpareSpentOnMisreads(run))
            std::printf("spare bank spent: burn %d, fault kind %d, \"%s\"\n", burn, kind,
                        qPrintable(report.text));
        // What an OK leaves: the image in the bank it names, the reload-default bit and, for bank 2, the
        // used-bank bit cleared.
        ChipExpectation expected;
        expected.bank = report.bank;
        expected.values = image;
        expected.byte0Cleared = 0x01;
        expected.byte2Cleared = report.bank == 2 ? 0x10 : 0x00;
        if (report.result == 1 && report.text == "Write OTP OK!" && marginalRuns) {
            run.ok = true;
            run.falseOk = FirstDifference(before, emulator.Otp(), stuck, expected).address >= 0;
        } else if (report.result == 1 && report.text == "Write OTP OK!") {
            ++oks;
            run.ok = true;
            okAfterFault += fired > 0 ? 1 : 0;
            const ChipDifference d = FirstDifference(
                before, JudgedOtp(emulator, firedBefore, mark, emulator.Log().Mark(), emulator.Otp()), stuck,
                expected);
            if (d.address < 0 && unplugged) {
                ++falseOks;
                ++okAfterUnplug;
                run.falseOk = true;
                std::printf("false OK: burn %d, fault kind %d: the adapter went away during the burn\n", burn,
                            kind);
            } else if (d.address >= 0) {
                ++falseOks;
                run.falseOk = true;
                std::printf(
                    "false OK: burn %d, fault kind %d, bank %d, OTP 0x%02X expected 0x%02X found 0x%02X\n",
                    burn, kind, report.bank, d.address, d.expected, d.found);
            }
        } else if (!marginalRuns && !changed && HoldsTheImage(before, emulator.Otp(), stuck, image, 0x01)) {
            run.goodChipFailed = true;
            if (GoodChipFailedOnOneMisread(run))
                std::printf("good chip failed: burn %d, fault kind %d, \"%s\"\n", burn, kind,
                            qPrintable(report.text));
        }
        ++burn;
        return run;
    };

    std::vector<SoakTally> byKind(kOtpFaultKinds);
    for (int i = 0; i < burns; ++i) {
        const int kind = i == 0 ? 0 : static_cast<int>(rng() % kOtpFaultKinds);
        // Any command of a clean burn but its last (1083), the final whole-chip read and the OTP mode set
        // back to 0 included: a change after the last is no longer inside the burn.
        byKind[size_t(kind)].Add(runBurn(kind, newImage(), [&](std::vector<Stuck>& stuck) {
            return ArmOtpFault(rng, emulator.Faults(), kind, 1082, stuck);
        }));
    }
    std::vector<std::pair<QString, SoakTally>> kindRows;
    for (int kind = 0; kind < kOtpFaultKinds; ++kind)
        kindRows.emplace_back(OtpFaultKindName(kind), byKind[size_t(kind)]);

    // The sweeps: each bit of bytes 0 and 2 misread once at each of their reads in turn, and the used-bank
    // bit misread twice in a row from each read of byte 2 on, until the fault no longer fires.
    std::vector<std::pair<QString, SoakTally>> sweepRows =
        MisreadSweeps([&](int kind, uint8_t address, uint8_t mask, uint64_t nth, uint64_t count) {
            return runBurn(kind, newImage(), [&](std::vector<Stuck>&) {
                emulator.Faults().FlipNthOtpRead(address, mask, nth, count);
                return true;
            });
        });

    // What the whole-chip proof adds to a clean burn: two whole-chip reads before the first write and the
    // final verify's after the last (in the demo DEF's continuous mode: mode, read command and address, each
    // a read-modify-write, the address read back before and after, one read per byte, the mode off again),
    // less the bank check and the used-bank read the snapshot answers (48 + 1 byte reads of five commands),
    // plus the address read back at each whole-byte write (48 bytes and the checksum) and at each step of
    // the two bit-field writes (five each).
    const uint64_t wholeRead = 2 + 2 + 2 + 1 + 128 + 1 + 2;
    const int64_t added = int64_t((2 + kOtpVerifyWholeReads) * wholeRead) - (48 + 1) * 5 + 49 + 2 * 5;
    std::printf("seed %llu: burns %d, burns with a fault armed %d, faults fired %d\n",
                static_cast<unsigned long long>(seed), burns, faulted, firedTotal);
    std::printf("%s adapter\n", lite ? "Lite" : "full");
    std::printf("\"Write OTP OK!\" %d (%d of them after a fault fired), false OKs %d (%d with the chip right "
                "but the adapter gone away meanwhile)\n",
                oks, okAfterFault, falseOks, okAfterUnplug);
    std::printf("chips spoiled by the burn %d\n", spoiled);
    std::printf(
        "supply commands failed once %d, burns without the 7.5 V supply %d, pulses at another supply %d\n",
        supplyFaults, supplyNotHad, emulator.WrongSupplyPulses());
    std::printf("burns that wrote on into a bank past one of its bytes that did not take %d\n", wroteOn);
    std::printf("failures of fault-free burns %d\n", cleanFails);
    std::printf("host time per burn %.1f us (device waits take no time)\n",
                static_cast<double>(hostNs) / 1e3 / burn);
    std::printf("commands of a clean burn %llu, %lld of them for the whole-chip proof (%.0f ms at the Lite "
                "adapter's 1 ms pause)\n",
                static_cast<unsigned long long>(cleanCommands), static_cast<long long>(added),
                static_cast<double>(added));
    // The marginal cells: each bit of bank 1's bytes and of its checksum, made a 0 of the image, armed as a
    // cell that cannot take it and reads it right with the probability, with as many seeds each as give
    // kMarginalRunsAtLeast burns. A checksum bit is made a 0 by adding it to an image byte.
    marginalRuns = true;
    std::vector<std::pair<double, MarginalTally>> marginalRows;
    const int marginalSeeds = MarginalSeedsPerBit(size_t(kRows + 1) * 8);
    for (const double p : kMarginalProbabilities) {
        MarginalTally tally;
        for (int round = 0; round < marginalSeeds; ++round) {
            for (int at = 0; at <= kRows; ++at) {
                for (int bit = 0; bit < 8; ++bit) {
                    const auto mask = static_cast<uint8_t>(1u << bit);
                    std::vector<uint8_t> image = newImage();
                    unsigned sum = 0;
                    for (const uint8_t v : image)
                        sum += v;
                    if (at < kRows)
                        image[size_t(at)] = static_cast<uint8_t>(image[size_t(at)] & ~mask);
                    else if ((sum & mask) != 0)
                        image[size_t(rng() % kRows)] += mask;
                    const auto address = static_cast<uint8_t>(at < kRows ? 0x10 + at : 0x0E);
                    const uint64_t cellSeed = rng();
                    tally.Add(runBurn(kMarginalKind, image, [&](std::vector<Stuck>&) {
                        emulator.Faults().Seed(cellSeed);
                        emulator.Faults().MarginalOtpBits(address, mask, p);
                        return true;
                    }));
                }
            }
        }
        marginalRows.emplace_back(p, tally);
    }
    marginalRuns = false;

    const QByteArray title =
        QString::asprintf("OTP burn, seed %llu, %s adapter, %d burns, by fault kind",
                          static_cast<unsigned long long>(seed), lite ? "Lite" : "full", burns)
            .toUtf8();
    PrintSoakTable(title.constData(), "OK", kindRows);
    PrintSoakTable("OTP burn sweeps, a new image each", "OK", sweepRows);
    const QByteArray marginalTitle =
        QString::asprintf("OTP burn, marginal cell of bank 1 (a byte or the checksum, each bit made 0, %d "
                          "seeds each), by the probability p that a read gives the bit as written",
                          marginalSeeds)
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
