#include "base/base_state.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/definitions_state.h"
#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "identification_fixture.h"
#include "otp_fault_sweep.h"
#include "parameters/parameters_state.h"
#include "parameters/read_ic_info_flow.h"

#include <QTest>

// Read IC Info's engine on the emulated demo chip under one fault at a time, swept over every command of
// a clean run, with the adapter's removal and arrival also served between two commands (as the run's
// pump before each command serves them): it completes only on the chip and adapter it began with, with
// the IC information of that chip; a run that does not complete leaves no identity shown.
class ReadIcInfoFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void singleFaultSweep_data();
    void singleFaultSweep();
};

namespace {
using S = ReadIcInfoStep;

struct Reader : IdentificationFixture {
    explicit Reader(Persona persona) : IdentificationFixture(persona), plug(*emulator) {
        // The program's node is opened again, so that plug events come in between its commands.
        ForgetAdapter();
        if (!IsGood(ScanAdapterDrives()))
            QTest::qFail("the emulated adapter was not found", __FILE__, __LINE__);
        generation = emulator->Generation();
    }
    ReadIcInfoWindow Window() {
        ReadIcInfoWindow w = EngineWindow();
        w.apply = [this](ReadIcInfoStep step) { steps << step; };
        return w;
    }
    // A fresh chip on a working link, read as a new one, the fault armed, one Read IC Info.
    ReadIcInfoOutcome Read(const std::function<void(FaultPlan&)>& arm = nullptr) {
        plug.on = false;
        firedBefore = StartFaultedRun(*emulator, generation);
        steps.clear();
        ConfigState& config = Config();
        config.ModelSignature.clear();
        StringGridModel& info = *Chip().ic_info_grid;
        for (int row = 0; row < info.RowCount(); ++row)
            info.SetCell(1, row, QString());
        if (arm)
            arm(emulator->Faults());
        const ReadIcInfoState state{
            config.ModelSignature, config.IcChanged,    Device(), Chip(), Parameters(),
            Definitions(),         config.WaveformTable};
        const ReadIcInfoOutcome outcome =
            RunReadIcInfo(Window(), ReadIcInfoSettingsOf(config, Base()), state);
        end = emulator->Log().Mark();
        return outcome;
    }
    // The adapter went away or came anew before the run's last command (end: the log mark after it).
    bool AdapterChanged() const { return AdapterChangeFired(*emulator, firedBefore, end); }
    bool SupplyDropped() const { return SupplyDropFired(*emulator, firedBefore); }
    // Whether the window was last told to show the chip's identity rather than to clear it.
    bool IdentityShown() const {
        for (qsizetype i = steps.size() - 1; i >= 0; --i) {
            if (steps[i] == S::ClearIcView)
                return false;
            if (steps[i] == S::ShowIcInfoRows || steps[i] == S::ShowModelTabs)
                return true;
        }
        return false;
    }
    PlugEventsBetweenCommands plug;
    QList<ReadIcInfoStep> steps;
    uint64_t generation = 0;
    size_t firedBefore = 0;
    uint64_t end = 0;
};

QStringList InfoColumn() {
    QStringList cells;
    const StringGridModel& info = *Chip().ic_info_grid;
    for (int row = 0; row < info.RowCount(); ++row)
        cells << info.Cell(1, row);
    return cells;
}
} // namespace

void ReadIcInfoFaultsTest::singleFaultSweep_data() {
    QTest::addColumn<int>("persona");
    QTest::newRow("full") << int(Persona::Full);
    QTest::newRow("lite") << int(Persona::Lite);
}

void ReadIcInfoFaultsTest::singleFaultSweep() {
    QFETCH(int, persona);
    Reader r{Persona(persona)};
    const uint64_t mark = r.Mark();
    const ReadIcInfoOutcome clean = r.Read();
    QVERIFY(clean.completed);
    QVERIFY(r.IdentityShown());
    const std::vector<CommandRecord> sent = r.Since(mark);
    const QStringList info = InfoColumn();
    QVERIFY(!info.join(QString()).isEmpty());
    qInfo("clean Read IC Info: %d commands", int(sent.size()));
    r.emulator->SetLogCapacity(4096);

    // A run costs the model's files read again: each kind gets every stride-th position, the kinds
    // starting one apart, so that together they still reach every command.
    std::vector<SweepKind> all = PositionAndFoundAgainKinds(sent.size(), r.plug);
    const uint64_t stride = all.size();
    std::vector<SweepKind> kinds;
    for (size_t k = 0; k < all.size(); ++k) {
        const SweepKind& kind = all[k];
        for (uint64_t n = kind.first + k % stride; n <= kind.last; n += stride)
            kinds.push_back(
                {kind.name.arg(n), [arm = kind.arm, n](FaultPlan& p, uint64_t) { arm(p, n); }, 1, 1});
    }
    const SweepCounts counts = RunSweep(kinds, [&](const std::function<void(FaultPlan&)>& arm) {
        SweepCase run;
        const ReadIcInfoOutcome outcome = r.Read(arm);
        run.fired = r.emulator->FaultsFired().size() > r.firedBefore;
        run.success = outcome.completed;
        if (outcome.completed && r.AdapterChanged())
            run.problem = "completed after the adapter went away or came anew";
        // A chip without supply answers its reads with zeros and a good status, which nothing tells from
        // data: such a run is not judged by the values it shows.
        else if (outcome.completed && InfoColumn() != info && !r.SupplyDropped())
            run.problem = "completed with IC information that is not the chip's: " + InfoColumn().join(' ');
        else if (!outcome.completed && r.IdentityShown())
            run.problem = "ended without completing, the chip's identity shown";
        return run;
    });
    const QString problems = ReportSweep(counts);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_GUILESS_MAIN(ReadIcInfoFaultsTest)
#include "tst_read_ic_info_faults.moc"
