#include "base/text_utils.h"
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/string_grid_model.h"
#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"
#include "identification_fixture.h"
#include "otp_fault_sweep.h"
#include "parameters/adapter_set_table.h"
#include "parameters/otp_image_grid.h"
#include "parameters/parameters_state.h"
#include "sync_test_util.h"

#include <QCoreApplication>
#include <QTest>

// The adapter set table written from the IC OTP copy under one fault at a time, swept over every command
// of a clean write on both adapters: success comes only with the stored table exactly what the write
// means; a failed write leaves the stored table as it was or as meant, never anything else; the chip's
// OTP is never programmed.
class AdapterSetTableFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void singleFaultSweep_data();
    void singleFaultSweep();
};

namespace {
constexpr int kRows = 48; // the demo burn table, 8008_0040..8008_006F

struct TableWriter : IdentificationFixture {
    explicit TableWriter(Persona persona) : IdentificationFixture(persona) {
        if (IdentifyCore().error)
            QTest::qFail("the demo model was not identified", __FILE__, __LINE__);
        QByteArray& stored = emulator->SettingImage();
        for (int i = 0; i < stored.size(); ++i)
            stored[i] = static_cast<char>(0xA5 ^ (i * 7));
        seeded = stored;
        versions = Chip().model.ModelChipVersions;
        generation = emulator->Generation();
    }
    // A fresh chip on a working link, the stored table as seeded, the fault armed, one write.
    bool Write(const std::function<void(FaultPlan&)>& arm = nullptr) {
        firedBefore = StartFaultedRun(*emulator, generation);
        emulator->SettingImage() = seeded;
        Chip().model.ModelChipVersions = versions; // a first version "0" is stored as "A" for good
        if (arm)
            arm(emulator->Faults());
        AdapterTableRequest request;
        request.source = kTransferOtp;
        request.icInfoPartName = "ZX4D21-DEMO";
        request.date = "20261214";
        request.loadSourceColumn = []() -> std::optional<QString> {
            StringGridModel& grid = *Parameters().otp_grid;
            for (int i = 0; i < kRows; ++i)
                grid.SetCell(kOtpColOtp, i + 1, QString::asprintf("0x%02X", 0x30 + 5 * i));
            return ChecksumText(ColumnChecksum(grid, kOtpColOtp));
        };
        request.options = AdapterTableOptionsOf(Config());
        const AdapterTableWrite write = WriteAdapterSetTable(
            *Parameters().otp_grid, request,
            {ChipProbeSettingsOf(Config(), Device(), Chip()), Chip().model.ModelChipVersions});
        return IsGood(write.result);
    }
    QByteArray seeded;
    std::array<QString, 5> versions;
    uint64_t generation = 0;
    size_t firedBefore = 0; // the emulator keeps what fired before the fault was armed
};
} // namespace

void AdapterSetTableFaultsTest::singleFaultSweep_data() {
    QTest::addColumn<int>("persona");
    QTest::newRow("full") << int(Persona::Full);
    QTest::newRow("lite") << int(Persona::Lite);
}

void AdapterSetTableFaultsTest::singleFaultSweep() {
    QFETCH(int, persona);
    TableWriter w{Persona(persona)};
    const uint64_t mark = w.Mark();
    QVERIFY(w.Write());
    const std::vector<CommandRecord> clean = w.Since(mark);
    // Only the last run's commands matter from here on: the log need not grow with the sweep.
    w.emulator->SetLogCapacity(2048);
    const QByteArray meant = w.emulator->SettingImage();
    QVERIFY(meant != w.seeded);
    QStringList sent;
    for (const CommandRecord& r : clean)
        sent << FamilyName(r.family);
    qInfo("clean set-table write: %d commands: %s", int(clean.size()), qPrintable(sent.join(' ')));

    std::vector<SweepKind> kinds = PositionKinds(clean.size());
    const uint32_t region =
        persona == int(Persona::Lite) ? kLiteSettingImageAddress : kFullSettingImageAddress;
    kinds.push_back({"the table write acknowledged and not kept",
                     [region](FaultPlan& p, uint64_t) { p.LyingWrite(LyingTarget::AdapterRegion, region); },
                     1, 1});
    for (int bit = 0; bit < 8; ++bit) {
        const auto mask = static_cast<uint8_t>(1u << bit);
        kinds.push_back({QString("IC code byte bit %1 read wrong at its read %2").arg(bit) + "%1",
                         [mask](FaultPlan& p, uint64_t n) { p.FlipNthOtpRead(0x01, mask, n, 1); }});
    }
    const SweepCounts counts = RunSweep(kinds, [&](const std::function<void(FaultPlan&)>& arm) {
        SweepCase c;
        c.success = w.Write(arm);
        c.fired = w.emulator->FaultsFired().size() > w.firedBefore;
        const QByteArray stored = w.emulator->SettingImage();
        if (!w.emulator->OtpEvents().empty())
            c.problem = "an OTP byte was programmed";
        else if (c.success && stored != meant) {
            QStringList at;
            for (int i = 0; i < stored.size() && at.size() < 8; ++i) {
                if (stored[i] != meant[i])
                    at << QString::asprintf("%d: %02X not %02X", i, uint8_t(stored[i]), uint8_t(meant[i]));
            }
            c.problem = "success with a stored table that is not the one meant (" + at.join(", ") + ")";
        } else if (stored != meant && stored != w.seeded)
            c.problem = "the stored table is neither the old one nor the one meant";
        return c;
    });
    const QString problems = ReportSweep(counts);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    QCOMPARE(counts.fired, counts.cases);
}

QTEST_GUILESS_MAIN(AdapterSetTableFaultsTest)
#include "tst_adapter_set_table_faults.moc"
