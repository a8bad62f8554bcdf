// The real-time monitor as a user runs it: the window opened by the "Real Time Monitor" button of the
// Motion Control page, sampling every 50 ms against the emulated motor with both log files written, for
// 300 s (or the seconds given as the first argument; the charts scroll after 30 s). The process CPU time as a
// share of one core, apart for the first 600 samples, before the charts scroll, and for the rest of the run,
// while every sample scrolls them; beside it the idle share with the window open and not sampling.
// Goal: at most 3 % of one core in both phases.
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "chip/chip_state.h"
#include "chip/speed_command.h"
#include "definitions/definitions_state.h"
#include "identification_fixture.h"
#include "monitor_opening_gui.h"
#include "speed_curve_fixture_gui.h"
#include "tuning/bg_thread.h"
#include "tuning/real_monitor_form.h"
#include "tuning/tuning_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {
// The charts start to scroll with the sample plotted at X 601.
constexpr uint32_t kSamplesBeforeScrolling = 601;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Mark {
    double cpu = 0;
    double wall = 0;
    uint32_t samples = 0;
};

struct Phase {
    double cpu = 0;
    double wall = 0;
    uint32_t samples = 0;
    double Share() const { return wall > 0 ? 100.0 * cpu / wall : 0; }
};

Phase Between(const Mark& a, const Mark& b) {
    return {b.cpu - a.cpu, b.wall - a.wall, b.samples - a.samples};
}

// The demo chip read, a closed-loop curve written, the motor at 50 % input duty.
bool PrepareDemoChip(IdentificationWindowFixture& fixture) {
    const bool ready = ConnectDemoChip(fixture) &&
                       SpeedCommand(0, 500, SpeedScaleOf(Definitions().FixedControls, Chip())) != -1 &&
                       SpeedCommand(4, 0, SpeedScaleOf(Definitions().FixedControls, Chip())) != -1;
    fixture.dialogs->AllowUnscriptedMessages(true);
    return ready;
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(40, QString(argv[1]).toInt()) : 300;
    IdentificationWindowFixture fixture;
    if (!PrepareDemoChip(fixture)) {
        std::printf("bench_monitor: the demo chip could not be prepared\n");
        return 1;
    }
    TiRealMonitor* monitor = OpenMonitorFromMotionPage();
    if (!monitor || !QTest::qWaitForWindowExposed(monitor)) {
        std::printf("bench_monitor: the monitor window did not open from its button\n");
        return 1;
    }
    QTemporaryDir dir;
    monitor->edit_save_rpm->setText(dir.filePath("rpm.log"));
    monitor->edit_save_eq->setText(dir.filePath("eq.log"));
    QTest::mouseClick(monitor->chkbox_save_rpm, Qt::LeftButton);
    // The EQ log's controls are hidden after the window's first layout; a checked box still logs.
    monitor->chkbox_save_eq->setChecked(true);
    if (!monitor->chkbox_save_rpm->isChecked()) {
        std::printf("bench_monitor: the RPM log could not be chosen\n");
        return 1;
    }

    QElapsedTimer wall;
    wall.start();
    const auto mark = [&wall] {
        return Mark{CpuSeconds(), wall.nsecsElapsed() / 1e9, Tuning().Monitor.XCounter};
    };
    const Mark idleStart = mark();
    QTimer::singleShot(seconds * 1000 / 10, &app, &QCoreApplication::quit);
    app.exec();
    const Phase idle = Between(idleStart, mark());

    QTest::mouseClick(monitor->spdbtn_play, Qt::LeftButton);
    if (!(Tuning().JobMask & JobBit::Sampling)) {
        std::printf("bench_monitor: sampling did not start\n");
        return 1;
    }
    const Mark start = mark();
    Mark scrolling;
    // A light watch for the first scrolling sample: one look at the counter every 100 ms, two samples.
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (Tuning().Monitor.XCounter >= kSamplesBeforeScrolling) {
            scrolling = mark();
            watch.stop();
        }
    });
    watch.start();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const Mark end = mark();
    QTest::mouseClick(monitor->spdbtn_play, Qt::LeftButton);
    if (scrolling.samples == 0) {
        std::printf("bench_monitor: the charts never scrolled (%u samples)\n", end.samples);
        return 1;
    }
    const Phase before = Between(start, scrolling);
    const Phase after = Between(scrolling, end);
    std::printf("monitor sampling every 50 ms, both logs on, %d s, window opened by its button:\n", seconds);
    for (const auto& [name, p] :
         {std::pair{"before the charts scroll", before}, {"while they scroll", after}})
        std::printf("  %-24s %5u samples in %6.1f s (%.1f per s), CPU %6.2f s = %.2f %% of one core (goal at "
                    "most 3 %%)\n",
                    name, p.samples, p.wall, p.samples / p.wall, p.cpu, p.Share());
    std::printf("  idle, window open        %6.1f s, CPU %.2f s = %.2f %% of one core\n", idle.wall, idle.cpu,
                idle.Share());
    return 0;
}
