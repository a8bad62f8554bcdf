#pragma once

#include <QFile>
#include <QString>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// A file that is there but that this process may not read: its mode is 000, and while the guard lives
// the thread's effective capabilities lack the two with which root reads any file anyway (the test may
// run as root). The permitted set keeps them, so the guard gives them back on every way out.
class UnreadableFile {
public:
    explicit UnreadableFile(const QString& path) : path_(path) {
        QFile::setPermissions(path_, QFileDevice::Permissions());
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        dropped_ = syscall(SYS_capget, &header_, saved_) == 0;
        if (!dropped_)
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        dropped_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~UnreadableFile() {
        if (dropped_)
            syscall(SYS_capset, &header_, saved_);
        QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    // The file exists and an open for reading fails: what the test needs before it asserts anything.
    bool Holds() const {
        QFile file(path_);
        return QFile::exists(path_) && !file.open(QIODevice::ReadOnly);
    }

private:
    QString path_;
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};
