/*
 * Stands in for the log viewer's end of a Unix datagram socket, so a test can read back what was
 * logged; check Bound() before relying on Lines().
 */
#pragma once

#include "base/program_log.h"

#include <QFile>
#include <QStringList>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Binds the log viewer's datagram socket for one test and collects every line sent to it.
class MorvaneListener {
public:
    MorvaneListener() {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        // Closing a Unix socket leaves its file behind, and bind() fails on an existing path, so
        // the old file is removed first.
        const QByteArray path = QFile::encodeName(MorvaneSocketPath());
        ::unlink(path.constData());
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    }
    ~MorvaneListener() { ::close(fd_); }
    bool Bound() const { return bound_; }

    // Drains the waiting datagrams, one line each, without blocking, and returns everything
    // collected since construction, not just the new lines.
    QStringList Lines() {
        char block[kLogBlockSize + 1];
        for (;;) {
            const ssize_t n = ::recv(fd_, block, kLogBlockSize, MSG_DONTWAIT);
            if (n <= 0)
                break;
            block[n] = '\0';
            lines_ << QString::fromLatin1(block);
        }
        return lines_;
    }

private:
    int fd_ = -1;
    bool bound_ = false;
    QStringList lines_;
};
