#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "demo_elements.h"
#include "device/vendor_commands.h"
#include "emulator/quadrel_emulator.h"
#include "otp_fault_sweep.h"
#include "session_gui.h"
#include "window_fault_run_gui.h"

#include <QComboBox>
#include <QTest>

// A pick in the Speed Curve page's "Speed Curve Mode" combo writes its field (bit 2 of the first curve
// register): read, merged and written. One fault at a time is swept over every command of a clean pick,
// full and Lite, the adapter's removal and arrival also served between two commands: once the adapter
// went away or came anew the write does not reach an adapter, so no chip gets another's other bits.
class SpeedCurveModeFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void singleFaultSweep_data();
    void singleFaultSweep();
};

namespace {
// The curve register and what the chip holds there besides the field.
constexpr uint8_t kCurveRegister = 0x40;
constexpr uint8_t kHeld = 0xA3;
constexpr uint8_t kFieldBit = 0x04;
} // namespace

void SpeedCurveModeFaultsTest::singleFaultSweep_data() {
    QTest::addColumn<int>("persona");
    QTest::newRow("full") << int(Persona::Full);
    QTest::newRow("lite") << int(Persona::Lite);
}

void SpeedCurveModeFaultsTest::singleFaultSweep() {
    QFETCH(int, persona);
    GuiSession session(SessionOptions{.persona = Persona(persona), .connect = true});
    session.Dialogs().AllowUnscriptedMessages(true);
    // The main window's start-up empties the element records: the demo model's come back.
    FillDemoElements();
    SetElement("aSpeedCurveMode", kCurveRegister, 1, 2, 2);
    QuadrelEmulator& emulator = session.Emulator();
    WindowFaultRun fault(session);
    QVERIFY(fault.Opened());
    QVERIFY(IsGood(InitAdapterLink()));
    QComboBox* combo = Forms().iStart->Ctl<QComboBox>("cb_speed_curve_mode");
    QVERIFY(combo);
    if (combo->count() < 2)
        combo->addItems({"0", "1"});
    const auto runOnce = [&](const std::function<void(FaultPlan&)>& arm) {
        fault.Begin();
        emulator.Chip().SetStored(kCurveRegister, kHeld);
        combo->setCurrentIndex(0);
        fault.Act(arm, [combo] {
            combo->setCurrentIndex(1);
            emit combo->activated(1);
        });
        SweepCase run = fault.Judged();
        run.success = emulator.Chip().Stored(kCurveRegister) == (kHeld | kFieldBit);
        return run;
    };
    const SweepCase clean = runOnce(nullptr);
    QVERIFY2(clean.success, qPrintable(QString::number(emulator.Chip().Stored(kCurveRegister), 16)));
    const QString problems = fault.SweepTheCleanRun(runOnce);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_MAIN(SpeedCurveModeFaultsTest)
#include "tst_speed_curve_mode_faults.moc"
