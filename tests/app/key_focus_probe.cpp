// Loaded into the program through LD_PRELOAD by the held-keys session test, and only reads: writes to the
// file named by KESTRUM_KEY_PROBE_FILE one line per key event the X server sent the program
// ("x press <keycode> <time>", "x release ..."), per key event as Qt hands it to the program's filters
// ("qt press <key> <autorepeat 0/1> <time>"), per focus step Tab took ("focus tab <widget's path>") and per
// window shown ("window shown <title>"), so
// that the test can set what the user's hand did beside what the program did with it.
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

namespace {
class KeyFocusProbe : public QObject, public QAbstractNativeEventFilter {
public:
    explicit KeyFocusProbe(QObject* parent)
        : QObject(parent), file_(qEnvironmentVariable("KESTRUM_KEY_PROBE_FILE")) {
        file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_KEY_PRESS || kind == XCB_KEY_RELEASE) {
            const auto* key = static_cast<const xcb_key_press_event_t*>(message);
            Write(QString("x %1 %2 %3")
                      .arg(kind == XCB_KEY_PRESS ? "press" : "release")
                      .arg(key->detail)
                      .arg(key->time));
        }
        return false;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && event->spontaneous()) {
            // Once per event, at the first widget it reaches (its window gets it before): not again as it
            // passes on to the parents.
            if (!watched->isWidgetType()) {
                keyComing_ = true;
                return false;
            }
            if (!keyComing_)
                return false;
            keyComing_ = false;
            const auto* key = static_cast<const QKeyEvent*>(event);
            Write(QString("qt %1 %2 %3 %4")
                      .arg(type == QEvent::KeyPress ? "press" : "release")
                      .arg(key->key())
                      .arg(key->isAutoRepeat() ? 1 : 0)
                      .arg(key->timestamp()));
        } else if (type == QEvent::Show && watched->isWidgetType() && !event->spontaneous() &&
                   static_cast<const QWidget*>(watched)->isWindow()) {
            Write("window shown " + static_cast<const QWidget*>(watched)->windowTitle());
        } else if (type == QEvent::FocusIn && watched->isWidgetType()) {
            const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                Write("focus tab " + Path(static_cast<const QWidget*>(watched)));
        }
        return false;
    }

private:
    // The widget named by its class and object name and those of its parents, up to its window.
    static QString Path(const QWidget* widget) {
        QStringList names;
        for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
            names.prepend(QString("%1:%2").arg(widget->metaObject()->className(), widget->objectName()));
        return names.join('/');
    }

    void Write(const QString& line) { file_.write((line + '\n').toLatin1()); }

    QFile file_;
    bool keyComing_ = false;
};

void InstallKeyFocusProbe() {
    if (qEnvironmentVariableIsEmpty("KESTRUM_KEY_PROBE_FILE"))
        return;
    QCoreApplication* app = QCoreApplication::instance();
    auto* probe = new KeyFocusProbe(app);
    app->installNativeEventFilter(probe);
    // Installed again once the program has put in its own filters: the last installed sees events first.
    QTimer::singleShot(0, probe, [app, probe] { app->installEventFilter(probe); });
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallKeyFocusProbe)
