#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/string_grid_model.h"
#include "device/adapter_discovery.h"
#include "device/ap_buffer.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"
#include "identification_fixture.h"
#include "otp_fault_sweep.h"
#include "parameters/burn_compare.h"
#include "parameters/chip_copies.h"
#include "parameters/ic_info.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameters_state.h"

#include <QTest>

// The chip and adapter copies read under one fault at a time, swept over every command of a clean read,
// with the adapter's removal and arrival also served between two commands (as the Lite adapter's pause
// after each command serves them). A compare that names its pair (no warning) has read every copy whole
// from the one chip and adapter it began with, so the rows it paints red, or the none it paints, are the
// difference of the copies as they are. A load that succeeds shows the copy whole; one that fails shows
// only rows read from the chip it began with, and no checksum.
class ChipCopiesFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void compareSweep_data();
    void compareSweep();
    void loadSweep_data();
    void loadSweep();
};

namespace {
constexpr int kRows = kDemoTableRows;

struct CopyReader : IdentificationFixture {
    explicit CopyReader(Persona persona) : IdentificationFixture(persona), plug(*emulator) {
        emulator->InsertChip(BankLoadedChip(kRows, DemoTablePattern));
        // The program's node is opened again, so that plug events come in between its commands.
        ForgetAdapter();
        if (!IsGood(ScanAdapterDrives()) || IdentifyCore().error)
            QTest::qFail("the demo model was not identified", __FILE__, __LINE__);
        if (ReadIcInfo(*Parameters().otp_grid, *Chip().ic_info_grid, "CheckSum",
                       IcInfoSettingsOf(Config(), Chip(), Definitions()),
                       IcInfoStateOf(Config(), Device(), Chip(), Parameters())) != 1)
            QTest::qFail("the IC information was not read", __FILE__, __LINE__);
        QByteArray& table = emulator->SettingImage();
        for (int row = 1; row <= kRows; ++row)
            table[112 + 0x40 + row - 1] = static_cast<char>(DemoTablePattern(row));
        seededTable = table;
        generation = emulator->Generation();
    }
    // The burned chip on a working link, the columns emptied but the file's, the fault armed, one compare.
    CompareOutcome Compare(uint8_t source, uint8_t target,
                           const std::function<void(FaultPlan&)>& arm = nullptr) {
        plug.on = false;
        firedBefore = StartFaultedRun(*emulator, generation);
        emulator->InsertChip(BankLoadedChip(kRows, DemoTablePattern));
        emulator->SettingImage() = seededTable;
        StringGridModel& grid = *Parameters().otp_grid;
        for (int row = 1; row <= kRows; ++row) {
            grid.SetCell(kOtpColFile, row, QString::asprintf("0x%02X", DemoTablePattern(row)));
            for (const int column : {kOtpColBuffer, kOtpColOtp, kOtpColQuadrel})
                grid.SetCell(column, row, QString());
        }
        if (arm)
            arm(emulator->Faults());
        return CompareCopies(CopyReadLinkOf(Device(), Config()), grid, ApGrid(), source, target);
    }
    // The same start, one copy loaded into its column as its Load Parameters button loads it.
    CopyLoad Load(uint8_t copy, const std::function<void(FaultPlan&)>& arm = nullptr) {
        plug.on = false;
        firedBefore = StartFaultedRun(*emulator, generation);
        emulator->InsertChip(BankLoadedChip(kRows, DemoTablePattern));
        emulator->SettingImage() = seededTable;
        StringGridModel& grid = *Parameters().otp_grid;
        for (int row = 1; row <= kRows; ++row)
            grid.SetCell(copy, row, QString());
        if (arm)
            arm(emulator->Faults());
        const CopyReadLink link = CopyReadLinkOf(Device(), Config());
        if (copy == kTransferBuffer)
            return ReadBufferToGrid(link, grid, ApGrid());
        if (copy == kTransferOtp) {
            const int entry = FindIcInfoEntry(Element("aOTPBank"));
            return ReadOtpToGrid(link, grid, Pool(kPoolIcInformation).Combos[static_cast<size_t>(entry)]);
        }
        return LoadAdapterTableToGrid(Device(), grid);
    }
    // The adapter went away or came anew before the run's last command.
    bool AdapterChanged() const { return AdapterChangeFired(*emulator, firedBefore, emulator->Log().Mark()); }
    bool SupplyDropped() const { return SupplyDropFired(*emulator, firedBefore); }
    PlugEventsBetweenCommands plug;
    QByteArray seededTable;
    uint64_t generation = 0;
    size_t firedBefore = 0; // the emulator keeps what fired before the fault was armed
};

QStringList Column(int column) {
    QStringList cells;
    for (int row = 1; row <= kRows; ++row)
        cells << Parameters().otp_grid->Cell(column, row);
    return cells;
}
} // namespace

void ChipCopiesFaultsTest::compareSweep_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("target");
    for (const auto& [name, persona] : {std::pair{"full", Persona::Full}, std::pair{"lite", Persona::Lite}}) {
        const auto row = [&](const char* pair, uint8_t source, uint8_t target) {
            QTest::addRow("%s, %s", name, pair) << int(persona) << int(source) << int(target);
        };
        row("IC Buffer and IC OTP", kTransferBuffer, kTransferOtp);
        row("IC OTP and Quadrel", kTransferOtp, kTransferQuadrel);
        row("Quadrel and IC Buffer", kTransferQuadrel, kTransferBuffer);
        row("File and IC OTP", kTransferFile, kTransferOtp);
    }
}

void ChipCopiesFaultsTest::compareSweep() {
    QFETCH(int, persona);
    QFETCH(int, source);
    QFETCH(int, target);
    CopyReader c{Persona(persona)};
    const uint64_t mark = c.Mark();
    const CompareOutcome clean = c.Compare(uint8_t(source), uint8_t(target));
    const std::vector<CommandRecord> sent = c.Since(mark);
    // The clean compare names its pair, and every copy it read is the pattern.
    QCOMPARE(clean.warning, QString());
    QVERIFY(clean.compareType != 0);
    QStringList pattern;
    for (int row = 1; row <= kRows; ++row)
        pattern << QString::asprintf("0x%02X", DemoTablePattern(row));
    const QList<int> columns = [&] {
        QList<int> read;
        for (const int column : {kOtpColBuffer, kOtpColOtp, kOtpColQuadrel})
            if (column == source || column == target)
                read << column;
        return read;
    }();
    for (const int column : columns)
        QCOMPARE(Column(column), pattern);
    qInfo("clean compare: %d commands", int(sent.size()));
    c.emulator->SetLogCapacity(2048);

    std::vector<SweepKind> kinds = PositionAndFoundAgainKinds(sent.size(), c.plug);
    const SweepCounts counts = RunSweep(kinds, [&](const std::function<void(FaultPlan&)>& arm) {
        SweepCase run;
        const CompareOutcome outcome = c.Compare(uint8_t(source), uint8_t(target), arm);
        run.fired = c.emulator->FaultsFired().size() > c.firedBefore;
        run.success = outcome.warning.isEmpty();
        if (!run.success)
            return run;
        if (outcome.compareType != clean.compareType) {
            run.problem = QString("a verdict on compare type %1").arg(outcome.compareType);
            return run;
        }
        if (c.AdapterChanged()) {
            run.problem = "a verdict after the adapter went away or came anew";
            return run;
        }
        QString wrong;
        for (const int column : columns) {
            const QStringList shown = Column(column);
            for (int i = 0; i < kRows; ++i) {
                if (wrong.isEmpty() && shown[i] != pattern[i])
                    wrong = QString("a verdict with row %1 of column %2 %3, where the copy holds %4")
                                .arg(i + 1)
                                .arg(column)
                                .arg(shown[i].isEmpty() ? QString("empty") : shown[i], pattern[i]);
            }
        }
        bool differs = false;
        for (int row = 1; row <= kRows; ++row)
            for (int column = kOtpColFile; column <= kOtpColQuadrel; ++column)
                differs = differs || CellDiffers(*Parameters().otp_grid, outcome.compareType, column, row);
        // A chip without supply answers its reads with zeros and a good status, which nothing tells from
        // data; the compare then paints them as differences, never as equal copies.
        if (!wrong.isEmpty() && !(c.SupplyDropped() && differs))
            run.problem = wrong;
        else if (!wrong.isEmpty())
            run.success = false;
        return run;
    });
    const QString problems = ReportSweep(counts);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void ChipCopiesFaultsTest::loadSweep_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("copy");
    for (const auto& [name, persona] : {std::pair{"full", Persona::Full}, std::pair{"lite", Persona::Lite}}) {
        QTest::addRow("%s, IC Buffer", name) << int(persona) << int(kTransferBuffer);
        QTest::addRow("%s, IC OTP", name) << int(persona) << int(kTransferOtp);
        QTest::addRow("%s, Quadrel", name) << int(persona) << int(kTransferQuadrel);
    }
}

void ChipCopiesFaultsTest::loadSweep() {
    QFETCH(int, persona);
    QFETCH(int, copy);
    CopyReader c{Persona(persona)};
    const uint64_t mark = c.Mark();
    const CopyLoad clean = c.Load(uint8_t(copy));
    const std::vector<CommandRecord> sent = c.Since(mark);
    QVERIFY(IsGood(clean.result));
    QStringList pattern;
    for (int row = 1; row <= kRows; ++row)
        pattern << QString::asprintf("0x%02X", DemoTablePattern(row));
    QCOMPARE(Column(copy), pattern);
    qInfo("clean load: %d commands", int(sent.size()));
    c.emulator->SetLogCapacity(2048);

    std::vector<SweepKind> kinds = PositionAndFoundAgainKinds(sent.size(), c.plug);
    const SweepCounts counts = RunSweep(kinds, [&](const std::function<void(FaultPlan&)>& arm) {
        SweepCase run;
        const CopyLoad load = c.Load(uint8_t(copy), arm);
        run.fired = c.emulator->FaultsFired().size() > c.firedBefore;
        run.success = IsGood(load.result);
        const QStringList shown = Column(copy);
        if (run.success && c.AdapterChanged()) {
            run.problem = "loaded after the adapter went away or came anew";
            return run;
        }
        if (!run.success && !load.checksum.isEmpty()) {
            run.problem = "a checksum for a load that failed";
            return run;
        }
        // A chip without supply answers its reads with zeros and a good status, which nothing tells from
        // data (an IC OTP load whose bank read met it reads the other bank): such a load is not judged
        // by its rows.
        if (c.SupplyDropped()) {
            run.success = run.success && shown == pattern;
            return run;
        }
        for (int i = 0; i < kRows && run.problem.isEmpty(); ++i) {
            if (shown[i] == pattern[i] || (!run.success && shown[i].isEmpty()))
                continue; // a failed load shows the rows read before it stopped
            run.problem = QString("%1 with row %2 %3, where the copy holds %4")
                              .arg(run.success ? "loaded" : "failed")
                              .arg(i + 1)
                              .arg(shown[i].isEmpty() ? QString("empty") : shown[i], pattern[i]);
        }
        return run;
    });
    const QString problems = ReportSweep(counts);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_GUILESS_MAIN(ChipCopiesFaultsTest)
#include "tst_chip_copies_faults.moc"
