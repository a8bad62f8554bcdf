#include "otp_burn_session.h"

#include <QTest>

// The OTP burn with another chip put into the socket at its end, share 4 of the swap window's parts: the
// window runs in four programs, each well inside Qt Test's watchdog under the sanitizers on a loaded
// machine, and the four together take every position.
class OtpBurnSwapWindow4Test : public QObject {
    Q_OBJECT
private slots:
    void chipSwappedAtTheFinalVerifyIsNeverOk_data();
    void chipSwappedAtTheFinalVerifyIsNeverOk();
};

void OtpBurnSwapWindow4Test::chipSwappedAtTheFinalVerifyIsNeverOk_data() {
    AddSwapWindowPartRows(kBurnSwapWindowParts, 3, 4);
}

// See BurnSwapWindowProblem: no burn with the chip swapped after its last pulse ends "Write OTP OK!".
void OtpBurnSwapWindow4Test::chipSwappedAtTheFinalVerifyIsNeverOk() {
    QFETCH(int, part);
    QFETCH(int, parts);
    const QString problem = BurnSwapWindowProblem(SwapWindowPart{part, parts});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_GUILESS_MAIN(OtpBurnSwapWindow4Test)
#include "tst_otp_burn_swap_window_4_of_4.moc"
