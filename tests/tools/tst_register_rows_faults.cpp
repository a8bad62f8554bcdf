#include "emulated_session.h"
#include "otp_fault_sweep.h"

#include "tools/register_grid.h"
#include "tools/register_row_access.h"

#include <QTest>

using namespace register_grid;

// The Register Access page's bulk read and bulk write (with read-back) on the emulated chip under one
// fault at a time, swept over every command of a clean run, with the adapter's removal and arrival also
// served between two commands: once the adapter went away or came anew no further command of the run
// reaches an adapter, and every Read cell shown holds what the chip the run began with holds.
class RegisterRowsFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void singleFaultSweep_data();
    void singleFaultSweep();
};

namespace {
constexpr int kTestRows = 12;
constexpr uint8_t kFirst = 0xA0; // registers the chip model keeps as written

uint8_t Held(int row) {
    return static_cast<uint8_t>(0x30 + 7 * row);
}
uint8_t Meant(int row) {
    return static_cast<uint8_t>(0x81 + 5 * row);
}

struct RegisterSession : EmulatedSession {
    RegisterSession() : plug(Emulator()) {
        grid.SetRowCount(kTestRows + 1);
        generation = Emulator().Generation();
    }
    // The chip's registers at their held values, the grid's rows with fields and Write texts and no Read
    // text, the fault armed.
    void Ready(const std::function<void(FaultPlan&)>& arm) {
        plug.on = false;
        firedBefore = StartFaultedRun(Emulator(), generation);
        for (int r = 1; r <= kTestRows; ++r) {
            const int offset = kFirst + r - 1;
            Emulator().Chip().SetStored(static_cast<uint8_t>(offset), Held(r));
            grid.SetCell(kFlag, r, QString());
            grid.SetCell(kSpec, r, QString("R%1,8008_%2,1[7:0]h").arg(r).arg(offset, 4, 16, QChar('0')));
            grid.SetCell(kRead, r, QString());
            grid.SetCell(kWrite, r, QString::asprintf("0x%02X", Meant(r)));
        }
        runMark = Mark();
        if (arm)
            arm(Emulator().Faults());
    }
    bool AdapterChanged() { return AdapterChangeFired(Emulator(), firedBefore); }
    bool SupplyDropped() { return SupplyDropFired(Emulator(), firedBefore); }
    PlugEventsBetweenCommands plug;
    RegisterGridModel grid;
    uint64_t generation = 0;
    size_t firedBefore = 0;
    uint64_t runMark = 0;
};
} // namespace

enum class Access { BulkRead, BulkWrite };

void RegisterRowsFaultsTest::singleFaultSweep_data() {
    QTest::addColumn<int>("access");
    QTest::newRow("bulk read") << int(Access::BulkRead);
    QTest::newRow("bulk write, read back") << int(Access::BulkWrite);
}

void RegisterRowsFaultsTest::singleFaultSweep() {
    QFETCH(int, access);
    const bool write = Access(access) != Access::BulkRead;
    RegisterSession s;
    const auto runOnce = [&](const std::function<void(FaultPlan&)>& arm) {
        s.Ready(arm);
        SweepCase run;
        const BulkRowResult result = write ? WriteRegisterRows(s.grid, 1, true) : ReadRegisterRows(s.grid, 1);
        run.fired = s.Emulator().FaultsFired().size() > s.firedBefore;
        run.problem = CommandAfterAdapterChange(s.Emulator(), s.firedBefore, s.runMark);
        run.success = result.invalidRow < 0;
        // Once no command reached the adapter after a change, every cell shown was read before it.
        const bool changed = s.AdapterChanged();
        // A chip without supply answers its reads with zeros and a good status, which nothing tells from
        // data, and its registers start again from their reset values.
        const bool dropped = s.SupplyDropped();
        for (int r = 1; r <= kTestRows; ++r) {
            const QString shown = s.grid.Cell(kRead, r);
            run.success = run.success && !shown.isEmpty();
            const QString held =
                QString::asprintf("0x%02X", s.Emulator().Chip().Stored(uint8_t(kFirst + r - 1)));
            if (run.problem.isEmpty() && !changed && !dropped && !shown.isEmpty() && shown != held)
                run.problem = QString("row %1 shows %2, where the chip holds %3").arg(r).arg(shown, held);
        }
        if (write)
            run.success = run.success && result.written == kTestRows;
        return run;
    };
    QVERIFY(runOnce(nullptr).success);
    const std::vector<CommandRecord> sent = s.Since(s.runMark);
    qInfo("clean run: %d commands", int(sent.size()));
    s.Emulator().SetLogCapacity(1024);
    std::vector<SweepKind> kinds = PositionAndFoundAgainKinds(sent.size(), s.plug);
    const SweepCounts counts = RunSweep(kinds, runOnce);
    const QString problems = ReportSweep(counts);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_GUILESS_MAIN(RegisterRowsFaultsTest)
#include "tst_register_rows_faults.moc"
