// FileChecksum16 over a 1 MiB file against a plain byte-sum loop over the same file in the same run.
#include "config/ini_store.h"
#include "test_home.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>

namespace {
// The sum wraps modulo 65536, and a file that cannot be opened gives 0, the same as an empty one.
uint16_t PlainSum(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    uint16_t sum = 0;
    // Each byte goes through uint8_t because char may be signed: 0xFF has to add 255, not -1.
    for (const char c : bytes)
        sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(c));
    return sum;
}

// Keeps the fastest of the runs, so that one slowed by other load on the machine does not count.
// With runs at 0 it would return the starting 1e12.
template <class F> double BestMs(F f, int runs) {
    double best = 1e12;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestHome home;
    const QString path = home.File("big.xml");
    QByteArray bytes(1 << 20, '\0');
    for (char& c : bytes)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();

    // Being volatile, the sink must be written each time, so the compiler cannot drop the sums as
    // unused.
    volatile uint16_t sink = 0;
    const double plain = BestMs([&] { sink = PlainSum(path); }, 20);
    const double checksum = BestMs([&] { sink = FileChecksum16(path); }, 20);
    // The ratio means something only if both give the same sum.
    if (FileChecksum16(path) != PlainSum(path)) {
        std::printf("checksum mismatch\n");
        return 1;
    }
    std::printf("plain byte sum, 1 MiB:    %.3f ms\n", plain);
    std::printf("FileChecksum16, 1 MiB:    %.3f ms\n", checksum);
    std::printf("ratio:                    %.2fx (goal: within 3x)\n", checksum / plain);
    return 0;
}
