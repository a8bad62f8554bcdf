#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "identification_fixture.h"
#include "otp_fault_sweep.h"
#include "parameters/burn_compare.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameter_image.h"
#include "parameters/parameters_state.h"

#include <QTest>

// Burn into the chip's register buffer (the IC Buffer target) under one fault at a time, swept over
// every command of a clean burn on both adapters, with the adapter's removal and arrival also served
// between two commands: once the adapter went away or came anew no further command of the burn reaches
// an adapter, and "Burn To Buffer Complete!" comes only with every byte of the image in the chip's buffer.
class BufferBurnFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void singleFaultSweep_data();
    void singleFaultSweep();
};

namespace {
constexpr int kRows = kDemoTableRows;
constexpr int kTableStart = 0x40;

struct BufferBurner : IdentificationFixture {
    explicit BufferBurner(Persona persona) : IdentificationFixture(persona), plug(*emulator) {
        // The program's node is opened again, so that plug events come in between its commands.
        ForgetAdapter();
        if (!IsGood(ScanAdapterDrives()) || IdentifyCore().error)
            QTest::qFail("the demo model was not identified", __FILE__, __LINE__);
        StringGridModel& grid = *Parameters().otp_grid;
        for (int row = 1; row <= kRows; ++row)
            grid.SetCell(kOtpColFile, row, QString::asprintf("0x%02X", DemoTablePattern(row)));
        image = ParameterImage::FromGridColumn(grid, kOtpColFile);
        generation = emulator->Generation();
    }
    // A fresh chip on a working link, the fault armed, one burn of the file column into its buffer.
    bool Burn(const std::function<void(FaultPlan&)>& arm = nullptr) {
        plug.on = false;
        firedBefore = StartFaultedRun(*emulator, generation);
        runMark = Mark();
        if (arm)
            arm(emulator->Faults());
        const BufferBurn burn = Device().AdapterKind == 1
                                    ? BurnImageToChipBufferLite(Device(), image)
                                    : BurnImageToChipBufferFull(image, *Parameters().otp_grid);
        return IsGood(burn.result);
    }
    bool BufferHoldsTheImage() {
        for (int row = 1; row <= kRows; ++row) {
            if (emulator->Chip().Stored(uint8_t(kTableStart + row - 1)) != DemoTablePattern(row))
                return false;
        }
        return true;
    }
    bool SupplyDropped() const { return SupplyDropFired(*emulator, firedBefore); }
    PlugEventsBetweenCommands plug;
    ParameterImage image;
    uint64_t generation = 0;
    size_t firedBefore = 0;
    uint64_t runMark = 0;
};
} // namespace

void BufferBurnFaultsTest::singleFaultSweep_data() {
    QTest::addColumn<int>("persona");
    QTest::newRow("full") << int(Persona::Full);
    QTest::newRow("lite") << int(Persona::Lite);
}

void BufferBurnFaultsTest::singleFaultSweep() {
    QFETCH(int, persona);
    BufferBurner b{Persona(persona)};
    QVERIFY(b.Burn());
    QVERIFY(b.BufferHoldsTheImage());
    const std::vector<CommandRecord> sent = b.Since(b.runMark);
    qInfo("clean burn into the buffer: %d commands", int(sent.size()));
    b.emulator->SetLogCapacity(2048);

    std::vector<SweepKind> kinds = PositionAndFoundAgainKinds(sent.size(), b.plug);
    const SweepCounts counts = RunSweep(kinds, [&](const std::function<void(FaultPlan&)>& arm) {
        SweepCase run;
        run.success = b.Burn(arm);
        run.fired = b.emulator->FaultsFired().size() > b.firedBefore;
        run.problem = CommandAfterAdapterChange(*b.emulator, b.firedBefore, b.runMark);
        // A chip whose supply dropped starts again from its reset values and, without supply, answers
        // reads with zeros and a good status; the full adapter's burn shows each read-back and compares
        // nothing, so only the Lite one can tell.
        if (run.problem.isEmpty() && run.success && !b.BufferHoldsTheImage()) {
            if (b.SupplyDropped())
                run.success = false; // not counted as a burn with the chip right
            else
                run.problem = "Complete, with the chip's buffer not holding the image";
        }
        return run;
    });
    const QString problems = ReportSweep(counts);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_GUILESS_MAIN(BufferBurnFaultsTest)
#include "tst_buffer_burn_faults.moc"
