// The real-time monitor as a user runs it: the built program (kestrum) in a desktop of its own (Xvfb
// under openbox) on the emulated full, then Lite adapter, driven by clicks and keys as in the real-session
// tests: Read IC Info, the speed curve written, the Motion Control page's duty test mode at 50 %, the
// monitor opened by its "Real Time Monitor" button, its RPM log chosen and play clicked; it samples every
// 50 ms for 300 s (or the seconds given as the first argument), its lines going to the program's log
// viewer too. The program's CPU time (all its threads, from /proc/<pid>/stat) as a share of one core,
// apart for the first 30 s, before the charts scroll, and for the rest of the run, while every sample
// scrolls them; beside it the share with the monitor open and not sampling, the program's resident memory
// over the run, and the paints of the two charts, counted in the program by monitor_paint_probe.
// Goal: at most 3 % of one core in both phases, on both adapters; memory flat.
// Arguments: seconds, then "full" or "lite" to run one adapter only. KESTRUM_BENCH_PROGRAM names another
// build of the program (such as an older one kept for a before-and-after); KESTRUM_BENCH_NO_PROBE=1 runs
// the program without the paint counter.
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "real_session_gui.h"
#include "tuning/real_monitor_form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {
// The charts scroll from the sample plotted at X 601: 30 s at 20 samples a second.
constexpr int kBeforeScrollingMs = 30000;

struct ProcSample {
    double cpu = 0; // s of user and system time, all threads
    double rssMiB = 0;
    double wall = 0; // s since the bench's clock started
    qint64 speedPaints = 0;
    qint64 eqPaints = 0;
    int samples = 0; // the monitor's X counter, from its log lines
};

double CpuSecondsOf(qint64 pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in brackets and may hold blanks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks; // utime, stime
}

double RssMiBOf(qint64 pid) {
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

std::pair<qint64, qint64> PaintsFrom(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {-1, -1};
    const QList<QByteArray> words = file.readAll().simplified().split(' ');
    if (words.size() < 4)
        return {-1, -1};
    return {words[1].toLongLong(), words[3].toLongLong()};
}

int LastSampleCount(RealSession& session, int from) {
    static const QRegularExpression counter("^iXCounter==([0-9]+)");
    const QStringList lines = session.LogSince(from);
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QRegularExpressionMatch m = counter.match(lines[i]);
        if (m.hasMatch())
            return m.captured(1).toInt();
    }
    return 0;
}

// Waits the given time while the program runs; the bench's own event loop keeps serving the log reader.
void Wait(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QTest::qWait(std::min<qint64>(200, ms - timer.elapsed()));
}

QString Click(RealSession& session, QWidget* reference, const char* name) {
    const QString unclickable = ControlUnclickable(reference, name);
    if (!unclickable.isEmpty())
        return QString(name) + ": " + unclickable;
    const std::optional<QPoint> at = ControlCentre(reference, name);
    if (!at || !session.ClickAt(*at))
        return QString(name) + " could not be clicked: " + session.LastProblem();
    return {};
}

QString ClickInMonitor(RealSession& session, QWidget* monitor, const char* name) {
    const std::optional<QPoint> at = ControlCentre(monitor, name);
    if (!at || !session.ClickInWindowNamed("Speed Monitor", *at))
        return QString("the monitor's ") + name + " could not be clicked: " + session.LastProblem();
    return {};
}

// The program brought to the monitor sampling: the steps of the real-session monitor test.
QString StartSampling(RealSession& session, TiStart* ref, const QString& rpmLog) {
    if (!QTest::qWaitFor([ref] { return ref->SheetControl->isTabVisible(TiStart::kSheetMotion); }, 30000))
        return "no Motion Control page after Read IC Info";
    if (!session.ClickAt(SheetTabCentre(ref, TiStart::kSheetSpeed)))
        return "the Speed Curve tab could not be clicked";
    ref->SheetControl->setCurrentIndex(TiStart::kSheetSpeed);
    QCoreApplication::processEvents();
    const int refreshMark = session.LogCount();
    if (QString failed = Click(session, ref, "btn_spd_curve_refresh"); !failed.isEmpty())
        return failed;
    if (!QTest::qWaitFor([&] { return session.LogSeenSince(refreshMark, "parameters calculate!"); }, 20000))
        return "the speed curve was not calculated";
    if (QString failed = Click(session, ref, "btn_spd_curve_wr2buf"); !failed.isEmpty())
        return failed;
    if (!QTest::qWaitFor([&] { return session.NoBoxShown(); }, 15000))
        return "a box stays after Wr Param To Buffer";
    const QImage speedPage = session.Grab();
    if (!session.ClickAt(SheetTabCentre(ref, TiStart::kSheetMotion)))
        return "the Motion Control tab could not be clicked";
    if (!QTest::qWaitFor([&] { return DifferingShare(speedPage, session.Grab()) > 0.05; }, 10000))
        return "the Motion Control page does not show";
    ref->SheetControl->setCurrentIndex(TiStart::kSheetMotion);
    QCoreApplication::processEvents();
    if (QString failed = Click(session, ref, "btn_enable_duty_test_mode"); !failed.isEmpty())
        return failed;
    if (QString failed = Click(session, ref, "edit_test_mode_duty"); !failed.isEmpty())
        return failed;
    if (!session.Keys({"ctrl+a", "BackSpace"}) || !session.Type("50") || !session.Keys({"Return"}))
        return "the duty could not be typed";
    if (!session.NoBoxShown())
        return "a box after the duty:\n" + session.LastLog(12).join('\n');

    if (QString failed = Click(session, ref, "btn_real_time_monitor"); !failed.isEmpty())
        return failed;
    if (session.GrabWindowNamed("Speed Monitor", 20000).isNull())
        return "the monitor window did not open";
    QWidget* monitor = Forms().iRealMonitor;
    monitor->setAttribute(Qt::WA_DontShowOnScreen);
    monitor->show();
    QCoreApplication::processEvents();
    if (QString failed = ClickInMonitor(session, monitor, "edit_save_rpm"); !failed.isEmpty())
        return failed;
    if (!session.Type(rpmLog))
        return "the RPM log's name could not be typed";
    if (QString failed = ClickInMonitor(session, monitor, "chkbox_save_rpm"); !failed.isEmpty())
        return failed;
    // The monitor is a window beside the main one: boxes are looked for by their titles.
    for (const char* box : {"Question", "Warning", "Stop", "Error", "Information"})
        if (!session.WindowSizeNamed(box).isEmpty())
            return QString("a box \"%1\" after the RPM log was chosen:\n").arg(box) +
                   session.LastLog(12).join('\n');
    return {};
}

struct Run {
    ProcSample idleStart, start, scrolling, end;
    double rssAfterMinute = 0;
};

void Report(const char* adapter, const Run& r) {
    const auto share = [](const ProcSample& a, const ProcSample& b) {
        return b.wall > a.wall ? 100.0 * (b.cpu - a.cpu) / (b.wall - a.wall) : 0.0;
    };
    const auto line = [&](const char* name, const ProcSample& a, const ProcSample& b) {
        const double wall = b.wall - a.wall;
        std::printf("  %-26s %5d samples in %6.1f s, CPU %6.2f s = %5.2f %% of one core; chart paints: speed "
                    "%lld, EQ %lld (%.1f per s)\n",
                    name, b.samples - a.samples, wall, b.cpu - a.cpu, share(a, b),
                    static_cast<long long>(b.speedPaints - a.speedPaints),
                    static_cast<long long>(b.eqPaints - a.eqPaints),
                    wall > 0 ? (b.speedPaints - a.speedPaints) / wall : 0.0);
    };
    std::printf("%s adapter:\n", adapter);
    line("monitor open, not sampling", r.idleStart, r.start);
    line("first 30 s (no scrolling)", r.start, r.scrolling);
    line("scrolling phase", r.scrolling, r.end);
    line("whole run", r.start, r.end);
    const double minutes = (r.end.wall - r.start.wall) / 60.0;
    std::printf(
        "  resident memory: %.1f MiB at the start, %.1f MiB after 1 min, %.1f MiB at the end: %+.2f MiB "
        "per minute over the run, %+.2f after its first minute\n",
        r.start.rssMiB, r.rssAfterMinute, r.end.rssMiB,
        minutes > 0 ? (r.end.rssMiB - r.start.rssMiB) / minutes : 0.0,
        minutes > 1 ? (r.end.rssMiB - r.rssAfterMinute) / (minutes - 1) : 0.0);
}

bool BenchAdapter(bool lite, int seconds, const QString& probe) {
    const char* name = lite ? "Lite" : "full";
    QTemporaryDir dir;
    const QString paintFile = dir.filePath("paints.txt");
    SessionOpening opening{.lite = lite};
    if (!probe.isEmpty())
        opening.environment = {{{}, "LD_PRELOAD", probe}, {{}, "KESTRUM_PAINT_COUNT_FILE", paintFile}};
    SessionBeside opened(opening);
    if (!opened.Failed().isEmpty()) {
        std::printf("bench_monitor, %s: %s\n", name, qPrintable(opened.Failed()));
        return false;
    }
    RealSession& session = opened.Session();
    const QString failed = StartSampling(session, opened.Reference(), dir.filePath("rpm.log"));
    if (!failed.isEmpty()) {
        std::printf("bench_monitor, %s: %s\n", name, qPrintable(failed));
        return false;
    }
    const qint64 pid = session.ProgramPid();
    std::printf("bench_monitor, %s adapter: program pid %lld\n", name, static_cast<long long>(pid));
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    int logFrom = session.LogCount();
    const auto sample = [&] {
        ProcSample s;
        s.cpu = CpuSecondsOf(pid);
        s.rssMiB = RssMiBOf(pid);
        s.wall = clock.nsecsElapsed() / 1e9;
        std::tie(s.speedPaints, s.eqPaints) = PaintsFrom(paintFile);
        s.samples = LastSampleCount(session, logFrom);
        return s;
    };
    Run run;
    // The monitor open and idle (the paint counts are written once a second).
    Wait(1500);
    run.idleStart = sample();
    run.idleStart.samples = 1;
    Wait(20000);
    const int playMark = session.LogCount();
    QWidget* monitor = Forms().iRealMonitor;
    if (QString failedPlay = ClickInMonitor(session, monitor, "spdbtn_play"); !failedPlay.isEmpty()) {
        std::printf("bench_monitor, %s: %s\n", name, qPrintable(failedPlay));
        return false;
    }
    if (!QTest::qWaitFor([&] { return session.LogSeenSince(playMark, "iXCounter==1"); }, 10000)) {
        std::printf("bench_monitor, %s: sampling did not start; the program's last lines:\n%s\n", name,
                    qPrintable(session.LastLog(15).join('\n')));
        std::printf("%s\n", qPrintable(session.SaveFailure("sampling did not start")));
        return false;
    }
    session.SetJobRunning(true);
    logFrom = playMark;
    run.start = sample();
    run.start.samples = 1;
    Wait(kBeforeScrollingMs - 50);
    run.scrolling = sample();
    Wait(30000);
    run.rssAfterMinute = sample().rssMiB;
    Wait(std::max(0, seconds * 1000 - 60000));
    run.end = sample();
    const QImage picture = session.GrabWindowNamed("Speed Monitor", 10000);
    if (!picture.isNull())
        RealSession::SaveShot(picture, QString("bench_monitor_%1.png").arg(lite ? "lite" : "full"));
    if (!session.ClickInWindowNamed("Speed Monitor", *ControlCentre(monitor, "spdbtn_play")))
        std::printf("  (play could not be clicked again to stop)\n");
    Report(name, run);
    return true;
}
} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(70, QString(argv[1]).toInt()) : 300;
    const QString only = argc > 2 ? QString(argv[2]) : QString();
    if (!StartDesktop()) {
        std::printf("bench_monitor: no desktop: %s\n", qPrintable(DesktopMissing()));
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("KESTRUM_BENCH_PROGRAM"))
        qputenv("KESTRUM_PROGRAM", KESTRUM_PROGRAM);
    else
        qputenv("KESTRUM_PROGRAM", qgetenv("KESTRUM_BENCH_PROGRAM"));
    const QString probe =
        qEnvironmentVariable("KESTRUM_BENCH_NO_PROBE") == "1" ? QString() : KESTRUM_PAINT_PROBE;
    int result = 0;
    {
        QApplication app(argc, argv);
        std::printf("monitor in the program (%s) under Xvfb, opened by its button, sampling every 50 ms for "
                    "%d s, RPM log and program log on%s:\n",
                    qPrintable(qEnvironmentVariable("KESTRUM_PROGRAM")), seconds,
                    probe.isEmpty() ? ", no paint counter" : "");
        for (bool lite : {false, true}) {
            if (!only.isEmpty() && only != (lite ? "lite" : "full"))
                continue;
            if (!BenchAdapter(lite, seconds, probe))
                result = 1;
            std::fflush(stdout);
        }
    }
    StopDesktop();
    return result;
}
