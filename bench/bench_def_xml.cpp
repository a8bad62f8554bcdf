// Time per load of the demo model's DEF and REG files, and of a REG file ten times the demo's size.
#include "definitions/def_xml.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "definitions/reg_xml.h"
#include "test_home.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {
// A mean, not a best: a slow first run is part of the figure. The work must not be empty of runs,
// as the time is divided by their number.
double MillisecondsPerRun(int runs, const std::function<void()>& run) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        run();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6 / runs;
}

// A file that cannot be opened reads as empty.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestHome home(true);
    const QString def = home.File("XML/ZX4D21_DEF.xml");
    const QString reg = home.File("XML/ZX4D21_REG.xml");

    // The large map repeats the demo's registers ten times over.
    const QByteArray demo = ReadAll(reg);
    // Everything before the first register is kept once as the head of the large file.
    const int first = demo.indexOf("<register>");
    // Points just past the last closing tag: sizeof counts the terminating null, so 12 - 1 adds
    // the tag's 11 characters.
    const int last = demo.lastIndexOf("</register>") + int(sizeof("</register>")) - 1;
    QByteArray large = demo.left(first);
    // Copies the whole span from first to last, with whatever stands between the registers, so the
    // tail added afterwards closes the file once.
    for (int i = 0; i < 10; ++i)
        large += demo.mid(first, last - first);
    large += demo.mid(last);
    const QString largeReg = home.File("XML/large_REG.xml");
    QFile out(largeReg);
    out.open(QIODevice::WriteOnly);
    out.write(large);
    out.close();

    const int runs = 20;
    // A load that fails ends early and would make its figure look fast, so failures are counted.
    int failedLoads = 0;
    auto count = [&failedLoads](Success result) { failedLoads += IsGood(result) ? 0 : 1; };
    // Clearing the table is inside the timed run, and it keeps rows of an earlier run out of the
    // row count.
    const double regMs = MillisecondsPerRun(runs, [&] {
        Definitions().VLE.Clear();
        count(LoadRegXml(reg));
    });
    // Must be read before the large load refills the table; the large file's own count is read
    // when its line is printed.
    const int rows = Definitions().VLE.RowCount();
    // Resetting the elements is timed along with the load, so each run starts from the same
    // element state.
    const double defMs = MillisecondsPerRun(runs, [&] {
        InitializeElements();
        count(LoadDefXml(def, 1));
    });
    const double modelMs = MillisecondsPerRun(runs, [&] {
        InitializeElements();
        count(LoadRegXml(reg));
        count(LoadDefXml(def, 1));
    });
    const double largeMs = MillisecondsPerRun(runs, [&] {
        Definitions().VLE.Clear();
        count(LoadRegXml(largeReg));
    });
    if (failedLoads > 0) {
        std::printf("%d loads failed: the figures are not valid\n", failedLoads);
        return 1;
    }
    std::printf("REG load (demo, %d bytes, %d rows): %.2f ms\n", int(demo.size()), rows, regMs);
    std::printf("DEF load (demo, all pages): %.2f ms\n", defMs);
    std::printf("REG + DEF load (demo model): %.2f ms\n", modelMs);
    std::printf("REG load (ten times the demo, %d bytes, %d rows): %.2f ms\n", int(large.size()),
                Definitions().VLE.RowCount(), largeMs);
    return 0;
}
