// A five-point four-zone Refresh and an eight-zone table, each the best of several runs of 1000.
#include "tuning/speed_curve_8zone.h"
#include "tuning/speed_curve_refresh.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {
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

RefreshConstants Demo() {
    RefreshConstants c;
    c.k = {1, 4, 10, 9, 8, 16, 16, 1.0, 0, 1};
    c.speedBits = 16;
    c.ldBits = c.ldOffBits = c.hdBits = 8;
    return c;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SpeedCurvePage page;
    page.poleText = "4";
    page.feedbackIndex = 1;
    page.curveModeIndex = 1;
    const char* rows[5][2] = {{"500", "20"}, {"1000", "40"}, {"1600", "60"}, {"2100", "80"}, {"2500", "100"}};
    for (int i = 0; i < 5; ++i)
        page.points.rows[size_t(i)] = {true, rows[i][0], rows[i][1]};
    page.points.ld = "20";
    page.points.ldOff = "15";
    page.points.hd = "100";
    ZoneTable table{};
    std::array<uint8_t, 9> asic{};
    std::array<double, 9> steps{};
    StringGridModel grid(2, 8);
    bool completed = true;
    const double refreshMs = BestMs(
        [&] {
            for (int i = 0; i < 1000; ++i)
                completed = completed && RefreshSpeedCurve(Demo(), page, table, asic, steps, grid).completed;
        },
        5);
    const std::array<double, 9> outputs = {10, 20, 40, 42, 50, 55, 70, 55, 100};
    const double tableMs = BestMs(
        [&] {
            for (int i = 0; i < 1000; ++i)
                completed = completed && ComputeZoneTable(9, outputs, asic, steps) == 0;
        },
        5);
    std::printf("four-zone refresh, 5 points: %.4f ms each%s\n", refreshMs / 1000,
                completed ? "" : " (FAILED)");
    std::printf("eight-zone table: %.4f ms each\n", tableMs / 1000);
    return completed ? 0 : 1;
}
