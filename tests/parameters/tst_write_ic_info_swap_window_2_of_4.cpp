#include "write_ic_info_fixture.h"

#include <QTest>

// Write IC Info with another chip put into the socket at its end, share 2 of the swap window's parts: the
// window runs in four programs, each well inside Qt Test's watchdog under the sanitizers on a loaded
// machine, and the four together take every position.
class WriteIcInfoSwapWindow2Test : public QObject {
    Q_OBJECT
private slots:
    void chipSwappedAtTheFinalVerifyIsNeverOk_data();
    void chipSwappedAtTheFinalVerifyIsNeverOk();
};

void WriteIcInfoSwapWindow2Test::chipSwappedAtTheFinalVerifyIsNeverOk_data() {
    AddSwapWindowPartRows(kWriteIcInfoSwapWindowParts, 1, 4);
}

// See WriteIcInfoSwapWindowProblem: no run with the chip swapped after its last pulse ends "Update
// Completed.".
void WriteIcInfoSwapWindow2Test::chipSwappedAtTheFinalVerifyIsNeverOk() {
    QFETCH(int, part);
    QFETCH(int, parts);
    const QString problem = WriteIcInfoSwapWindowProblem(SwapWindowPart{part, parts});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_GUILESS_MAIN(WriteIcInfoSwapWindow2Test)
#include "tst_write_ic_info_swap_window_2_of_4.moc"
