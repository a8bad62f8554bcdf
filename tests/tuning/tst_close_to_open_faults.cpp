#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "definitions/control_pools.h"
#include "device/adapter_controls_form.h"
#include "emulator/quadrel_emulator.h"
#include "otp_fault_sweep.h"
#include "speed_curve_fixture_gui.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>

// "Close2Open" switches the chip to open loop (its PI and current-protection groups written, the pages
// read back) and then writes the open-loop curve: one operation on one chip. The adapter re-plugged with
// a fresh chip and found again while it runs ends it with "Write Parameters FAIL!", and nothing of it
// reaches the new chip. Each run holds the write's "In Process" popup for its two seconds, so the
// re-plug is put at a few places of a clean run rather than after each of its commands.
class CloseToOpenFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void replugFoundAgain();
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
        QCOMPARE(shown, QStringList{"Write Parameters FAIL!"});
        QCOMPARE(CommandAfterAdapterChange(emulator, firedBefore, runMark), QString());
    }
}

QTEST_MAIN(CloseToOpenFaultsTest)
#include "tst_close_to_open_faults.moc"
