#include "chip/chip_state.h"
#include "config/config_state.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "device/vendor_commands.h"
#include "identification_fixture.h"
#include "otp_fault_sweep.h"
#include "parameters/ic_info.h"
#include "parameters/parameters_state.h"
#include "parameters/write_ic_info.h"
#include "sync_test_util.h"

#include <QCoreApplication>
#include <QTest>

// Write IC Info on the emulated demo chip under one fault at a time, swept over every command of a clean
// run and over every read and write of the OTP bytes it programs: it reports "Update Completed." only
// with every byte of the chip what the fields mean, and never programs a bit the chip must keep.
class WriteIcInfoFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanRun();
    void singleFaultSweep_data();
    void singleFaultSweep();
};

namespace {
// A fresh demo chip, the IC information read, new stamps chosen and one write of them: the whole chip
// as the clean run leaves it is what Write IC Info means.
struct InfoWriter : IdentificationFixture {
    InfoWriter() {
        if (IdentifyCore().state != 0)
            QTest::qFail("the demo model was not identified", __FILE__, __LINE__);
        if (ReadIcInfo(*Parameters().otp_grid, *Chip().ic_info_grid, "CheckSum",
                       IcInfoSettingsOf(Config(), Chip(), Definitions()),
                       IcInfoStateOf(Config(), Device(), Chip(), Parameters())) != 1)
            QTest::qFail("the IC information was not read", __FILE__, __LINE__);
        Combo("aOTPMapVersion").Select(0x3);
        Combo("DieXLocation").Select(0x10);
        Combo("DieYLocation").Select(0x24);
        Combo("TimeDay").Select(0x0A);
        Combo("TimeHour").Select(0x08);
        generation = emulator->Generation();
    }
    static ControlState& Combo(const char* name) {
        return Pool(kPoolIcInformation).Combos[size_t(FindIcInfoEntry(Element(name)))];
    }
    // A fresh chip on a working link, the fault armed, one write.
    bool Write(const std::function<void(FaultPlan&)>& arm = nullptr) {
        firedBefore = StartFaultedRun(*emulator, generation);
        // The engine runs here without the button, which switches the supply before it.
        SupplyOtpVoltage(*emulator);
        if (arm)
            arm(emulator->Faults());
        QString text;
        const bool done = IsGood(WriteIcInfo(text, ChipProbeSettingsOf(Config(), Device(), Chip())));
        if (done != (text == "Update Completed."))
            QTest::qFail(qPrintable("the result and its text disagree: " + text), __FILE__, __LINE__);
        return done;
    }
    uint64_t generation = 0;
    size_t firedBefore = 0; // the emulator keeps what fired before the fault was armed
};

// The stamps chosen above over the fresh chip's bytes 0..6: map version 3 with the I2C modes at their
// defaults, FT version and IC code kept, read protect, bank 1 and CP version kept, die X and Y, day and
// hour.
QByteArray Meant() {
    QByteArray otp = ChipSetup().profile.FreshOtp();
    const QByteArray info = QByteArray::fromHex("3116f11024eae8");
    otp.replace(0, info.size(), info);
    return otp;
}
} // namespace

// The clean run: every field programmed and read back, the whole chip read before and after. The commands
// it sends are the positions the sweep puts each fault at.
void WriteIcInfoFaultsTest::cleanRun() {
    InfoWriter w;
    const uint64_t mark = w.Mark();
    QVERIFY(w.Write());
    const std::vector<CommandRecord> sent = w.Since(mark);
    QCOMPARE(w.emulator->Otp().toHex(), Meant().toHex());
    QCOMPARE(PulsedAddresses(w.emulator->OtpEvents()),
             (QList<int>{0x00, 0x02, 0x01, 0x03, 0x04, 0x05, 0x06}));
    QString families;
    for (const CommandFamily f : {CommandFamily::RegRead8, CommandFamily::RegWrite8, CommandFamily::LinkOpen})
        families += QString(" %1 %2").arg(FamilyName(f)).arg(CountOf(sent, f));
    qInfo("clean Write IC Info: %d commands:%s; %d program pulses", int(sent.size()), qPrintable(families),
          int(w.emulator->OtpEvents().size()));
}

void WriteIcInfoFaultsTest::singleFaultSweep_data() {
    QTest::addColumn<int>("group");
    QTest::newRow("at each command") << 0;
    QTest::newRow("in the OTP bytes written") << 1;
    QTest::newRow("dropped OTP register writes") << 2;
}

void WriteIcInfoFaultsTest::singleFaultSweep() {
    QFETCH(int, group);
    InfoWriter w;
    const uint64_t mark = w.Mark();
    QVERIFY(w.Write());
    const std::vector<CommandRecord> clean = w.Since(mark);
    // Only the last run's commands matter from here on: the log need not grow with the sweep.
    w.emulator->SetLogCapacity(2048);
    const QByteArray before = ChipSetup().profile.FreshOtp();
    const QByteArray meant = Meant();
    const QList<int> addresses = PulsedAddresses(w.emulator->OtpEvents());
    std::vector<SweepKind> kinds;
    if (group == 0)
        kinds = PositionKinds(clean.size());
    else if (group == 1) {
        kinds = OtpKinds(addresses, before, meant);
        const std::vector<SweepKind> side = PulseSideKinds(w.emulator->OtpEvents().size());
        kinds.insert(kinds.end(), side.begin(), side.end());
    } else
        kinds = DroppedWriteKinds(DistinctWrites(clean, {0x00, 0x01, 0x02}));
    const SweepCounts counts = RunSweep(kinds, [&](const std::function<void(FaultPlan&)>& arm) {
        SweepCase c;
        c.success = w.Write(arm);
        c.fired = w.emulator->FaultsFired().size() > w.firedBefore || PulseHeldBack(w.emulator->OtpEvents());
        c.problem = JudgeOtpRun(meant, w.emulator->Otp(), w.emulator->OtpEvents(), c.success);
        return c;
    });
    const QString problems = ReportSweep(counts);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    // A pulse's side effect on a byte that does not exist, or on a bit already 0, has nothing to do.
    for (const QString& name : counts.unfired)
        QVERIFY2(name.startsWith("pulse "), qPrintable(name));
}

QTEST_GUILESS_MAIN(WriteIcInfoFaultsTest)
#include "tst_write_ic_info_faults.moc"
