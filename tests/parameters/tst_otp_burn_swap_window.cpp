#include "otp_burn_session.h"
#include "test_slice.h"

#include <QTest>

// The OTP burn with another chip put into the socket at its end. The window's parts run in slices, an
// entry of the suite each (see TestSlice), which together take every position.
class OtpBurnSwapWindowTest : public QObject {
    Q_OBJECT
private slots:
    void chipSwappedAtTheFinalVerifyIsNeverOk_data();
    void chipSwappedAtTheFinalVerifyIsNeverOk();
};

void OtpBurnSwapWindowTest::chipSwappedAtTheFinalVerifyIsNeverOk_data() {
    const TestSlice slice = TestSliceOfRun();
    AddSwapWindowPartRows(kBurnSwapWindowParts, slice.share, slice.shares);
}

// See BurnSwapWindowProblem: no burn with the chip swapped after its last pulse ends "Write OTP OK!".
void OtpBurnSwapWindowTest::chipSwappedAtTheFinalVerifyIsNeverOk() {
    QFETCH(int, part);
    QFETCH(int, parts);
    const QString problem = BurnSwapWindowProblem(SwapWindowPart{part, parts});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_GUILESS_MAIN(OtpBurnSwapWindowTest)
#include "tst_otp_burn_swap_window.moc"
