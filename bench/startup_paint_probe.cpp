// Loaded into a program through LD_PRELOAD by bench_startup: when the top-level window named by
// KESTRUM_PROBE_WINDOW has finished its first paint, prints "painted <steady-clock ns>" on standard
// output and ends the process at once, so that a run measures start-up and nothing after it.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(QObject* parent)
        : QObject(parent), window_(qEnvironmentVariable("KESTRUM_PROBE_WINDOW")) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (seen_ || event->type() != QEvent::Paint)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWindow() || widget->objectName() != window_)
            return false;
        seen_ = true;
        // Queued behind the paint pass that has just begun: it runs once every child is painted.
        QMetaObject::invokeMethod(this, &FirstPaintWatch::Report, Qt::QueuedConnection);
        return false;
    }

private:
    void Report() {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
        std::printf("painted %lld\n", static_cast<long long>(ns));
        std::fflush(stdout);
        std::_Exit(0);
    }

    QString window_;
    bool seen_ = false;
};

void InstallFirstPaintWatch() {
    QCoreApplication::instance()->installEventFilter(new FirstPaintWatch(QCoreApplication::instance()));
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstPaintWatch)
