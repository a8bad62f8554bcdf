#include "emulated_session.h"
#include "otp_fault_sweep.h"

#include "device/device_state.h"
#include "tools/register_grid.h"
#include "tools/register_row_access.h"

#include <QTest>

using namespace register_grid;

// The Register Access page's bulk read and bulk write (with read-back) on the emulated chip under one
// fault at a time, swept over every command of a clean run, with the adapter's removal and arrival also
// served between two commands: once the adapter went away or came anew no further command of the run
// reaches an adapter, and every Read cell shown holds what the chip the run began with holds.
// The row buttons' single read, write and step of a field narrower than its register are swept the same
// way on the full and the Lite adapter: no command of the access reaches an adapter after a change, no
// write is reported done unless the chip holds the field with its other bits kept, and a step that failed
// leaves the Write cell as it was.
class RegisterRowsFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void singleFaultSweep_data();
    void singleFaultSweep();
    void singleRowSweep_data();
    void singleRowSweep();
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

SessionOptions WithPersona(Persona persona) {
    SessionOptions options;
    options.persona = persona;
    return options;
}

struct RegisterSession : EmulatedSession {
    explicit RegisterSession(Persona persona = Persona::Full)
        : EmulatedSession(WithPersona(persona)), plug(Emulator()) {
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

enum class Access { BulkRead, BulkWrite, BulkWriteAlone };

void RegisterRowsFaultsTest::singleFaultSweep_data() {
    QTest::addColumn<int>("access");
    QTest::newRow("bulk read") << int(Access::BulkRead);
    QTest::newRow("bulk write, read back") << int(Access::BulkWrite);
    QTest::newRow("bulk write") << int(Access::BulkWriteAlone);
}

void RegisterRowsFaultsTest::singleFaultSweep() {
    QFETCH(int, access);
    const bool write = Access(access) != Access::BulkRead;
    RegisterSession s;
    const auto runOnce = [&](const std::function<void(FaultPlan&)>& arm) {
        s.Ready(arm);
        SweepCase run;
        const bool readBack = Access(access) != Access::BulkWriteAlone;
        const BulkRowResult result =
            write ? WriteRegisterRows(s.grid, 1, readBack) : ReadRegisterRows(s.grid, 1);
        run.fired = s.Emulator().FaultsFired().size() > s.firedBefore;
        run.problem = CommandAfterAdapterChange(s.Emulator(), s.firedBefore, s.runMark);
        run.success = result.invalidRow < 0;
        // Once no command reached the adapter after a change, every cell shown was read before it.
        const bool changed = s.AdapterChanged();
        // A chip without supply answers its reads with zeros and a good status, which nothing tells from
        // data, and its registers start again from their reset values.
        const bool dropped = s.SupplyDropped();
        for (int r = 1; r <= kTestRows && readBack; ++r) {
            const QString shown = s.grid.Cell(kRead, r);
            run.success = run.success && !shown.isEmpty();
            const QString held =
                QString::asprintf("0x%02X", s.Emulator().Chip().Stored(uint8_t(kFirst + r - 1)));
            if (run.problem.isEmpty() && !changed && !dropped && !shown.isEmpty() && shown != held)
                run.problem = QString("row %1 shows %2, where the chip holds %3").arg(r).arg(shown, held);
        }
        if (write)
            run.success = run.success && result.written == kTestRows;
        // Every write counted went through, so all of them counted means no change came inside the run.
        if (write && run.problem.isEmpty() && result.written + result.failed != kTestRows)
            run.problem =
                QString("%1 rows counted, of %2").arg(result.written + result.failed).arg(kTestRows);
        if (write && run.problem.isEmpty() && run.success && changed)
            run.problem = "every row counted as written, where the adapter went away or came anew";
        for (int r = 1; r <= kTestRows && write && run.problem.isEmpty() && run.success && !dropped; ++r) {
            const uint8_t held = s.Emulator().Chip().Stored(uint8_t(kFirst + r - 1));
            if (held != Meant(r))
                run.problem = QString::asprintf(
                    "every row counted as written, where register 0x%02X holds 0x%02X", kFirst + r - 1, held);
        }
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

namespace {
// The row the single accesses work on: bits 5..2 of one register, the bits around them held too.
constexpr uint8_t kRowRegister = 0xA0;
constexpr uint8_t kRowHeld = 0xA5; // field 0x9
constexpr char kRowSpec[] = "F,8008_00A0,1[5:2]h";

enum class RowOp { Read, Write, WriteReadBack, StepUp, StepDownReadBack };

struct RowCase {
    QString writeText;  // the Write text before the access
    uint8_t field;      // the field's value once the access is done
    QString writeAfter; // the Write text after a good access
};

RowCase CaseOf(RowOp op) {
    switch (op) {
    case RowOp::Read:
        return {QString(), 0x9, QString()};
    case RowOp::Write:
    case RowOp::WriteReadBack:
        return {"0x6", 0x6, "0x06"};
    case RowOp::StepUp:
        return {"0x09", 0xA, "0x0A"};
    case RowOp::StepDownReadBack:
        return {"0x09", 0x8, "0x08"};
    }
    return {};
}

uint8_t WithField(uint8_t held, uint8_t field) {
    return static_cast<uint8_t>((held & ~0x3C) | (field << 2));
}
} // namespace

void RegisterRowsFaultsTest::singleRowSweep_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("op");
    const std::pair<const char*, Persona> personas[] = {{"full", Persona::Full}, {"lite", Persona::Lite}};
    const std::pair<const char*, RowOp> ops[] = {{"read", RowOp::Read},
                                                 {"write", RowOp::Write},
                                                 {"write, read back", RowOp::WriteReadBack},
                                                 {"step up", RowOp::StepUp},
                                                 {"step down, read back", RowOp::StepDownReadBack}};
    for (const auto& [personaName, persona] : personas) {
        for (const auto& [opName, op] : ops)
            QTest::addRow("%s, %s", personaName, opName) << int(persona) << int(op);
    }
}

void RegisterRowsFaultsTest::singleRowSweep() {
    QFETCH(int, persona);
    QFETCH(int, op);
    const RowOp access = RowOp(op);
    const RowCase wanted = CaseOf(access);
    const bool readBack =
        access == RowOp::Read || access == RowOp::WriteReadBack || access == RowOp::StepDownReadBack;
    RegisterSession s{Persona(persona)};
    const auto runOnce = [&](const std::function<void(FaultPlan&)>& arm) {
        s.plug.on = false;
        s.firedBefore = StartFaultedRun(s.Emulator(), s.generation);
        s.Emulator().Chip().SetStored(kRowRegister, kRowHeld);
        s.grid.SetCell(kSpec, 1, kRowSpec);
        s.grid.SetCell(kRead, 1, QString());
        s.grid.SetCell(kWrite, 1, wanted.writeText);
        s.runMark = s.Mark();
        if (arm)
            arm(s.Emulator().Faults());
        RowAccess result = RowAccess::Skipped;
        switch (access) {
        case RowOp::Read:
            result = ReadRegisterRowAlone(s.grid, 1);
            break;
        case RowOp::Write:
        case RowOp::WriteReadBack:
            result = WriteRegisterRow(s.grid, 1, readBack);
            break;
        case RowOp::StepUp:
        case RowOp::StepDownReadBack:
            result = StepRegisterRow(s.grid, 1, access == RowOp::StepUp, readBack);
            break;
        }
        SweepCase run;
        run.fired = s.Emulator().FaultsFired().size() > s.firedBefore;
        run.problem = CommandAfterAdapterChange(s.Emulator(), s.firedBefore, s.runMark);
        const QString shown = s.grid.Cell(kRead, 1);
        run.success = result == RowAccess::Done && (!readBack || !shown.isEmpty());
        // A change after the access's last command is no longer inside it, though the chip may be another.
        const bool changedInside = AdapterChangeFired(s.Emulator(), s.firedBefore, s.Mark());
        const bool changed = s.AdapterChanged();
        const bool dropped = s.SupplyDropped();
        const uint8_t held = s.Emulator().Chip().Stored(kRowRegister);
        const QString heldField = QString::asprintf("0x%02X", (held >> 2) & 0xF);
        if (!run.problem.isEmpty())
            return run;
        if (!changed && !dropped && !shown.isEmpty() && shown != heldField)
            run.problem =
                QString("the Read cell shows %1, where the chip's field holds %2").arg(shown, heldField);
        else if (run.success && changedInside)
            run.problem = "reported done, where the adapter went away or came anew inside the access";
        else if (run.success && !changed && !dropped && held != WithField(kRowHeld, wanted.field))
            run.problem = QString::asprintf("reported done, where the register holds 0x%02X", held);
        else if (access != RowOp::Read && result == RowAccess::Done &&
                 s.grid.Cell(kWrite, 1) != wanted.writeAfter)
            run.problem = "the Write cell shows " + s.grid.Cell(kWrite, 1);
        else if (access != RowOp::Read && result != RowAccess::Done &&
                 s.grid.Cell(kWrite, 1) != wanted.writeText && s.grid.Cell(kWrite, 1) != wanted.writeAfter)
            run.problem = "the Write cell shows " + s.grid.Cell(kWrite, 1);
        else if ((access == RowOp::StepUp || access == RowOp::StepDownReadBack) &&
                 result != RowAccess::Done && s.grid.Cell(kWrite, 1) != wanted.writeText)
            run.problem = "a step that failed shows " + s.grid.Cell(kWrite, 1) + " in the Write cell";
        return run;
    };
    QVERIFY(runOnce(nullptr).success);
    QCOMPARE(Device().AdapterKind, uint8_t(Persona(persona) == Persona::Lite ? 1 : 0));
    const std::vector<CommandRecord> sent = s.Since(s.runMark);
    qInfo("clean run: %d commands", int(sent.size()));
    const SweepCounts counts = RunSweep(PositionAndFoundAgainKinds(sent.size(), s.plug), runOnce);
    const QString problems = ReportSweep(counts);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_GUILESS_MAIN(RegisterRowsFaultsTest)
#include "tst_register_rows_faults.moc"
