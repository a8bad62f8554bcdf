#include "emulated_session.h"
#include "firmware_images.h"
#include "otp_fault_sweep.h"

#include "base/uninterruptible_operation.h"
#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"
#include "tools/firmware_image.h"
#include "tools/firmware_update.h"

#include "emulator/adapter_memory.h"

#include <QCoreApplication>
#include <QTest>

using namespace firmware_images;

// The adapter's firmware update, its set table cleared first, as the Flash Tool page runs them, under
// one fault at a time swept over every command of a clean update, with the adapter's removal and arrival
// also served between two commands: the update says the image went in exactly when the adapter took the
// whole of it, and the clear leaves the stored table as it was or with exactly bytes 2 to 255 cleared.
class FirmwareUpdateFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void singleFaultSweep_data();
    void singleFaultSweep();
};

namespace {
struct Updater : EmulatedSession {
    explicit Updater(Persona persona)
        : EmulatedSession(Options(persona)), start(persona), plug(Emulator()),
          image(persona == Persona::Full ? Image(kFullLargeImageSize) : Image(kLiteImageSize)) {
        QByteArray& stored = Emulator().SettingImage();
        for (int i = 0; i < stored.size(); ++i)
            stored[i] = static_cast<char>(0xA0 + i % 13);
        seeded = stored;
        cleared = seeded;
        if (persona == Persona::Full)
            cleared.replace(2, 254, QByteArray(254, 0));
        generation = Emulator().Generation();
    }
    static SessionOptions Options(Persona persona) {
        SessionOptions options;
        options.persona = persona;
        // The Lite jump keeps the handle: no window here reopens the adapter after a re-enumeration.
        options.prepare = [](QuadrelEmulator& emu) { emu.Options().liteJump = LiteJump::SameHandle; };
        return options;
    }
    // The adapter plugged in afresh as it was at the start, its stored table seeded, the fault armed, one
    // clear and update.
    FirmwareOutcome Update(const std::function<void(FaultPlan&)>& arm = nullptr) {
        plug.on = false;
        QuadrelEmulator& emu = Emulator();
        emu.Faults().Clear();
        QCoreApplication::processEvents();
        if (emu.IsPresent())
            emu.Unplug();
        emu.SetPersona(start);
        emu.Plug();
        firedBefore = StartFaultedRun(emu, generation);
        runMark = Mark();
        emu.Firmware().received.clear();
        emu.SettingImage() = seeded;
        if (arm)
            arm(emu.Faults());
        const UninterruptibleOperation updating(LinkChange::Expected);
        tableCleared = ClearAdapterSetTable(Device().AdapterKind);
        const FirmwareTarget target{Device().AdapterKind, Device().AdapterBootCode == 1};
        return UpdateAdapterFirmware(image, target, {});
    }
    Persona start;
    PlugEventsBetweenCommands plug;
    QByteArray image;
    QByteArray seeded;
    QByteArray cleared;
    // The adapter's set table as the Flash Tool page finds it, whichever way the adapter answers now.
    QByteArray StoredTable() {
        AdapterMemory& memory = Emulator().Memory();
        return start == Persona::Full ? memory.FullImage() : memory.LiteImage();
    }
    SetTableClear tableCleared;
    uint64_t generation = 0;
    size_t firedBefore = 0;
    uint64_t runMark = 0; // the command log where the run's own commands begin
};
} // namespace

void FirmwareUpdateFaultsTest::singleFaultSweep_data() {
    QTest::addColumn<int>("persona");
    QTest::newRow("full, 488 KB") << int(Persona::Full);
    QTest::newRow("lite") << int(Persona::Lite);
}

void FirmwareUpdateFaultsTest::singleFaultSweep() {
    QFETCH(int, persona);
    Updater u{Persona(persona)};
    QCOMPARE(u.Update(), FirmwareOutcome::Flashed);
    const std::vector<CommandRecord> sent = u.Since(u.runMark);
    QCOMPARE(u.Emulator().ReceivedFirmware(), u.image);
    QCOMPARE(u.StoredTable(), u.cleared);
    qInfo("clean update: %d commands", int(sent.size()));
    u.Emulator().SetLogCapacity(1024);

    std::vector<SweepKind> kinds = PositionAndFoundAgainKinds(sent.size(), u.plug);
    // A block the adapter refuses or stores with a byte changed, whichever block it is.
    const uint64_t blocks = persona == int(Persona::Full) ? kFullLargeImageSize / kFullBlockSize + 1
                                                          : kLiteImageSize / kLiteBlockSize;
    kinds.push_back(
        {"block %1 refused", [](FaultPlan& p, uint64_t k) { p.FailFwBlock(int(k)); }, 0, blocks - 1});
    kinds.push_back({"block %1 stored with a byte changed",
                     [](FaultPlan& p, uint64_t k) { p.CorruptFwBlock(int(k)); }, 0, blocks - 1});
    const SweepCounts counts = RunSweep(kinds, [&](const std::function<void(FaultPlan&)>& arm) {
        SweepCase run;
        const FirmwareOutcome outcome = u.Update(arm);
        run.success = outcome == FirmwareOutcome::Flashed && u.tableCleared.Cleared();
        run.fired = u.Emulator().FaultsFired().size() > u.firedBefore;
        const QByteArray table = u.StoredTable();
        const bool wentIn = u.Emulator().ReceivedFirmware() == u.image;
        if (outcome != FirmwareOutcome::NotFlashed && !wentIn)
            run.problem = QString("told the image went in with %1 bytes of firmware taken")
                              .arg(u.Emulator().ReceivedFirmware().size());
        else if (outcome == FirmwareOutcome::NotFlashed && wentIn)
            run.problem = "told the image did not go in, although the adapter took it";
        else if (table != u.seeded && table != u.cleared)
            run.problem = "the stored table is neither as it was nor cleared";
        else if (u.tableCleared.Cleared() != (table == u.cleared))
            run.problem = "the clear told otherwise than the stored table shows";
        return run;
    });
    const QString problems = ReportSweep(counts);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_GUILESS_MAIN(FirmwareUpdateFaultsTest)
#include "tst_firmware_update_faults.moc"
