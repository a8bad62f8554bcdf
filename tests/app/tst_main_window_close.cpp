#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/device_operation.h"
#include "emulator/quadrel_emulator.h"
#include "otp_fault_sweep.h"
#include "session_gui.h"
#include "window_fault_run_gui.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

// Closing the main window reads the tester board's status and switches the supply of a board that
// answered off, full and Lite, with the events served between two commands as the Lite adapter's pause
// serves them: a click there (on "Power Off", which switches the supply itself) reaches no adapter; an
// adapter removed or plugged in anew after the status read gets no power-off (the board that answered is
// gone, the one that came was not asked); the window closes whichever came.
class MainWindowCloseTest : public QObject {
    Q_OBJECT
private slots:
    void closeSwitchesOffTheBoardThatAnswered_data();
    void closeSwitchesOffTheBoardThatAnswered();
};

namespace {
enum class Between { Nothing, Click, Removal, ReplugSameChip, ReplugFreshChip };

// The families of the commands that reached the adapter, the drive discovery's INQUIRY aside.
QStringList Reached(const std::vector<CommandRecord>& records) {
    QStringList families;
    for (const CommandRecord& r : records)
        if (!r.refused && r.family != CommandFamily::Inquiry)
            families << FamilyName(r.family);
    return families;
}
} // namespace

void MainWindowCloseTest::closeSwitchesOffTheBoardThatAnswered_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("between");
    const std::pair<const char*, Persona> personas[] = {{"full", Persona::Full}, {"lite", Persona::Lite}};
    const std::pair<const char*, Between> cases[] = {{"nothing", Between::Nothing},
                                                     {"a click on Power Off", Between::Click},
                                                     {"the adapter removed", Between::Removal},
                                                     {"re-plugged, same chip", Between::ReplugSameChip},
                                                     {"re-plugged, fresh chip", Between::ReplugFreshChip}};
    for (const auto& [personaName, persona] : personas)
        for (const auto& [caseName, between] : cases)
            QTest::addRow("%s, %s between", personaName, caseName) << int(persona) << int(between);
}

void MainWindowCloseTest::closeSwitchesOffTheBoardThatAnswered() {
    QFETCH(int, persona);
    QFETCH(int, between);
    GuiSession session(SessionOptions{.persona = Persona(persona), .connect = true});
    session.Dialogs().AllowUnscriptedMessages(true);
    QuadrelEmulator& emulator = session.Emulator();
    TiStart* w = Forms().iStart;
    WindowFaultRun fault(session);
    QVERIFY(fault.Opened());
    fault.Begin(true);
    auto* power = w->Ctl<QPushButton>("btn_pwr_off");
    QVERIFY(power && power->isVisible() && power->isEnabled());
    QVERIFY(emulator.Tester().SupplyOn());
    const size_t supplyBefore = emulator.SupplyHistory().size();

    fault.plug.on = true;
    QStringList reachedAtClick;
    bool clicked = false;
    if (Between(between) == Between::Click)
        QTimer::singleShot(0, w, [&] {
            reachedAtClick = Reached(fault.Sent());
            clicked = true;
            QTest::mouseClick(power, Qt::LeftButton);
        });
    const auto arm = [between](FaultPlan& f) {
        if (Between(between) == Between::Removal)
            f.UnplugAfter(1);
        else if (Between(between) == Between::ReplugSameChip || Between(between) == Between::ReplugFreshChip)
            f.ReplugAfter(1, Between(between) == Between::ReplugFreshChip);
    };
    bool closed = false;
    fault.Act(arm, [w, &closed] { closed = w->close(); });

    // The program ends: the close was taken, with no box to hold it, and no operation is left running.
    QVERIFY(closed);
    QVERIFY(!w->isVisible());
    QVERIFY(!DeviceOperationRunning());
    const SweepCase judged = fault.Judged();
    QVERIFY2(judged.problem.isEmpty(), qPrintable(judged.problem));
    const QStringList reached = Reached(fault.Sent());
    switch (Between(between)) {
    case Between::Nothing:
    case Between::Click:
        // The status read and the supply off (F8 0F 00 06 82); nothing of the click.
        QCOMPARE(reached, (QStringList{"TesterStatus", "Supply"}));
        QVERIFY(!emulator.Tester().SupplyOn());
        QCOMPARE(emulator.SupplyHistory().size(), supplyBefore + 1);
        QCOMPARE(emulator.SupplyHistory().back().mode, uint8_t(0x82));
        if (Between(between) == Between::Click) {
            QVERIFY(clicked);
            QCOMPARE(reachedAtClick, QStringList{"TesterStatus"});
        }
        break;
    case Between::Removal:
    case Between::ReplugSameChip:
    case Between::ReplugFreshChip:
        QVERIFY(judged.fired);
        QCOMPARE(reached.first(), QString("TesterStatus"));
        QCOMPARE(emulator.SupplyHistory().size(), supplyBefore);
        break;
    }
}

QTEST_MAIN(MainWindowCloseTest)
#include "tst_main_window_close.moc"
