#include "app/program_signals_ui.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/base_state.h"
#include "base/device_operation.h"
#include "base/program_log.h"
#include "base/scope_guards.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr std::array<int, 3> kEndSignals{SIGTERM, SIGINT, SIGHUP};
constexpr int kIdleRetryMs = 20;

// The write end of the pipe the handlers write into; -1 while none is installed.
volatile sig_atomic_t signalWriteFd = -1;

// The program's own event loop runs (RunProgramLoop): before it, a box of the start-up runs the only
// loop, and an exit asked for then would end that box and nothing else.
bool programLoopRuns = false;

void OnEndSignal(int number) {
    const int saved = errno;
    const char byte = static_cast<char>(number);
    if (signalWriteFd >= 0) {
        const ssize_t written = ::write(signalWriteFd, &byte, 1);
        (void)written; // a full pipe already holds a signal that ends the program
    }
    errno = saved;
}

// Nothing of the program runs: no device operation, no pump inside a handler, no nested event loop
// (a box waiting for an answer).
bool ProgramIdle() {
    return !DeviceOperationRunning() && Base().PumpDepth == 0 && QThread::currentThread()->loopLevel() <= 1;
}

// Idle in the program's own event loop, where an exit ends the program.
bool ProgramLoopIdle() {
    return programLoopRuns && ProgramIdle();
}
} // namespace

class ProgramSignals : public QObject {
public:
    ProgramSignals(int readFd, int writeFd) : readFd_(readFd), writeFd_(writeFd) {
        notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &ProgramSignals::ReadSignals);
        connect(&DeviceOperationNotifier(), &DeviceOperationEvents::Ended, this, [this] {
            // After the operation's own way out, from the event loop.
            if (signal_ != 0)
                QTimer::singleShot(0, this, &ProgramSignals::EndWhenIdle);
        });
    }
    ~ProgramSignals() override {
        ::close(readFd_);
        ::close(writeFd_);
    }

    int Signal() const { return signal_; }

private:
    void ReadSignals() {
        char bytes[16];
        ssize_t n = 0;
        while ((n = ::read(readFd_, bytes, sizeof(bytes))) > 0) {
            for (ssize_t i = 0; i < n; ++i)
                Received(static_cast<unsigned char>(bytes[i]));
        }
    }

    void Received(int number) {
        if (signal_ == 0)
            signal_ = number;
        if (DeviceOperationRunning()) {
            // Cut off now, the operation would leave a chip half written and the supply on.
            LogLine(QString("Signal %1 Received, Program Ends After The Operation In Process").arg(number));
            return;
        }
        LogLine(QString("Signal %1 Received, Program Ends").arg(number));
        EndWhenIdle();
    }

    // Ends as a close of the main window does, once nothing runs; a box waiting for an answer is
    // dismissed as its Escape key would, and whatever its handler then starts is waited for too.
    void EndWhenIdle() {
        if (ending_)
            return;
        if (!ProgramLoopIdle()) {
            if (!DeviceOperationRunning()) {
                if (QWidget* box = QApplication::activeModalWidget())
                    box->close();
            }
            QTimer::singleShot(kIdleRetryMs, this, &ProgramSignals::EndWhenIdle);
            return;
        }
        ending_ = true;
        if (TiStart* window = Forms().iStart)
            window->close();
        QCoreApplication::exit(SignalExitCode(signal_));
    }

    int readFd_;
    int writeFd_;
    QSocketNotifier* notifier_ = nullptr;
    int signal_ = 0;
    bool ending_ = false;
};

ProgramSignals* InstallProgramSignals() {
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) {
        LogLine(QString("Signal Pipe Not Created, ErrorCode=%1").arg(errno));
        return nullptr;
    }
    auto* handler = new ProgramSignals(fds[0], fds[1]);
    signalWriteFd = fds[1];
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kEndSignals)
        ::sigaction(number, &action, nullptr);
    return handler;
}

namespace {
// The window whose close waits for the operation: further closes meanwhile add nothing.
QPointer<QWidget> closeWaiting;

// Closes the window once nothing runs; retried from the event loop until then. The window is the
// timer's context, so nothing runs once it is gone.
void CloseWhenIdle(QWidget* window) {
    if (!ProgramIdle()) {
        QTimer::singleShot(kIdleRetryMs, window, [window] { CloseWhenIdle(window); });
        return;
    }
    closeWaiting = nullptr;
    window->close();
}
} // namespace

bool CloseWaitsForOperation(QWidget* window) {
    if (!DeviceOperationRunning())
        return false;
    if (closeWaiting == window)
        return true;
    closeWaiting = window;
    LogLine("Close Waits For The Operation In Process");
    QTimer::singleShot(kIdleRetryMs, window, [window] { CloseWhenIdle(window); });
    return true;
}

int EndingSignal(const ProgramSignals* handler) {
    return handler ? handler->Signal() : 0;
}

int SignalExitCode(int signal) {
    return 128 + signal;
}

int RunProgramLoop(const ProgramSignals* handler) {
    programLoopRuns = true;
    const ScopeUndo ran([] { programLoopRuns = false; });
    // A signal that came during the start-up waits, retried from the event loop, for this loop.
    const int code = QApplication::exec();
    const int signal = EndingSignal(handler);
    return signal != 0 ? SignalExitCode(signal) : code;
}

void RemoveProgramSignals(ProgramSignals* handler) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : kEndSignals)
        ::sigaction(number, &action, nullptr);
    signalWriteFd = -1;
    delete handler;
}
