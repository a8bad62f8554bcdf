// Loaded into the program through LD_PRELOAD by bench_monitor: counts the paints of the monitor's two
// charts (their views' viewports and the widgets on them) and writes the counts, once a second, as "speed <n>
// eq <n>" into the file named by KESTRUM_PAINT_COUNT_FILE, so that the bench can show the charts are painted.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

namespace {
class ChartPaintCount : public QObject {
public:
    explicit ChartPaintCount(QObject* parent)
        : QObject(parent), path_(qEnvironmentVariable("KESTRUM_PAINT_COUNT_FILE")) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &ChartPaintCount::Write);
        timer->start(1000);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        // A chart view's viewport, or the surface the plot is painted on while sampling, above it.
        for (const QObject* up = watched->parent(); up; up = up->parent()) {
            if (up->objectName() == QLatin1String("chart_speed")) {
                ++speed_;
                break;
            }
            if (up->objectName() == QLatin1String("chart_eq")) {
                ++eq_;
                break;
            }
        }
        return false;
    }

private:
    void Write() {
        QFile file(path_);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QString("speed %1 eq %2\n").arg(speed_).arg(eq_).toLatin1());
    }

    QString path_;
    qint64 speed_ = 0;
    qint64 eq_ = 0;
};

void InstallChartPaintCount() {
    if (qEnvironmentVariableIsEmpty("KESTRUM_PAINT_COUNT_FILE"))
        return;
    QCoreApplication::instance()->installEventFilter(new ChartPaintCount(QCoreApplication::instance()));
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallChartPaintCount)
