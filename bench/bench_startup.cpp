// Start-up against an empty Qt main window: the program and the yardstick (empty_main_window) each run
// as a whole process, from its start until its main window has painted (startup_paint_probe, loaded
// through LD_PRELOAD, reports that moment and ends the process), offscreen, on a fresh copy of the demo
// home folder and without an adapter. Runs go in pairs, in alternating order, and the bench prints the
// median of the pairs' ratios: wall time, and user-space instructions counted by callgrind, which the
// machine's load does not change. Goal: at most 2 times in wall time, at most 5 times in instructions.
// Arguments: the number of wall-time pairs (15) and of instruction pairs (15). KESTRUM_BENCH_PROGRAM
// names another build of the program to measure, such as an older one kept for a before-and-after.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {
struct Subject {
    const char* label;
    const char* program;
    const char* window; // objectName of the window whose first paint ends the run
};

struct RunResult {
    double wallMs = 0;
    double maxRssMiB = 0;
    double instructions = 0; // callgrind runs only
};

int64_t MonotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

// The number after the first occurrence of key in text, if any (callgrind's "Collected : N").
std::optional<double> NumberAfter(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    return std::strtod(text.c_str() + at + key.size(), nullptr);
}

// One run of the subject; under callgrind when counting instructions. Empty when the run failed.
std::optional<RunResult> RunOnce(const Subject& subject, bool callgrind) {
    QTemporaryDir home;
    QTemporaryDir runtime;
    std::error_code error;
    std::filesystem::copy(KESTRUM_DEMO_HOME, home.path().toStdString(),
                          std::filesystem::copy_options::recursive, error);
    if (error)
        return std::nullopt;
    std::vector<std::string> env;
    const auto replaced = [](const std::string& entry) {
        for (const char* prefix : {"KESTRUM_", "QT_QPA_PLATFORM=", "LD_PRELOAD=", "XDG_RUNTIME_DIR="})
            if (entry.rfind(prefix, 0) == 0)
                return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!replaced(*e))
            env.emplace_back(*e);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back(std::string("LD_PRELOAD=") + KESTRUM_PAINT_PROBE);
    env.push_back(std::string("KESTRUM_PROBE_WINDOW=") + subject.window);
    env.push_back("KESTRUM_HOME=" + home.path().toStdString());
    env.push_back("XDG_RUNTIME_DIR=" + runtime.path().toStdString());
    std::vector<std::string> args;
    if (callgrind)
        args = {"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"};
    args.push_back(subject.program);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    const int64_t start = MonotonicNs();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        close(out[0]);
        close(err[0]);
        return std::nullopt;
    }
    // stderr is read after stdout closes; both are small enough for the pipes' buffers.
    const std::string stdoutText = ReadAll(out[0]);
    const std::string stderrText = ReadAll(err[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto painted = NumberAfter(stdoutText, "painted ");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !painted) {
        std::fprintf(stderr, "bench_startup: %s did not report its first paint\n%s", subject.label,
                     stderrText.c_str());
        return std::nullopt;
    }
    RunResult result;
    result.wallMs = (*painted - double(start)) / 1e6;
    result.maxRssMiB = usage.ru_maxrss / 1024.0;
    if (callgrind) {
        const auto collected = NumberAfter(stderrText, "Collected : ");
        if (!collected)
            return std::nullopt;
        result.instructions = *collected;
    }
    return result;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Pairs {
    std::vector<double> program, empty, ratio, programRss, emptyRss;
};

// Pairs of runs, the order swapped every pair so that neither side always runs on a warmer cache.
std::optional<Pairs> RunPairs(const Subject& program, const Subject& empty, int count, bool callgrind) {
    Pairs pairs;
    for (int i = 0; i < count; ++i) {
        std::optional<RunResult> a, b;
        if (i % 2 == 0) {
            a = RunOnce(program, callgrind);
            b = RunOnce(empty, callgrind);
        } else {
            b = RunOnce(empty, callgrind);
            a = RunOnce(program, callgrind);
        }
        if (!a || !b)
            return std::nullopt;
        const double x = callgrind ? a->instructions : a->wallMs;
        const double y = callgrind ? b->instructions : b->wallMs;
        pairs.program.push_back(x);
        pairs.empty.push_back(y);
        pairs.ratio.push_back(x / y);
        pairs.programRss.push_back(a->maxRssMiB);
        pairs.emptyRss.push_back(b->maxRssMiB);
    }
    return pairs;
}
} // namespace

int main(int argc, char** argv) {
    const int wallPairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const int instructionPairs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 15;
    const QByteArray other = qgetenv("KESTRUM_BENCH_PROGRAM");
    const Subject program{"kestrum", other.isEmpty() ? KESTRUM_PROGRAM : other.constData(), "iStart"};
    const Subject empty{"empty main window", KESTRUM_EMPTY_WINDOW, "empty_main_window"};

    const auto wall = RunPairs(program, empty, wallPairs, false);
    if (!wall)
        return 1;
    const auto [minRatio, maxRatio] = std::minmax_element(wall->ratio.begin(), wall->ratio.end());
    std::printf("start-up until the main window has painted (offscreen, demo home, no adapter), "
                "%d pairs of whole processes:\n",
                wallPairs);
    std::printf("  wall time: kestrum median %.1f ms, empty Qt main window median %.1f ms; ratio median "
                "%.2f (%.2f to %.2f; goal at most 2)\n",
                Median(wall->program), Median(wall->empty), Median(wall->ratio), *minRatio, *maxRatio);
    std::printf("  peak memory (max RSS): kestrum median %.1f MiB, empty Qt main window median %.1f MiB\n",
                Median(wall->programRss), Median(wall->emptyRss));
    if (instructionPairs == 0)
        return 0;
    const auto counted = RunPairs(program, empty, instructionPairs, true);
    if (!counted) {
        std::printf("  user-space instructions: callgrind (valgrind) did not run\n");
        return 1;
    }
    std::printf("  user-space instructions (callgrind, %d pairs): kestrum median %.1f M, empty Qt main "
                "window median %.1f M; ratio median %.2f (goal at most 5)\n",
                instructionPairs, Median(counted->program) / 1e6, Median(counted->empty) / 1e6,
                Median(counted->ratio));
    return 0;
}
