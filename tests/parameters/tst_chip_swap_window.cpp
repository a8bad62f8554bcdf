#include "otp_burn_session.h"
#include "production_session.h"
#include "test_slice.h"
#include "write_ic_info_fixture.h"

#include <QTest>

#include <iterator>

// The OTP operations with another chip put into the socket at their end: the OTP burn, the production
// burn and Write IC Info. Each operation's window is swept in parts, a row each; the rows run in slices,
// an entry of the suite each (see TestSlice), which together take every part of every operation.
class ChipSwapWindowTest : public QObject {
    Q_OBJECT
private slots:
    void chipSwappedAtTheFinalVerifyIsNeverOk_data();
    void chipSwappedAtTheFinalVerifyIsNeverOk();
};

namespace {
struct SwapEngine {
    const char* name;
    int parts;
    // What went wrong in a part of its window, "" when nothing.
    QString (*problem)(SwapWindowPart part);
};
// BurnSwapWindowProblem: no burn ends "Write OTP OK!"; ProductionSwapWindowProblem: no chip PASSes;
// WriteIcInfoSwapWindowProblem: no run ends "Update Completed.".
const SwapEngine kEngines[] = {
    {"OTP burn", kBurnSwapWindowParts, BurnSwapWindowProblem},
    {"production burn", kProductionSwapWindowParts, ProductionSwapWindowProblem},
    {"Write IC Info", kWriteIcInfoSwapWindowParts, WriteIcInfoSwapWindowProblem},
};
} // namespace

void ChipSwapWindowTest::chipSwappedAtTheFinalVerifyIsNeverOk_data() {
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("part");
    // Slice s takes every n-th row from s on, so that each slice has its share of every operation.
    const TestSlice slice = TestSliceOfRun();
    int row = 0;
    for (int engine = 0; engine < int(std::size(kEngines)); ++engine) {
        for (int part = 0; part < kEngines[engine].parts; ++part, ++row) {
            if (row % slice.shares == slice.share)
                QTest::addRow("%s, positions %d of %d", kEngines[engine].name, part + 1,
                              kEngines[engine].parts)
                    << engine << part;
        }
    }
}

void ChipSwapWindowTest::chipSwappedAtTheFinalVerifyIsNeverOk() {
    QFETCH(int, engine);
    QFETCH(int, part);
    const SwapEngine& swapped = kEngines[engine];
    const QString problem = swapped.problem(SwapWindowPart{part, swapped.parts});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_GUILESS_MAIN(ChipSwapWindowTest)
#include "tst_chip_swap_window.moc"
