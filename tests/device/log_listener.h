/*
 * Binds a non-blocking Unix datagram socket at the log path and turns each datagram into one text
 * line plus its raw size. Take drains the socket until recv fails, and Has searches what Take
 * returns. The destructor closes the socket and removes its file.
 */
#pragma once

#include "device/program_log.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A bound "Morvane" datagram socket that collects the program's log lines.
class LogListener {
public:
    explicit LogListener(const QString& path = MorvaneSocketPath()) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const QByteArray name = QFile::encodeName(path);
        // bind fails if the path already exists, so a leftover socket file has to go first.
        QFile::remove(path);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()));
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
        path_ = path;
    }
    ~LogListener() {
        ::close(fd_);
        QFile::remove(path_);
    }
    bool Bound() const { return bound_; }
    int Fd() const { return fd_; }

    // Reads what arrived since the last call; each block must be 512 bytes.
    QStringList Take() {
        // Larger than a block, so an overlong datagram shows in sizes instead of being cut to 512.
        char block[1024];
        for (;;) {
            const ssize_t n = ::recv(fd_, block, sizeof(block), MSG_DONTWAIT);
            if (n < 0)
                break;
            sizes.append(static_cast<int>(n));
            lines.append(
                QString::fromLatin1(block, static_cast<int>(::strnlen(block, static_cast<size_t>(n)))));
        }
        return lines;
    }
    bool Has(const QString& line) { return Take().contains(line); }

    // Take appends here without clearing, so Has also finds lines from earlier calls.
    QStringList lines;
    QList<int> sizes;

private:
    int fd_ = -1;
    bool bound_ = false;
    QString path_;
};
