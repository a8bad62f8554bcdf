#include "emulated_session.h"
#include "otp_fault_sweep.h"
#include "self_test_files.h"

#include "device/device_state.h"
#include "tools/self_test_tables.h"
#include "tools/self_test_xml.h"

#include "emulator/adapter_memory.h"

#include <QTest>

#include <cstring>

using namespace self_test_files;

// The Self Test page's device operations on the Lite adapter under one fault at a time, swept over every
// command of a clean run, with the adapter's removal and arrival also served between two commands: the
// Command table write reports success only with the whole table in the adapter; the result parse gives
// the failing site's lines or a failure text, never "All Pass" for a run with a failing site; a dump that
// reports success shows the table as the adapter holds it.
class SelfTestFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void singleFaultSweep_data();
    void singleFaultSweep();
};

namespace {
enum class Operation { Write, Parse, Dump };

struct SelfTestSession : EmulatedSession {
    SelfTestSession() : EmulatedSession(Options()), plug(Emulator()) {
        const QString path = Home().File("SelfXML/demo.xml");
        if (!WriteFile(path, Definition().toUtf8()) || !LoadSelfTestXml(path, def).loaded)
            QTest::qFail("the definition did not load", __FILE__, __LINE__);
        const CommandTableBuild build = BuildCommandTable(def, {"ChipVersion", "PartNumber"}, "demo.xml");
        table = build.table;
        generation = Emulator().Generation();
    }
    static SessionOptions Options() {
        SessionOptions options;
        options.persona = Persona::Lite;
        options.prepare = [](QuadrelEmulator& emu) { emu.Options().autoRunSelfTest = true; };
        return options;
    }
    // The table written and run with site 3 failing, unless the write itself is swept.
    void Ready(Operation operation) {
        plug.on = false;
        firedBefore = StartFaultedRun(Emulator(), generation);
        Emulator().Memory().ClearRam();
        Emulator().FailSelfTestSite(2, 2, 0x05);
        if (operation != Operation::Write) {
            if (!IsGood(WriteResultTableReset()) || !IsGood(WriteCommandTable(table)))
                QTest::qFail("the table was not written", __FILE__, __LINE__);
        }
        runMark = Mark();
    }
    QByteArray AdapterCommandTable() {
        return QByteArray(reinterpret_cast<const char*>(Emulator().Memory().CommandTable()),
                          kSelfTestTableSize);
    }
    QByteArray Table() const {
        return QByteArray(reinterpret_cast<const char*>(table.data()), kSelfTestTableSize);
    }

    PlugEventsBetweenCommands plug;
    SelfTestDefinition def;
    SelfTestTable table{};
    uint64_t generation = 0;
    size_t firedBefore = 0;
    uint64_t runMark = 0;
};

const QStringList kFailingSite{"Site:3, Cycle:1, Command:PartNumber(5)", "Field(s):PN(0x4D21~0x4D21):19745"};
} // namespace

void SelfTestFaultsTest::singleFaultSweep_data() {
    QTest::addColumn<int>("operation");
    QTest::newRow("Command table write") << int(Operation::Write);
    QTest::newRow("result parse") << int(Operation::Parse);
    QTest::newRow("Command table dump") << int(Operation::Dump);
}

void SelfTestFaultsTest::singleFaultSweep() {
    QFETCH(int, operation);
    const Operation op = Operation(operation);
    SelfTestSession s;
    // One run of the operation after the fault was armed; the case as the sweep counts it.
    const auto runOnce = [&](const std::function<void(FaultPlan&)>& arm) {
        s.Ready(op);
        if (arm)
            arm(s.Emulator().Faults());
        SweepCase run;
        switch (op) {
        case Operation::Write: {
            // As the page's Write Table: complete only with the Result table reset and the table written.
            const bool reset = IsGood(WriteResultTableReset());
            run.success = IsGood(WriteCommandTable(s.table)) && reset;
            if (run.success && s.AdapterCommandTable() != s.Table())
                run.problem = "written, with the adapter's Command table not the one sent";
            break;
        }
        case Operation::Parse: {
            const QStringList lines = ParseResultTable(s.def, "demo.xml");
            run.success = lines == kFailingSite;
            if (!run.success && lines.size() != 1)
                run.problem = "a report of other sites: " + lines.join(" / ");
            else if (lines == QStringList{"All Pass Or No Test Result!"})
                run.problem = "All Pass, where site 3 failed";
            break;
        }
        case Operation::Dump: {
            const TableDump dump = ReadTableForDump(0);
            run.success = IsGood(dump.status);
            const QByteArray shown(reinterpret_cast<const char*>(dump.table.data()),
                                   kSelfTestHalf * dump.halvesRead);
            if (run.success && dump.halvesRead != 2)
                run.problem = "a dump reported whole with one half";
            else if (shown != s.Table().left(shown.size()))
                run.problem = "a dump that shows bytes the table does not hold";
            break;
        }
        }
        run.fired = s.Emulator().FaultsFired().size() > s.firedBefore;
        return run;
    };
    QVERIFY(runOnce(nullptr).success);
    const std::vector<CommandRecord> sent = s.Since(s.runMark);
    qInfo("clean run: %d commands", int(sent.size()));
    std::vector<SweepKind> kinds = PositionAndFoundAgainKinds(sent.size(), s.plug);
    const SweepCounts counts = RunSweep(kinds, runOnce);
    const QString problems = ReportSweep(counts);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_GUILESS_MAIN(SelfTestFaultsTest)
#include "tst_self_test_faults.moc"
