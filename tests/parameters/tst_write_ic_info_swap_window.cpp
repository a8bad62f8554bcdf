#include "test_slice.h"
#include "write_ic_info_fixture.h"

#include <QTest>

// Write IC Info with another chip put into the socket at its end. The window's parts run in slices, an
// entry of the suite each (see TestSlice), which together take every position.
class WriteIcInfoSwapWindowTest : public QObject {
    Q_OBJECT
private slots:
    void chipSwappedAtTheFinalVerifyIsNeverOk_data();
    void chipSwappedAtTheFinalVerifyIsNeverOk();
};

void WriteIcInfoSwapWindowTest::chipSwappedAtTheFinalVerifyIsNeverOk_data() {
    const TestSlice slice = TestSliceOfRun();
    AddSwapWindowPartRows(kWriteIcInfoSwapWindowParts, slice.share, slice.shares);
}

// See WriteIcInfoSwapWindowProblem: no run with the chip swapped after its last pulse ends "Update
// Completed.".
void WriteIcInfoSwapWindowTest::chipSwappedAtTheFinalVerifyIsNeverOk() {
    QFETCH(int, part);
    QFETCH(int, parts);
    const QString problem = WriteIcInfoSwapWindowProblem(SwapWindowPart{part, parts});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_GUILESS_MAIN(WriteIcInfoSwapWindowTest)
#include "tst_write_ic_info_swap_window.moc"
