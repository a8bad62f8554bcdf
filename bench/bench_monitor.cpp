// The real-time monitor at its shortest period (50 ms) against the emulated motor, with both charts
// drawn and both log files written, for 60 s (or the seconds given as the first argument): the process
// CPU time over the run as a share of one core, beside the same program's idle share over a quarter of
// that time with the monitor window open and not sampling. Goal: at most 3 % while sampling.
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/secondary_forms_ui.h"
#include "chip/chip_state.h"
#include "chip/speed_command.h"
#include "definitions/definitions_state.h"
#include "identification_fixture.h"
#include "speed_curve_fixture_gui.h"
#include "tuning/tuning_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <sys/resource.h>

#include <cstdio>
#include <utility>

namespace {
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The process's CPU seconds and the wall seconds of running the event loop for a while.
std::pair<double, double> RunFor(QApplication& app, int ms) {
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(ms, &app, &QCoreApplication::quit);
    app.exec();
    return {CpuSeconds() - cpu0, wall.nsecsElapsed() / 1e9};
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
    const int seconds = argc > 1 ? QString(argv[1]).toInt() : 60;
    IdentificationWindowFixture fixture;
    if (!PrepareDemoChip(fixture)) {
        std::printf("bench_monitor: the demo chip could not be prepared\n");
        return 1;
    }
    QTemporaryDir dir;
    TiRealMonitor* monitor = Forms().iRealMonitor;
    monitor->show();
    monitor->edit_save_rpm->setText(dir.filePath("rpm.log"));
    monitor->edit_save_eq->setText(dir.filePath("eq.log"));
    monitor->chkbox_save_rpm->setChecked(true);
    monitor->chkbox_save_eq->setChecked(true);
    const auto [idleCpu, idleElapsed] = RunFor(app, seconds * 1000 / 4);
    monitor->spdbtn_play->click();
    if (!(Tuning().JobMask & 0x08)) {
        std::printf("bench_monitor: sampling did not start\n");
        return 1;
    }
    const auto [cpu, elapsed] = RunFor(app, seconds * 1000);
    const uint32_t samples = Tuning().Monitor.XCounter;
    monitor->spdbtn_play->click();
    std::printf("monitor sampling: %u samples in %.1f s (%.1f per s), CPU %.2f s = %.1f %% of one core "
                "(goal at most 3 %%); idle program %.1f %% of one core\n",
                samples, elapsed, samples / elapsed, cpu, 100.0 * cpu / elapsed,
                100.0 * idleCpu / idleElapsed);
    return 0;
}
