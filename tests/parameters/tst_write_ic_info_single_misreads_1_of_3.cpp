#include "write_ic_info_fixture.h"

#include <QTest>

// Write IC Info with one read gone wrong at each read of an IC-information byte in turn, share 1 of the
// bytes: the sweep of every read and bit runs in three programs, each well inside Qt Test's watchdog under
// the sanitizers on a loaded machine, and the three together take every byte.
class WriteIcInfoSingleMisreads1Test : public QObject {
    Q_OBJECT
private slots:
    void singleMisreadNeverFailsAGoodChip_data();
    void singleMisreadNeverFailsAGoodChip();
};

void WriteIcInfoSingleMisreads1Test::singleMisreadNeverFailsAGoodChip_data() {
    AddInfoByteRows(0, 3);
}

// See SingleMisreadProblem: every run completes and leaves the chip as a run without the fault does.
void WriteIcInfoSingleMisreads1Test::singleMisreadNeverFailsAGoodChip() {
    QFETCH(int, address);
    const QString problem = SingleMisreadProblem(address);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_GUILESS_MAIN(WriteIcInfoSingleMisreads1Test)
#include "tst_write_ic_info_single_misreads_1_of_3.moc"
