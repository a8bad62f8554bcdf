#include "device/adapter_discovery.h"
#include "device/device_state.h"
#include "device/register_access.h"
#include "device/vendor_commands.h"
#include "emulated_session.h"
#include "otp_fault_sweep.h"
#include "parameters/comm_trim.h"
#include "sync_test_util.h"

#include <QCoreApplication>
#include <QTest>

// A comm-trim byte written into the emulated demo chip under one fault at a time, swept over every
// command of a clean write and over every read and write of the byte: "written" comes only with every byte
// of the chip what the write means, and no pulse ever clears a bit the chip must keep.
class CommTrimFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanRun();
    void singleFaultSweep_data();
    void singleFaultSweep();
};

namespace {
constexpr uint8_t kTrimByte = 0x07;
constexpr uint8_t kTrimValue = 0xD9;

struct TrimWriter : EmulatedSession {
    TrimWriter() : EmulatedSession(ConnectedDemoElements()) { generation = Emulator().Generation(); }
    // A fresh chip on a working link, the fault armed, one write.
    CommTrimWrite Write(const std::function<void(FaultPlan&)>& arm = nullptr) {
        QuadrelEmulator& emulator = Emulator();
        firedBefore = StartFaultedRun(emulator, generation);
        if (arm)
            arm(emulator.Faults());
        return WriteCommTrimByte(RegisterField(kChipRegisterBase + kTrimByte, 1, 0, 7), kTrimValue);
    }
    uint64_t generation = 0;
    size_t firedBefore = 0; // the emulator keeps what fired before the fault was armed
};

QByteArray Meant() {
    QByteArray otp = ChipSetup().profile.FreshOtp();
    otp[kTrimByte] = char(kTrimValue);
    return otp;
}
} // namespace

void CommTrimFaultsTest::cleanRun() {
    TrimWriter w;
    const uint64_t mark = w.Mark();
    QCOMPARE(int(w.Write()), int(CommTrimWrite::Written));
    const std::vector<CommandRecord> sent = w.Since(mark);
    QCOMPARE(w.Emulator().Otp().toHex(), Meant().toHex());
    QCOMPARE(PulsedAddresses(w.Emulator().OtpEvents()), QList<int>{kTrimByte});
    qInfo("clean comm-trim write: %d commands: RegRead8 %d, RegWrite8 %d; %d program pulses",
          int(sent.size()), CountOf(sent, CommandFamily::RegRead8), CountOf(sent, CommandFamily::RegWrite8),
          int(w.Emulator().OtpEvents().size()));
}

void CommTrimFaultsTest::singleFaultSweep_data() {
    QTest::addColumn<int>("group");
    QTest::newRow("at each command") << 0;
    QTest::newRow("in the OTP byte written") << 1;
    QTest::newRow("dropped OTP register writes") << 2;
}

void CommTrimFaultsTest::singleFaultSweep() {
    QFETCH(int, group);
    TrimWriter w;
    const uint64_t mark = w.Mark();
    QCOMPARE(int(w.Write()), int(CommTrimWrite::Written));
    const std::vector<CommandRecord> clean = w.Since(mark);
    // Only the last run's commands matter from here on: the log need not grow with the sweep.
    w.Emulator().SetLogCapacity(2048);
    const QByteArray meant = Meant();
    std::vector<SweepKind> kinds;
    if (group == 0)
        kinds = PositionKinds(clean.size());
    else if (group == 1) {
        kinds = OtpKinds({kTrimByte}, ChipSetup().profile.FreshOtp(), meant);
        const std::vector<SweepKind> side = PulseSideKinds(w.Emulator().OtpEvents().size());
        kinds.insert(kinds.end(), side.begin(), side.end());
    } else
        kinds = DroppedWriteKinds(DistinctWrites(clean, {0x00, 0x01, 0x02}));
    const SweepCounts counts = RunSweep(kinds, [&](const std::function<void(FaultPlan&)>& arm) {
        SweepCase c;
        c.success = w.Write(arm) == CommTrimWrite::Written;
        c.fired =
            w.Emulator().FaultsFired().size() > w.firedBefore || PulseHeldBack(w.Emulator().OtpEvents());
        c.problem = JudgeOtpRun(meant, w.Emulator().Otp(), w.Emulator().OtpEvents(), c.success);
        return c;
    });
    const QString problems = ReportSweep(counts);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    // A pulse's side effect on a byte that does not exist, or on a bit already 0, has nothing to do.
    for (const QString& name : counts.unfired)
        QVERIFY2(name.startsWith("pulse "), qPrintable(name));
}

QTEST_GUILESS_MAIN(CommTrimFaultsTest)
#include "tst_comm_trim_faults.moc"
