#include "base/program_log.h"

#include "base/base_state.h"
#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/text_utils.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

QString LogSinkText(const QString& text) {
    if (text.size() >= kLogBlockSize)
        return QString::asprintf("Your message length is >= %d, please reduce length to prevent error!",
                                 kLogBlockSize);
    return text;
}

QByteArray MorvaneBlock(const QString& text) {
    QByteArray block(kLogBlockSize, '\0');
    const QByteArray bytes = text.toLatin1().left(kLogBlockSize - 1);
    std::memcpy(block.data(), bytes.constData(), static_cast<size_t>(bytes.size()));
    return block;
}

QString MorvaneSocketPath() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QString::fromLocal8Bit(runtime) + "/Morvane";
    return QString("/tmp/Morvane-%1").arg(::getuid());
}

namespace {
void SendToMorvane(const QString& text) {
    SocketHandle& sink = Base().MorvaneSocket;
    if (sink.Get() < 0) {
        sink.Reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (sink.Get() < 0)
            return;
    }
    const QByteArray path = QFile::encodeName(MorvaneSocketPath());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (static_cast<size_t>(path.size()) >= sizeof(addr.sun_path))
        return;
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const QByteArray block = MorvaneBlock(text);
    // Non-blocking: an absent listener (ENOENT, ECONNREFUSED) or a full one (EAGAIN) loses the line.
    (void)::sendto(sink.Get(), block.constData(), static_cast<size_t>(block.size()), MSG_DONTWAIT,
                   reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
}
} // namespace

void LogLine(const QString& text) {
    const QString line = LogSinkText(text);
    if (Base().DebugLogEnabled == 1 && !Base().DebugLogFileName.isEmpty())
        AppendLogLine(Base().DebugLogFileName, line);
    SendToMorvane(line);
}

void LogValue(const QString& name, int32_t value) {
    LogLine(QString::asprintf("%s=%d", name.toLatin1().constData(), value));
}

QString LogLineTimeStamp() {
    return QTime::currentTime().toString("hh:mm:ss.zzz");
}

void AppendLogLine(const QString& filePath, const QString& text) {
    if (filePath.isEmpty())
        return;
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write((LogLineTimeStamp() + '\t' + text + "\r\n").toLatin1());
}

QString DebugLogName(const QString& base, const QString& folder) {
    for (int attempt = 0; attempt < 10001; ++attempt) {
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
    if (FileIsReadable(path)) {
        if (!ConfirmOverwrite())
            return QString();
        QFile::remove(path);
    }
    return path;
}
