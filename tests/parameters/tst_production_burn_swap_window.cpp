#include "production_session.h"
#include "test_slice.h"

#include <QTest>

// The production burn with another chip put into the socket at its end. The window's parts run in slices,
// an entry of the suite each (see TestSlice), which together take every position.
class ProductionBurnSwapWindowTest : public QObject {
    Q_OBJECT
private slots:
    void chipSwappedAtTheFinalVerifyIsNeverOk_data();
    void chipSwappedAtTheFinalVerifyIsNeverOk();
};

void ProductionBurnSwapWindowTest::chipSwappedAtTheFinalVerifyIsNeverOk_data() {
    const TestSlice slice = TestSliceOfRun();
    AddSwapWindowPartRows(kProductionSwapWindowParts, slice.share, slice.shares);
}

// See ProductionSwapWindowProblem: no chip swapped after the burn's last pulse PASSes.
void ProductionBurnSwapWindowTest::chipSwappedAtTheFinalVerifyIsNeverOk() {
    QFETCH(int, part);
    QFETCH(int, parts);
    const QString problem = ProductionSwapWindowProblem(SwapWindowPart{part, parts});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_GUILESS_MAIN(ProductionBurnSwapWindowTest)
#include "tst_production_burn_swap_window.moc"
