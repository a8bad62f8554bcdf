/*
 * Drives Write IC Info on an emulated demo chip and looks for faults that it fails to notice or to
 * recover from. Both problem functions first make a run without a fault: one keeps its OTP bytes
 * as the result to match, the other picks from its pulses where to strike. They then repeat the
 * write with faults, preparing the chip through ReadDemoInfo, and return a text that is empty when
 * nothing went wrong.
 */
#include "write_ic_info_fixture.h"

#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/definitions_state.h"
#include "device/device_state.h"
#include "emulator/quadrel_emulator.h"
#include "parameters/ic_info.h"
#include "parameters/parameters_state.h"
#include "parameters/write_ic_info.h"

#include <QTest>

void ReadDemoInfo(IdentificationFixture& fixture) {
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    QCOMPARE(ReadIcInfo(*Parameters().otp_grid, *Chip().ic_info_grid, "CheckSum",
                        IcInfoSettingsOf(Config(), Chip(), Definitions()),
                        IcInfoStateOf(Config(), Device(), Chip(), Parameters())),
             uint8_t(1));
    // Comes last: a QCOMPARE that fails above returns before the voltage is supplied.
    SupplyOtpVoltage(*fixture.emulator);
}

void AddInfoByteRows(int share, int shares) {
    QTest::addColumn<int>("address");
    // The integer division leaves no gap and no overlap between shares: of 3 shares, the first
    // takes bytes 0 and 1, the second 2 and 3, the third 4 to 6.
    for (int address = share * kInfoBytes / shares; address < (share + 1) * kInfoBytes / shares; ++address)
        QTest::addRow("byte %d", address) << address;
}

QString SingleMisreadProblem(int address) {
    QByteArray clean;
    {
        IdentificationFixture fixture;
        ReadDemoInfo(fixture);
        QString text;
        if (WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip())) != Success::Done)
            return "the run without a fault ended: " + text;
        clean = fixture.emulator->Otp();
    }
    int runs = 0;
    // The number of reads is not known beforehand, so nth grows until a fault no longer fires. A
    // byte read three times gives 24 runs, and the fourth nth ends both loops at bit 0.
    for (uint64_t nth = 1;; ++nth) {
        bool fired = true;
        for (int bit = 0; bit < 8 && fired; ++bit) {
            // Each run writes the chip, so the next one needs a fresh fixture.
            IdentificationFixture fixture;
            ReadDemoInfo(fixture);
            fixture.emulator->Faults().FlipNthOtpRead(uint8_t(address), uint8_t(1u << bit), nth);
            QString text;
            const Success done = WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip()));
            fired = !fixture.emulator->FaultsFired().empty();
            if (!fired)
                break;
            ++runs;
            const QString where = QString::asprintf("read %d, bit %d: ", int(nth), bit);
            if (done != Success::Done)
                return where + text;
            if (fixture.emulator->Otp() != clean)
                return where + "the chip holds " + QString::fromLatin1(fixture.emulator->Otp().toHex(' ')) +
                       ", a run without the fault left " + QString::fromLatin1(clean.toHex(' '));
        }
        if (!fired)
            break;
    }
    // The snapshot's two reads and the final verify at least.
    if (runs < 3 * 8)
        return QString("only %1 runs: the byte was read fewer than three times").arg(runs);
    return QString();
}

QString WriteIcInfoSwapWindowProblem(SwapWindowPart part) {
    uint64_t spoilingPulse = 0;
    uint8_t spoiled = 0;
    uint8_t mask = 0;
    {
        IdentificationFixture fixture;
        ReadDemoInfo(fixture);
        QString text;
        if (WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip())) != Success::Done)
            return "the run without a fault ended: " + text;
        const std::vector<OtpEvent>& events = fixture.emulator->OtpEvents();
        const QList<int> pulsed = PulsedAddresses(events);
        // There is no break, so the last fitting pulse wins. Its position is kept counted from 1,
        // which leaves 0 to mean that none was found.
        for (size_t i = 0; i < events.size(); ++i) {
            const int next = events[i].address + 1;
            const uint8_t held = uint8_t(fixture.emulator->Otp().at(next));
            if (!pulsed.contains(next) && held != 0) {
                spoilingPulse = i + 1;
                spoiled = uint8_t(next);
                // For held = 0x0C this gives 0x04. Only a bit held at 1 will do, as the fault has
                // to clear it.
                mask = uint8_t(held & -held); // its lowest 1-bit
            }
        }
    }
    if (spoilingPulse == 0)
        return "no pulse of the run without a fault has a next byte the run never writes";
    // The first function prepares the chip, the second tells whether the write claimed success;
    // the sweep counts the outcomes and SwapWindowProblem turns them into the text returned.
    const SwapWindowCounts counts = SweepSwapWindow(
        SwapWindowRunnerOf<IdentificationFixture>(
            [](IdentificationFixture& f) { ReadDemoInfo(f); },
            [](IdentificationFixture&) {
                QString text;
                return WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip())) == Success::Done;
            }),
        [=](FaultPlan& plan) { plan.DisturbOnProgram(spoilingPulse, 1, mask); }, spoiled, mask, {3, 4}, part);
    qInfo("byte 0x%02X, %d runs", spoiled, counts.runs);
    return SwapWindowProblem(counts);
}
