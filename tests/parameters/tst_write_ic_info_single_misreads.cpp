#include "test_slice.h"
#include "write_ic_info_fixture.h"

#include <QTest>

// Write IC Info with one read gone wrong at each read of an IC-information byte in turn. The bytes run in
// slices, an entry of the suite each (see TestSlice), which together take every byte.
class WriteIcInfoSingleMisreadsTest : public QObject {
    Q_OBJECT
private slots:
    void singleMisreadNeverFailsAGoodChip_data();
    void singleMisreadNeverFailsAGoodChip();
};

void WriteIcInfoSingleMisreadsTest::singleMisreadNeverFailsAGoodChip_data() {
    const TestSlice slice = TestSliceOfRun();
    AddInfoByteRows(slice.share, slice.shares);
}

// See SingleMisreadProblem: every run completes and leaves the chip as a run without the fault does.
void WriteIcInfoSingleMisreadsTest::singleMisreadNeverFailsAGoodChip() {
    QFETCH(int, address);
    const QString problem = SingleMisreadProblem(address);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_GUILESS_MAIN(WriteIcInfoSingleMisreadsTest)
#include "tst_write_ic_info_single_misreads.moc"
