#include "emulator/quadrel_emulator.h"
#include "otp_burn_session.h"
#include "test_slice.h"

#include <QTest>

// The OTP burn of the demo image with one fault at each command of a clean burn: a program of its own, as
// the sweep of every command takes long under the sanitizers.
class OtpBurnCommandFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void singleFaultAtEachCommand();
};

// One fault at each command of a clean burn in turn (a failed status, a refusal, an unplug, a re-plug with
// the same chip or a fresh one, a supply drop over one command or for good), a fresh chip each time: no
// pulse the burn does not mean, and an OK only with the whole chip right and the adapter never gone.
void OtpBurnCommandFaultsTest::singleFaultAtEachCommand() {
    BurnSession s;
    const uint64_t mark = s.Mark();
    QCOMPARE(s.Burn().text, QString("Write OTP OK!"));
    const uint64_t commands = s.Since(mark).size();
    s.emulator->SetLogCapacity(2048);
    uint64_t generation = s.emulator->Generation();
    // The slice's share of the cases, dealt out in turn.
    const TestSlice slice = TestSliceOfRun();
    std::vector<SweepKind> kinds;
    const std::vector<SweepKind> all = PositionKinds(commands);
    for (size_t i = size_t(slice.share); i < all.size(); i += size_t(slice.shares))
        kinds.push_back(all[i]);
    const SweepCounts counts = RunSweep(kinds, [&](const std::function<void(FaultPlan&)>& arm) {
        const size_t firedBefore = StartFaultedRun(*s.emulator, generation);
        arm(s.emulator->Faults());
        const BurnReport report = s.Burn();
        SweepCase c;
        c.fired = s.emulator->FaultsFired().size() > firedBefore;
        c.success = report.result == 1;
        c.problem = StrayPulse(s.emulator->OtpEvents());
        if (c.problem.isEmpty() && c.success)
            c.problem = WrongByte(s.emulator->Otp(), report.bank);
        if (c.success != (report.text == "Write OTP OK!"))
            c.problem = "result and text disagree: " + report.text;
        return c;
    });
    qInfo("clean burn: %d commands; %s", int(commands), qPrintable(counts.Summary()));
    QVERIFY2(counts.problems.isEmpty(), qPrintable(counts.problems.mid(0, 10).join("\n")));
    QCOMPARE(counts.fired, counts.cases);
}

QTEST_GUILESS_MAIN(OtpBurnCommandFaultsTest)
#include "tst_otp_burn_command_faults.moc"
