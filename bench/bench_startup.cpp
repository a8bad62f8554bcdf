// Start-up time: from process start to the end of the main window's first show, with an empty home
// folder and no adapter, offscreen. The bench runs itself as the child so that it can report the
// moment FormShow has finished.
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "app/qt_dialog_service_form.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
int64_t MonotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int RunChild(int argc, char** argv) {
    QApplication app(argc, argv);
    QtDialogService dialogs;
    SetDialogService(&dialogs);
    if (!CreateForms())
        return 1;
    Forms().iStart->show(); // FormShow runs inside the first show
    std::printf("%lld\n", static_cast<long long>(MonotonicNs()));
    std::fflush(stdout);
    DestroyForms();
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return RunChild(argc, argv);

    QCoreApplication app(argc, argv);
    constexpr int kRuns = 7;
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QTemporaryDir home;
        QTemporaryDir runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KESTRUM_HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.remove("KESTRUM_ADAPTER");
        QProcess child;
        child.setProcessEnvironment(env);
        const int64_t start = MonotonicNs();
        child.start(QCoreApplication::applicationFilePath(), {"--child"});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            std::fprintf(stderr, "child failed\n");
            return 1;
        }
        const int64_t shown = child.readAllStandardOutput().trimmed().toLongLong();
        ms.push_back(double(shown - start) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf(
        "start-up to end of FormShow (empty home, offscreen): median %.1f ms, min %.1f ms, max %.1f ms "
        "over %d runs\n",
        ms[ms.size() / 2], ms.front(), ms.back(), kRuns);
    return 0;
}
