#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "definitions/control_pools.h"
#include "device/adapter_controls_form.h"
#include "device/quadrel_transport.h"
#include "emulator/quadrel_emulator.h"
#include "otp_fault_sweep.h"
#include "speed_curve_fixture_gui.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>

#include <algorithm>

// "Close2Open" switches the chip to open loop (its PI and current-protection groups written, the pages
// read back) and then writes the open-loop curve: one operation on one chip. The adapter re-plugged with
// a fresh chip and found again while it runs ends it with "Write Parameters FAIL!", and nothing of it
// reaches the new chip. Each run holds the write's "In Process" popup for its two seconds, so the
// re-plug is put at a few places of a clean run rather than after each of its commands.
class CloseToOpenFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void replugFoundAgain();
    void groupWriteFailureEndsIt();
};

void CloseToOpenFaultsTest::replugFoundAgain() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    fixture.dialogs->AllowUnscriptedMessages(true);
    QuadrelEmulator& emulator = *fixture.emulator;
    PlugEventsBetweenCommands plug(emulator);
    emulator.SetLogCapacity(4096);
    uint64_t generation = emulator.Generation();
    size_t firedBefore = 0;
    uint64_t runMark = 0;
    // One click in closed loop, the import file's dialog cancelled (the mode still changes and the
    // default open-loop curve is written); the boxes it showed.
    const auto runOnce = [&](uint64_t replugAfter) {
        plug.on = false;
        firedBefore = StartFaultedRun(emulator, generation);
        ShowAdapterConnection(1);
        FixedControl("cb_cOpenLoopSpeedControl").Select(1);
        Forms().iStart->Ctl<QComboBox>("cb_cOpenLoopSpeedControl")->setCurrentIndex(1);
        fixture.dialogs->calls.clear();
        fixture.dialogs->AnswerCancel();
        runMark = fixture.Mark();
        if (replugAfter != 0) {
            plug.on = true;
            emulator.Faults().ReplugAfter(replugAfter, true);
        }
        Forms().iStart->Ctl<QAbstractButton>("btn_close_2_open")->click();
        plug.on = false;
        return fixture.dialogs->MessageTexts();
    };
    QCOMPARE(runOnce(0), QStringList{});
    const uint64_t commands = fixture.Since(runMark).size();
    qInfo("clean run: %d commands", int(commands));
    // In the mode change's group writes, and in the curve write at the end.
    for (const uint64_t after : {uint64_t(5), commands - 10}) {
        const QStringList shown = runOnce(after);
        QVERIFY2(AdapterChangeFired(emulator, firedBefore), qPrintable(QString::number(after)));
        QCOMPARE(shown, QStringList{"Write Parameters FAIL!\nThe chip's buffer holds only part of the new "
                                    "speed curve. Press Wr Param To Buffer again."});
        QCOMPARE(CommandAfterAdapterChange(emulator, firedBefore, runMark), QString());
    }
}

// A group write of the mode change that the chip refuses, the adapter still there: Close2Open shows
// "Write Parameters FAIL!" once, writes no open-loop curve after it and shows no "Speed Curve Written To
// Buffer." for a chip that did not get the open-loop groups.
void CloseToOpenFaultsTest::groupWriteFailureEndsIt() {
    IdentificationWindowFixture fixture;
    QVERIFY(ConnectDemoChip(fixture));
    fixture.dialogs->AllowUnscriptedMessages(true);
    QuadrelEmulator& emulator = *fixture.emulator;
    emulator.SetLogCapacity(4096);
    uint64_t runMark = 0;
    const auto runOnce = [&](uint64_t failNth) {
        emulator.Faults().Clear();
        FixedControl("cb_cOpenLoopSpeedControl").Select(1);
        Forms().iStart->Ctl<QComboBox>("cb_cOpenLoopSpeedControl")->setCurrentIndex(1);
        fixture.dialogs->calls.clear();
        fixture.dialogs->AnswerCancel();
        runMark = fixture.Mark();
        if (failNth != 0)
            emulator.Faults().FailNth(failNth, 2, true);
        Forms().iStart->Ctl<QAbstractButton>("btn_close_2_open")->click();
        return fixture.dialogs->MessageTexts();
    };
    QCOMPARE(runOnce(0), QStringList{});
    QCOMPARE(ShownActionSign(), QString("Speed Curve Written To Buffer."));
    TakeDownActionSign();
    QTRY_VERIFY_WITH_TIMEOUT(ShownActionSign().isEmpty(), ScaledTimeout(5000));
    const uint64_t cleanMark = runMark;
    const std::vector<CommandRecord> clean = fixture.Since(cleanMark);
    // The first write of the run is the PI group's, the last the curve's.
    const auto firstWrite = std::find_if(clean.begin(), clean.end(), [](const CommandRecord& r) {
        return r.family == CommandFamily::RegWrite8 || r.family == CommandFamily::RegWrite16;
    });
    QVERIFY(firstWrite != clean.end());
    const uint64_t nth = uint64_t(firstWrite - clean.begin()) + 1;
    const uint64_t lastWriteSeq =
        std::find_if(clean.rbegin(), clean.rend(),
                     [](const CommandRecord& r) {
                         return r.family == CommandFamily::RegWrite8 || r.family == CommandFamily::RegWrite16;
                     })
            ->seq -
        runMark;

    QCOMPARE(runOnce(nth), QStringList{"Write Parameters FAIL!\nThe chip's buffer holds only part of the new "
                                       "speed curve. Press Wr Param To Buffer again."});
    // The fault fired at the first write and at its repeats, nothing else.
    QCOMPARE(emulator.FaultsFired().back().seq - runMark, firstWrite->seq - cleanMark + kLinkSends - 1);
    QCOMPARE(ShownActionSign(), QString());
    // Nothing of the curve write: the run ends well before the clean run's last write.
    const std::vector<CommandRecord> faulted = fixture.Since(runMark);
    const auto writesAfter = std::count_if(faulted.begin(), faulted.end(), [&](const CommandRecord& r) {
        return r.seq - runMark >= lastWriteSeq &&
               (r.family == CommandFamily::RegWrite8 || r.family == CommandFamily::RegWrite16);
    });
    QCOMPARE(writesAfter, 0);
}

QTEST_MAIN(CloseToOpenFaultsTest)
#include "tst_close_to_open_faults.moc"
