// 2,000 OTP burns of the demo image into fresh emulated chips with seeded faults (stuck and
// weak OTP bits, flipped reads, lying and failing writes, unplug at a random command). Prints the burns,
// the faults injected, the "Write OTP OK!" count and the false OKs (an OK for a chip whose OTP does
// not hold the image in the reported bank, its used-bank field, checksum and cleared reload-default
// bit: the goal is zero), the host time per burn (device waits take no time) and the commands of a
// clean burn next to the minimum of the prescribed sequence.
#include "definitions/definitions_state.h"
#include "definitions/string_grid_model.h"
#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"
#include "identification_fixture.h"
#include "otp_soak_faults.h"
#include "parameters/otp_burn_engine.h"
#include "parameters/parameters_state.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <random>

namespace {
constexpr int kBurns = 2000;
constexpr int kRows = 48;
constexpr uint64_t kSeed = 20261214;

bool ChipHoldsImage(const QByteArray& otp, const std::vector<Stuck>& stuck, const std::vector<uint8_t>& image,
                    int bank) {
    const uint8_t code = (Held(otp, stuck, 0x02) >> 4) & 1;
    return BankHolds(otp, stuck, image, bank) && code == (bank == 1 ? 1 : 0) &&
           (Held(otp, stuck, 0x00) & 1) == 0;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    IdentificationFixture fixture;
    const IdentificationResult identified = fixture.IdentifyCore();
    if (identified.error || identified.state != 0) {
        std::printf("the demo model was not identified (state %d)\n", identified.state);
        return 1;
    }
    UpdateMaxOtpAddress();
    QuadrelEmulator& emulator = *fixture.emulator;
    emulator.SetLogCapacity(4096);
    StringGridModel& grid = *Definitions().otp_grid;
    const OtpBankGeometry geometry = BankGeometryFromDefinitions();
    BankSelection selection;
    selection.entryFound = true;

    std::mt19937_64 rng(kSeed);
    int oks = 0, falseOks = 0, faulted = 0, firedTotal = 0, okAfterFault = 0;
    qint64 hostNs = 0;
    uint64_t cleanCommands = 0;
    for (int burn = 0; burn < kBurns; ++burn) {
        std::vector<uint8_t> image;
        for (int i = 0; i < kRows; ++i) {
            image.push_back(static_cast<uint8_t>(rng()));
            grid.SetCell(1, i + 1, QString::asprintf("0x%02X", image.back()));
        }
        emulator.Faults().Clear();
        if (!emulator.IsPresent()) {
            emulator.Plug();
            QCoreApplication::processEvents();
        }
        emulator.InsertChip();
        if (static_cast<int>(ScanAdapterDrives()) != 1) {
            std::printf("burn %d: the adapter was not found again\n", burn);
            return 1;
        }
        std::vector<Stuck> stuck;
        const int kind = burn == 0 ? 0 : static_cast<int>(rng() % 8);
        faulted += ArmOtpFault(rng, emulator.Faults(), kind, 900, stuck) ? 1 : 0;
        const uint64_t mark = emulator.Log().Mark();
        const size_t firedBefore = emulator.FaultsFired().size();
        OtpChipAccess chip;
        QElapsedTimer timer;
        timer.start();
        const BurnReport report = BurnOtp(ParameterImage::FromGridColumn(grid, 1), geometry, selection, chip);
        hostNs += timer.nsecsElapsed();
        if (burn == 0)
            cleanCommands = emulator.Log().Mark() - mark;
        const int fired = static_cast<int>(emulator.FaultsFired().size() - firedBefore);
        firedTotal += fired;
        if (report.result == 1 && report.text == "Write OTP OK!") {
            ++oks;
            okAfterFault += fired > 0 ? 1 : 0;
            if (!ChipHoldsImage(emulator.Otp(), stuck, image, report.bank)) {
                ++falseOks;
                std::printf("false OK: burn %d, fault kind %d, bank %d\n", burn, kind, report.bank);
            }
        }
    }
    // The prescribed sequence of a clean burn has no read-back of the reload-default bit: one OTP byte
    // read (control, address and data register, each write a read-modify-write) fewer.
    const uint64_t readBack = 5;
    std::printf("burns %d, burns with a fault armed %d, faults fired %d\n", kBurns, faulted, firedTotal);
    std::printf("\"Write OTP OK!\" %d (%d of them after a fault fired), false OKs %d\n", oks, okAfterFault,
                falseOks);
    std::printf("host time per burn %.1f us (device waits take no time)\n",
                static_cast<double>(hostNs) / 1e3 / kBurns);
    std::printf(
        "commands of a clean burn %llu, prescribed minimum %llu (+%llu for the reload-bit read-back)\n",
        static_cast<unsigned long long>(cleanCommands),
        static_cast<unsigned long long>(cleanCommands - readBack), static_cast<unsigned long long>(readBack));
    return falseOks == 0 ? 0 : 2;
}
