#include "production_session.h"

#include <QTest>

// The production burn with another chip put into the socket at its end, share 1 of the swap window's
// parts: the window runs in two programs, each well inside Qt Test's watchdog under the sanitizers on a
// loaded machine, and the two together take every position.
class ProductionBurnSwapWindow1Test : public QObject {
    Q_OBJECT
private slots:
    void chipSwappedAtTheFinalVerifyIsNeverOk_data();
    void chipSwappedAtTheFinalVerifyIsNeverOk();
};

void ProductionBurnSwapWindow1Test::chipSwappedAtTheFinalVerifyIsNeverOk_data() {
    AddSwapWindowPartRows(kProductionSwapWindowParts, 0, 2);
}

// See ProductionSwapWindowProblem: no chip swapped after the burn's last pulse PASSes.
void ProductionBurnSwapWindow1Test::chipSwappedAtTheFinalVerifyIsNeverOk() {
    QFETCH(int, part);
    QFETCH(int, parts);
    const QString problem = ProductionSwapWindowProblem(SwapWindowPart{part, parts});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_GUILESS_MAIN(ProductionBurnSwapWindow1Test)
#include "tst_production_burn_swap_window_1_of_2.moc"
