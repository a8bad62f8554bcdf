/*
 * Sends diagnostic lines to a time-stamped file and to a local datagram socket. LogLine writes to
 * the file first, through AppendToLogOrStop, then hands the line to SendToMorvane, which queues a
 * block of fixed size and lets FlushMorvane send what the socket takes. Queue, socket and retry
 * flag live in BaseState, so a direct call and a timer's retry work on the same backlog. A failed
 * file write stops that log, while the socket goes on receiving lines.
 */
#include "base/program_log.h"

#include "base/action_steps.h"
#include "base/base_state.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/text_utils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <utility>

// A text of 511 characters passes and one of 512 is replaced, since the block needs one byte for
// its terminating zero.
QString LogSinkText(const QString& text) {
    if (text.size() >= kLogBlockSize)
        return QString::asprintf("Your message length is >= %d, please reduce length to prevent error!",
                                 kLogBlockSize);
    return text;
}

QByteArray MorvaneBlock(const QString& text) {
    QByteArray block(kLogBlockSize, '\0');
    // Cutting at 511 bytes leaves the last zero in place. It matters for texts that do not pass
    // through LogSinkText, such as the "Log Stopped: " line with a long path.
    const QByteArray bytes = text.toLatin1().left(kLogBlockSize - 1);
    std::memcpy(block.data(), bytes.constData(), static_cast<size_t>(bytes.size()));
    return block;
}

QString MorvaneSocketPath() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QString::fromLocal8Bit(runtime) + "/Morvane";
    // The user id keeps the sockets of several users apart in the shared folder.
    return QString("/tmp/Morvane-%1").arg(::getuid());
}

namespace {
// A viewer that reads slower than a burst of lines arrives (the kernel queues only a few datagrams)
// gets the rest a little later, in order; the caller is never held up.
constexpr size_t kMorvaneBacklogLines = 4096;
constexpr int kMorvaneRetryMs = 20;

void FlushMorvane() {
    BaseState& base = Base();
    std::deque<QByteArray>& backlog = base.MorvaneBacklog;
    SocketHandle& sink = base.MorvaneSocket;
    // Made at first use and then kept. It is not connected: each sendto names the address, so a
    // viewer may start or restart at any time.
    if (sink.Get() < 0) {
        sink.Reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (sink.Get() < 0) {
            backlog.clear();
            return;
        }
    }
    const QByteArray path = QFile::encodeName(MorvaneSocketPath());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The >= leaves room for the zero that ends the path; the zeroed addr supplies it.
    if (static_cast<size_t>(path.size()) >= sizeof(addr.sun_path)) {
        backlog.clear();
        return;
    }
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    while (!backlog.empty()) {
        const QByteArray& block = backlog.front();
        // A datagram is sent whole or not at all, so a block leaves the queue only after success.
        // The reference block is dead after pop_front.
        if (::sendto(sink.Get(), block.constData(), static_cast<size_t>(block.size()), MSG_DONTWAIT,
                     reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) >= 0) {
            backlog.pop_front();
            continue;
        }
        // Passing conditions: the block stays at the front, which keeps the order for the retry.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS || errno == EINTR)
            break;
        // No listener (ENOENT, ECONNREFUSED): nothing is kept for a viewer that may never come.
        backlog.clear();
        return;
    }
    // One timer at a time is enough. Without an application object there is no retry, and the rest
    // waits for the next line.
    if (backlog.empty() || base.MorvaneRetryQueued || !QCoreApplication::instance())
        return;
    base.MorvaneRetryQueued = true;
    QTimer::singleShot(kMorvaneRetryMs, QCoreApplication::instance(), [] {
        // Cleared before the flush, or a flush that still leaves lines could not queue the next
        // retry.
        Base().MorvaneRetryQueued = false;
        FlushMorvane();
    });
}

void SendToMorvane(const QString& text) {
    std::deque<QByteArray>& backlog = Base().MorvaneBacklog;
    // At 4096 blocks, 2 MiB in all, the oldest line makes way for the new one.
    if (backlog.size() >= kMorvaneBacklogLines)
        backlog.pop_front();
    backlog.push_back(MorvaneBlock(text));
    FlushMorvane();
}
} // namespace

void LogLine(const QString& text) {
    const QString line = LogSinkText(text);
    BaseState& base = Base();
    if (base.DebugLogEnabled == 1 && !base.DebugLogFileName.isEmpty()) {
        // A copy, so a failed write empties only this name; the debug log is stopped by its switch
        // instead.
        QString name = base.DebugLogFileName;
        if (!IsGood(AppendToLogOrStop(name, line)))
            base.DebugLogEnabled = 0;
    }
    SendToMorvane(line);
}

void LogValue(const QString& name, int32_t value) {
    LogLine(QString::asprintf("%s=%d", name.toLatin1().constData(), value));
}

QString TimeOfDayStamp(qint64 msSinceEpoch, qint64 offsetMs) {
    constexpr qint64 kDayMs = 24 * 3600 * 1000;
    // The second modulo brings negative values into the day: -1 becomes 86399999, which reads
    // 23:59:59.999.
    const qint64 ms = ((msSinceEpoch + offsetMs) % kDayMs + kDayMs) % kDayMs;
    return QString::asprintf("%02d:%02d:%02d.%03d", int(ms / 3600000), int(ms / 60000 % 60),
                             int(ms / 1000 % 60), int(ms % 1000));
}

QString LogLineTimeStamp() {
    // The zone's offset is looked up once a minute: converting each stamp through the zone looked for
    // the zone's file on every log line, a third of the cost of a monitor sample's lines. Zones change
    // their offset only on a whole minute, when the next stamp looks it up again.
    thread_local qint64 minuteOfOffset = std::numeric_limits<qint64>::min();
    thread_local qint64 offsetMs = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Rounds down for moments before 1970 too, where plain division rounds towards zero: -1 ms
    // belongs to minute -1, not 0.
    const qint64 minute = now / 60000 - (now % 60000 < 0 ? 1 : 0);
    if (minute != minuteOfOffset) {
        minuteOfOffset = minute;
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(now).offsetFromUtc()) * 1000;
    }
    return TimeOfDayStamp(now, offsetMs);
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

Success AppendLogLine(const QString& filePath, const QString& text) {
    if (filePath.isEmpty())
        return Success::Done;
    // Characters outside Latin-1 are lost in this conversion.
    const QByteArray line = (LogLineTimeStamp() + '\t' + text + "\r\n").toLatin1();
    // O_NONBLOCK makes opening a FIFO without a reader fail at once instead of waiting.
    const int fd = ::open(QFile::encodeName(filePath).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return Success::Failed;
    struct stat info {};
    // Taken before the first write: st_size is the length to which a broken line is taken back.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + written, size_t(line.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool whole = written == line.size();
    // With 1000 bytes before and 30 of 80 written, the file goes from 1030 back to 1000. A pipe or
    // device has no such length to return to.
    if (!whole && written > 0 && regular)
        (void)::ftruncate(fd, info.st_size);
    // Some file systems report a failed write only at close, so its result counts as well.
    const bool closed = ::close(fd) == 0;
    return whole && closed ? Success::Done : Success::Failed;
}

void ShowLogStoppedWarning(const QString& filePath) {
    ShowWarning(MessageTexts().warning,
                MessageText("msg_log_file_open_fail", "Log File Cannot Be Opened, Logging Stopped!") + "\n" +
                    filePath);
}

Success AppendToLogOrStop(QString& logName, const QString& text) {
    if (IsGood(AppendLogLine(logName, text)))
        return Success::Done;
    // Emptied at once: AppendLogLine takes an empty name as Done, so later lines neither fail nor
    // warn again.
    const QString stopped = std::exchange(logName, QString());
    // Goes straight to the socket, because LogLine could try the failing file again and end up
    // back here.
    SendToMorvane("Log Stopped: " + stopped);
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [stopped] { ShowLogStoppedWarning(stopped); }, Qt::QueuedConnection);
    return Success::Failed;
}

QString DebugLogName(const QString& base, const QString& folder) {
    for (int attempt = 0; attempt < 10001; ++attempt) {
        // The clock is read anew in each try, so a name in use gives way once the second changes.
        // The name returned does not include the folder.
        const QString name = base + QDateTime::currentDateTime().toString("yyyyMMddhhmmss") + ".Log";
        if (!FileIsReadable(folder + name))
            return name;
    }
    return QString();
}

QString AskLogFileName() {
    FileDialogRequest request;
    request.title = "Save Log File";
    request.filter = "Log File(*.Txt)|*.Txt";
    request.defaultExtension = "*.Txt";
    request.folder = Base().ExeFolder;
    request.fileName = Base().ExeFolder + "*.txt";
    const QString path = Dialogs().SaveFile(request);
    if (path.isEmpty())
        return QString();
    // An existing file is asked about whether or not it can be read.
    if (QFile::exists(path)) {
        if (!ConfirmOverwrite())
            return QString();
        // AppendLogLine only appends, so without this the new log would follow the old content.
        QFile::remove(path);
    }
    return path;
}

void LogIfFailed(ScsiStatus status, const FailedStep& step) {
    if (IsGood(status))
        return;
    // Written here and not through LogFailedStep, so that the line can carry the status byte; the
    // step is noted all the same.
    LogLine(StepFailLogLine(step) + QString::asprintf(", Status=%d", StatusByte(status)));
    NoteFailedStep(step);
}

void LogIfFailed(Success success, const FailedStep& step) {
    if (!IsGood(success))
        LogFailedStep(step);
}

void LogFailedStep(const FailedStep& step) {
    LogLine(StepFailLogLine(step));
    NoteFailedStep(step);
}
