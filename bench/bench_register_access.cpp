// Host time of the Register Access page's work: a bulk read of 256 rows against the emulator (whose
// device waits take no time here), and the register-map tree of a REG file ten times the demo's.
#include "emulated_session.h"
#include "tools/register_grid.h"
#include "tools/register_map_tree.h"
#include "tools/register_row_access.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <functional>

namespace {
// Averages over the whole batch: the total nanoseconds are divided by 1e6 and by runs, so
// 40,000,000 ns over 20 runs gives 2 ms. The lambda's own counting is timed too, and runs must be
// above zero.
double MillisecondsPerRun(int runs, const std::function<void()>& run) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        run();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6 / runs;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    EmulatedSession session(SessionOptions{.connect = true});

    RegisterGridModel grid;
    grid.SetRowCount(257);
    // Rows start at 1, which is why 257 rows hold 256 specs. Row 1 gets "R1,8008_0000,1[7:0]h" and
    // row 2 "R2,8008_0001,2[15:4]h", so the two bit ranges alternate.
    for (int r = 1; r <= 256; ++r)
        grid.SetCell(register_grid::kSpec, r,
                     QString("R%1,8008_%2,%3h")
                         .arg(r)
                         .arg(r - 1, 4, 16, QChar('0'))
                         .arg(r % 2 ? "1[7:0]" : "2[15:4]"));
    // Marked after the session has connected, so the count covers the commands of the reads alone,
    // summed over all 20 runs.
    const uint64_t mark = session.Mark();
    int invalid = 0;
    const int readRuns = 20;
    const double readMs =
        MillisecondsPerRun(readRuns, [&] { invalid += ReadRegisterRows(grid, 1).invalidRow >= 0; });
    const size_t commands = session.Since(mark).size();
    std::printf("bulk read of 256 rows: %.3f ms per run (%zu commands in %d runs, %d stopped early)\n",
                readMs, commands, readRuns, invalid);

    QFile demoFile(QStringLiteral(KESTRUM_SOURCE_DIR) + "/data/demo/XML/ZX4D21_REG.xml");
    if (!demoFile.open(QIODevice::ReadOnly)) {
        std::printf("demo REG file missing\n");
        return 1;
    }
    const QByteArray demo = demoFile.readAll();
    const qsizetype first = demo.indexOf("<register>");
    // sizeof counts the terminating zero, so the 1 taken off makes last point just past the final
    // closing tag.
    const qsizetype last = demo.lastIndexOf("</register>") + qsizetype(sizeof("</register>")) - 1;
    // The text before the first register and after the last is kept once and only the registers
    // are repeated, so the copy still has a single root element.
    QByteArray large = demo.left(first);
    for (int i = 0; i < 10; ++i)
        large += demo.mid(first, last - first);
    large += demo.mid(last);

    size_t nodes = 0;
    const int treeRuns = 20;
    const double demoMs =
        MillisecondsPerRun(treeRuns, [&] { nodes = BuildRegisterMapTree(demo).tree.nodes.size(); });
    std::printf("tree of the demo REG file: %.3f ms per build (%zu nodes)\n", demoMs, nodes);
    bool ok = true;
    const double largeMs = MillisecondsPerRun(treeRuns, [&] {
        const RegisterMapLoad load = BuildRegisterMapTree(large);
        // One failed build keeps ok false for the rest of the runs and makes the exit code 1.
        ok = ok && load.ok;
        nodes = load.tree.nodes.size();
    });
    std::printf("tree of a REG file ten times the demo's (%lld bytes): %.3f ms per build (%zu nodes%s)\n",
                static_cast<long long>(large.size()), largeMs, nodes, ok ? "" : ", a build FAILED");
    return ok && invalid == 0 ? 0 : 1;
}
