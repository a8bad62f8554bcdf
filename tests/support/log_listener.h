#pragma once

#include "base/program_log.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

// A bound "Morvane" datagram socket that collects the program's log lines.
class LogListener {
public:
    explicit LogListener(const QString& path = MorvaneSocketPath()) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const QByteArray name = QFile::encodeName(path);
        QFile::remove(path);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()));
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    }
    ~LogListener() {
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        ::close(fd_);
        QFile::remove(path_);
    }
    bool Bound() const { return bound_; }

    // Reads on a thread of its own from now on, so that a burst of lines from another process never
    // overflows the socket's short queue.
    void StartReader() {
        reader_ = std::thread([this] {
            while (!stop_) {
                pollfd wait{fd_, POLLIN, 0};
                if (::poll(&wait, 1, 20) > 0)
                    Drain();
            }
        });
    }

    // Everything that arrived so far.
    QStringList Take() {
        if (!reader_.joinable())
            Drain();
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    bool Has(const QString& line) { return Take().contains(line); }
    // True once a line holding `text` arrived.
    bool Seen(const QString& text) {
        const QStringList lines = Take();
        return std::any_of(lines.begin(), lines.end(),
                           [&text](const QString& line) { return line.contains(text); });
    }
    // The last `count` lines.
    QStringList Last(int count) {
        const QStringList lines = Take();
        return lines.mid(std::max<qsizetype>(0, lines.size() - count));
    }
    // The size of each block received; every block must be 512 bytes.
    QList<int> Sizes() {
        Take();
        std::lock_guard<std::mutex> lock(mutex_);
        return sizes_;
    }

private:
    void Drain() {
        char block[1024];
        for (;;) {
            const ssize_t n = ::recv(fd_, block, sizeof(block), MSG_DONTWAIT);
            if (n < 0)
                break;
            std::lock_guard<std::mutex> lock(mutex_);
            sizes_.append(static_cast<int>(n));
            lines_.append(
                QString::fromLatin1(block, static_cast<int>(::strnlen(block, static_cast<size_t>(n)))));
        }
    }

    QString path_;
    int fd_ = -1;
    bool bound_ = false;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    QStringList lines_;
    QList<int> sizes_;
};
