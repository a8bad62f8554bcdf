#include "missing_control_guard.h"

#include "base/design_table_ui.h"

#include <QCoreApplication>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {
QtMessageHandler previousHandler = nullptr;
bool installed = false;
MissingControlRecorder* recorder = nullptr;

void GuardHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!message.startsWith(QLatin1String(kMissingControlPrefix))) {
        if (previousHandler)
            previousHandler(type, context, message);
        return;
    }
    if (recorder) {
        recorder->lines << message;
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
    if (QTest::currentTestFunction()) {
        QTest::qFail(qPrintable(message), context.file ? context.file : __FILE__, context.line);
        return;
    }
    std::fprintf(stderr, "%s outside a test function\n", qPrintable(message));
    std::abort();
}

void InstallGuard() {
    if (installed)
        return;
    installed = true;
    previousHandler = qInstallMessageHandler(GuardHandler);
}

// The test library installs its own handler when the test run starts, and forwards nothing to the one
// before it; so the guard goes on top of it at the first event of the first test function.
class GuardInstaller : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent*) override {
        if (!installed && QTest::currentTestFunction()) {
            InstallGuard();
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

void ArmGuard() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new GuardInstaller(app));
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(ArmGuard)

MissingControlRecorder::MissingControlRecorder() : previous_(recorder) {
    if (QTest::currentTestFunction())
        InstallGuard();
    recorder = this;
}

MissingControlRecorder::~MissingControlRecorder() {
    recorder = previous_;
}
