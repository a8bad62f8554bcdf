#include "base/action_steps.h"
#include "device/device_events.h"
#include "device/quadrel_transport.h"
#include "device/tester_board.h"
#include "emulator/quadrel_emulator.h"
#include "session_gui.h"

#include <QSignalSpy>
#include <QTest>

// The switch to 7.5 V before an OTP write, refused, is a failed step of the running action. The tester
// and supply buttons' sweep with each command failing is a row of tests/app/tst_failed_steps_told.cpp.
class TesterButtonsToldTest : public QObject {
    Q_OBJECT
private slots:
    void refusedSwitchTo7V5IsAFailedStep();
};

// The switch before an OTP write: refused every time it is sent, it is noted as the running action's
// failed step and the tester line is not told 7.5 V; refused once or taken, the line says so.
void TesterButtonsToldTest::refusedSwitchTo7V5IsAFailedStep() {
    GuiSession session(SessionOptions{.connect = true});
    session.Emulator().SetTesterPresent(true);
    QSignalSpy lines(&DeviceNotifier(), &DeviceEvents::VelmoraMessage);
    for (const int failedSends : {kLinkSends, 1, 0}) {
        const bool refused = failedSends == kLinkSends;
        lines.clear();
        session.Emulator().Tester().supply = TesterSupply::V12;
        ActionSteps steps;
        for (int send = 1; send <= failedSends; ++send)
            session.Emulator().Faults().FailNth(uint64_t(send));
        QCOMPARE(SwitchTesterBoardTo7V5(), refused ? Success::Failed : Success::Done);
        session.Emulator().Faults().Clear();
        QCOMPARE(steps.Untold(), refused ? QList<FailedStep>{Step::TurnDc7V5On} : QList<FailedStep>{});
        QCOMPARE(lines.size(), refused ? 0 : 1);
        if (!refused)
            QCOMPARE(lines.first().first().toString(), QString("Turn DC 7.5V On!"));
        QCOMPARE(session.Emulator().Tester().supply == TesterSupply::V12, refused);
    }
}

QTEST_MAIN(TesterButtonsToldTest)
#include "tst_tester_buttons_told.moc"
