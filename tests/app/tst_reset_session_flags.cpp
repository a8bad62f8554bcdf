/*
 * Dirties flags in the shared tuning and parameter state, checks that one reset clears them, then
 * resets again with ReadingIcInfo set to see IcReadProtected go from 0 to 1.
 */
#include "app/session_flags.h"
#include "parameters/parameters_state.h"
#include "test_home.h"
#include "tuning/tuning_state.h"

#include <QTest>

class ResetSessionFlagsTest : public QObject {
    Q_OBJECT
private slots:
    void resetSessionFlags();
};

void ResetSessionFlagsTest::resetSessionFlags() {
    TestHome home;
    // Nonzero first, so that the zeros compared below can only come from the reset.
    Tuning().SpeedCurveUnsent = 1;
    Tuning().WaveformUnsent = 1;
    Tuning().PwmModeFlag = 1;
    Tuning().MonitorLogFlag = 1;
    Parameters().CompareType = 3;
    ResetSessionFlags();
    QCOMPARE(int(Tuning().SpeedCurveUnsent), 0);
    QCOMPARE(int(Tuning().WaveformUnsent), 0);
    QCOMPARE(int(Tuning().PwmModeFlag), 0);
    QCOMPARE(int(Tuning().MonitorLogFlag), 0);
    QCOMPARE(int(Parameters().CompareType), 0);
    QCOMPARE(int(Parameters().IcReadProtected), 0); // outside Read IC Info it stays as it was

    Parameters().ReadingIcInfo = 1;
    ResetSessionFlags();
    QCOMPARE(int(Parameters().IcReadProtected), 1);
}

// Runs on a QCoreApplication, so a widget created here would abort.
QTEST_GUILESS_MAIN(ResetSessionFlagsTest)
#include "tst_reset_session_flags.moc"
