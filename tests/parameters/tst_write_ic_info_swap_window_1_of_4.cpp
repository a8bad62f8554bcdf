#include "write_ic_info_fixture.h"

#include <QTest>

// Write IC Info with another chip put into the socket at its end, share 1 of the swap window's parts: the
// window runs in four programs, each well inside Qt Test's watchdog under the sanitizers on a loaded
// machine, and the four together take every position.
class WriteIcInfoSwapWindow1Test : public QObject {
    Q_OBJECT
private slots:
    void chipSwappedAtTheFinalVerifyIsNeverOk_data();
    void chipSwappedAtTheFinalVerifyIsNeverOk();
};

void WriteIcInfoSwapWindow1Test::chipSwappedAtTheFinalVerifyIsNeverOk_data() {
    AddSwapWindowPartRows(kWriteIcInfoSwapWindowParts, 0, 4);
}

// See WriteIcInfoSwapWindowProblem: no run with the chip swapped after its last pulse ends "Update
// Completed.".
void WriteIcInfoSwapWindow1Test::chipSwappedAtTheFinalVerifyIsNeverOk() {
    QFETCH(int, part);
    QFETCH(int, parts);
    const QString problem = WriteIcInfoSwapWindowProblem(SwapWindowPart{part, parts});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_GUILESS_MAIN(WriteIcInfoSwapWindow1Test)
#include "tst_write_ic_info_swap_window_1_of_4.moc"
